// Modulation family: chorus and flanger taps and sweeps, the phaser's allpass chain, the ring modulator.
#include <gtest/gtest.h>

#include "engine/sendfx/SendFxTest.h"

using namespace sendfx_test;

namespace
{
constexpr double rate = 48000.0;

// A ramp read through a delay comes out as the ramp minus slope x delay: the delay is recoverable.
constexpr float slope = 1.0e-5f;
Stereo ramp (int n)
{
    Stereo s (n);
    for (int i = 0; i < n; ++i)
        s.l[(size_t) i] = s.r[(size_t) i] = slope * (float) i;
    return s;
}

double sweepRateHz (float p1) { return 0.05 * std::pow (2.0, 6.6 * p1); }

// The oscillator of a fresh bus after sample t: phase (t + 1) x rate / sampleRate.
double sweep (int t, double hz, double offset) { return std::sin (2.0 * M_PI * ((t + 1) * hz / rate + offset)); }

double correlation (const std::vector<float>& a, const std::vector<float>& b, int from, int to)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int i = from; i < to; ++i)
    {
        ab += (double) a[(size_t) i] * b[(size_t) i];
        aa += (double) a[(size_t) i] * a[(size_t) i];
        bb += (double) b[(size_t) i] * b[(size_t) i];
    }
    return ab / std::sqrt (aa * bb);
}

int zeroCrossings (const std::vector<float>& x, int from, int to)
{
    int count = 0;
    for (int i = from + 1; i < to; ++i)
        count += (x[(size_t) i - 1] < 0.0f) != (x[(size_t) i] < 0.0f);
    return count;
}
} // namespace

TEST (SendFxModulation, AtDepthZeroTheTapsAreFixed)
{
    juce::ScopedNoDenormals noDenormals;
    // Chorus: 12 ms and 19.2 ms plus one sample (577 and 922.6), each voice at 0.7; flanger: 0.4 ms + 1.
    struct Case { int type; int at; float value; };
    const Case cases[] = {
        { trv::send::chorus, 577, 0.7f },
        { trv::send::chorus, 922, 0.7f * 0.4f },
        { trv::send::chorus, 923, 0.7f * 0.6f },
        { trv::send::flanger, 20, 0.8f },
        { trv::send::flanger, 21, 0.2f },
    };
    for (const auto& c : cases)
    {
        const Stereo out = runFresh (impulse (1000), c.type, { 0.7f, 0.0f, 0.0f, 0.6f });
        EXPECT_NEAR (out.l[(size_t) c.at], c.value, 1e-4) << c.type << " at " << c.at;
        EXPECT_NEAR (out.r[(size_t) c.at], c.value, 1e-4) << c.type << " at " << c.at;
    }
    const Stereo chorus = runFresh (impulse (1000), trv::send::chorus, { 0.7f, 0.0f, 0.0f, 0.6f });
    EXPECT_EQ (firstNonZero (chorus.l), 577);
    EXPECT_EQ (firstNonZero (chorus.l, 578), 922);
}

TEST (SendFxModulation, FlangerDelayFollowsTheSweepOnEachSide)
{
    juce::ScopedNoDenormals noDenormals;
    // Delay = 6 ms x DEPTH x (0.5 + 0.5 sin) + 0.4 ms + 1; the right side runs WIDTH x half a cycle ahead.
    struct Case { float rateControl, depth, width; };
    const Case cases[] = { { 1.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 1.0f }, { 0.5f, 0.5f, 0.5f }, { 0.8f, 1.0f, 0.25f } };
    const int n = 48000;
    const Stereo in = ramp (n);
    for (const auto& c : cases)
    {
        const Stereo out = runFresh (in, trv::send::flanger, { c.rateControl, c.depth, 0.0f, c.width });
        const double hz = sweepRateHz (c.rateControl), sweepSamples = 0.006 * rate * c.depth, base = 0.0004 * rate + 1.0;
        for (int t = 400; t < n; t += 37)
        {
            const double dl = t - out.l[(size_t) t] / slope, dr = t - out.r[(size_t) t] / slope;
            ASSERT_NEAR (dl, sweepSamples * (0.5 + 0.5 * sweep (t, hz, 0.0)) + base, 0.05) << t;
            ASSERT_NEAR (dr, sweepSamples * (0.5 + 0.5 * sweep (t, hz, 0.5 * c.width)) + base, 0.05) << t;
        }
    }
}

TEST (SendFxModulation, ChorusVoicesMoveAgainstEachOther)
{
    juce::ScopedNoDenormals noDenormals;
    // Out = 0.7 (x(t - d1) + x(t - d2)); on a ramp the sum d1 + d2 = 8 ms x DEPTH + 2.6 x 12 ms + 2 holds.
    const int n = 24000;
    for (float depth : { 1.0f, 0.5f })
    {
        const Stereo out = runFresh (ramp (n), trv::send::chorus, { 1.0f, depth, 0.0f, 1.0f });
        const double sum = 0.008 * rate * depth + 2.6 * 0.012 * rate + 2.0;
        for (int t = 2000; t < n; t += 53)
        {
            ASSERT_NEAR (2.0 * t - out.l[(size_t) t] / (0.7 * slope), sum, 0.1) << t;
            ASSERT_NEAR (2.0 * t - out.r[(size_t) t] / (0.7 * slope), sum, 0.1) << t;
        }
    }

    // WIDTH 0 keeps both sides together; WIDTH 1 puts them apart.
    const Stereo in = noise (6000, 0.5f);
    Stereo mono = in;
    mono.r = mono.l;
    for (int type : { trv::send::chorus, trv::send::flanger, trv::send::phaser })
    {
        const Stereo together = runFresh (mono, type, { 0.9f, 1.0f, 0.5f, 0.0f });
        EXPECT_EQ (together.l, together.r) << type;
        const Stereo apart = runFresh (mono, type, { 0.9f, 1.0f, 0.5f, 1.0f });
        EXPECT_NE (apart.l, apart.r) << type;
    }
}

TEST (SendFxModulation, PhaserIsAnAllpassChainAroundItsSweep)
{
    juce::ScopedNoDenormals noDenormals;
    // Without feedback six first-order allpasses keep every level and turn the phase by 540 degrees at the
    // corner: the output is the inverted input there. At DEPTH 1 a fresh bus starts the left side at the
    // 800 Hz centre and, with WIDTH 1, the right side a quarter cycle ahead at the 3.68 kHz top.
    const int n = 2400;
    const double top = 200.0 * std::pow (2.0, 4.2);
    struct Case { double hz; float depth, width; bool leftInverted, rightInverted; };
    const Case cases[] = {
        { 800.0, 0.0f, 1.0f, true, true },
        { top, 1.0f, 1.0f, false, true },
        { top, 1.0f, 0.0f, false, false },
    };
    for (const auto& c : cases)
    {
        const Stereo in = sine (n, c.hz, rate);
        const Stereo out = runFresh (in, trv::send::phaser, { 0.0f, c.depth, 0.0f, c.width });
        SCOPED_TRACE (c.hz);
        EXPECT_EQ (correlation (in.l, out.l, 480, n) < -0.995, c.leftInverted);
        EXPECT_EQ (correlation (in.r, out.r, 480, n) < -0.995, c.rightInverted);
    }

    // Flat: at a fixed corner every frequency keeps its level.
    for (double hz : { 60.0, 300.0, 800.0, 3000.0, 12000.0 })
    {
        const Stereo in = sine (24000, hz, rate);
        const Stereo out = runFresh (in, trv::send::phaser, { 0.3f, 0.0f, 0.0f, 0.0f });
        EXPECT_NEAR (rms (out.l, 12000, 24000) / rms (in.l, 12000, 24000), 1.0, 0.003) << hz;
    }
}

TEST (SendFxModulation, RingModulatorCarrier)
{
    juce::ScopedNoDenormals noDenormals;
    // A steady input comes out as the carrier itself: 20 Hz x 2^(8 x FREQ).
    const Stereo steady = [] {
        Stereo s (48000);
        std::fill (s.l.begin(), s.l.end(), 1.0f);
        std::fill (s.r.begin(), s.r.end(), 1.0f);
        return s;
    }();
    for (auto [freq, hz] : { std::pair { 0.0f, 20.0 }, std::pair { 0.5f, 320.0 }, std::pair { 1.0f, 5120.0 } })
    {
        const Stereo out = runFresh (steady, trv::send::ringMod, { freq, 0.0f, 1.0f, 0.0f });
        EXPECT_NEAR (zeroCrossings (out.l, 0, 48000) / 2.0, hz, 1.0) << freq;
        EXPECT_EQ (out.l, out.r) << "STEREO 0: both carriers are one";
    }

    // STEREO 1: the right carrier runs a quarter cycle ahead, so the two sides trace a circle.
    const Stereo quad = runFresh (steady, trv::send::ringMod, { 0.5f, 0.0f, 1.0f, 1.0f });
    for (int t = 1000; t < 48000; t += 101)
    {
        const double radius = std::hypot (quad.l[(size_t) t], quad.r[(size_t) t]);
        ASSERT_NEAR (radius, 1.0, 0.01) << t;
    }

    // LFO 1 sweeps the carrier two octaves either way at 2 Hz: over one sweep the carrier makes
    // I0(2 ln 2) (about 1.541) times the cycles of the steady one.
    const Stereo swept = runFresh (steady, trv::send::ringMod, { 0.5f, 1.0f, 1.0f, 0.0f });
    EXPECT_NEAR (zeroCrossings (swept.l, 0, 24000) / 2.0, 160.0 * 1.541, 3.0);
}
