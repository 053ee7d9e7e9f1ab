// Checks the track render chain through the engine's block call: routing, gain and pan laws, sends,
// sidechain, mute, tails, meters, the LFO's rate and targets, voice controls and the live input gate.
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/MonoSignals.h"
#include "engine/DrumEngine.h"
#include "engine/track/TrackTone.h"
#include "model/Instruments.h"
#include "model/VoicePatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace trv
{
// Reads the engine's work buffers of the latest call.
struct EngineProbe
{
    static const std::vector<float>& send (const DrumEngine& e, int bus, int side)
    {
        if (bus == 0)
            return side == 0 ? e.fx1InL : e.fx1InR;
        return side == 0 ? e.fx2InL : e.fx2InR;
    }
    static const std::vector<float>& sidechain (const DrumEngine& e) { return e.scBuf; }
};
} // namespace trv

namespace trv::test
{
namespace
{
constexpr int kInputInst = 49; // "Audio Input"
constexpr int kKick = 0;       // "Kick Analog"
constexpr int kBlock = 2048;
constexpr float kSide = 1.4142f; // a hard-panned side's gain factor

// The engine with the track buses and a constant host input, the master chain left transparent.
class ChainRig : public EngineRig
{
public:
    explicit ChainRig (double rate = 48000.0) : EngineRig (rate, kBlock)
    {
        globals[GlobalParam::master] = 1.0f / std::sqrt (1.78f); // unity master gain
        globals[GlobalParam::eqon] = 0.0f;
        globals[GlobalParam::compon] = 0.0f;
        globals[GlobalParam::fx1ret] = 0.0f;
        globals[GlobalParam::fx2ret] = 0.0f;
        globals[GlobalParam::midiout] = 0.0f;
        globals[GlobalParam::ingain] = 1.0f;
        for (auto& b : bus)
            for (auto& side : b)
                side.assign ((size_t) kBlock, 0.0f);
        for (auto& side : main)
            side.assign ((size_t) kBlock, 0.0f);
        inputBuf.assign ((size_t) kBlock, 0.0f);
        std::fill (std::begin (busOn), std::end (busOn), true);
    }

    float& param (int t, int k) { return trackVals[t][k]; }

    // An LFO on the target whose value v holds `amount` for the first seconds: a slow free square wave.
    void steadyLfo (int t, int target, float amount)
    {
        param (t, TrackParam::lfowave) = 4.0f; // "Square": +1 for the first half cycle
        param (t, TrackParam::lforate) = 0.05f;
        param (t, TrackParam::lfosync) = 0.0f;
        param (t, TrackParam::lfomode) = 0.0f;
        param (t, TrackParam::lfodest) = (float) target;
        param (t, TrackParam::lfoamt) = amount;
    }

    // A "Saw Up" LFO on the volume at full depth over volume 0.5: vol' = 0.5 x (1 + 2 phase - 1) = phase.
    void sawOnVolume (int t, int mode, float sync, float rate)
    {
        param (t, TrackParam::vol) = 0.5f;
        param (t, TrackParam::lfowave) = 2.0f;
        param (t, TrackParam::lfomode) = (float) mode;
        param (t, TrackParam::lfodest) = 8.0f;
        param (t, TrackParam::lfoamt) = 1.0f;
        param (t, TrackParam::lfosync) = sync;
        param (t, TrackParam::lforate) = rate;
    }

    // A track playing the host input straight through (or gated, for a gate mutation), by default to its
    // own bus only.
    void liveInput (int t, int mutation = 0, int route = 1)
    {
        param (t, TrackParam::inst) = (float) kInputInst;
        param (t, TrackParam::mut) = (float) mutation;
        param (t, TrackParam::out) = (float) route;
    }

    // The host input through the track's filter at unity volume, to the track's own bus.
    void filteredInput (int t, int flttype, float cutoff, float res)
    {
        liveInput (t);
        param (t, TrackParam::vol) = 1.0f;
        param (t, TrackParam::flttype) = (float) flttype;
        param (t, TrackParam::cutoff) = cutoff;
        param (t, TrackParam::res) = res;
    }

    void render (int n)
    {
        for (auto& b : bus)
            for (auto& side : b)
                std::fill_n (side.data(), n, 0.0f);
        if (signal.empty())
            std::fill_n (inputBuf.data(), n, input);
        else
            for (int i = 0; i < n; ++i)
                inputBuf[(size_t) i] = signal[(size_t) (signalPos++) % signal.size()];
        DrumEngine::IO io;
        io.out[0][0] = main[0].data();
        io.out[0][1] = main[1].data();
        for (int t = 0; t < kNumTracks; ++t)
            if (busOn[t])
                for (int side = 0; side < 2; ++side)
                    io.out[t + 1][side] = bus[t][side].data();
        std::fill_n (rightBuf.data(), n, rightInput);
        if (hostInput)
        {
            io.inL = inputBuf.data();
            io.inR = monoInput ? nullptr : (ownRight ? rightBuf.data() : inputBuf.data());
        }
        io.numSamples = n;
        engine->process (io, trackVals, globals);
        ++calls;
    }

    void renderCalls (int count, int n)
    {
        for (int i = 0; i < count; ++i)
            render (n);
    }

    void hit (int t) { engine->playMask.fetch_or (1 << t); }

    bool anyVoiceActive (int t) const
    {
        const auto& voices = engine->tracks[t].voices;
        return std::any_of (std::begin (voices), std::end (voices), [] (const GenVoice& v) { return v.active; });
    }

    float meter (int t) const { return engine->trackLevel[t].load(); }

    const std::vector<float>& sendBuf (int busIndex, int side) const
    {
        return EngineProbe::send (*engine, busIndex, side);
    }
    const std::vector<float>& sidechain() const { return EngineProbe::sidechain (*engine); }

    juce::ScopedNoDenormals noDenormals; // as in the audio callback
    std::vector<float> main[2];
    std::vector<float> bus[kNumTracks][2];
    bool busOn[kNumTracks] {};
    bool hostInput = true;
    float input = 0.2f;         // a constant host input on both channels ...
    std::vector<float> signal;  // ... or this one, looped, when it is set
    size_t signalPos = 0;
    bool ownRight = false;      // the right channel holds rightInput instead
    float rightInput = 0.0f;
    bool monoInput = false;     // a mono input: no right channel

private:
    std::vector<float> inputBuf;
    std::vector<float> rightBuf = std::vector<float> ((size_t) kBlock, 0.0f);
};

// The Audio Input kind's level factor for a mutation and macro A (its "GAIN").
float inputGain (int mutation = 0, float a = 0.5f)
{
    float controls[kNumControls];
    float freqMul = 1.0f;
    buildPatch (instrument (kInputInst), mutation, a, 0.5f, 0.5f, controls, freqMul);
    return std::clamp (controls[2], 0.0f, 4.0f);
}

// The gate time control of a gate mutation with macro B (its "RELEASE") at b.
float gateControl (int mutation, float b)
{
    float controls[kNumControls];
    float freqMul = 1.0f;
    buildPatch (instrument (kInputInst), mutation, 0.5f, b, 0.5f, controls, freqMul);
    return controls[1];
}

// The LFO phase of the latest chunk under sawOnVolume, read from the track's left bus: the gain is 1.3 phase^2.
double heardPhase (const ChainRig& rig, int t, int n)
{
    return std::sqrt (rig.bus[t][0][(size_t) n - 1] / (rig.input * inputGain()) / 1.3);
}

float peakOf (const std::vector<float>& x, int n)
{
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max (p, std::abs (x[(size_t) i]));
    return p;
}

bool silent (const std::vector<float>& x, int n) { return peakOf (x, n) == 0.0f; }

void expectNear (float expected, float actual, const char* what)
{
    EXPECT_NEAR (expected, actual, 1e-4f * std::max (1.0f, std::abs (expected))) << what;
}
} // namespace

TEST (RenderChain, OutputRoutingFollowsTheChoiceAndTheHostBus)
{
    struct Case
    {
        int route; // 0 "Main", 1 "Individual", 2 "Main + Individual"
        bool busOn;
        bool toMain;
        bool toBus;
    };
    const Case cases[] = {
        { 0, true, true, false },  { 0, false, true, false }, { 1, true, false, true },
        { 1, false, true, false }, { 2, true, true, true },   { 2, false, true, false },
    };
    constexpr int t = 3;
    constexpr int n = 64;
    for (const Case& c : cases)
    {
        ChainRig rig;
        rig.liveInput (t, 0, c.route);
        rig.param (t, TrackParam::vol) = 1.0f;
        rig.busOn[t] = c.busOn;
        rig.renderCalls (2, n); // past the first chunk's ramp from silence

        const float level = rig.input * inputGain() * 1.3f;
        const auto where = ::testing::Message() << "route " << c.route << ", bus " << (c.busOn ? "on" : "off");
        for (int side = 0; side < 2; ++side)
        {
            expectNear (c.toMain ? level : 0.0f, rig.main[side][n - 1], "main");
            EXPECT_EQ (! c.toMain, silent (rig.main[side], n)) << where;
            expectNear (c.toBus ? level : 0.0f, rig.bus[t][side][n - 1], "bus");
            EXPECT_EQ (! c.toBus, silent (rig.bus[t][side], n)) << where;
            for (int u = 0; u < kNumTracks; ++u)
                EXPECT_TRUE (u == t || silent (rig.bus[u][side], n)) << where << ", other bus " << u;
        }
    }
}

TEST (RenderChain, GainAndPanLawsIncludingLfoVolumeAndPan)
{
    struct Case
    {
        float vol, pan;
        int lfoDest; // 8 "Volume", 9 "Pan"
        float lfoAmt; // the LFO's square wave starts at +1, so this is v
        float gain, left, right; // g, then each side's factor of g
    };
    const Case cases[] = {
        { 1.0f, 0.0f, 0, 0.0f, 1.3f, 1.0f, 1.0f },         // centre: 1.0 x g per side
        { 0.5f, 0.0f, 0, 0.0f, 0.325f, 1.0f, 1.0f },       // g = vol^2 x 1.3
        { 0.0f, 0.0f, 0, 0.0f, 0.0f, 1.0f, 1.0f },
        { 1.0f, -1.0f, 0, 0.0f, 1.3f, kSide, 0.0f },       // full left
        { 1.0f, 1.0f, 0, 0.0f, 1.3f, 0.0f, kSide },        // full right
        { 1.0f, 0.5f, 0, 0.0f, 1.3f, 0.541196f, 1.306563f }, // equal power in between
        { 1.0f, 0.0f, 8, 1.0f, 2.925f, 1.0f, 1.0f },       // vol' 2 held at 1.5
        { 0.6f, 0.0f, 8, 0.5f, 1.053f, 1.0f, 1.0f },       // vol' 0.9
        { 1.0f, 0.0f, 8, -1.0f, 0.0f, 1.0f, 1.0f },        // 1 + v = 0
        { 1.0f, 0.0f, 8, -1.5f, 0.0f, 1.0f, 1.0f },        // 1 + v below 0 counts as 0
        { 1.0f, -1.0f, 9, -1.0f, 1.3f, kSide, 0.0f },      // pan' -2 held at -1
        { 1.0f, 0.0f, 9, 1.0f, 1.3f, 0.0f, kSide },        // pan' +1
    };
    constexpr int t = 5;
    constexpr int n = 32;
    for (const Case& c : cases)
    {
        ChainRig rig;
        rig.liveInput (t);
        rig.param (t, TrackParam::vol) = c.vol;
        rig.param (t, TrackParam::pan) = c.pan;
        rig.steadyLfo (t, c.lfoDest, c.lfoAmt);
        rig.renderCalls (3, n);

        const float x = rig.input * inputGain();
        const auto where = ::testing::Message() << "vol " << c.vol << " pan " << c.pan << " dest " << c.lfoDest
                                                << " amt " << c.lfoAmt;
        for (int i = 0; i < n; ++i)
        {
            EXPECT_NEAR (x * c.gain * c.left, rig.bus[t][0][(size_t) i], 2e-5f) << where << " sample " << i;
            EXPECT_NEAR (x * c.gain * c.right, rig.bus[t][1][(size_t) i], 2e-5f) << where << " sample " << i;
        }
    }
}

TEST (RenderChain, PanGainsRampAcrossTheChunkAndJumpForOneSample)
{
    constexpr int t = 1;
    for (const int n : { 1, 7, 32 })
    {
        ChainRig rig;
        rig.liveInput (t);
        rig.param (t, TrackParam::vol) = 1.0f;
        rig.param (t, TrackParam::pan) = -1.0f;
        rig.renderCalls (3, n);
        rig.param (t, TrackParam::pan) = 1.0f;
        rig.render (n);

        const float full = rig.input * inputGain() * 1.3f * kSide;
        for (int i = 0; i < n; ++i)
        {
            const float moved = (float) (i + 1) / (float) n; // both gains reach their targets on the last sample
            EXPECT_NEAR (full * (1.0f - moved), rig.bus[t][0][(size_t) i], 2e-5f) << "n " << n << " sample " << i;
            EXPECT_NEAR (full * moved, rig.bus[t][1][(size_t) i], 2e-5f) << "n " << n << " sample " << i;
        }
    }

    // An idle track jumps its gains to the targets, so its next hit starts without a ramp from where
    // its last sound left them.
    ChainRig rig;
    rig.param (t, TrackParam::decay) = 0.0f;
    rig.param (t, TrackParam::out) = 1.0f;
    rig.param (t, TrackParam::pan) = -1.0f;
    rig.hit (t);
    rig.renderCalls (48000 * 2 / 32, 32); // past the voices and the tail
    ASSERT_TRUE (silent (rig.bus[t][0], 32));
    rig.param (t, TrackParam::pan) = 1.0f;
    rig.render (32);
    rig.hit (t);
    rig.render (32);
    EXPECT_GT (peakOf (rig.bus[t][1], 32), 0.0f);
    EXPECT_LE (peakOf (rig.bus[t][0], 32), 1e-6f * peakOf (rig.bus[t][1], 32));
}

TEST (RenderChain, SendsArePostFaderAndPostPan)
{
    struct Case
    {
        float fx1, fx2, vol, pan;
        int lfoDest; // 10 "FX1 Send", 11 "FX2 Send"
        float lfoAmt;
        float send1, send2; // factors of the track's panned output
    };
    const Case cases[] = {
        { 0.5f, 1.0f, 1.0f, 0.0f, 0, 0.0f, 0.5f, 1.0f },
        { 1.0f, 0.25f, 0.5f, -1.0f, 0, 0.0f, 1.0f, 0.25f }, // follows volume and pan
        { 0.0f, 0.0f, 1.0f, 0.3f, 0, 0.0f, 0.0f, 0.0f },
        { 0.5f, 0.5f, 1.0f, 0.0f, 10, 1.0f, 1.0f, 0.5f },   // fx1' 1.5 held at 1
        { 0.5f, 0.5f, 1.0f, 0.0f, 11, -1.0f, 0.5f, 0.0f },  // fx2' -0.5 held at 0
        { 0.2f, 0.5f, 1.0f, 1.0f, 10, 0.3f, 0.5f, 0.5f },
    };
    constexpr int t = 6;
    constexpr int n = 32;
    for (const Case& c : cases)
    {
        ChainRig rig;
        rig.liveInput (t);
        rig.param (t, TrackParam::fx1) = c.fx1;
        rig.param (t, TrackParam::fx2) = c.fx2;
        rig.param (t, TrackParam::vol) = c.vol;
        rig.param (t, TrackParam::pan) = c.pan;
        rig.steadyLfo (t, c.lfoDest, c.lfoAmt);
        rig.render (n); // the first chunk ramps from silence: the sends ramp with it
        rig.render (n);

        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < n; ++i)
            {
                const float out = rig.bus[t][side][(size_t) i];
                EXPECT_NEAR (out * c.send1, rig.sendBuf (0, side)[(size_t) i], 1e-6f) << "fx1 " << c.fx1;
                EXPECT_NEAR (out * c.send2, rig.sendBuf (1, side)[(size_t) i], 1e-6f) << "fx2 " << c.fx2;
            }
        EXPECT_GT (peakOf (rig.bus[t][0], n) + peakOf (rig.bus[t][1], n), 0.0f);
    }
}

TEST (RenderChain, SidechainTakesTheMonoChunkAtTheTrackGain)
{
    struct Case
    {
        int track;
        int source; // compsc: 0 "Self", t + 1 track t
        bool muted;
        bool keyed;
    };
    const Case cases[] = {
        { 2, 3, false, true },
        { 2, 3, true, false }, // zeros while it is the source
        { 2, 4, false, false },
        { 2, 0, false, false },
        { 7, 8, false, true },  // the last track
        { 0, 1, false, true },  // the first
        { 7, 9, false, false }, // "Audio Input"
    };
    constexpr int n = 32;
    for (const Case& c : cases)
    {
        ChainRig rig;
        rig.liveInput (c.track);
        rig.param (c.track, TrackParam::vol) = 1.0f;
        rig.param (c.track, TrackParam::pan) = -1.0f;
        rig.globals[GlobalParam::compsc] = (float) c.source;
        rig.globals[GlobalParam::mute1 + c.track] = c.muted ? 1.0f : 0.0f;
        rig.render (n); // the pan gains ramp from silence here; the key does not

        const float keyed = c.keyed ? rig.input * inputGain() * 1.3f : 0.0f;
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (keyed, rig.sidechain()[(size_t) i], 1e-6f)
                << "track " << c.track << " source " << c.source << " sample " << i;
    }
}

TEST (RenderChain, ToneChainRunsOnTheLfoMovedValues)
{
    struct Case
    {
        int flttype, instype, lfoDest; // 6 "Cutoff", 7 "Resonance", 12 "Insert Amount", 13 "Insert Param"
        float cutoff, res, drive, insamt, insparam, lfoAmt;
        ToneControls expected; // what the chain must see; the square LFO gives v = lfoAmt
    };
    auto tone = [] (int flt, float cutoff, float res, float drive, float offset, int ins, float amt, float par) {
        ToneControls c;
        c.flttype = flt;
        c.cutoff = cutoff;
        c.res = res;
        c.drive = drive;
        c.cutoffOffset = offset;
        c.instype = ins;
        c.insamt = amt;
        c.insparam = par;
        return c;
    };
    const Case cases[] = {
        { 1, 0, 0, 300.0f, 0.3f, 0.5f, 0.5f, 0.5f, 0.0f, tone (1, 300.0f, 0.3f, 0.5f, 0.0f, 0, 0.5f, 0.5f) },
        { 0, 0, 6, 500.0f, 0.1f, 0.0f, 0.5f, 0.5f, 0.4f, tone (0, 500.0f, 0.1f, 0.0f, 2.0f, 0, 0.5f, 0.5f) },
        { 2, 0, 7, 1000.0f, 0.2f, 0.0f, 0.5f, 0.5f, 0.6f, tone (2, 1000.0f, 0.5f, 0.0f, 0.0f, 0, 0.5f, 0.5f) },
        { 0, 1, 12, 20000.0f, 0.1f, 0.0f, 0.2f, 0.5f, 0.5f, tone (0, 20000.0f, 0.1f, 0.0f, 0.0f, 1, 0.7f, 0.5f) },
        { 0, 2, 12, 20000.0f, 0.1f, 0.0f, 0.8f, 0.5f, 1.0f, tone (0, 20000.0f, 0.1f, 0.0f, 0.0f, 2, 1.8f, 0.5f) },
        { 0, 4, 13, 20000.0f, 0.1f, 0.0f, 0.5f, 0.1f, 0.8f, tone (0, 20000.0f, 0.1f, 0.0f, 0.0f, 4, 0.5f, 0.9f) },
    };
    constexpr int t = 1;
    constexpr int n = 32;
    constexpr int chunks = 8;
    for (const Case& c : cases)
    {
        ChainRig rig;
        rig.filteredInput (t, c.flttype, c.cutoff, c.res);
        rig.param (t, TrackParam::drive) = c.drive;
        rig.param (t, TrackParam::instype) = (float) c.instype;
        rig.param (t, TrackParam::insamt) = c.insamt;
        rig.param (t, TrackParam::insparam) = c.insparam;
        rig.steadyLfo (t, c.lfoDest, c.lfoAmt);
        rig.signal.resize (n * chunks);
        for (size_t i = 0; i < rig.signal.size(); ++i)
            rig.signal[i] = 0.3f * (float) std::sin (0.37 * (double) i) + 0.1f * (float) std::sin (2.9 * (double) i);

        TrackTone reference;
        reference.prepare (48000.0);
        ToneControls expected = c.expected;
        expected.fltenv = rig.param (t, TrackParam::fltenv);
        expected.fltdec = rig.param (t, TrackParam::fltdec);
        const float g = 1.3f; // vol 1 at the centre
        for (int k = 0; k < chunks; ++k)
        {
            rig.render (n);
            float buf[n];
            for (int i = 0; i < n; ++i)
                buf[i] = rig.signal[(size_t) (k * n + i)] * inputGain();
            reference.process (buf, n, expected);
            if (k == 0)
                continue; // the pan gains ramp up from silence here
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR (buf[i] * g, rig.bus[t][0][(size_t) i], 4e-5f)
                    << "dest " << c.lfoDest << " chunk " << k << " sample " << i;
        }
    }
}

TEST (RenderChain, MuteSilencesMainBusSendsAndSidechainButTheTrackRunsOn)
{
    constexpr int t = 4;
    constexpr int n = 32;
    for (const bool muted : { false, true })
    {
        ChainRig rig;
        rig.liveInput (t, 0, 2);
        rig.param (t, TrackParam::fx1) = 1.0f;
        rig.param (t, TrackParam::fx2) = 0.5f;
        rig.globals[GlobalParam::compsc] = (float) (t + 1);
        rig.globals[GlobalParam::mute1 + t] = muted ? 0.75f : 0.25f;
        rig.renderCalls (2, n);

        const std::vector<const std::vector<float>*> outs = { &rig.main[0], &rig.main[1], &rig.bus[t][0],
                                                              &rig.bus[t][1], &rig.sendBuf (0, 0),
                                                              &rig.sendBuf (0, 1), &rig.sendBuf (1, 0),
                                                              &rig.sendBuf (1, 1), &rig.sidechain() };
        for (size_t k = 0; k < outs.size(); ++k)
            EXPECT_EQ (muted, silent (*outs[k], n)) << (muted ? "muted" : "open") << ", destination " << k;
        EXPECT_EQ (muted, rig.meter (t) == 0.0f);
    }

    // A hit on a muted track still sounds its voices and its insert: unmuted inside the tail, the comb
    // rings out what it was fed while muted.
    ChainRig rig;
    rig.param (t, TrackParam::inst) = (float) kKick;
    rig.param (t, TrackParam::decay) = 0.0f;
    rig.param (t, TrackParam::out) = 1.0f;
    rig.param (t, TrackParam::instype) = 5.0f; // "Comb"
    rig.param (t, TrackParam::insamt) = 1.0f;
    rig.param (t, TrackParam::insparam) = 0.0f;
    rig.globals[GlobalParam::mute1 + t] = 1.0f;
    rig.hit (t);
    rig.render (n);
    EXPECT_TRUE (rig.anyVoiceActive (t));
    for (int calls = 0; rig.anyVoiceActive (t) && calls < 48000 * 4 / n; ++calls)
    {
        rig.render (n);
        ASSERT_TRUE (silent (rig.bus[t][0], n) && silent (rig.main[0], n));
    }
    ASSERT_FALSE (rig.anyVoiceActive (t));
    rig.globals[GlobalParam::mute1 + t] = 0.0f;
    rig.renderCalls (10, n);
    EXPECT_GT (peakOf (rig.bus[t][0], n), 0.0f);
}

TEST (RenderChain, TailKeepsTheTrackRenderingAfterItsVoicesEnd)
{
    struct Case
    {
        double rate;
        int insert; // 0 "Off" with a ringing band-pass, 5 "Comb"
        int tailSamples;
    };
    const Case cases[] = {
        { 48000.0, 0, 12000 },
        { 44100.0, 0, 11025 },
        { 48000.0, 5, 96000 },
        { 44100.0, 5, 88200 },
    };
    constexpr int t = 0;
    constexpr int n = 32;
    for (const Case& c : cases)
    {
        ChainRig rig (c.rate);
        rig.param (t, TrackParam::inst) = (float) kKick;
        rig.param (t, TrackParam::decay) = 0.0f;
        rig.param (t, TrackParam::out) = 1.0f;
        rig.param (t, TrackParam::flttype) = 2.0f; // band-pass
        rig.param (t, TrackParam::cutoff) = 300.0f;
        rig.param (t, TrackParam::res) = 1.0f;
        rig.param (t, TrackParam::instype) = (float) c.insert;
        rig.param (t, TrackParam::insamt) = 1.0f;
        rig.param (t, TrackParam::insparam) = 0.0f;
        rig.hit (t);
        rig.render (n);
        for (int calls = 0; rig.anyVoiceActive (t) && calls < 48000 * 4 / n; ++calls)
            rig.render (n);
        ASSERT_FALSE (rig.anyVoiceActive (t)) << "rate " << c.rate;

        // The chunk in which the last voice ended began with it active; whole chunks follow until the tail
        // has run out, the last one up to 31 samples past it.
        const int tailChunks = (c.tailSamples + n - 1) / n;
        int sounding = 0;
        for (int k = 0; k < tailChunks; ++k)
        {
            rig.render (n);
            sounding += silent (rig.bus[t][0], n) ? 0 : 1;
        }
        EXPECT_EQ (tailChunks, sounding) << "rate " << c.rate << " insert " << c.insert;
        for (int k = 0; k < 4; ++k)
        {
            rig.render (n);
            EXPECT_TRUE (silent (rig.bus[t][0], n)) << "rate " << c.rate << " insert " << c.insert;
        }
    }
}

TEST (RenderChain, MeterFollowsPeaksThenDecaysThroughTailAndIdle)
{
    constexpr int t = 7;
    constexpr int n = 32;
    ChainRig rig;
    rig.param (t, TrackParam::inst) = (float) kKick;
    rig.param (t, TrackParam::decay) = 0.0f;
    rig.param (t, TrackParam::out) = 1.0f;

    // Never hit: idle from the first chunk, silent everywhere, meter at 0.
    rig.renderCalls (20, n);
    EXPECT_EQ (0.0f, rig.meter (t));
    EXPECT_TRUE (silent (rig.main[0], n) && silent (rig.main[1], n) && silent (rig.bus[t][0], n));

    rig.hit (t);
    float level = 0.0f;
    do
    {
        rig.render (n);
        level = std::max (level * 0.93f, std::max (peakOf (rig.bus[t][0], n), peakOf (rig.bus[t][1], n)));
        ASSERT_EQ (level, rig.meter (t));
    } while (rig.anyVoiceActive (t) && rig.calls < 48000 * 4 / n);
    ASSERT_GT (level, 0.0f);

    // Open filter, no insert: the tail is silent and the meter falls by 0.93 per chunk, then by 0.85.
    const int tailChunks = (12000 + n - 1) / n;
    for (int k = 0; k < tailChunks; ++k)
    {
        rig.render (n);
        level *= 0.93f;
        ASSERT_EQ (level, rig.meter (t)) << "tail chunk " << k;
    }
    for (int k = 0; k < 20; ++k)
    {
        rig.render (n);
        level *= 0.85f;
        ASSERT_EQ (level, rig.meter (t)) << "idle chunk " << k;
    }
}

TEST (RenderChain, LfoRateFollowsSyncEntryOrFreeRate)
{
    struct Case
    {
        float sync;
        float rate; // Hz, used when sync is 0
        double hz;
    };
    // At 120 BPM a beat lasts 0.5 s; entry 14 is 0.75 beats and every larger index reads it.
    const Case cases[] = {
        { 0.0f, 3.0f, 3.0 }, { 1.0f, 3.0f, 2.0 / 32.0 }, { 6.0f, 3.0f, 2.0 },
        { 14.0f, 3.0f, 2.0 / 0.75 }, { 15.0f, 3.0f, 2.0 / 0.75 }, { 40.0f, 3.0f, 2.0 / 0.75 },
    };
    constexpr int t = 2;
    constexpr int n = 32;
    constexpr int chunks = 100;
    for (const Case& c : cases)
    {
        ChainRig rig;
        rig.liveInput (t);
        rig.sawOnVolume (t, 0, c.sync, c.rate);
        rig.renderCalls (chunks, n);

        const double expected = c.hz * chunks * n / 48000.0;
        EXPECT_NEAR (expected, heardPhase (rig, t, n), 1e-4 + 1e-3 * expected) << "sync " << c.sync;
    }
}

TEST (RenderChain, LfoRateFollowsTheTempoAndTheRateAfterTheyChange)
{
    // 100 chunks at the first setting, then the change (a new preparation restarts the LFO), then 100
    // chunks more: the second run's phase comes from the new setting alone.
    struct Case
    {
        float sync;
        double rateAfter;
        float tempoAfter;
        double phaseAfter;
    };
    constexpr int n = 32;
    const Case cases[] = {
        { 0.0f, 96000.0, 120.0f, 3.0 * 100 * n / 96000.0 },        // free 3 Hz, prepared again at 96 kHz
        { 6.0f, 22050.0, 120.0f, 2.0 * 100 * n / 22050.0 },        // one beat at 120 BPM, again at 22.05 kHz
        { 6.0f, 48000.0, 60.0f, (2.0 + 1.0) * 100 * n / 48000.0 }, // one beat, the tempo halved mid-run
    };
    constexpr int t = 2;
    for (const Case& c : cases)
    {
        ChainRig rig;
        rig.liveInput (t);
        rig.sawOnVolume (t, 0, c.sync, 3.0f);
        rig.renderCalls (100, n);
        if (c.rateAfter != 48000.0)
            rig.prepare (c.rateAfter, kBlock);
        rig.globals[GlobalParam::tempo] = c.tempoAfter;
        rig.renderCalls (100, n);
        EXPECT_NEAR (c.phaseAfter, heardPhase (rig, t, n), 2e-3) << "sync " << c.sync << " at " << c.rateAfter;
    }
}

TEST (RenderChain, HitsRestartTheLfoUnlessItRunsFree)
{
    struct Case
    {
        int mode; // 0 "Free", 1 "Retrigger", 2 "One-Shot"
        int chunksBefore;
        double before, after; // the phase heard before the hit and after the hit's chunk
    };
    // 3 Hz in 32-sample chunks at 48 kHz: 0.002 of a cycle per chunk.
    const Case cases[] = {
        { 0, 300, 0.6, 0.602 },
        { 1, 300, 0.6, 0.002 },
        { 1, 700, 0.4, 0.002 },     // wrapped once
        { 2, 300, 0.6, 0.002 },
        { 2, 700, 0.99999, 0.002 }, // held at the end of its cycle until the hit
        { 0, 700, 0.4, 0.402 },
    };
    constexpr int t = 4;
    constexpr int n = 32;
    for (const Case& c : cases)
    {
        ChainRig rig;
        rig.liveInput (t);
        rig.sawOnVolume (t, c.mode, 0.0f, 3.0f);

        rig.renderCalls (c.chunksBefore, n);
        EXPECT_NEAR (c.before, heardPhase (rig, t, n), 1e-4) << "mode " << c.mode << " before the hit";
        rig.hit (t);
        rig.render (n);
        EXPECT_NEAR (c.after, heardPhase (rig, t, n), 1e-4) << "mode " << c.mode << " after the hit";
    }
}

// Bass and chord sounds sweep their filter from each hit: the hit starts the filter envelope at its top.
TEST (RenderChain, HitsStartTheFilterEnvelope)
{
    struct Case
    {
        int flttype;
        float cutoff, fltenv;
        double toneHz;
        double gainAfter; // the tone's level after the hit over its level before, at least or at most
    };
    const Case cases[] = {
        { 0, 200.0f, 1.0f, 5000.0, 100.0 },    // a closed low-pass opens 7 octaves
        { 0, 20000.0f, -1.0f, 5000.0, 0.05 },  // an open low-pass closes to about 156 Hz
        { 1, 8000.0f, -1.0f, 200.0, 100.0 },   // a high-pass falls to 62.5 Hz and lets the low tone through
        { 0, 200.0f, 0.0f, 5000.0, 1.0 },      // no envelope amount: the hit moves nothing
    };
    constexpr int t = 6;
    constexpr int n = 32;
    for (const Case& c : cases)
    {
        ChainRig rig;
        rig.filteredInput (t, c.flttype, c.cutoff, 0.0f);
        rig.param (t, TrackParam::fltenv) = c.fltenv;
        rig.param (t, TrackParam::fltdec) = 2.0f;
        rig.signal = mono_test::sine (c.toneHz, 48000.0, 48000, 0.2f);

        auto level = [&rig] (int chunks) {
            double sum = 0.0;
            for (int k = 0; k < chunks; ++k)
            {
                rig.render (n);
                for (int i = 0; i < n; ++i)
                    sum += (double) rig.bus[t][0][(size_t) i] * rig.bus[t][0][(size_t) i];
            }
            return std::sqrt (sum / (chunks * n));
        };
        level (100); // settled on the resting cutoff
        const double before = level (8);
        rig.hit (t);
        const double after = level (8);
        const auto where = ::testing::Message() << "type " << c.flttype << " cutoff " << c.cutoff
                                                << " env " << c.fltenv;
        ASSERT_GT (before + after, 0.0) << where;
        if (c.gainAfter > 1.0)
        {
            EXPECT_GT (after, before * c.gainAfter) << where;
        }
        else if (c.gainAfter < 1.0)
        {
            EXPECT_LT (after, before * c.gainAfter) << where;
        }
        else
        {
            EXPECT_NEAR (after / before, 1.0, 0.05) << where;
        }
    }
}

TEST (RenderChain, LatestVoicesGetControlsFromTheWorkingValues)
{
    struct Case
    {
        float a, pitch, laypitch, decay;
        int note;
        int lfoDest; // 1 "Pitch", 2 "A", 3 "B", 4 "C", 5 "Decay"; the square LFO gives v = lfoAmt
        float lfoAmt;
        float aUsed, pitchUsed, decayScale;
        float macroB = 0.5f, macroC = 0.5f, bUsed = 0.5f, cUsed = 0.5f;
    };
    const Case cases[] = {
        { 0.3f, 5.0f, -7.0f, 0.5f, 0, 0, 0.0f, 0.3f, 5.0f, 1.0f },
        { 0.3f, 0.0f, 0.0f, 0.5f, 3, 0, 0.0f, 0.3f, 0.0f, 1.0f },   // step note adds to pitch
        { 0.8f, 0.0f, 2.0f, 0.5f, 0, 2, 1.0f, 1.0f, 0.0f, 1.0f },   // a' 1.8 held at 1
        { 0.2f, 0.0f, 0.0f, 0.5f, 0, 2, -0.5f, 0.0f, 0.0f, 1.0f },  // a' -0.3 held at 0
        { 0.5f, 3.0f, 0.0f, 0.5f, 0, 1, 0.5f, 0.5f, 15.0f, 1.0f },  // 24 v semitones
        { 0.5f, 0.0f, 0.0f, 0.0f, 0, 0, 0.0f, 0.5f, 0.0f, 0.125f },
        { 0.5f, 0.0f, 0.0f, 0.9f, 0, 5, 1.0f, 0.5f, 0.0f, 8.0f },   // decay' 1.4 held at 1
        { 0.5f, 0.0f, 0.0f, 0.75f, 0, 5, 0.0f, 0.5f, 0.0f, 2.8284271f },
        { 0.5f, 0.0f, 0.0f, 0.5f, 0, 3, 0.25f, 0.5f, 0.0f, 1.0f, 0.2f, 0.9f, 0.45f, 0.9f },  // b' only
        { 0.5f, 0.0f, 0.0f, 0.5f, 0, 4, 0.5f, 0.5f, 0.0f, 1.0f, 0.2f, 0.9f, 0.2f, 1.0f },    // c' 1.4 held at 1
        { 0.5f, 0.0f, 0.0f, 0.5f, 0, 4, -0.5f, 0.5f, 0.0f, 1.0f, 0.2f, 0.3f, 0.2f, 0.0f },   // c' -0.2 held at 0
    };
    constexpr int t = 3;
    constexpr int layer = 8; // "Tom Analog"
    for (const Case& c : cases)
    {
        ChainRig rig;
        rig.param (t, TrackParam::inst) = (float) kKick;
        rig.param (t, TrackParam::mut) = 2.0f;
        rig.param (t, TrackParam::layinst) = (float) (layer + 1);
        rig.param (t, TrackParam::laymut) = 1.0f;
        rig.param (t, TrackParam::a) = c.a;
        rig.param (t, TrackParam::b) = c.macroB;
        rig.param (t, TrackParam::c) = c.macroC;
        rig.param (t, TrackParam::pitch) = c.pitch;
        rig.param (t, TrackParam::laypitch) = c.laypitch;
        rig.param (t, TrackParam::decay) = c.decay;
        rig.param (t, TrackParam::atk) = 0.01f;
        rig.steadyLfo (t, c.lfoDest, c.lfoAmt);
        rig.on (t, 0).note = (int8_t) c.note;
        rig.engine->playing = true;
        rig.render (32);

        const auto& tr = rig.engine->tracks[t];
        ASSERT_TRUE (tr.voices[tr.mainVoice].active && tr.voices[tr.layerVoice].active);
        const auto where = ::testing::Message() << "a " << c.a << " pitch " << c.pitch << " dest " << c.lfoDest;

        float controls[kNumControls];
        float freqMul = 1.0f;
        const InstDef& mainDef = instrument (kKick);
        buildPatch (mainDef, 2, c.aUsed, c.bUsed, c.cUsed, controls, freqMul);
        const GenVoice& mainVoice = tr.voices[tr.mainVoice];
        for (int k = 0; k < kNumControls; ++k)
            EXPECT_EQ (controls[k], mainVoice.ctrl[k]) << where << " main slot " << k;
        EXPECT_NEAR (mainDef.freq * freqMul * std::exp2 ((c.note + c.pitchUsed) / 12.0f), mainVoice.freq, 1e-3f)
            << where;
        EXPECT_NEAR (c.decayScale, mainVoice.decayScale, 1e-5f) << where;

        const InstDef& layerDef = instrument (layer);
        buildPatch (layerDef, 1, layerDef.macros[0].def, layerDef.macros[1].def, layerDef.macros[2].def, controls,
                    freqMul);
        const GenVoice& layerVoice = tr.voices[tr.layerVoice];
        for (int k = 0; k < kNumControls; ++k)
            EXPECT_EQ (controls[k], layerVoice.ctrl[k]) << where << " layer slot " << k;
        EXPECT_NEAR (layerDef.freq * freqMul * std::exp2 ((c.note + c.pitchUsed + c.laypitch) / 12.0f),
                     layerVoice.freq, 1e-3f)
            << where;
        EXPECT_NEAR (c.decayScale, layerVoice.decayScale, 1e-5f) << where;
    }
}

// The pitch and decay factors are kept from chunk to chunk; a change between chunks must still reach
// both sounding voices.
TEST (RenderChain, VoicePitchAndDecayFollowChangesBetweenChunks)
{
    struct Case
    {
        float pitch, laypitch, decay;
        float decayScale;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.5f, 1.0f },
        { 7.0f, 0.0f, 0.5f, 1.0f },
        { 7.0f, -12.0f, 0.75f, 2.8284271f },
        { -5.0f, -12.0f, 0.0f, 0.125f },
        { 0.0f, 0.0f, 0.5f, 1.0f },
    };
    constexpr int t = 2;
    constexpr int layer = 8; // "Tom Analog"
    ChainRig rig;
    rig.param (t, TrackParam::inst) = (float) kKick;
    rig.param (t, TrackParam::mut) = 0.0f;
    rig.param (t, TrackParam::layinst) = (float) (layer + 1);
    rig.param (t, TrackParam::laymut) = 0.0f;
    rig.param (t, TrackParam::atk) = 0.01f;
    rig.on (t, 0);
    rig.engine->playing = true;
    for (const Case& c : cases)
    {
        rig.param (t, TrackParam::pitch) = c.pitch;
        rig.param (t, TrackParam::laypitch) = c.laypitch;
        rig.param (t, TrackParam::decay) = c.decay;
        rig.render (32);

        const auto& tr = rig.engine->tracks[t];
        const GenVoice& mainVoice = tr.voices[tr.mainVoice];
        const GenVoice& layerVoice = tr.voices[tr.layerVoice];
        ASSERT_TRUE (mainVoice.active && layerVoice.active);
        const auto where = ::testing::Message() << "pitch " << c.pitch << " laypitch " << c.laypitch;
        float controls[kNumControls];
        float mainMul = 1.0f, layerMul = 1.0f;
        const InstDef& mainDef = instrument (kKick);
        const InstDef& layerDef = instrument (layer);
        buildPatch (mainDef, 0, mainDef.macros[0].def, mainDef.macros[1].def, mainDef.macros[2].def, controls, mainMul);
        buildPatch (layerDef, 0, layerDef.macros[0].def, layerDef.macros[1].def, layerDef.macros[2].def, controls,
                    layerMul);
        EXPECT_NEAR (mainDef.freq * mainMul * std::exp2 (c.pitch / 12.0f), mainVoice.freq, 1e-3f) << where;
        EXPECT_NEAR (layerDef.freq * layerMul * std::exp2 ((c.pitch + c.laypitch) / 12.0f), layerVoice.freq, 1e-3f)
            << where;
        EXPECT_NEAR (c.decayScale, mainVoice.decayScale, 1e-5f) << where;
        EXPECT_NEAR (c.decayScale, layerVoice.decayScale, 1e-5f) << where;
    }
}

TEST (RenderChain, ReleasedVoicesKeepTheirLastControls)
{
    constexpr int t = 0;
    ChainRig rig;
    rig.param (t, TrackParam::inst) = 17.0f; // "VA Kick"
    rig.param (t, TrackParam::decay) = 1.0f;
    rig.hit (t);
    rig.renderCalls (2, 32);
    const int first = rig.engine->tracks[t].mainVoice;
    const float firstFreq = rig.engine->tracks[t].voices[first].freq;

    rig.hit (t);
    rig.render (32);
    const auto& tr = rig.engine->tracks[t];
    ASSERT_NE (first, tr.mainVoice);
    ASSERT_TRUE (tr.voices[first].active && tr.voices[first].releasing);

    rig.param (t, TrackParam::pitch) = 12.0f;
    rig.render (32);
    EXPECT_EQ (firstFreq, tr.voices[first].freq);
    EXPECT_NEAR (2.0f * firstFreq, tr.voices[tr.mainVoice].freq, 1e-3f);
}

// A non-finite host sample is heard as silence, so it can't stay in the filter and the comb insert.
TEST (RenderChain, NonFiniteHostInputPlaysAsSilence)
{
    constexpr int t = 4;
    constexpr int n = 32, chunks = 40;
    const float inf = std::numeric_limits<float>::infinity();
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), inf, -inf })
    {
        ChainRig poisoned, clean;
        for (ChainRig* rig : { &poisoned, &clean })
        {
            rig->liveInput (t);
            rig->param (t, TrackParam::flttype) = 0.0f;
            rig->param (t, TrackParam::cutoff) = 2000.0f;
            rig->param (t, TrackParam::instype) = 5.0f; // "Comb", with feedback
            rig->param (t, TrackParam::insamt) = 0.8f;
            rig->signal.resize (n * chunks);
            for (size_t i = 0; i < rig->signal.size(); ++i)
                rig->signal[i] = 0.3f * (float) std::sin (0.37 * (double) i);
        }
        for (int i : { 3, 4, 17 })
        {
            poisoned.signal[(size_t) i] = bad;
            clean.signal[(size_t) i] = 0.0f;
        }
        for (int k = 0; k < chunks; ++k)
        {
            poisoned.render (n);
            clean.render (n);
            for (int side = 0; side < 2; ++side)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (clean.bus[t][side][(size_t) i], poisoned.bus[t][side][(size_t) i])
                        << "input " << bad << " chunk " << k << " sample " << i;
        }
        EXPECT_FALSE (silent (clean.bus[t][0], n));
    }
}

TEST (RenderChain, AudioInputGateAndHostInput)
{
    constexpr int t = 5;
    constexpr int n = 32;
    constexpr int gateMutation = 1;
    const float level = 0.2f * 1.3f;

    {
        // The host's channels are mixed to mono and scaled by the input gain; a mono input counts once.
        struct Case
        {
            float left, right;
            bool mono;
            float ingain;
            float heard;
        };
        const Case cases[] = {
            { 0.3f, 0.1f, false, 1.0f, 0.2f },  { 0.0f, 0.4f, false, 1.0f, 0.2f }, { 0.4f, 0.0f, false, 1.0f, 0.2f },
            { 0.4f, -0.4f, false, 1.0f, 0.0f }, { 0.3f, 0.1f, false, 0.5f, 0.1f }, { 0.3f, 0.7f, true, 1.0f, 0.3f },
        };
        for (const Case& c : cases)
        {
            ChainRig rig;
            rig.liveInput (t);
            rig.param (t, TrackParam::vol) = 1.0f;
            rig.globals[GlobalParam::ingain] = c.ingain;
            rig.input = c.left;
            rig.ownRight = true;
            rig.rightInput = c.right;
            rig.monoInput = c.mono;
            rig.renderCalls (2, n);
            const auto where = ::testing::Message() << "left " << c.left << " right " << c.right
                                                    << (c.mono ? " (mono)" : "") << " gain " << c.ingain;
            EXPECT_NEAR (c.heard * inputGain() * 1.3f, rig.bus[t][0][n - 1], 1e-4f) << where;
            EXPECT_EQ (rig.bus[t][0][n - 1], rig.bus[t][1][n - 1]) << where;
        }
    }
    {
        // Thru plays the input without a hit, at the gain macro A sets.
        ChainRig rig;
        rig.liveInput (t);
        rig.param (t, TrackParam::vol) = 1.0f;
        rig.param (t, TrackParam::a) = 0.9f;
        rig.renderCalls (2, n);
        ASSERT_GT (inputGain (0, 0.9f), 1.5f);
        expectNear (level * inputGain (0, 0.9f), rig.bus[t][0][n - 1], "thru");
    }
    {
        // A gate passes nothing before the first hit, then closes by 60 dB over its gate time (at least
        // 10 ms) times the decay scale.
        struct Case
        {
            float b, decay;
            float seconds;
        };
        const Case cases[] = {
            { 0.5f, 0.5f, gateControl (gateMutation, 0.5f) },
            { 0.5f, 1.0f, gateControl (gateMutation, 0.5f) * 8.0f },
            { 0.5f, 0.0f, gateControl (gateMutation, 0.5f) / 8.0f },
            { 0.0f, 0.5f, 0.01f }, // the macro pulls the control below the floor
        };
        ASSERT_LT (gateControl (gateMutation, 0.0f), 0.01f);
        for (const Case& c : cases)
        {
            ChainRig rig;
            rig.liveInput (t, gateMutation);
            rig.param (t, TrackParam::vol) = 1.0f;
            rig.param (t, TrackParam::b) = c.b;
            rig.param (t, TrackParam::decay) = c.decay;
            rig.renderCalls (10, n);
            EXPECT_TRUE (silent (rig.bus[t][0], n));

            rig.hit (t);
            const int gate = (int) std::lround (c.seconds * 48000.0);
            std::vector<float> out;
            while ((int) out.size() <= gate)
            {
                rig.render (n);
                out.insert (out.end(), rig.bus[t][0].begin(), rig.bus[t][0].begin() + n);
            }
            const float open = level * inputGain (gateMutation);
            expectNear (open, out[0], "gate open");
            EXPECT_NEAR (0.001, out[(size_t) gate] / open, 2e-5) << "b " << c.b << " decay " << c.decay;
            for (size_t i = 1; i < out.size(); ++i)
                ASSERT_LT (out[i], out[i - 1]) << "sample " << i;
        }
    }
    {
        // Without a host input the track renders only its voices and goes idle; the gate waits meanwhile.
        ChainRig rig;
        rig.liveInput (t, gateMutation);
        rig.param (t, TrackParam::vol) = 1.0f;
        rig.hostInput = false;
        rig.hit (t);
        rig.renderCalls (1000, n);
        EXPECT_TRUE (silent (rig.bus[t][0], n));
        EXPECT_FALSE (rig.anyVoiceActive (t));
        EXPECT_LE (rig.engine->tracks[t].tail, 0);

        rig.hostInput = true;
        rig.render (n);
        expectNear (level * inputGain (gateMutation), rig.bus[t][0][0], "gate held open");
    }
    {
        // The input is added after the voices: the layer sounds with it, and alone without a host input.
        for (const bool host : { true, false })
        {
            ChainRig rig;
            rig.liveInput (t);
            rig.param (t, TrackParam::layinst) = (float) (kKick + 1);
            rig.hostInput = host;
            rig.input = 0.0f;
            rig.hit (t);
            rig.renderCalls (4, n);
            EXPECT_GT (peakOf (rig.bus[t][0], n), 0.0f) << (host ? "with" : "without") << " host input";
        }
    }
}
} // namespace trv::test
