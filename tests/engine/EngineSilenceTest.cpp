// The engine's shortcuts through silence (idle tracks counted, send buses asleep, the master chain at
// rest) sound as computing everything: main and track outputs and every meter agree within 1e-7.
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace trv::test
{
namespace
{
constexpr int kMaxCall = 2048;

// Two engines fed alike, one of them computing in full; the largest difference of anything heard or shown.
struct Twin
{
    EngineRig skipping { 48000.0, kMaxCall }, full { 48000.0, kMaxCall };
    std::vector<float> out[2][kNumTracks + 1][2];
    float worst = 0.0f;
    float loudest[kNumTracks + 1] {}; // of the main output and each track bus
    int calls = 0;

    Twin()
    {
        full.engine->renderInFull = true;
        for (auto& rig : out)
            for (auto& pair : rig)
                for (auto& side : pair)
                    side.assign ((size_t) kMaxCall, 0.0f);
        for (EngineRig* r : rigs())
            setUp (*r);
    }

    std::vector<EngineRig*> rigs() { return { &skipping, &full }; }

    // Four sounding tracks with LFOs that keep running through silence, two sends, every master stage.
    static void setUp (EngineRig& r)
    {
        float (*v)[kNumTrackParams] = r.trackVals;
        const struct { int inst; float fx1, fx2; int wave, mode, dest; float amount; int route; } tracks[] = {
            { 0, 0.0f, 0.0f, 0, 0, 9, 0.8f, 0 },   // kick, a free sine on the pan
            { 4, 0.4f, 0.0f, 26, 0, 8, 0.6f, 0 },  // snare into the hall, drifting volume
            { 9, 0.0f, 0.5f, 24, 0, 10, 0.5f, 2 }, // hat into the delay, sample and hold on send 1, own bus too
            { 16, 0.3f, 0.3f, 2, 2, 6, 0.5f, 1 },  // one-shot saw on the cutoff, own bus only
        };
        for (int t = 0; t < 4; ++t)
        {
            const auto& c = tracks[t];
            v[t][TrackParam::inst] = (float) c.inst;
            v[t][TrackParam::fx1] = c.fx1;
            v[t][TrackParam::fx2] = c.fx2;
            v[t][TrackParam::lfowave] = (float) c.wave;
            v[t][TrackParam::lfomode] = (float) c.mode;
            v[t][TrackParam::lfodest] = (float) c.dest;
            v[t][TrackParam::lfoamt] = c.amount;
            v[t][TrackParam::lforate] = 1.7f + (float) t;
            v[t][TrackParam::out] = (float) c.route;
            for (int s = t; s < 16; s += 4)
                r.on (t, s);
        }
        r.globals[GlobalParam::midiout] = 0.0f;
        r.globals[GlobalParam::fx1type] = (float) send::hall;
        r.globals[GlobalParam::fx1p2] = 0.2f;
        r.globals[GlobalParam::fx2type] = (float) send::pingPong;
        r.globals[GlobalParam::fx2p2] = 0.3f;
        r.globals[GlobalParam::fx1to2] = 0.3f;
        r.globals[GlobalParam::eqon] = 1.0f;
        for (int b = 0; b < 8; ++b)
            r.globals[GlobalParam::eq1 + b] = b % 3 == 0 ? 4.0f : -2.0f;
        r.globals[GlobalParam::compon] = 1.0f;
        r.globals[GlobalParam::mfilter] = -0.2f;
        r.globals[GlobalParam::mdrive] = 0.3f;
    }

    void call (int n)
    {
        const juce::ScopedNoDenormals noDenormals; // as in the audio callback
        for (int k = 0; k < 2; ++k)
        {
            EngineRig& r = k == 0 ? skipping : full;
            DrumEngine::IO io;
            for (int pair = 0; pair <= kNumTracks; ++pair)
                for (int side = 0; side < 2; ++side)
                {
                    std::fill_n (out[k][pair][side].data(), n, 0.0f);
                    io.out[pair][side] = out[k][pair][side].data();
                }
            io.numSamples = n;
            r.engine->process (io, r.trackVals, r.globals);
        }
        for (int pair = 0; pair <= kNumTracks; ++pair)
            for (int side = 0; side < 2; ++side)
                for (int i = 0; i < n; ++i)
                {
                    const float heard = out[1][pair][side][(size_t) i];
                    worst = std::max (worst, std::abs (out[0][pair][side][(size_t) i] - heard));
                    loudest[pair] = std::max (loudest[pair], std::abs (heard));
                }
        const DrumEngine& a = *skipping.engine;
        const DrumEngine& b = *full.engine;
        for (int t = 0; t < kNumTracks; ++t)
            worst = std::max (worst, std::abs (a.trackLevel[t].load() - b.trackLevel[t].load()));
        worst = std::max ({ worst, std::abs (a.outLevelL.load() - b.outLevelL.load()),
                            std::abs (a.outLevelR.load() - b.outLevelR.load()),
                            std::abs (a.gainReduction.load() - b.gainReduction.load()) });
        ++calls;
    }

    // Calls of several sizes, chunk-aligned or not, over about `samples`.
    void run (int samples)
    {
        const int sizes[] = { 512, 100, 37, 2048, 1 };
        for (int done = 0; done < samples;)
        {
            const int n = sizes[calls % 5];
            call (n);
            done += n;
        }
    }

    void play (bool on)
    {
        for (EngineRig* r : rigs())
            r->engine->playing = on;
    }

    void padHits (int mask)
    {
        for (EngineRig* r : rigs())
            r->engine->playMask = mask;
    }

    bool asleep() const
    {
        const DrumEngine& e = *skipping.engine;
        return e.fx1.dormant && e.fx2.dormant && e.master.rested;
    }
};
} // namespace

TEST (EngineSilence, ShortcutsSoundAsComputingEverything)
{
    auto twin = std::make_unique<Twin>();
    twin->run (48000);
    EXPECT_TRUE (twin->asleep()) << "nothing has sounded yet";

    twin->play (true);
    twin->run (2 * 48000);
    EXPECT_FALSE (twin->asleep());

    twin->play (false);
    for (int k = 0; k < 600 && ! twin->asleep(); ++k)
        twin->run (4800);
    ASSERT_TRUE (twin->asleep()) << "the tails end within a minute";
    twin->run (3 * 48000);

    twin->padHits (0x0F);
    twin->run (3 * 48000);
    twin->play (true);
    twin->run (2 * 48000);
    EXPECT_LE (twin->worst, 1e-7f);
    for (int pair : { 0, 3, 4 })
        EXPECT_GT (twin->loudest[pair], 0.05f) << "output pair " << pair << " sounded";
}
} // namespace trv::test
