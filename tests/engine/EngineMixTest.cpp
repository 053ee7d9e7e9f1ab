// Checks the end of the engine's block call: sends into their buses, the returns, the master chain and the
// main output, including the recovery from non-finite samples.
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace trv::test
{
namespace
{
constexpr int kBlock = 512;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool anyVoiceActive (const DrumEngine& e)
{
    for (const auto& track : e.tracks)
        for (const auto& v : track.voices)
            if (v.active)
                return true;
    return false;
}

// Track 0 plays "Kick Analog" dry into the main mix; both sends start closed and the compressor off,
// so what reaches the output after the kick has died away can only come back from a send bus.
struct MixRig : EngineRig
{
    MixRig() : EngineRig (48000.0, 2048)
    {
        keepAudio = true;
        globals[GlobalParam::midiout] = 0.0f;
        globals[GlobalParam::compon] = 0.0f;
        globals[GlobalParam::fx1type] = (float) send::hall;
        globals[GlobalParam::fx1to2] = 0.0f;
        globals[GlobalParam::fx2type] = (float) send::stereoDelay;
        globals[GlobalParam::fx2p2] = 0.9f; // long feedback: the echoes outlast the kick
        for (int t = 0; t < kNumTracks; ++t)
        {
            trackVals[t][TrackParam::inst] = 0.0f;
            trackVals[t][TrackParam::fx1] = 0.0f;
            trackVals[t][TrackParam::fx2] = 0.0f;
        }
    }

    void hit (int track = 0) { engine->playMask |= 1 << track; }

    // Renders until no voice sounds any more and the track tails are over; returns the sample reached.
    long long untilVoicesEnd (long long limit = 48000 * 4)
    {
        call (kBlock); // a pending hit starts here
        while (now < limit && anyVoiceActive (*engine))
            call (kBlock);
        run (48000 / 2, kBlock); // past the track tail
        return now;
    }

    // The largest magnitude of both main channels of the latest call, -1 when any sample is not finite.
    float lastCallPeak (int n) const
    {
        float peak = 0.0f;
        for (const auto* side : { &mainL, &mainR })
            for (int i = 0; i < n; ++i)
            {
                const float v = (*side)[(size_t) i];
                if (! std::isfinite (v))
                    return -1.0f;
                peak = std::max (peak, std::abs (v));
            }
        return peak;
    }
};
} // namespace

TEST (EngineMix, SendReachesTheOutputThroughItsBus)
{
    struct Case
    {
        const char* what;
        float send1, return1, send2, return2;
        bool tailHeard;
    };
    const Case cases[] = {
        { "dry only: silence once the kick is over", 0.0f, 0.7f, 0.0f, 0.7f, false },
        { "fx1 send into the hall", 1.0f, 0.7f, 0.0f, 0.0f, true },
        { "fx1 send with its return down", 1.0f, 0.0f, 0.0f, 0.0f, false },
        { "fx2 send into the delay", 0.0f, 0.0f, 1.0f, 0.7f, true },
        { "fx2 send with its return down", 0.0f, 0.0f, 1.0f, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        juce::ScopedNoDenormals noDenormals;
        MixRig rig;
        rig.trackVals[0][TrackParam::fx1] = c.send1;
        rig.trackVals[0][TrackParam::fx2] = c.send2;
        rig.globals[GlobalParam::fx1ret] = c.return1;
        rig.globals[GlobalParam::fx2ret] = c.return2;
        rig.hit();
        const long long quiet = rig.untilVoicesEnd();
        ASSERT_GT (rig.rms (0, kBlock), 1e-3) << c.what << ": the kick itself is heard";
        ASSERT_FALSE (anyVoiceActive (*rig.engine)) << c.what;
        rig.run (48000 / 4, kBlock);
        const double tail = rig.rms (quiet, rig.now);
        if (c.tailHeard)
            EXPECT_GT (tail, 1e-5) << c.what;
        else
            EXPECT_EQ (tail, 0.0) << c.what;
    }
}

// A bus that returns non-finite samples restarts both buses silent; the mix and the output stay finite,
// and the buses work again as soon as their input is sound.
TEST (EngineMix, NonFiniteSendReturnRestartsBothBuses)
{
    struct Case
    {
        const char* what;
        int poisonedCalls;
    };
    const Case cases[] = {
        { "no fault: both buses ring on", 0 },
        { "one call of NaN from bus 1", 1 },
        { "many calls of NaN from bus 1", 20 },
    };
    for (const auto& c : cases)
    {
        juce::ScopedNoDenormals noDenormals;
        MixRig rig;
        rig.trackVals[0][TrackParam::fx1] = 1.0f;
        rig.trackVals[0][TrackParam::fx2] = 1.0f;
        rig.globals[GlobalParam::fx1ret] = 0.7f;
        rig.globals[GlobalParam::fx2ret] = 0.7f;
        rig.hit();
        rig.untilVoicesEnd();

        // A hall whose size is not a number answers every sample with NaN, whatever its input.
        const float size = rig.globals[GlobalParam::fx1p1];
        rig.globals[GlobalParam::fx1p1] = kNaN;
        for (int i = 0; i < c.poisonedCalls; ++i)
        {
            rig.call (kBlock);
            ASSERT_GE (rig.lastCallPeak (kBlock), 0.0f) << c.what << ": call " << i;
        }
        rig.globals[GlobalParam::fx1p1] = size;

        const long long after = rig.now;
        rig.run (kBlock * 4, kBlock);

        if (c.poisonedCalls == 0)
            EXPECT_GT (rig.rms (after, rig.now), 1e-5) << c.what;
        else
            EXPECT_EQ (rig.rms (after, rig.now), 0.0) << c.what << ": the hall and the delay restarted silent";

        // A new hit is heard through the hall again.
        rig.trackVals[0][TrackParam::fx2] = 0.0f;
        rig.hit();
        const long long quiet = rig.untilVoicesEnd();
        rig.run (48000 / 4, kBlock);
        EXPECT_GT (rig.rms (quiet, rig.now), 1e-5) << c.what;
    }
}

// Whatever the tracks and the master settings do, the main output stays finite and below full scale,
// and a NaN in the mix does not silence the master chain for good.
TEST (EngineMix, MainOutputStaysFiniteAndBounded)
{
    struct Case
    {
        const char* what;
        float trackVol;    // NaN: the tracks put NaN into the mix and the sends for a few calls
        int send1, send2;  // bus types
        float feedback;    // P2 of both buses
        float drive, master, filter;
        bool eq, comp;
    };
    const Case cases[] = {
        { "loud tracks, full volume", 1.0f, send::hall, send::pingPong, 1.0f, 0.0f, 1.0f, 0.0f, false, false },
        { "dub echo at full feedback", 1.0f, send::dubEcho, send::shimmer, 1.0f, 1.0f, 1.0f, 0.0f, true, true },
        { "resonator into pitch delay", 1.0f, send::resonator, send::pitchDelay, 1.0f, 1.0f, 1.0f, -0.6f, true, true },
        { "NaN from the tracks", kNaN, send::hall, send::tapeEcho, 0.8f, 0.5f, 1.0f, 0.5f, true, true },
    };
    for (const auto& c : cases)
    {
        juce::ScopedNoDenormals noDenormals;
        MixRig rig;
        for (int t = 0; t < kNumTracks; ++t)
        {
            rig.trackVals[t][TrackParam::vol] = 1.0f;
            rig.trackVals[t][TrackParam::fx1] = 1.0f;
            rig.trackVals[t][TrackParam::fx2] = 1.0f;
        }
        auto* g = rig.globals;
        g[GlobalParam::fx1type] = (float) c.send1;
        g[GlobalParam::fx2type] = (float) c.send2;
        g[GlobalParam::fx1p2] = g[GlobalParam::fx2p2] = c.feedback;
        g[GlobalParam::fx1ret] = g[GlobalParam::fx2ret] = 1.0f;
        g[GlobalParam::fx1to2] = 1.0f;
        g[GlobalParam::mdrive] = c.drive;
        g[GlobalParam::master] = c.master;
        g[GlobalParam::mfilter] = c.filter;
        g[GlobalParam::eqon] = c.eq ? 1.0f : 0.0f;
        for (int b = 0; b < 8; ++b)
            g[GlobalParam::eq1 + b] = 15.0f;
        g[GlobalParam::compon] = c.comp ? 1.0f : 0.0f;
        g[GlobalParam::compgain] = 24.0f;

        float peak = 0.0f;
        for (int i = 0; i < 400; ++i)
        {
            for (int t = 0; t < kNumTracks; ++t)
                rig.trackVals[t][TrackParam::vol] = (i >= 40 && i < 44) ? c.trackVol : 1.0f;
            if (i % 12 == 0)
                rig.engine->playMask = 0xFF;
            rig.call (kBlock);
            const float p = rig.lastCallPeak (kBlock);
            ASSERT_GE (p, 0.0f) << c.what << ": call " << i;
            peak = std::max (peak, p);
        }
        EXPECT_LE (peak, 1.0f) << c.what;
        EXPECT_GT (rig.rms (rig.now - kBlock * 40, rig.now), 1e-3) << c.what << ": still sounding at the end";
        EXPECT_TRUE (std::isfinite (rig.engine->gainReduction.load())) << c.what;
        EXPECT_TRUE (std::isfinite (rig.engine->outLevelL.load()) && rig.engine->outLevelL.load() <= 1.0f) << c.what;
    }
}
} // namespace trv::test
