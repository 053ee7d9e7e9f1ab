// Run taps of the send effects against the one-sample fractional tap they stand for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include "engine/sendfx/SendFxBlocks.h"

namespace
{
// The fractional tap of one sample, written out: read d back from pos in double precision.
float oneTap (const std::vector<float>& ring, int pos, float delay)
{
    const int mask = (int) ring.size() - 1;
    const auto f = trv::sendfx::splitDelay (delay, mask);
    return trv::sendfx::interpolate (ring[(size_t) ((pos - f.back) & mask)],
                                     ring[(size_t) ((pos - f.back + 1) & mask)], f.weight);
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

TEST (SendFxBlocks, RunTapsReadWhatEachSampleWouldReadAlone)
{
    struct Case
    {
        const char* name;
        int pos;        // write position of the run's first sample
        float first;    // delay of sample 0
        float step;     // change of the delay per sample
        bool oneDelay;
    };
    const Case cases[] = {
        { "fixed fractional delay", 900, 300.25f, 0.0f, true },
        { "fixed whole delay", 900, 300.0f, 0.0f, true },
        { "slow sweep across a whole sample", 900, 299.98f, 0.001f, false },
        { "slow sweep down across a whole sample", 900, 300.03f, -0.001f, false },
        { "slow sweep crossing the ring's start", 40, 60.5f, 0.002f, false },
        { "fast sweep", 900, 200.0f, 0.37f, false },
        { "fast sweep crossing the ring's start", 10, 30.0f, 0.5f, false },
        { "delays held to one sample", 900, -3.0f, 0.05f, false },
    };
    std::vector<float> ring (1024);
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = std::sin (0.37f * (float) i) + 0.001f * (float) i;
    const int mask = (int) ring.size() - 1;

    for (const auto& c : cases)
        for (int count : { 1, 7, trv::sendfx::maxRun })
        {
            float delay[trv::sendfx::maxRun], out[trv::sendfx::maxRun];
            for (int i = 0; i < count; ++i)
                delay[i] = c.first + c.step * (float) i;
            trv::sendfx::tapRun (ring.data(), mask, c.pos, delay, c.oneDelay, out, count);
            for (int i = 0; i < count; ++i)
                EXPECT_TRUE (sameBits (out[i], oneTap (ring, c.pos + i, c.oneDelay ? delay[0] : delay[i])))
                    << c.name << ", run of " << count << ", sample " << i;
        }
}
