// Reverb family: per-type constants, impulse timing, decay times, the gate, the shimmer and the spring.
#include <gtest/gtest.h>

#include "engine/sendfx/SendFxTest.h"

using namespace sendfx_test;

TEST (SendFxReverb, HallDefaultsGiveTheWorkedConstants)
{
    trv::SendFx fx;
    fx.prepare (48000.0);
    const float p[4] = { 0.5f, 0.5f, 0.5f, 0.3f };
    const auto s = fx.reverbSetup (trv::send::hall, p);
    EXPECT_FLOAT_EQ (s.size, 1.35f);
    EXPECT_FLOAT_EQ (s.decayTime, 2.65f);
    EXPECT_NEAR (s.lineDelay[0], 1924.56f, 0.01f);
    EXPECT_NEAR (s.lineGain[0], 0.90076f, 0.00001f);
    EXPECT_NEAR (s.lineDelay[7], 4736.88f, 0.01f);
    EXPECT_NEAR (s.lineGain[7], 0.77318f, 0.00001f);
    EXPECT_FLOAT_EQ (s.damping, 0.45f);
    EXPECT_FLOAT_EQ (s.preDelay, 576.0f);
    EXPECT_NEAR (s.modDepth, 7.776f, 0.0001f);
}

TEST (SendFxReverb, RowsGiveTheirSizesDecaysAndDamping)
{
    trv::SendFx fx;
    fx.prepare (48000.0);
    struct Case { int type; std::array<float, 4> p; float lineMs0, lineMs7, decaySeconds, damping, diffuserSamples0; };
    const Case cases[] = {
        // Shortest and longest lines of the family.
        { trv::send::room,      { 0.0f, 0.5f, 0.5f, 0.0f }, 5.94f,  14.62f,  0.775f, 0.45f, 225.0f },
        { trv::send::cloud,     { 1.0f, 1.0f, 0.0f, 0.0f }, 71.28f, 175.44f, 30.15f, 0.05f, 225.0f },
        // The gate's decay ignores its second control.
        { trv::send::gatedVerb, { 0.5f, 0.0f, 0.5f, 0.5f }, 29.7f,  73.1f,   3.525f, 0.45f, 225.0f },
        { trv::send::gatedVerb, { 0.5f, 1.0f, 0.5f, 0.5f }, 29.7f,  73.1f,   3.525f, 0.45f, 225.0f },
        // Spring: tension scales the size; damping grows as TONE falls (w 0.35 .. 0.85).
        { trv::send::spring,    { 0.0f, 0.5f, 1.0f, 0.5f }, 12.474f, 30.702f,  1.15f,  0.33f, 225.0f },
        { trv::send::spring,    { 1.0f, 0.5f, 0.0f, 0.5f }, 17.82f, 43.86f,  1.15f,  0.73f, 225.0f },
        { trv::send::plate,     { 1.0f, 0.0f, 1.0f, 0.5f }, 29.7f,  73.1f,   0.15f,  0.85f, 225.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto s = fx.reverbSetup (c.type, c.p.data());
        EXPECT_NEAR (s.lineDelay[0], c.lineMs0 * 48.0f, 0.02f);
        EXPECT_NEAR (s.lineDelay[7], c.lineMs7 * 48.0f, 0.02f);
        EXPECT_NEAR (s.decayTime, c.decaySeconds, 1e-5f);
        EXPECT_NEAR (s.damping, c.damping, 1e-6f);
        EXPECT_EQ (s.diffuserDelay[0], (int) c.diffuserSamples0);
    }

    // Long lines are held inside the line memory at every rate.
    trv::SendFx slow;
    slow.prepare (22050.0);
    const float huge[4] = { 1.0f, 1.0f, 0.0f, 0.0f };
    EXPECT_LE (slow.reverbSetup (trv::send::cloud, huge).lineDelay[7], (float) (slow.verbLines[7].mask - 64));
}

TEST (SendFxReverb, ImpulseArrivesThroughPreDelayDiffusersAndTheFirstLine)
{
    juce::ScopedNoDenormals noDenormals;
    // The right output's first sound is line 1 (unmodulated), written after the pre-delay and the four
    // diffusers (each passes Cd x input at once); its tap spreads the impulse over two samples. The
    // spring's sixteen allpasses pass (-b)^16 of it at once.
    struct Case { int type; std::array<float, 4> p; int preDelay; float line1, decaySeconds, cd, damping, spring; };
    const Case cases[] = {
        { trv::send::hall,   { 0.5f, 0.5f, 0.5f, 0.3f },    576,  2404.08f, 2.65f,  0.6f,  0.45f, 1.0f },
        { trv::send::room,   { 0.5f, 0.5f, 0.5f, 0.0f },    1,    890.4f,   0.775f, 0.55f, 0.45f, 1.0f }, // no stage
        { trv::send::room,   { 0.5f, 0.5f, 0.5f, 1.0e-5f }, 1,    890.4f,   0.775f, 0.55f, 0.45f, 1.0f }, // < 1 sample
        { trv::send::room,   { 0.5f, 0.5f, 0.5f, 0.5f },    1920, 890.4f,   0.775f, 0.55f, 0.45f, 1.0f }, // 40 ms
        { trv::send::spring, { 0.5f, 0.5f, 0.5f, 0.5f },    1,    908.208f, 1.15f,  0.5f,  0.53f, 0.575f },
    };
    for (const auto& c : cases)
    {
        const double gain1 = std::pow (10.0, -3.0 * c.line1 / (c.decaySeconds * 48000.0));
        const int whole = (int) c.line1;
        const double frac = c.line1 - whole;
        const double reach = 0.45 * gain1 * (1.0 - c.damping) * 0.5 * std::pow (c.cd, 4.0) * std::pow (c.spring, 16.0);

        const Stereo out = runFresh (impulse (6000), c.type, c.p);
        const int arrival = c.preDelay - 1 + whole;
        SCOPED_TRACE (arrival);
        EXPECT_EQ (firstNonZero (out.r), arrival);
        EXPECT_NEAR (out.r[(size_t) arrival] / reach, 1.0 - frac, 1e-3);
        if (c.type != trv::send::spring)
        {
            EXPECT_NEAR ((out.r[(size_t) arrival + 1] - out.r[(size_t) arrival] * c.damping) / reach, frac, 1e-3);
        }
    }

    // A pre-delay shorter than one sample is no delay: identical output to none at all.
    const Stereo none = runFresh (noise (3000), trv::send::room, { 0.5f, 0.5f, 0.5f, 0.0f });
    const Stereo tiny = runFresh (noise (3000), trv::send::room, { 0.5f, 0.5f, 0.5f, 1.0e-5f });
    EXPECT_EQ (none.l, tiny.l);
    EXPECT_EQ (none.r, tiny.r);
}

TEST (SendFxReverb, TailFallsSixtyDecibelsInTheDecayTime)
{
    juce::ScopedNoDenormals noDenormals;
    // Low-passed noise: the damping filters barely touch it, so the tail falls at the lines' own rate.
    const int rate = 48000;
    Stereo burst = noise (rate / 10, 1.0f, 11);
    float lpL = 0.0f, lpR = 0.0f;
    for (int i = 0; i < burst.size(); ++i)
    {
        lpL += 0.02f * (burst.l[(size_t) i] - lpL);
        lpR += 0.02f * (burst.r[(size_t) i] - lpR);
        burst.l[(size_t) i] = lpL;
        burst.r[(size_t) i] = lpR;
    }
    struct Case { int type; std::array<float, 4> p; double seconds; };
    const Case cases[] = {
        { trv::send::room,  { 0.5f, 0.5f, 0.0f, 0.0f }, 0.775 },
        { trv::send::hall,  { 0.5f, 0.5f, 0.0f, 0.3f }, 2.65 },
        { trv::send::plate, { 0.5f, 0.8f, 0.0f, 0.3f }, 3.99 },
        { trv::send::cloud, { 0.5f, 0.3f, 0.0f, 0.3f }, 2.85 },
    };
    for (const auto& c : cases)
    {
        Stereo in (int (c.seconds * rate) + rate / 2);
        std::copy (burst.l.begin(), burst.l.end(), in.l.begin());
        std::copy (burst.r.begin(), burst.r.end(), in.r.begin());
        const Stereo out = runFresh (in, c.type, c.p);

        // Level over two windows late in the tail, from both sides.
        const int w = rate / 20;
        const int a = int (0.3 * c.seconds * rate) + rate / 5, b = int (0.9 * c.seconds * rate);
        const double early = rms (out.l, a, a + w) + rms (out.r, a, a + w);
        const double late = rms (out.l, b, b + w) + rms (out.r, b, b + w);
        const double dbPerSecond = 20.0 * std::log10 (early / late) / ((b - a) / (double) rate);
        EXPECT_NEAR (60.0 / dbPerSecond, c.seconds, 0.08 * c.seconds) << "type " << c.type;
    }
}

TEST (SendFxReverb, GateOpensAboveItsThresholdOnly)
{
    juce::ScopedNoDenormals noDenormals;
    // Threshold 0.005 + 0.4 x P4^2 on |L| + |R|; below it the reverb runs but nothing is heard.
    struct Case { float p4, below, above; };
    const Case cases[] = { { 0.0f, 0.0049f, 0.0051f }, { 0.5f, 0.104f, 0.106f }, { 1.0f, 0.404f, 0.406f } };
    for (const auto& c : cases)
    {
        Stereo in (8000);
        for (int i = 0; i < in.size(); ++i)
            in.l[(size_t) i] = in.r[(size_t) i] = (i % 2 ? 0.5f : -0.5f) * c.below;
        const Controls p { 0.3f, 0.2f, 0.5f, c.p4 };
        EXPECT_EQ (peak (runFresh (in, trv::send::gatedVerb, p)), 0.0f) << "p4 " << c.p4;

        in.l[4000] = in.r[4000] = 0.5f * c.above;
        const Stereo opened = runFresh (in, trv::send::gatedVerb, p);
        EXPECT_EQ (firstNonZero (opened.l), 4000) << "p4 " << c.p4;
    }
}

TEST (SendFxReverb, GateHoldsThenReleasesIn12ms)
{
    juce::ScopedNoDenormals noDenormals;
    // One loud sample arms the gate; the same reverb (its decay ignores the hold control) is heard through
    // a 40 ms hold and a 640 ms hold. Until the short hold ends the two are identical, then the short one
    // falls by exp(-1) every 12 ms.
    const Stereo in = impulse (6000);
    const Stereo shortHold = runFresh (in, trv::send::gatedVerb, { 0.0f, 0.0f, 0.5f, 1.0f });
    const Stereo longHold = runFresh (in, trv::send::gatedVerb, { 0.0f, 1.0f, 0.5f, 1.0f });
    ASSERT_GT (firstNonZero (longHold.l), 0);
    ASSERT_LT (firstNonZero (longHold.l), 1000);

    const int holdEnds = 1919; // last sample of the 1920-sample hold
    for (int i = 0; i <= holdEnds; ++i)
        ASSERT_EQ (shortHold.l[(size_t) i], longHold.l[(size_t) i]) << i;

    const double release = std::exp (-1.0 / 576.0);
    for (int k : { 1, 100, 288, 576, 1152, 2000 })
    {
        const size_t i = (size_t) (holdEnds + k);
        for (const auto* side : { &shortHold, &longHold })
            ASSERT_GT (std::abs (side->l[i]), 1.0e-7f);
        EXPECT_NEAR (shortHold.l[i] / longHold.l[i], std::pow (release, k), 1e-4) << "k " << k;
        EXPECT_NEAR (shortHold.r[i] / longHold.r[i], std::pow (release, k), 1e-4) << "k " << k;
    }
}

TEST (SendFxReverb, ShimmerFeedsBackAnOctaveUp)
{
    juce::ScopedNoDenormals noDenormals;
    const int rate = 48000;
    const Stereo tone = sine (rate, 500.0, rate, 0.5f);

    trv::SendFx plain;
    plain.prepare (rate);
    const Stereo without = run (plain, tone, trv::send::shimmer, { 0.5f, 0.7f, 0.3f, 0.0f });
    EXPECT_EQ (plain.shiftL.pos, 0) << "with no shimmer the shifters do not run";
    EXPECT_EQ (plain.shiftPhaseR, 0.0f);

    const Stereo with = runFresh (tone, trv::send::shimmer, { 0.5f, 0.7f, 0.3f, 1.0f });
    const auto octaveShare = [&] (const Stereo& s) {
        return toneLevel (s.l, rate / 2, rate, 1000.0, rate) / toneLevel (s.l, rate / 2, rate, 500.0, rate);
    };
    EXPECT_LT (octaveShare (without), 0.01);
    EXPECT_GT (octaveShare (with), 0.1);
}
