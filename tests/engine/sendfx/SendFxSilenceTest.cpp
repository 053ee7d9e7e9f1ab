// A bus that sleeps through silence sounds as one that computes every sample: all 22 types, through a hit,
// the silence that puts the bus to sleep and the next hit.
#include <gtest/gtest.h>

#include "engine/sendfx/SendFxTest.h"

using namespace sendfx_test;

namespace
{
// One row per effect setting. A row that leaves out the last two members keeps moved at -1, so its
// controls stay put for the whole test.
struct Case
{
    const char* what;
    int type;
    Controls p;
    int moved = -1;      // a control turned while the bus sleeps, -1 none
    float movedTo = 0.0f;
};

// The two buses side by side in engine-sized calls; the largest output difference of all calls so far.
struct Pair
{
    // Both buses get identical calls and differ only in renderInFull, so any gap between their
    // outputs comes from the skipping.
    trv::SendFx skipping, full;
    // Never reset, so a single check at the end of a case covers every call made on the pair.
    float worst = 0.0f;
    long long samples = 0;

    Pair()
    {
        skipping.prepare (48000.0);
        full.prepare (48000.0);
        full.renderInFull = true;
    }

    // The range from .. from + n must lie inside the input. Each bus writes to its own fresh
    // buffers, so neither can see what the other rendered.
    void call (const Stereo& in, int from, int n, int type, const Controls& p)
    {
        Stereo a (n), b (n);
        skipping.process (in.l.data() + from, in.r.data() + from, a.l.data(), a.r.data(), n, type, p.data(), 120.0);
        full.process (in.l.data() + from, in.r.data() + from, b.l.data(), b.r.data(), n, type, p.data(), 120.0);
        for (int i = 0; i < n; ++i)
            worst = std::max ({ worst, std::abs (a.l[(size_t) i] - b.l[(size_t) i]),
                                std::abs (a.r[(size_t) i] - b.r[(size_t) i]) });
        samples += n;
    }

    // Calls of the engine's usual size and of odd ones.
    void run (const Stereo& in, int type, const Controls& p)
    {
        // The sizes repeat every 850 samples and the last call is cut to what is left: 2400
        // samples take two full rounds, then 512, 37, 1 and 150. Falling asleep and waking are
        // thus tried at uneven call boundaries.
        const int sizes[] = { 512, 37, 1, 300 };
        for (int from = 0, k = 0; from < in.size(); ++k)
        {
            const int n = std::min (sizes[k % 4], in.size() - from);
            call (in, from, n, type, p);
            from += n;
        }
    }
};
} // namespace

// Each case gets a new pair, so neither tails nor sleep state leak from one effect into the next.
TEST (SendFxSilence, SleepingSoundsAsComputingInFull)
{
    const juce::ScopedNoDenormals noDenormals; // as in the audio callback
    using namespace trv::send;
    const Case cases[] = {
        { "room", room, { 0.5f, 0.3f, 0.5f, 0.3f } },
        { "hall", hall, { 0.5f, 0.3f, 0.5f, 0.5f } },
        { "plate", plate, { 0.5f, 0.3f, 0.5f, 0.5f } },
        { "spring", spring, { 0.5f, 0.3f, 0.5f, 0.5f } },
        { "shimmer without feedback", shimmer, { 0.5f, 0.2f, 0.5f, 0.0f }, 3, 0.4f },
        { "shimmer, exact zeros only", shimmer, { 0.5f, 0.2f, 0.5f, 0.4f } },
        { "gated verb", gatedVerb, { 0.5f, 0.3f, 0.5f, 0.3f } },
        { "cloud", cloud, { 0.5f, 0.2f, 0.5f, 0.5f } },
        { "stereo delay, time turned", stereoDelay, { 0.5f, 0.4f, 0.5f, 0.5f }, 0, 0.2f },
        { "ping-pong", pingPong, { 0.5f, 0.4f, 0.5f, 0.5f } },
        { "tape echo", tapeEcho, { 0.5f, 0.4f, 0.5f, 0.5f } },
        { "dub echo", dubEcho, { 0.5f, 0.4f, 0.5f, 0.5f } },
        { "multi-tap", multiTap, { 0.5f, 0.4f, 0.5f, 0.5f } },
        { "reverse delay, time turned", reverseDelay, { 0.5f, 0.4f, 0.5f, 0.5f }, 0, 0.2f },
        { "pitch delay", pitchDelay, { 0.5f, 0.4f, 0.5f, 0.3f } },
        { "chorus", chorus, { 0.5f, 0.5f, 0.5f, 0.5f } },
        { "flanger", flanger, { 0.5f, 0.5f, 0.5f, 0.5f } },
        { "phaser", phaser, { 0.5f, 0.5f, 0.5f, 0.5f } },
        { "ring mod", ringMod, { 0.5f, 0.5f, 0.5f, 0.5f } },
        { "overdrive", overdrive, { 0.5f, 0.5f, 0.3f, 0.5f } },
        { "wavefolder", wavefolder, { 0.5f, 0.5f, 0.3f, 0.5f } },
        { "bitcrusher", bitcrusher, { 0.5f, 0.5f, 0.5f, 0.5f } },
        { "resonator", resonator, { 0.5f, 0.5f, 0.5f, 0.5f } },
    };
    constexpr int rate = 48000;
    const Stereo hit = noise (rate / 20, 0.5f);
    const Stereo quiet (rate / 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Pair pair;
        Controls p = c.p;

        // Half a second of silence before any sound: the bus must already count as dormant without
        // ever having had a tail to wait out.
        pair.run (quiet, c.type, p);
        EXPECT_TRUE (pair.skipping.dormant) << "a fresh bus sleeps at once";

        pair.run (hit, c.type, p);
        EXPECT_FALSE (pair.skipping.dormant);
        // Silence goes in 512 samples at a time until the bus reports sleep. The cap of 5,760,000
        // samples also counts the 26,400 already played, and it keeps an endless tail from hanging
        // the test.
        while (! pair.skipping.dormant && pair.samples < 120LL * rate)
            pair.call (quiet, 0, 512, c.type, p);
        ASSERT_TRUE (pair.skipping.dormant) << "the tail ends within two minutes";

        // Turned only once the bus is dormant, and kept for the second hit, so the sleeping bus
        // has to end up with the same sound as one that computed through the change.
        if (c.moved >= 0)
            p[(size_t) c.moved] = c.movedTo;
        // Two seconds of silence, during which the full bus goes on computing.
        for (int k = 0; k < 4; ++k)
            pair.run (quiet, c.type, p);
        // After a turned control the test makes no demand on the dormant flag; such rows are
        // judged by their output alone.
        if (c.moved < 0)
        {
            EXPECT_TRUE (pair.skipping.dormant);
        }

        // The second hit and the three seconds after it would expose any state that drifted apart
        // during the sleep.
        pair.run (hit, c.type, p);
        for (int k = 0; k < 6; ++k)
            pair.run (quiet, c.type, p);
        // The bound is about -140 dB against full scale, so tiny rounding differences pass and the
        // outputs need not be bit-identical.
        EXPECT_LE (pair.worst, 1e-7f);
    }
}
