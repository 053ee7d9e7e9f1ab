// Overdrive and wavefolder bias, the bitcrusher's hold and levels, the resonator's pitches, chords and decay.
#include <gtest/gtest.h>

#include "engine/sendfx/SendFxTest.h"

using namespace sendfx_test;

namespace
{
constexpr double rate = 48000.0;

double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// Sum of a window: a low-pass or an interpolating tap spreads a blip but keeps its sum.
double sum (const std::vector<float>& x, int from, int to)
{
    double s = 0.0;
    for (int i = from; i < to; ++i)
        s += x[(size_t) i];
    return s;
}
} // namespace

TEST (SendFxDistortion, DriveKeepsSilenceSilentForEveryBias)
{
    const Stereo quiet (2000);
    for (int type : { trv::send::overdrive, trv::send::wavefolder })
        for (float bias : { 0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f })
            for (float amount : { 0.0f, 1.0f })
                EXPECT_EQ (peak (runFresh (quiet, type, { amount, 0.5f, bias, 0.5f })), 0.0f)
                    << "type " << type << " bias " << bias;
}

TEST (SendFxDistortion, CentredBiasIsSymmetricOtherBiasAddsEvenHarmonics)
{
    juce::ScopedNoDenormals noDenormals;
    const Stereo up = sine (24000, 200.0, rate, 0.5f);
    Stereo down = up;
    for (auto* side : { &down.l, &down.r })
        for (auto& x : *side)
            x = -x;

    struct Case { int type; float bias; bool symmetric; };
    const Case cases[] = {
        { trv::send::overdrive, 0.5f, true },   { trv::send::wavefolder, 0.5f, true },
        { trv::send::overdrive, 0.8f, false },  { trv::send::wavefolder, 0.7f, false },
        { trv::send::overdrive, 0.1f, false },
    };
    for (const auto& c : cases)
    {
        const Controls p { 0.6f, 1.0f, c.bias, 0.0f };
        const Stereo a = runFresh (up, c.type, p), b = runFresh (down, c.type, p);
        bool mirrored = true;
        for (int i = 0; i < a.size(); ++i)
            mirrored = mirrored && a.l[(size_t) i] == -b.l[(size_t) i];
        EXPECT_EQ (mirrored, c.symmetric) << "type " << c.type << " bias " << c.bias;

        const double second = toneLevel (a.l, 12000, 24000, 400.0, rate) / toneLevel (a.l, 12000, 24000, 200.0, rate);
        if (c.symmetric)
            EXPECT_LT (second, 1e-4) << "type " << c.type;
        else
            EXPECT_GT (second, 0.01) << "type " << c.type << " bias " << c.bias;
    }
}

TEST (SendFxDistortion, CrusherReholdsEverySampleAtFullRateOnItsLevels)
{
    juce::ScopedNoDenormals noDenormals;
    // RATE 0 without jitter holds every input sample at 48 kHz and at 44.1 kHz (step 1.088);
    // BITS sets 2^(16 - 13 x P2) levels per unit.
    struct Case { double rate; float bits; double levels; };
    const Case cases[] = { { 48000.0, 1.0f, 8.0 },       { 44100.0, 1.0f, 8.0 },
                           { 48000.0, 0.0f, 65536.0 },   { 48000.0, 0.5f, std::pow (2.0, 9.5) },
                           { 44100.0, 0.25f, std::pow (2.0, 12.75) } };
    for (const auto& c : cases)
    {
        trv::SendFx fx;
        fx.prepare (c.rate);
        const Controls p { 0.0f, c.bits, 1.0f, 0.0f };
        for (int i = 0; i < 3000; ++i)
        {
            const float x = (float) std::sin (i * 0.01) * 0.9f;
            float l, r;
            fx.process (&x, &x, &l, &r, 1, trv::send::bitcrusher, p.data(), 120.0);
            // The held value is the level nearest to this very sample.
            ASSERT_LE (std::abs (fx.held[0] - x), 0.5 / c.levels + 1e-6) << "sample " << i;
            ASSERT_NEAR (fx.held[0] * c.levels, std::round (fx.held[0] * c.levels), 1e-3) << "sample " << i;
        }
    }
}

TEST (SendFxDistortion, CrusherRateAndJitterSpaceTheHolds)
{
    juce::ScopedNoDenormals noDenormals;
    // A rising input changes the held value at every hold, so the holds can be counted from the output
    // side's state. RATE 1 holds about 7.5 times a second, the first at once.
    const auto holdTimes = [] (Controls p, int n) {
        trv::SendFx fx;
        fx.prepare (rate);
        std::vector<int> times;
        float last = -1.0f;
        for (int i = 0; i < n; ++i)
        {
            const float x = (float) i / (float) n;
            float l, r;
            fx.process (&x, &x, &l, &r, 1, trv::send::bitcrusher, p.data(), 120.0);
            if (fx.held[0] != last)
                times.push_back (i);
            last = fx.held[0];
        }
        return times;
    };

    const auto slowest = holdTimes ({ 1.0f, 0.0f, 1.0f, 0.0f }, 48000);
    ASSERT_EQ (slowest.size(), 8u);
    EXPECT_EQ (slowest[0], 0);
    EXPECT_NEAR ((slowest[7] - slowest[0]) / 7.0, 1.0 / std::pow (0.03, 2.5), 1.0);

    // JITTER varies each step by up to 70 percent either way; the average spacing stays.
    for (float jitter : { 0.0f, 1.0f })
    {
        const auto times = holdTimes ({ 0.7f, 0.0f, 1.0f, jitter }, 48000);
        int shortest = 1 << 30, longest = 0;
        for (size_t k = 1; k < times.size(); ++k)
        {
            shortest = std::min (shortest, times[k] - times[k - 1]);
            longest = std::max (longest, times[k] - times[k - 1]);
        }
        const double mean = (times.back() - times.front()) / (double) (times.size() - 1);
        EXPECT_NEAR (mean, 1.0 / std::pow (1.0 - 0.97 * 0.7, 2.5), 0.5) << "jitter " << jitter;
        if (jitter == 0.0f)
            EXPECT_LE (longest - shortest, 1);
        else
            EXPECT_GE (longest - shortest, 5);
    }
}

TEST (SendFxDistortion, ResonatorRingsAtTheNoteOfItsPitchControl)
{
    juce::ScopedNoDenormals noDenormals;
    // Undamped combs pass an impulse as a two-sample blip at their delay sr / (ratio x f). In the first
    // chord row the left side first hears comb 2 (ratio 2), the right side comb 3 (ratio 2.01).
    struct Case { float pitch; int note; double hz; };
    const Case cases[] = { { 0.0f, 28, 41.2 }, { 0.5f, 52, 164.8 }, { 1.0f, 76, 659.3 }, { 0.26f, 40, 82.4 } };
    for (const auto& c : cases)
    {
        const Stereo out = runFresh (impulse (3000), trv::send::resonator, { c.pitch, 0.0f, 0.0f, 0.0f });
        const double left = blipDelay (out.l), right = blipDelay (out.r);
        EXPECT_NEAR (rate / (2.0 * left), c.hz, 0.05) << "note " << c.note;
        EXPECT_NEAR (rate / (2.0 * left), noteHz (c.note), 0.01) << "note " << c.note;
        EXPECT_NEAR (rate / (2.01 * right), noteHz (c.note), 0.01) << "note " << c.note;
    }
    // The lowest pitch's root comb needs 1165 samples, inside the 4096-sample line.
    const Stereo low = runFresh (impulse (3000), trv::send::resonator, { 0.0f, 0.0f, 0.0f, 0.0f });
    EXPECT_NEAR (2.0 * blipDelay (low.l), 1165.0, 0.1);
}

TEST (SendFxDistortion, ResonatorChordRowsSplitTheirRatiosAcrossTheSides)
{
    juce::ScopedNoDenormals noDenormals;
    // CHORD x 5 rounds to a row, ties to even. Combs 0 and 2 ring on the left, 1 and 3 on the right; where
    // a comb's first blip falls clear of its partner's echoes its delay is read from the output too.
    const double f = noteHz (52), root = rate / f;
    struct Case { float chord; double ratios[4]; bool allSeparate; };
    const Case cases[] = {
        { 0.0f, { 1.0, 1.005, 2.0, 2.01 }, false },   { 0.1f, { 1.0, 1.005, 2.0, 2.01 }, false }, // 0.5 -> 0
        { 0.2f, { 1.0, 2.0, 3.0, 4.0 }, false },      { 0.3f, { 1.0, 1.5, 2.0, 3.0 }, false },    // 1.5 -> 2
        { 0.5f, { 1.0, 1.5, 2.0, 3.0 }, false },                                                   // 2.5 -> 2
        { 0.6f, { 1.0, 1.189, 1.498, 2.0 }, true },   { 0.8f, { 1.0, 1.26, 1.498, 2.0 }, true },
        { 1.0f, { 1.0, 1.335, 1.498, 1.782 }, true },
    };
    for (const auto& c : cases)
    {
        const Stereo out = runFresh (impulse (1000), trv::send::resonator, { 0.5f, 0.0f, c.chord, 0.0f });
        SCOPED_TRACE (c.chord);
        const double comb2 = blipDelay (out.l), comb3 = blipDelay (out.r);
        EXPECT_NEAR (comb2, root / c.ratios[2], 0.01);
        EXPECT_NEAR (comb3, root / c.ratios[3], 0.01);
        if (c.allSeparate)
        {
            EXPECT_NEAR (blipDelay (out.l, (int) comb2 + 2), root / c.ratios[0], 0.01);
            EXPECT_NEAR (blipDelay (out.r, (int) comb3 + 2), root / c.ratios[1], 0.01);
        }
    }
}

TEST (SendFxDistortion, ResonatorDecaySetsTheCombFeedback)
{
    juce::ScopedNoDenormals noDenormals;
    // Minor row at 164.8 Hz: comb 2's first and second echoes (0.668 and 1.335 root periods) are clear of
    // comb 0's first one (1 period). Their sums differ by the feedback 0.8 + 0.195 x DECAY, whatever the
    // damping, since the damping low-pass keeps a blip's sum.
    const double root = rate / noteHz (52);
    const int first = (int) (root / 1.498), comb0 = (int) root, second = (int) (2.0 * root / 1.498);
    for (float decay : { 0.0f, 0.5f, 1.0f })
        for (float damp : { 0.0f, 0.5f })
        {
            const Stereo out = runFresh (impulse (1000, 0.01f, 0.01f), trv::send::resonator, { 0.5f, decay, 0.6f, damp });
            const double ratio = sum (out.l, second, second + 90) / sum (out.l, first, comb0);
            EXPECT_NEAR (ratio, 0.8 + 0.195 * decay, 2e-3) << "decay " << decay << " damp " << damp;
        }
}
