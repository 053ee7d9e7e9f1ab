// Delay family: tempo-synced times and caps, glide, ping-pong sides, taps, reverse heads, dub and pitch repeats.
#include <gtest/gtest.h>

#include "engine/sendfx/SendFxTest.h"
#include "engine/dsp/Saturator.h"

using namespace sendfx_test;

namespace
{
float timeControl (int index) { return (float) index / 11.0f; }
} // namespace

TEST (SendFxDelay, FirstEchoArrivesAfterTheNoteValueAtTheTempo)
{
    juce::ScopedNoDenormals noDenormals;
    // Stereo Delay without feedback: the left output is the input delayed by the target time, the right
    // output by that time shortened by 0.3 x OFFSET.
    struct Case { int index; double bpm, rate, samples; float offset = 0.0f; };
    const Case cases[] = {
        { 5, 120.0, 48000.0, 12000.0 },            // 1/8
        { 7, 124.0, 48000.0, 0.75 * 60.0 / 124.0 * 48000.0 }, // dotted 1/8, 0.3629 s
        { 1, 120.0, 44100.0, 60.0 / 6.0 / 120.0 * 44100.0 },  // 1/16 triplet
        { 11, 20.0, 48000.0, 262079.0 },           // 12 s capped at the line size minus 65
        { 11, 5.0, 48000.0, 262079.0 },            // below 20 BPM counts as 20
        { 8, 10.0, 44100.0, 60.0 / 20.0 * 44100.0 },
        { 5, std::nan (""), 48000.0, 0.5 * 60.0 / 20.0 * 48000.0 }, // a broken tempo counts as 20 BPM
        { 0, 1.0e6, 48000.0, 16.0 },               // never shorter than 16 samples
        { 5, 120.0, 48000.0, 12000.0, 1.0f },      // the right tap at 0.7 of the time
        { 5, 120.0, 48000.0, 12000.0, 0.5f },
        { 11, 20.0, 48000.0, 262079.0, 1.0f },     // the capped time shortened on the right
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.samples << " offset " << c.offset);
        const Stereo out = runFresh (impulse ((int) c.samples + 8), trv::send::stereoDelay,
                                     { timeControl (c.index), 0.0f, 1.0f, c.offset }, c.bpm, c.rate);
        EXPECT_NEAR (blipDelay (out.l), c.samples, 0.01);
        EXPECT_NEAR (blipDelay (out.r), c.samples * (1.0 - 0.3 * c.offset), 0.01);
    }

    // The second bus's default: Ping-Pong at P1 = 0.64 picks the dotted eighth.
    const Stereo pingPong = runFresh (impulse (18000), trv::send::pingPong, { 0.64f, 0.45f, 0.5f, 0.5f }, 124.0);
    EXPECT_NEAR (blipDelay (pingPong.l) / 48000.0, 0.3629, 0.0001);
}

TEST (SendFxDelay, TimeStartsAtItsTargetThenGlidesWith50ms)
{
    juce::ScopedNoDenormals noDenormals;
    trv::SendFx fx;
    fx.prepare (48000.0);
    run (fx, Stereo (100), trv::send::tapeEcho, { timeControl (5), 0.5f, 0.5f, 0.0f }, 120.0);
    EXPECT_FLOAT_EQ (fx.echoTime, 12000.0f);

    // A tempo change: after 50 ms the time has covered 1 - 1/e of the way.
    run (fx, Stereo (2400), trv::send::tapeEcho, { timeControl (5), 0.5f, 0.5f, 0.0f }, 60.0);
    EXPECT_NEAR (fx.echoTime, 24000.0 - 12000.0 * std::exp (-1.0), 1.0);
    // The float glide settles where its step falls below the time's precision, a few samples short.
    run (fx, Stereo (48000), trv::send::tapeEcho, { timeControl (5), 0.5f, 0.5f, 0.0f }, 60.0);
    EXPECT_NEAR (fx.echoTime, 24000.0f, 3.0f);

    // A type change clears the time: the new type starts at its target without gliding.
    run (fx, Stereo (1), trv::send::dubEcho, { timeControl (2), 0.5f, 0.5f, 0.0f }, 60.0);
    EXPECT_FLOAT_EQ (fx.echoTime, 12000.0f);
}

TEST (SendFxDelay, PingPongWidthSetsTheSideOfEachRepeat)
{
    juce::ScopedNoDenormals noDenormals;
    // Repeat 1 comes from the left line, repeat 2 from the right line; WIDTH w = 0.5 + 0.5 x P4 of each
    // repeat stays on its own side and 1 - w crosses over.
    const int e = 12000;
    for (float p4 : { 0.0f, 0.5f, 1.0f })
    {
        const Stereo out = runFresh (impulse (2 * e + 100), trv::send::pingPong, { timeControl (5), 1.0f, 1.0f, p4 });
        const double w = 0.5 + 0.5 * p4;
        const double first = out.l[(size_t) e] + out.r[(size_t) e];
        EXPECT_NEAR (first, 1.0, 1e-6) << "mono input, full level";
        EXPECT_NEAR (out.l[(size_t) e], w, 1e-6);
        EXPECT_NEAR (out.r[(size_t) e], 1.0 - w, 1e-6);

        const double secondL = rms (out.l, 2 * e - 2, 2 * e + 100), secondR = rms (out.r, 2 * e - 2, 2 * e + 100);
        ASSERT_GT (secondL + secondR, 0.0);
        EXPECT_NEAR (secondR / (secondL + secondR), w, 1e-4) << "p4 " << p4;
    }
}

TEST (SendFxDelay, MultiTapTiltsFourEvenlySpacedTaps)
{
    juce::ScopedNoDenormals noDenormals;
    // Taps at E/4 .. E alternate left, right, left, right; TILT weights early or late taps.
    struct Case { float p4; float gains[4]; };
    const Case cases[] = {
        { 0.5f, { 1.0f, 1.0f, 1.0f, 1.0f } },
        { 1.0f, { 0.1f, 0.4f, 0.7f, 1.0f } },
        { 0.0f, { 1.0f, 0.7f, 0.4f, 0.1f } },
        { 0.75f, { 0.55f, 0.7f, 0.85f, 1.0f } },
    };
    for (const auto& c : cases)
    {
        trv::SendFx fx;
        fx.prepare (48000.0);
        const Stereo out = run (fx, impulse (12100), trv::send::multiTap, { timeControl (5), 0.9f, 1.0f, c.p4 });
        SCOPED_TRACE (c.p4);
        EXPECT_NEAR (out.l[3000], c.gains[0], 1e-5);
        EXPECT_NEAR (out.r[6000], c.gains[1], 1e-5);
        EXPECT_NEAR (out.l[9000], c.gains[2], 1e-5);
        EXPECT_NEAR (out.r[12000], c.gains[3], 1e-5);
        EXPECT_EQ (firstNonZero (out.l), 3000);
        EXPECT_EQ (firstNonZero (out.r), 6000);
        EXPECT_EQ (firstNonZero (out.l, 3001), 9000);
    }
}

TEST (SendFxDelay, MonoTypesNeverTouchTheRightLine)
{
    juce::ScopedNoDenormals noDenormals;
    for (int type : { trv::send::multiTap, trv::send::reverseDelay })
    {
        trv::SendFx fx;
        fx.prepare (48000.0);
        run (fx, noise (30000), type, { timeControl (3), 1.0f, 0.5f, 0.7f });
        for (float x : fx.echoR.data)
            ASSERT_EQ (x, 0.0f) << "type " << type;
        EXPECT_EQ (fx.echoR.pos, 0);
    }
}

TEST (SendFxDelay, ReverseHeadsPlayTheRecentPastBackwards)
{
    juce::ScopedNoDenormals noDenormals;
    // A rising ramp read by a reverse head falls: the head's distance 2 E h + 2 grows by two samples per
    // sample. With WIDTH 1 the left output is head 1 alone and the right one head 2, each windowed by
    // 0.5 - 0.5 cos(2 pi h).
    const int e = 12000;
    trv::SendFx fx;
    fx.prepare (48000.0);
    const Controls p { timeControl (5), 0.0f, 1.0f, 1.0f };
    int falling = 0;
    float previous = 0.0f;
    for (int i = 0; i < 4 * e; ++i)
    {
        const float x = 1.0e-4f * (float) i;
        float l = 0.0f, r = 0.0f;
        fx.process (&x, &x, &l, &r, 1, trv::send::reverseDelay, p.data(), 120.0);
        if (i < 2 * e + 4)
            continue;
        const double h1 = fx.reversePhase, h2 = h1 + 0.5 >= 1.0 ? h1 - 0.5 : h1 + 0.5;
        for (auto [out, h] : { std::pair { l, h1 }, std::pair { r, h2 } })
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * M_PI * h);
            ASSERT_NEAR (out, 1.0e-4 * (i - (2.0 * e * h + 2.0)) * window, 2e-5) << i;
        }
        const float read = l / (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * h1));
        if (h1 > 0.1 && h1 < 0.9)
            falling += read < previous;
        previous = read;
    }
    EXPECT_GT (falling, e);
}

TEST (SendFxDelay, ReverseTimeStaysWithinHalfTheLine)
{
    juce::ScopedNoDenormals noDenormals;
    // A whole bar at 20 BPM wants 12 s; the reverse heads reach 2E + 2, so E stops at half the line.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        trv::SendFx fx;
        fx.prepare (rate);
        const Stereo out = run (fx, noise (20000), trv::send::reverseDelay, { 1.0f, 1.0f, 1.0f, 0.5f }, 20.0);
        EXPECT_LE (2.0f * fx.echoTime + 2.0f, (float) (fx.echoL.mask - 2)) << rate;
        EXPECT_GT (fx.echoTime, 0.49f * (float) fx.echoL.mask);
        EXPECT_TRUE (allFinite (out));
    }
}

TEST (SendFxDelay, DubEchoAtFullFeedbackIsHeldByTheSaturator)
{
    juce::ScopedNoDenormals noDenormals;
    // P2 = 1 gives a loop gain above 1: a quiet burst grows repeat by repeat until the saturator holds it.
    Stereo in (48000 * 4);
    const Stereo burst = noise (2000, 0.05f, 9);
    std::copy (burst.l.begin(), burst.l.end(), in.l.begin());
    std::copy (burst.r.begin(), burst.r.end(), in.r.begin());
    const Controls full { timeControl (0), 1.0f, 1.0f, 0.0f };
    const Stereo out = runFresh (in, trv::send::dubEcho, full, 120.0);
    const double firstRepeat = rms (out.l, 3000, 5000);
    const double lastSecond = rms (out.l, in.size() - 48000, in.size());
    EXPECT_GT (lastSecond, 3.0 * firstRepeat);
    EXPECT_LE (peak (out), trv::saturate (4.5f));

    // Driven hard the line sits just under the saturator's ceiling, about 1.016.
    const Stereo loud = runFresh (noise (48000, 4.0f, 2), trv::send::dubEcho, { timeControl (0), 1.0f, 0.6f, 1.0f });
    EXPECT_LE (peak (loud), trv::saturate (4.5f));
    EXPECT_GT (peak (loud), 1.0f);
}

TEST (SendFxDelay, PitchDelayShiftsEveryRepeatOnceMore)
{
    juce::ScopedNoDenormals noDenormals;
    // A short 400 Hz burst: the first echo keeps its pitch, the second one is an octave up (P4 = 0.5)
    // or unchanged (P4 = 0).
    const int rate = 48000, e = 12000;
    const Stereo burst = sine (4 * e, 400.0, rate, 0.5f, 4000);
    struct Case { float p4; double secondHz; };
    for (const auto& c : { Case { 0.5f, 800.0 }, Case { 0.0f, 400.0 } })
    {
        const Stereo out = runFresh (burst, trv::send::pitchDelay, { timeControl (5), 0.9f, 1.0f, c.p4 });
        const double firstAt400 = toneLevel (out.l, e + 500, e + 3500, 400.0, rate);
        const double firstAt800 = toneLevel (out.l, e + 500, e + 3500, 800.0, rate);
        EXPECT_GT (firstAt400, 10.0 * firstAt800) << "p4 " << c.p4;

        // The second echo lies between 2E and 2E + the shifter's delay plus the burst.
        const int from = 2 * e, to = 2 * e + 1440 + 4000;
        const double atShifted = toneLevel (out.l, from, to, c.secondHz, rate);
        const double atOther = toneLevel (out.l, from, to, c.secondHz == 800.0 ? 400.0 : 800.0, rate);
        EXPECT_GT (atShifted, 5.0 * atOther) << "p4 " << c.p4;
    }
}

TEST (SendFxDelay, TapeWowBendsTheTimeAndTheRightSideRunsLonger)
{
    juce::ScopedNoDenormals noDenormals;
    // The echo is heard when the swept tap distance E x mod(t) reaches the impulse written at 0; wowPhase
    // starts at 0 on a fresh bus and advances 0.7 Hz per sample before the tap.
    const double e = 12000.0, rate = 48000.0;
    for (float wow : { 0.0f, 1.0f })
    {
        const auto mod = [&] (double t) {
            const double phase = (t + 1.0) * 0.7 / rate;
            return 1.0 + wow * (0.004 * std::sin (2.0 * M_PI * phase) + 0.0012 * std::sin (2.0 * M_PI * 7.3 * phase));
        };
        double left = e, right = e;
        for (int k = 0; k < 20; ++k)
        {
            left = e * mod (left);
            right = e * mod (right) * 1.003;
        }
        const Stereo out = runFresh (impulse (12200), trv::send::tapeEcho, { timeControl (5), 0.0f, 1.0f, wow });
        EXPECT_NEAR (blipDelay (out.l), left, 0.1) << "wow " << wow;
        EXPECT_NEAR (blipDelay (out.r), right, 0.1) << "wow " << wow;
    }
}
