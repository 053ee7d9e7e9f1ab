// Checks the master chain through the audio it writes: send returns, equaliser, compressor, DJ filter,
// drive, volume, soft clip, meters, and its recovery from non-finite samples.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/dsp/Biquad.h"
#include "engine/dsp/EqReference.h"
#include "engine/master/MasterChain.h"
#include "engine/MonoSignals.h"
#include "engine/dsp/Saturator.h"
#include "engine/sendfx/SendFx.h"
#include "model/Names.h"
#include "model/ParamDefs.h"

namespace GP = trv::GlobalParam;

using namespace mono_test;

namespace
{
constexpr int kMaxBlock = 4096;
const float kUnityMaster = std::sqrt (1.0f / 1.78f); // volume factor 1

// The engine's side of one master chain: work buffers, both send buses and the global values.
struct Rig
{
    std::vector<float> mainL, mainR, fx1InL, fx1InR, fx2InL, fx2InR, fx1OutL, fx1OutR, fx2OutL, fx2OutR, scBuf,
        inMono, outL, outR;
    trv::SendFx fx1, fx2;
    trv::MasterChain chain;
    float g[trv::kNumGlobalParams] {};
    double rate;

    explicit Rig (double sampleRate = 48000.0) : rate (sampleRate)
    {
        for (auto* v : { &mainL, &mainR, &fx1InL, &fx1InR, &fx2InL, &fx2InR, &fx1OutL, &fx1OutR, &fx2OutL, &fx2OutR,
                         &scBuf, &inMono, &outL, &outR })
            v->assign (kMaxBlock, 0.0f);
        fx1.prepare (rate);
        fx2.prepare (rate);
        chain.prepare (rate);
        for (int i = 0; i < trv::kNumGlobalParams; ++i)
            g[i] = trv::globalDef (i).def;
        // Everything off, unity volume: the chain passes the mix through.
        g[GP::eqon] = 0.0f;
        g[GP::compon] = 0.0f;
        g[GP::mfilter] = 0.0f;
        g[GP::mdrive] = 0.0f;
        g[GP::fx1ret] = g[GP::fx2ret] = g[GP::fx1to2] = 0.0f;
        g[GP::master] = kUnityMaster;
    }

    // One call: the main mix and sidechain as given, send inputs from fxIn (silent when empty) on both
    // sides, except that bus 1's right side takes fx1InRight when that is given.
    void call (const float* left, const float* right, int n, const float* fx1In = nullptr, const float* fx2In = nullptr,
               const float* fx1InRight = nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            mainL[(size_t) i] = left[i];
            mainR[(size_t) i] = right[i];
            fx1InL[(size_t) i] = fx1In != nullptr ? fx1In[i] : 0.0f;
            fx1InR[(size_t) i] = fx1InRight != nullptr ? fx1InRight[i] : fx1InL[(size_t) i];
            fx2InL[(size_t) i] = fx2InR[(size_t) i] = fx2In != nullptr ? fx2In[i] : 0.0f;
        }
        const trv::MasterBuffers b { mainL.data(), mainR.data(), fx1InL.data(), fx1InR.data(), fx2InL.data(),
                                     fx2InR.data(), fx1OutL.data(), fx1OutR.data(), fx2OutL.data(), fx2OutR.data(),
                                     scBuf.data(), inMono.data() };
        chain.process (b, n, fx1, fx2, g, 120.0, outL.data(), outR.data());
    }

    // The same signal on both sides, in calls of `block`; returns the left output.
    std::vector<float> run (const std::vector<float>& x, int block = 512, const std::vector<float>* fx1In = nullptr)
    {
        std::vector<float> y (x.size());
        for (size_t i = 0; i < x.size(); i += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, x.size() - i);
            call (x.data() + i, x.data() + i, n, fx1In != nullptr ? fx1In->data() + i : nullptr);
            std::copy (outL.begin(), outL.begin() + n, y.begin() + (long) i);
        }
        return y;
    }
};

// Gain of a sine of amplitude amp at hz, measured over whole cycles of the second half of y.
double sineGain (const std::vector<float>& y, double hz, double rate, float amp)
{
    const double period = rate / hz;
    const size_t cycles = (size_t) ((double) y.size() / 2.0 / period);
    const size_t to = y.size(), from = to - (size_t) std::lround ((double) cycles * period);
    return rms (y, from, to) * std::sqrt (2.0) / amp;
}
} // namespace

TEST (MasterChain, SendReturnsAddTwiceTheSquareOfTheirKnob)
{
    juce::ScopedNoDenormals noDenormals;
    const std::vector<float> in = noise (4096, 0.02f);
    const float p[4] = { 0.5f, 0.5f, 0.5f, 0.3f };
    std::vector<float> wetL (4096), wetR (4096);
    trv::SendFx reference;
    reference.prepare (48000.0);
    for (size_t i = 0; i < in.size(); i += 512)
        reference.process (in.data() + i, in.data() + i, wetL.data() + i, wetR.data() + i, 512, 0, p, 120.0);

    struct Case { float ret; };
    for (const Case c : { Case { 1.0f }, Case { 0.5f }, Case { 0.25f } })
    {
        Rig rig;
        rig.g[GP::fx1type] = 0.0f; // Room
        std::copy (p, p + 4, rig.g + GP::fx1p1);
        rig.g[GP::fx1ret] = c.ret;
        const std::vector<float> y = rig.run (std::vector<float> (4096, 0.0f), 512, &in);
        double worst = 0.0;
        for (size_t i = 0; i < y.size(); ++i)
            worst = std::max (worst, std::abs ((double) y[i] - wetL[i] * 2.0 * c.ret * c.ret));
        EXPECT_LT (worst, 1e-6) << "return " << c.ret;
        EXPECT_GT (rms (y, 2048, 4096), 1e-4) << "return " << c.ret;
    }

    Rig silent;
    silent.g[GP::fx1ret] = 0.0f;
    silent.g[GP::fx2ret] = 1.0f;
    EXPECT_EQ (silent.run (std::vector<float> (4096, 0.0f), 512, &in), std::vector<float> (4096, 0.0f))
        << "a closed return adds nothing";
}

TEST (MasterChain, BusOneFeedsBusTwoAboveItsThreshold)
{
    juce::ScopedNoDenormals noDenormals;
    std::vector<float> in (24000, 0.0f);
    const std::vector<float> burst = noise (4096, 0.02f);
    std::copy (burst.begin(), burst.end(), in.begin());
    struct Case { float into2; bool heard; };
    const Case cases[] = { { 0.0f, false }, { 0.001f, false }, { 0.002f, true }, { 1.0f, true } };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.g[GP::fx1type] = 18.0f; // Overdrive on bus 1, its return closed
        rig.g[GP::fx2type] = 0.0f;  // Room on bus 2, which gets no input of its own
        rig.g[GP::fx2ret] = 1.0f;
        rig.g[GP::fx1to2] = c.into2;
        const std::vector<float> y = rig.run (std::vector<float> (in.size(), 0.0f), 512, &in);
        EXPECT_EQ (rms (y, 0, y.size()) > 0.0, c.heard) << "fx1to2 " << c.into2;
    }

    // Each side of bus 1 feeds the same side of bus 2: overdrives on both keep the sides apart.
    const std::vector<float> none (in.size(), 0.0f);
    for (const int side : { 0, 1 })
    {
        Rig rig;
        rig.g[GP::fx1type] = rig.g[GP::fx2type] = 18.0f;
        rig.g[GP::fx2ret] = 1.0f;
        rig.g[GP::fx1to2] = 1.0f;
        const float* fed = (side == 0 ? in : none).data();
        const float* unfed = (side == 0 ? none : in).data();
        std::vector<float> out[2];
        for (size_t i = 0; i < in.size(); i += 512)
        {
            const int n = (int) std::min<size_t> (512, in.size() - i);
            rig.call (none.data() + i, none.data() + i, n, fed + i, nullptr, unfed + i);
            out[0].insert (out[0].end(), rig.outL.begin(), rig.outL.begin() + n);
            out[1].insert (out[1].end(), rig.outR.begin(), rig.outR.begin() + n);
        }
        EXPECT_GT (rms (out[side], 0, in.size()), 1e-3) << "side " << side;
        EXPECT_EQ (out[1 - side], none) << "side " << side;
    }
}

TEST (MasterChain, NonFiniteSendReturnIsDroppedAndBothBusesRestart)
{
    juce::ScopedNoDenormals noDenormals;
    const std::vector<float> dry = sine (440.0, 48000.0, 512, 0.2f);
    const std::vector<float> quiet = noise (512, 0.1f);
    std::vector<float> poisoned = quiet;
    poisoned[100] = std::numeric_limits<float>::quiet_NaN();

    // Bus 1 overdrive passes the NaN at once; bus 2 rings a hall from earlier calls.
    auto makeRig = [] {
        auto rig = std::make_unique<Rig>();
        rig->g[GP::fx1type] = 18.0f;
        rig->g[GP::fx2type] = 1.0f;
        rig->g[GP::fx1ret] = rig->g[GP::fx2ret] = 0.7f;
        return rig;
    };
    auto rig = makeRig(), clean = makeRig();
    for (int k = 0; k < 8; ++k)
        for (Rig* r : { rig.get(), clean.get() })
            r->call (dry.data(), dry.data(), 512, quiet.data(), quiet.data());

    rig->call (dry.data(), dry.data(), 512, poisoned.data(), quiet.data());
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_TRUE (std::isfinite (rig->outL[(size_t) i])) << i;
        if (i >= 100) // from the NaN on the bus returns only NaN, so just the dry mix is heard
        {
            EXPECT_FLOAT_EQ (rig->outL[(size_t) i], dry[(size_t) i]) << i;
        }
    }

    // Both buses start again from silence: with silent send inputs nothing but the dry mix is heard,
    // where the untouched rig still rings.
    const std::vector<float> none (512, 0.0f);
    rig->call (dry.data(), dry.data(), 512, none.data(), none.data());
    clean->call (dry.data(), dry.data(), 512, none.data(), none.data());
    double restartedDiff = 0.0, ringingDiff = 0.0;
    for (size_t i = 0; i < 512; ++i)
    {
        restartedDiff = std::max (restartedDiff, (double) std::abs (rig->outL[i] - dry[i]));
        ringingDiff = std::max (ringingDiff, (double) std::abs (clean->outL[i] - dry[i]));
    }
    EXPECT_LT (restartedDiff, 1e-6);
    EXPECT_GT (ringingDiff, 1e-3);

    // Bus 1 works again and sounds as a freshly prepared one.
    auto fresh = makeRig();
    rig->call (dry.data(), dry.data(), 512, quiet.data(), none.data());
    fresh->call (dry.data(), dry.data(), 512, quiet.data(), none.data());
    const std::vector<float> heard (rig->outL.begin(), rig->outL.begin() + 512);
    EXPECT_EQ (heard, std::vector<float> (fresh->outL.begin(), fresh->outL.begin() + 512));
    EXPECT_NE (heard, dry);
}

TEST (MasterChain, FlatBandsLeaveTheMixUntouched)
{
    juce::ScopedNoDenormals noDenormals;
    const std::vector<float> x = noise (4096, 0.3f);
    Rig off;
    const std::vector<float> bypassed = off.run (x);

    struct Case { const char* what; float gains[8]; int filtering; };
    const Case cases[] = {
        { "all at 0 dB", { 0, 0, 0, 0, 0, 0, 0, 0 }, -1 },
        { "all within 0.05 dB", { 0.05f, -0.05f, 0.04f, -0.03f, 0.05f, 0.01f, -0.05f, 0.049f }, -1 },
        { "eq3 at +0.04 dB", { 0, 0, 0.04f, 0, 0, 0, 0, 0 }, -1 },
        { "eq3 at +0.06 dB", { 0, 0, 0.06f, 0, 0, 0, 0, 0 }, 2 },
        { "eq4 at +9 dB", { 0, 0, 0, 9.0f, 0, 0, 0, 0 }, 3 },
        { "eq4 at +9 dB, eq5 within 0.05 dB", { 0, 0, 0, 9.0f, 0.05f, 0, 0, 0 }, 3 },
        { "eq1 at +6 dB", { 6.0f, 0, 0, 0, 0, 0, 0, 0 }, 0 },
        { "eq8 at -12 dB", { 0, 0, 0, 0, 0, 0, 0, -12.0f }, 7 },
    };
    auto setUp = [] (Rig& rig, const Case& c) {
        rig.g[GP::eqon] = 1.0f;
        std::copy (c.gains, c.gains + 8, rig.g + GP::eq1);
    };
    for (const auto& c : cases)
    {
        Rig rig;
        setUp (rig, c);
        const std::vector<float> y = rig.run (x);
        if (c.filtering < 0)
        {
            EXPECT_EQ (y, bypassed) << c.what;
            continue;
        }
        EXPECT_NE (y, bypassed) << c.what;

        // The one band's cookbook response, around its centre and an octave either side (within what a
        // float design at 48 kHz holds far below 50 Hz).
        const double f0 = trv::Names::eqFreqs[c.filtering];
        for (const double hz : { f0 / 4.0, f0 / 2.0, f0, 1.5 * f0, 2.0 * f0 })
        {
            if (hz > 20000.0)
                continue;
            Rig sines;
            setUp (sines, c);
            const double gain = sineGain (sines.run (sine (hz, 48000.0, 48000, 0.1f)), hz, 48000.0, 0.1f);
            EXPECT_NEAR (20.0 * std::log10 (gain), eq_test::cookbookDb (c.filtering, c.gains[c.filtering], f0,
                                                                         48000.0, hz), 0.02)
                << c.what << " at " << hz << " Hz";
        }
    }
}

TEST (MasterChain, BandsAreRedesignedOnlyForMovesAboveTenMillidB)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float first, second; bool redesigned; };
    const Case cases[] = {
        { 1.0f, 1.005f, false }, { 1.0f, 0.995f, false }, { 1.0f, 1.02f, true }, { 1.0f, 0.98f, true },
        { -6.0f, -6.009f, false }, { -6.0f, -6.5f, true },
    };
    const std::vector<float> x = noise (256, 0.2f);
    for (const auto& c : cases)
    {
        Rig rig;
        rig.g[GP::eqon] = 1.0f;
        rig.g[GP::eq4] = c.first;
        rig.run (x, 256);
        rig.g[GP::eq4] = c.second;
        rig.run (x, 256);
        // The band's design has the gain it was made for at its centre.
        const double designed = c.redesigned ? c.second : c.first;
        EXPECT_NEAR (eq_test::responseDb (rig.chain.eq[3], 630.0, 48000.0), designed, 0.001)
            << c.first << " -> " << c.second;
    }

    // With the equaliser off designs and states hold still.
    Rig rig;
    rig.g[GP::eqon] = 1.0f;
    rig.g[GP::eq4] = 3.0f;
    rig.run (x, 256);
    const trv::Biquad before = rig.chain.eq[3];
    rig.g[GP::eqon] = 0.0f;
    rig.g[GP::eq4] = -9.0f;
    rig.run (x, 256);
    EXPECT_EQ (rig.chain.eq[3].b0, before.b0);
    EXPECT_EQ (rig.chain.eq[3].z1[0], before.z1[0]);
    EXPECT_EQ (rig.chain.eq[3].z2[1], before.z2[1]);
}

TEST (MasterChain, CompressorSettlesOnEachModesCurve)
{
    juce::ScopedNoDenormals noDenormals;
    // A steady 0.5 (-6.02 dB) on both sides; t is the reduction the static curve gives.
    struct Case { const char* what; float mode, thr, ratio, makeup, mix; double t; };
    const Case cases[] = {
        { "Clean above its 6 dB knee", 0, -20, 4, 0, 1, -10.48455 },
        { "Clean inside its knee", 0, -8, 4, 0, 1, -1.54965 },
        { "Clean below its knee", 0, -2, 4, 0, 1, 0.0 },
        { "Clean at ratio 1", 0, -40, 1, 0, 1, 0.0 },
        { "Clean with 6 dB makeup", 0, -20, 4, 6, 1, -10.48455 },
        { "Clean mixed half", 0, -20, 4, 0, 0.5f, -10.48455 },
        { "Punch: ratio x 1.5", 1, -20, 4, 0, 1, -11.64950 },
        { "Glue: ratio held at 4", 2, -20, 8, 0, 1, -10.48455 },
        { "Pump: ratio x 3, threshold 6 dB lower", 3, -20, 4, 0, 1, -18.31445 },
        { "Crush: ratio at least 20", 4, -20, 4, 0, 1, -13.28043 },
        { "Crush inside its 0.5 dB knee", 4, -6.2f, 4, 0, 1, -0.17517 },
        { "a mode beyond the list acts as Clean", 7, -20, 4, 0, 1, -10.48455 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.g[GP::compon] = 1.0f;
        rig.g[GP::compmode] = c.mode;
        rig.g[GP::compthr] = c.thr;
        rig.g[GP::compratio] = c.ratio;
        rig.g[GP::compgain] = c.makeup;
        rig.g[GP::compmix] = c.mix;
        rig.g[GP::compatk] = 10.0f;
        rig.g[GP::comprel] = 120.0f;
        rig.g[GP::compsc] = 0.0f;
        const std::vector<float> y = rig.run (std::vector<float> (96000, 0.5f));

        double wet = 0.5 * std::pow (10.0, c.t / 20.0) * std::pow (10.0, c.makeup / 20.0);
        if (c.mode == 4)
            wet = trv::saturate (1.4f * (float) wet) / 1.4;
        const double expected = 0.5 + (wet - 0.5) * c.mix;
        EXPECT_NEAR (y.back(), expected, 2e-4 * expected) << c.what;
        EXPECT_NEAR (rig.chain.compEnv, c.t, 0.002) << c.what;
        EXPECT_NEAR (rig.chain.gainReduction, c.t, 0.01) << c.what;
    }
}

TEST (MasterChain, SidechainSourcesFeedTheDetector)
{
    juce::ScopedNoDenormals noDenormals;
    // Clean, threshold -20 dB, ratio 4; the mix itself is a quiet 0.05.
    struct Case { const char* what; float source, sc, input; double t; };
    const Case cases[] = {
        { "a track at 1/3, seen x 1.5", 1, 1.0f / 3.0f, 0.0f, -10.48455 },
        { "track 8 at 1/3, the audio input not heard", 8, 1.0f / 3.0f, 0.9f, -10.48455 },
        { "a silent track: releases to 0 dB", 3, 0.0f, 0.9f, 0.0 },
        { "the audio input at 1/3", 9, 0.0f, 1.0f / 3.0f, -10.48455 },
        { "Self ignores the other signals", 0, 0.9f, 0.9f, 0.0 },
        { "a source beyond the list is the audio input", 12, 0.0f, 1.0f / 3.0f, -10.48455 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.g[GP::compon] = 1.0f;
        rig.g[GP::compmode] = 0.0f;
        rig.g[GP::compthr] = -20.0f;
        rig.g[GP::compratio] = 4.0f;
        rig.g[GP::compgain] = 0.0f;
        rig.g[GP::compmix] = 1.0f;
        // Start deeply compressed by the mix itself, then listen to the source.
        rig.run (std::vector<float> (4800, 0.9f));
        rig.g[GP::compsc] = c.source;
        std::fill (rig.scBuf.begin(), rig.scBuf.end(), c.sc);
        std::fill (rig.inMono.begin(), rig.inMono.end(), c.input);
        const std::vector<float> y = rig.run (std::vector<float> (96000, 0.05f));
        EXPECT_NEAR (y.back(), 0.05 * std::pow (10.0, c.t / 20.0), 1e-4) << c.what;
    }
}

TEST (MasterChain, GlueReleaseLengthensWithTheReduction)
{
    juce::ScopedNoDenormals noDenormals;
    // Silence after a reduction: the envelope recovers with release x (1 + min (0.15 x depth, 2)), three
    // times the release from 13.3 dB down. Continuously, with x the depth in dB, dt = rel (1 / x + 0.15) dx
    // above 13.3 dB and 3 rel dx / x below.
    struct Case { float from, to; double seconds; };
    const double rel = 0.12;
    const Case cases[] = {
        { -20.0f, -40.0f / 3.0f, 3.0 * rel * std::log (1.5) },
        { -40.0f / 3.0f, -1.0f, rel * (std::log (40.0 / 3.0) + 0.15 * (40.0 / 3.0 - 1.0)) },
        { -6.0f, -3.0f, rel * (std::log (2.0) + 0.15 * 3.0) },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.g[GP::compon] = 1.0f;
        rig.g[GP::compmode] = 2.0f;
        rig.g[GP::comprel] = 1000.0f * (float) rel;
        rig.chain.compEnv = c.from;
        const int samples = (int) std::lround (c.seconds * 48000.0);
        rig.run (std::vector<float> ((size_t) samples, 0.0f));
        EXPECT_NEAR (rig.chain.compEnv, c.to, 0.01 * std::abs (c.to)) << c.from << " -> " << c.to;
    }
}

TEST (MasterChain, GlueReleaseIsHeldToFiveMilliseconds)
{
    juce::ScopedNoDenormals noDenormals;
    // A release whose lengthened time stays below 5 ms, or a raw release of 0 or below, recovers with
    // the 5 ms release: from -6 to -3 dB in 5 ms x ln 2.
    for (const float releaseMs : { 2.0f, 0.0f, -100.0f })
    {
        Rig rig;
        rig.g[GP::compon] = 1.0f;
        rig.g[GP::compmode] = 2.0f;
        rig.g[GP::comprel] = releaseMs;
        rig.chain.compEnv = -6.0f;
        rig.run (std::vector<float> ((size_t) std::lround (0.005 * std::log (2.0) * 48000.0), 0.0f));
        EXPECT_NEAR (rig.chain.compEnv, -3.0f, 0.03f) << releaseMs << " ms";
    }
}

TEST (MasterChain, CompressorIsTheSameInAnyCallSizes)
{
    juce::ScopedNoDenormals noDenormals;
    // The compressor's state runs per sample, so the way the stream is cut into calls changes nothing. In
    // calls of one sample each step takes its own sample's coefficient, worked out afresh: longer calls,
    // which step on with the one before while it holds, must land on the same samples.
    std::vector<float> x = sine (90.0, 48000.0, 24000, 0.8f);
    const std::vector<float> hats = noise (24000, 0.3f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i / 4000) % 2 == 0 ? x[i] + hats[i] : 0.05f * hats[i];
    for (float mode : { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f })
    {
        auto run = [&] (const std::vector<int>& sizes) {
            Rig rig;
            rig.g[GP::compon] = 1.0f;
            rig.g[GP::compmode] = mode;
            rig.g[GP::compthr] = -24.0f;
            std::vector<float> y;
            for (size_t start = 0, k = 0; start < x.size(); ++k)
            {
                const int n = (int) std::min<size_t> ((size_t) sizes[k % sizes.size()], x.size() - start);
                rig.call (x.data() + start, x.data() + start, n);
                y.insert (y.end(), rig.outL.begin(), rig.outL.begin() + n);
                start += (size_t) n;
            }
            return y;
        };
        const std::vector<float> oneAtATime = run ({ 1 });
        EXPECT_EQ (run ({ 512 }), oneAtATime) << "mode " << mode;
        EXPECT_EQ (run ({ 1, 31, 33, 64, 100, 7, 2048, 32, 513 }), oneAtATime) << "mode " << mode;
    }
}

TEST (MasterChain, EnvelopeReleasingBelowTheKneeComesToRestAtPlusZero)
{
    juce::ScopedNoDenormals noDenormals;
    // A quiet mix, far below the knee, and an envelope some tens of steps from flushing to zero: the step
    // 0 + env x coefficient turns the flushed -0 to +0, in every mode.
    for (float mode : { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f })
    {
        Rig rig;
        rig.g[GP::compon] = 1.0f;
        rig.g[GP::compmode] = mode;
        rig.chain.compEnv = -1.01f * std::numeric_limits<float>::min();
        rig.run (std::vector<float> (512, 0.001f));
        EXPECT_EQ (rig.chain.compEnv, 0.0f) << "mode " << mode;
        EXPECT_FALSE (std::signbit (rig.chain.compEnv)) << "mode " << mode;
    }
}

TEST (MasterChain, GainReductionMeterShowsHalfAtOnceAndZeroWhenOff)
{
    juce::ScopedNoDenormals noDenormals;
    Rig rig;
    rig.g[GP::compon] = 1.0f;
    rig.g[GP::compmode] = 4.0f; // Crush: 0.1 ms attack, so the call's lowest envelope is the target
    rig.g[GP::compthr] = -20.0f;
    rig.g[GP::compratio] = 20.0f;
    rig.run (std::vector<float> (512, 0.5f));
    EXPECT_NEAR (rig.chain.gainReduction, 0.5 * -13.28043, 0.05);

    const float env = rig.chain.compEnv;
    rig.g[GP::compon] = 0.0f;
    const std::vector<float> y = rig.run (std::vector<float> (512, 0.5f));
    EXPECT_EQ (rig.chain.gainReduction, 0.0f);
    EXPECT_EQ (rig.chain.compEnv, env) << "the envelope waits while the compressor is off";
    EXPECT_NEAR (y.back(), 0.5f, 1e-6f);

    rig.g[GP::compon] = 1.0f;
    const std::vector<float> z = rig.run (std::vector<float> (1, 0.5f), 1);
    EXPECT_LT (z[0], 0.5f * 0.3f) << "switched on again it resumes from the kept envelope";
}

TEST (MasterChain, DjFilterCornersFollowTheKnob)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float knob; double rate, fc; };
    const Case cases[] = {
        { -1.0f, 48000.0, 78.125 },   // low-pass
        { -0.5f, 48000.0, 1250.0 },
        { -0.03f, 44100.0, 16934.91 },
        { -0.025f, 32000.0, 14400.0 }, // held at 0.45 of the rate
        { 0.5f, 48000.0, 452.548 },   // high-pass
        { 1.0f, 48000.0, 10240.0 },
        { 1.0f, 96000.0, 10240.0 },
    };
    for (const auto& c : cases)
    {
        Rig rig (c.rate);
        rig.g[GP::mfilter] = c.knob;
        const int n = (int) c.rate;
        const std::vector<float> y = rig.run (sine (c.fc, c.rate, n, 0.1f));
        // At the corner both the low-pass and the high-pass pass 1 / k.
        EXPECT_NEAR (sineGain (y, c.fc, c.rate, 0.1f), 1.0 / 1.406, 0.002)
            << "knob " << c.knob << " rate " << c.rate;
    }

    const std::vector<float> x = noise (2048, 0.3f);
    Rig centre;
    const std::vector<float> open = centre.run (x);
    for (float knob : { 0.01f, -0.02f, 0.02f })
    {
        Rig rig;
        rig.g[GP::mfilter] = knob;
        EXPECT_EQ (rig.run (x), open) << "knob " << knob;
    }
}

TEST (MasterChain, DriveKeepsSixTenthsAndFlattensTheRest)
{
    juce::ScopedNoDenormals noDenormals;
    const float s45 = trv::saturate (4.5f);
    struct Case { float drive, in, out; };
    const Case cases[] = {
        { 0.5f, 0.6f, 0.6f },
        { 1.0f, 0.6f, 0.6f },
        { 0.1f, -0.6f, -0.6f },
        { 1.0f, 0.5f, 0.6f }, // at g = 9 everything from 0.5 up is clipped to S(4.5)
        { 1.0f, 100.0f, 0.6f },
        { 0.25f, 0.1f, trv::saturate (0.3f) * 0.6f / trv::saturate (1.8f) },
        { 1.0f, 0.2f, trv::saturate (1.8f) * 0.6f / s45 },
        { 0.001f, 0.3f, 0.3f }, // at the threshold the stage is off
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.g[GP::mdrive] = c.drive;
        rig.call (&c.in, &c.in, 1);
        EXPECT_NEAR (rig.outL[0], c.out, 1e-6f) << "drive " << c.drive << " in " << c.in;
    }
}

TEST (MasterChain, VolumeAndSoftClipStayBelowFullScale)
{
    juce::ScopedNoDenormals noDenormals;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float master, in, out; };
    const Case cases[] = {
        { 0.75f, 0.5f, 0.500625f },  // v = 1.00125
        { 0.75f, 1.0f, 0.964761f },  // 0.85 + 0.15 tanh(1.0083)
        { 0.75f, -1.0f, -0.964761f },
        { kUnityMaster, 0.85f, 0.85f },
        { kUnityMaster, 0.9f, 0.898227f },   // 0.85 + 0.15 tanh(1/3): bent from 0.85 on, not only above 1
        { kUnityMaster, -0.9f, -0.898227f },
        { 0.75f, 0.95f, 0.938198f },
        { 0.0f, 1.0f, 0.0f },
        { 0.75f, std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { 0.75f, inf, 0.0f },
        { 0.75f, -inf, 0.0f },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.g[GP::master] = c.master;
        rig.call (&c.in, &c.in, 1);
        EXPECT_NEAR (rig.outL[0], c.out, 2e-6f) << "master " << c.master << " in " << c.in;
        EXPECT_EQ (rig.outR[0], rig.outL[0]);
    }

    Rig loud;
    loud.g[GP::master] = 1.0f;
    const std::vector<float> y = loud.run (noise (4096, 1.0e6f));
    for (float v : y)
        ASSERT_LE (std::abs (v), 1.0f);
}

TEST (MasterChain, OutputPeaksHoldAndFallByATenthPerCall)
{
    juce::ScopedNoDenormals noDenormals;
    struct Call { float left, right, peakL, peakR; };
    const Call calls[] = {
        { 0.5f, 0.1f, 0.5f, 0.1f },
        { 0.2f, 0.1f, 0.45f, 0.1f },
        { 0.44f, 0.0f, 0.44f, 0.09f },
        { 0.0f, 0.3f, 0.396f, 0.3f },
    };
    Rig rig;
    std::vector<float> left (64), right (64);
    for (const auto& c : calls)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        left[17] = -c.left;
        right[40] = c.right;
        rig.call (left.data(), right.data(), 64);
        EXPECT_NEAR (rig.chain.outPeak[0], c.peakL, 1e-6f);
        EXPECT_NEAR (rig.chain.outPeak[1], c.peakR, 1e-6f);
    }
}

TEST (MasterChain, NonFiniteMixDoesNotSilenceLaterCalls)
{
    juce::ScopedNoDenormals noDenormals;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case { const char* what; float bad; bool eq, comp; float filter; };
    const Case cases[] = {
        { "NaN through every stage", nan, true, true, -0.5f },
        { "infinity through every stage", inf, true, true, 0.5f },
        { "infinity into the compressor alone", inf, false, true, 0.0f },
        { "minus infinity into the equaliser alone", -inf, true, false, 0.0f },
        { "NaN into the low-pass alone", nan, false, false, -0.3f },
        { "NaN into the high-pass alone", nan, false, false, 0.3f },
    };
    const std::vector<float> music = sine (220.0, 48000.0, 4096, 0.3f);
    for (const auto& c : cases)
    {
        auto setUp = [&c] (Rig& rig) {
            rig.g[GP::eqon] = c.eq ? 1.0f : 0.0f;
            rig.g[GP::eq1] = 6.0f;
            rig.g[GP::eq5] = -4.0f;
            rig.g[GP::compon] = c.comp ? 1.0f : 0.0f;
            rig.g[GP::compmode] = 2.0f;
            rig.g[GP::mfilter] = c.filter;
        };
        Rig rig, reference;
        setUp (rig);
        setUp (reference);

        std::vector<float> first (512, 0.0f);
        reference.run (first);
        first[10] = c.bad;
        const std::vector<float> hit = rig.run (first);
        for (float v : hit)
            ASSERT_TRUE (std::isfinite (v)) << c.what;

        // Afterwards the chain plays exactly as one that never saw the bad sample.
        EXPECT_EQ (rig.run (music), reference.run (music)) << c.what;
        EXPECT_TRUE (std::isfinite (rig.chain.gainReduction)) << c.what;
    }
}

TEST (MasterChain, ExtremeSettingsStayFiniteAndBounded)
{
    juce::ScopedNoDenormals noDenormals;
    const std::vector<float> x = noise (4096, 50.0f);
    for (int mode = 0; mode <= 4; ++mode)
        for (float edge : { 0.0f, 1.0f })
        {
            Rig rig (44100.0);
            rig.g[GP::eqon] = 1.0f;
            for (int b = 0; b < 8; ++b)
                rig.g[GP::eq1 + b] = (b % 2 == 0) == (edge > 0.5f) ? 15.0f : -15.0f;
            rig.g[GP::compon] = 1.0f;
            rig.g[GP::compmode] = (float) mode;
            rig.g[GP::compthr] = -48.0f * edge;
            rig.g[GP::compratio] = 1.0f + 19.0f * edge;
            rig.g[GP::compatk] = edge > 0.5f ? 0.1f : 100.0f;
            rig.g[GP::comprel] = edge > 0.5f ? 10.0f : 1000.0f;
            rig.g[GP::compgain] = 24.0f * edge;
            rig.g[GP::compmix] = edge;
            rig.g[GP::compsc] = 9.0f * edge;
            rig.g[GP::mfilter] = edge * 2.0f - 1.0f;
            rig.g[GP::mdrive] = edge;
            rig.g[GP::master] = 1.0f;
            rig.g[GP::fx1ret] = rig.g[GP::fx2ret] = 1.0f;
            rig.g[GP::fx1to2] = 1.0f;
            std::fill (rig.inMono.begin(), rig.inMono.end(), 3.0f);
            const std::vector<float> y = rig.run (x, 512, &x);
            EXPECT_GT (rms (y, 2048, 4096), 0.01) << "mode " << mode << " edge " << edge << ": still sounding";
            for (float v : y)
            {
                ASSERT_TRUE (std::isfinite (v)) << "mode " << mode << " edge " << edge;
                ASSERT_LE (std::abs (v), 1.0f) << "mode " << mode << " edge " << edge;
            }
        }
}

// A silent mix through filters at rest skips every stage but the compressor's envelope. Skipping against
// computing in full, with each compressor mode and every stage on: outputs, meters and the envelope agree
// within 1e-7 through a hit, the silence that lets the chain rest, a sidechain hit while the mix is silent,
// and the next hit.
TEST (MasterChain, RestingSoundsAsComputingInFull)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        const char* what;
        float mode, source, filter, drive, fxReturn, compOn;
    };
    const Case cases[] = {
        { "clean, drive", 0, 0, 0.0f, 0.4f, 0.0f, 1 },
        { "punch, high-pass", 1, 0, 0.6f, 0.0f, 0.0f, 1 },
        { "glue, low-pass", 2, 0, -0.5f, 0.0f, 0.0f, 1 },
        { "pump, a hall returned", 3, 0, 0.0f, 0.0f, 0.7f, 1 },
        { "crush, half mixed", 4, 0, 0.3f, 0.2f, 0.0f, 1 },
        { "keyed by track 1", 2, 1, 0.0f, 0.0f, 0.0f, 1 },
        { "keyed by the input", 0, 9, -0.3f, 0.0f, 0.0f, 1 },
        { "compressor off", 0, 0, -0.4f, 0.4f, 0.7f, 0 },
    };
    const std::vector<float> hit = noise (4800, 0.5f);
    const std::vector<float> quiet (512, 0.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto skipping = std::make_unique<Rig>(), full = std::make_unique<Rig>();
        full->chain.renderInFull = true;
        for (Rig* r : { skipping.get(), full.get() })
        {
            r->g[GP::eqon] = 1.0f;
            for (int b = 0; b < 8; ++b)
                r->g[GP::eq1 + b] = b % 2 == 0 ? 6.0f : -4.0f;
            r->g[GP::compon] = c.compOn;
            r->g[GP::compmode] = c.mode;
            r->g[GP::compsc] = c.source;
            r->g[GP::compmix] = c.mode == 4 ? 0.5f : 1.0f;
            r->g[GP::mfilter] = c.filter;
            r->g[GP::mdrive] = c.drive;
            r->g[GP::fx1type] = 1.0f; // Hall
            r->g[GP::fx1ret] = c.fxReturn;
        }

        float worst = 0.0f;
        // One call of n samples of x (main, send 1 and the detector's own source), both rigs.
        const auto call = [&] (const float* x, int n, const float* key) {
            for (Rig* r : { skipping.get(), full.get() })
            {
                std::fill (r->scBuf.begin(), r->scBuf.end(), 0.0f);
                std::fill (r->inMono.begin(), r->inMono.end(), 0.0f);
                if (key != nullptr)
                    std::copy (key, key + n, (c.source == 9 ? r->inMono : r->scBuf).begin());
                r->call (x, x, n, x);
            }
            for (int i = 0; i < n; ++i)
                worst = std::max ({ worst, std::abs (skipping->outL[(size_t) i] - full->outL[(size_t) i]),
                                    std::abs (skipping->outR[(size_t) i] - full->outR[(size_t) i]) });
            worst = std::max ({ worst, std::abs (skipping->chain.gainReduction - full->chain.gainReduction),
                                std::abs (skipping->chain.compEnv - full->chain.compEnv),
                                std::abs (skipping->chain.outPeak[0] - full->chain.outPeak[0]),
                                std::abs (skipping->chain.outPeak[1] - full->chain.outPeak[1]) });
        };
        const auto sound = [&] (const std::vector<float>& x, const float* key) {
            for (size_t i = 0; i < x.size(); i += 480)
                call (x.data() + i, 480, key != nullptr ? key + i : nullptr);
        };
        const auto silence = [&] (int calls, const float* key = nullptr) {
            for (int k = 0; k < calls; ++k)
                call (quiet.data(), 512, key);
        };

        silence (10);
        EXPECT_TRUE (skipping->chain.rested);
        sound (hit, c.source != 0 ? hit.data() : nullptr);
        int calls = 0;
        while (! skipping->chain.rested && calls++ < 6000)
            silence (1);
        ASSERT_TRUE (skipping->chain.rested) << "the filters come to rest within a minute";
        // The key alone, while the mix stays silent, moves the envelope of the resting chain.
        if (c.source != 0)
            for (int k = 0; k < 10; ++k)
                call (quiet.data(), 480, hit.data() + 480 * k);
        silence (100);
        EXPECT_TRUE (skipping->chain.rested);
        sound (hit, c.source != 0 ? hit.data() : nullptr);
        silence (400);
        EXPECT_LE (worst, 1e-7f);
    }
}
