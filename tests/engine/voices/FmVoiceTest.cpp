// Checks the FM voice through its output: algorithms, carrier and modulator levels, feedback, envelopes, idle.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include "engine/voices/VoiceProbe.h"

namespace
{
using probe::Feed;
using Slots = std::initializer_list<std::pair<int, float>>;

constexpr float kRate = 48000.0f;
constexpr float kForever = 1.0e6f; // a decay that does not move within a test
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// FM controls at freq: every operator at ratio 1 and level 0, no decay, no feedback; then the slots.
Feed fmFeed (float freq, Slots slots, float hold = 0.0f)
{
    Feed f;
    f.freq = freq;
    f.hold = hold;
    for (int k = 0; k < 4; ++k)
    {
        f.ctrl[1 + k] = 1.0f;
        f.ctrl[9 + k] = kForever;
    }
    f.ctrl[17] = kForever;
    for (auto [slot, value] : slots)
        f.ctrl[slot] = value;
    return f;
}

std::vector<float> play (const Feed& feed, int samples, trv::GenVoice* keep = nullptr)
{
    return probe::renderHit (trv::Engine::FM, feed, samples, kRate, keep);
}

// Rising zero crossings of x.
int risingCrossings (const std::vector<float>& x)
{
    int n = 0;
    for (size_t i = 1; i < x.size(); ++i)
        n += (x[i - 1] < 0.0f && x[i] >= 0.0f) ? 1 : 0;
    return n;
}

// Every operator sounding, with feedback: each algorithm wires them its own way.
const Slots kAllOperators = { { 1, 1.0f }, { 2, 2.0f }, { 3, 3.0f }, { 4, 5.0f }, { 5, 1.0f }, { 6, 2.0f },
                              { 7, 1.5f }, { 8, 0.8f }, { 13, 0.5f } };

Feed withAlgorithm (float algorithm)
{
    Feed f = fmFeed (200.0f, kAllOperators);
    f.ctrl[0] = algorithm;
    return f;
}
} // namespace

TEST (FmVoice, AlgorithmsOutsideTheTableClampToItsEnds)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float algorithm; int playsAs; };
    const Case cases[] = {
        { 7.0f, 5 }, { 99.0f, 5 }, { 5.4f, 5 }, { -1.0f, 0 }, { -40.0f, 0 }, { kNaN, 0 },
        { 0.4f, 0 }, { 2.5f, 2 }, { 3.5f, 4 }, // halves round to even
    };
    for (const auto& c : cases)
        EXPECT_EQ (play (withAlgorithm (c.algorithm), 4800), play (withAlgorithm ((float) c.playsAs), 4800))
            << c.algorithm;

    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_NE (play (withAlgorithm ((float) a), 4800), play (withAlgorithm ((float) b), 4800))
                << "algorithms " << a << " and " << b << " should differ";
}

TEST (FmVoice, CarriersAreHeardAtTheirLevelButAtMostOne)
{
    juce::ScopedNoDenormals noDenormals;
    // One operator sounds; as a carrier its sine is weighted min (level, 1), the algorithm's extra
    // carriers by half of that again. A modulator alone is not heard.
    struct Case { int algorithm, op; float level, ratio; double amplitude; };
    const Case cases[] = {
        { 0, 1, 0.5f, 1.0f, 0.5 }, { 0, 1, 1.0f, 1.0f, 1.0 }, { 0, 1, 5.0f, 1.0f, 1.0 },
        { 0, 1, 40.0f, 2.0f, 1.0 }, { 0, 1, -2.0f, 1.0f, 0.0 },
        { 3, 3, 5.0f, 3.0f, 1.0 }, { 3, 3, 0.25f, 3.0f, 0.25 },
        { 4, 2, 5.0f, 2.0f, 0.5 }, { 4, 3, 0.6f, 3.0f, 0.3 },
        { 5, 4, 5.0f, 1.5f, 0.5 }, { 5, 2, 0.3f, 2.0f, 0.15 },
        { 0, 2, 5.0f, 1.0f, 0.0 }, { 4, 4, 5.0f, 1.0f, 0.0 }, // modulators of silent carriers
    };
    const float f = 300.0f;
    for (const auto& c : cases)
    {
        const auto out = play (fmFeed (f, { { 0, (float) c.algorithm }, { c.op, c.ratio }, { 4 + c.op, c.level } }),
                               52000);
        const std::string what = "algorithm " + std::to_string (c.algorithm) + " operator " + std::to_string (c.op)
                                 + " level " + std::to_string (c.level);
        EXPECT_NEAR (probe::toneAmplitude (out, 4000, 48000, f * c.ratio, kRate), c.amplitude, 2e-3) << what;
        EXPECT_NEAR (probe::rms (out, 4000, 48000), c.amplitude / std::sqrt (2.0), 2e-3) << what << ": one tone";
    }
}

TEST (FmVoice, ModulatorLevelIsTheIndexInRadians)
{
    juce::ScopedNoDenormals noDenormals;
    // A sine modulator of index I on a carrier at 20 times its frequency puts the carrier's components at
    // 20 + n times it, with amplitudes |J_n (I)|.
    struct Case { int algorithm, modulator, carrier; float level; double index; };
    const Case cases[] = {
        { 0, 2, 1, 5.0f, 5.0 }, { 0, 2, 1, 0.5f, 0.5 }, { 0, 2, 1, 12.0f, 12.0 }, { 0, 2, 1, 30.0f, 12.0 },
        { 1, 2, 1, 2.0f, 2.0 }, { 2, 3, 1, 5.0f, 5.0 }, { 3, 4, 3, 5.0f, 5.0 }, { 4, 4, 1, 3.0f, 3.0 },
    };
    const float f = 100.0f;
    for (const auto& c : cases)
    {
        const auto out = play (fmFeed (f, { { 0, (float) c.algorithm }, { c.carrier, 20.0f }, { 4 + c.carrier, 1.0f },
                                            { 4 + c.modulator, c.level } }),
                               52000);
        for (int n = -16; n <= 16; ++n)
            EXPECT_NEAR (probe::toneAmplitude (out, 4000, 48000, f * (20.0 + n), kRate),
                         std::abs (std::cyl_bessel_j (std::abs (n), c.index)), 3e-3)
                << "algorithm " << c.algorithm << " index " << c.index << " sideband " << n;
    }
}

TEST (FmVoice, FeedbackAddsHarmonicsAndStaysBounded)
{
    juce::ScopedNoDenormals noDenormals;
    // Operator 4 alone, a carrier of algorithm 5 heard at half its level: its feedback bends the sine.
    auto op4 = [] (float fb) { return play (fmFeed (200.0f, { { 0, 5.0f }, { 8, 1.0f }, { 13, fb } }), 52000); };
    double last = -1.0;
    for (float fb : { 0.0f, 0.25f, 0.5f, 1.0f, 2.0f })
    {
        const auto out = op4 (fb);
        // What is not the fundamental: the output's power less the fundamental's.
        const double fundamental = probe::toneAmplitude (out, 4000, 48000, 200.0, kRate);
        const double rest = std::sqrt (std::max (0.0, std::pow (probe::rms (out, 4000, 48000), 2.0)
                                                          - fundamental * fundamental / 2.0));
        if (fb == 0.0f)
        {
            EXPECT_LT (rest, 1e-3) << "a plain sine";
        }
        else
        {
            EXPECT_GT (rest, last + 0.005) << "feedback " << fb << " adds harmonics";
            EXPECT_GT (probe::toneAmplitude (out, 4000, 48000, 400.0, kRate), 0.01) << fb;
        }
        last = rest;
        EXPECT_LE (probe::peakOf (out, 0, out.size()), 0.5f) << fb;
        EXPECT_NEAR (probe::zeroCrossingHz (out, 4000, 48000, kRate), 200.0, 0.05) << fb << " keeps the pitch";
    }
    EXPECT_EQ (op4 (5.0f), op4 (2.0f)) << "held at 2";
    EXPECT_EQ (op4 (kNaN), op4 (0.0f));
    EXPECT_EQ (op4 (-1.0f), op4 (0.0f));

    // Operator 2 feeds back in algorithms 0 to 3 only; where it has none the depth doesn't reach it.
    struct Case { int algorithm; Slots slots; bool fedBack; };
    const Case cases[] = {
        { 0, { { 5, 1.0f }, { 6, 1.0f } }, true },
        { 1, { { 5, 1.0f }, { 6, 1.0f } }, true },
        { 2, { { 5, 1.0f }, { 6, 1.0f } }, true },
        { 3, { { 5, 1.0f }, { 6, 1.0f } }, true },
        { 4, { { 6, 1.0f } }, false },
        { 5, { { 6, 1.0f } }, false },
    };
    for (const auto& c : cases)
    {
        Feed plain = fmFeed (200.0f, c.slots), fed = fmFeed (200.0f, c.slots);
        plain.ctrl[0] = fed.ctrl[0] = (float) c.algorithm;
        fed.ctrl[13] = 1.5f;
        EXPECT_EQ (play (plain, 4800) != play (fed, 4800), c.fedBack) << "algorithm " << c.algorithm;
    }
}

TEST (FmVoice, PitchEnvelopeSweepsTheOperators)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float amount, decay; };
    for (const Case& c : { Case { 24.0f, 0.1f }, Case { 36.0f, 0.02f }, Case { -12.0f, 0.05f }, Case { 0.0f, 0.1f } })
    {
        const auto out = play (fmFeed (100.0f, { { 5, 1.0f }, { 14, c.amount }, { 15, c.decay } }), 24000);
        double cycles = 0.0;
        for (int i = 0; i < 24000; ++i)
            cycles += 100.0 * std::exp2 (c.amount * std::pow (10.0, -3.0 * i / (c.decay * kRate)) / 12.0) / kRate;
        EXPECT_NEAR (risingCrossings (out), cycles, 1.5) << c.amount << " over " << c.decay;
    }
}

TEST (FmVoice, OperatorDecaysWaitForTheHoldAndFollowTheScale)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float decay, scale, hold; };
    const Case cases[] = { { 0.2f, 1.0f, 0.0f }, { 0.2f, 0.5f, 0.0f }, { 0.1f, 2.0f, 0.1f }, { 0.05f, 1.0f, 0.25f } };
    for (const auto& c : cases)
    {
        Feed feed = fmFeed (1000.0f, { { 5, 1.0f }, { 9, c.decay } }, c.hold);
        feed.decayScale = c.scale;
        const auto out = play (feed, 48000);
        const double t60 = c.decay * c.scale;
        // The sine's level over one cycle, against the envelope at the cycle's middle.
        for (double t : { 0.5 * c.hold, c.hold + 0.25 * t60, c.hold + 0.5 * t60 })
        {
            const size_t at = (size_t) (t * kRate);
            const double mid = (double) at + 24.0;
            const double env = std::pow (10.0, -3.0 * std::max (0.0, mid / kRate - c.hold) / t60);
            EXPECT_NEAR (probe::rms (out, at, 48) * std::sqrt (2.0), env, 0.01 * env + 1e-4)
                << c.decay << " x " << c.scale << " with hold " << c.hold << " at " << t;
        }
    }
}

TEST (FmVoice, ClickAndNoiseAreAddedToTheOperators)
{
    juce::ScopedNoDenormals noDenormals;
    // The click is a 4 ms decaying step of its level, on top of the operators (a quiet carrier keeps the
    // voice on: the click alone doesn't).
    const Slots carrier = { { 5, 0.01f } };
    const auto plain = play (fmFeed (500.0f, carrier), 400);
    Feed clicked = fmFeed (500.0f, carrier);
    clicked.ctrl[19] = 0.7f;
    const auto withClick = play (clicked, 400);
    EXPECT_NEAR (withClick[0] - plain[0], 0.7f, 1e-6f);
    EXPECT_NEAR ((withClick[192] - plain[192]) / 0.7f, std::pow (std::exp (-6.9078 / (0.004 * kRate)), 192), 1e-5);

    // High-passed noise at its level, held at 2, decaying over its time.
    auto noise = [] (float level, float decay) {
        return play (fmFeed (500.0f, { { 16, level }, { 17, decay }, { 18, 200.0f } }), 24000);
    };
    EXPECT_EQ (noise (2.0f, kForever), noise (9.0f, kForever));
    EXPECT_NEAR (probe::rms (noise (2.0f, kForever), 0, 24000) / probe::rms (noise (1.0f, kForever), 0, 24000), 2.0,
                 1e-3);
    const auto falling = noise (1.0f, 0.2f);
    const double dropDb = 20.0 * std::log10 (probe::rms (falling, 1000, 2000) / probe::rms (falling, 5800, 2000));
    EXPECT_NEAR (dropDb, 30.0, 2.0) << "30 dB in half the noise decay";
}

TEST (FmVoice, VoiceEndsWhenTheAlgorithmsCarriersHaveDecayed)
{
    juce::ScopedNoDenormals noDenormals;
    // 80 dB below the start (1e-4) takes 4/3 of a 60 dB decay time; the test runs after each call.
    struct Case { const char* what; float algorithm; Slots slots; double endsNear; };
    const Case cases[] = {
        { "carrier 1 alone counts in algorithm 0", 0.0f,
          { { 5, 1.0f }, { 6, 1.0f }, { 9, 0.1f }, { 10, 10.0f }, { 11, 10.0f }, { 12, 10.0f } }, 0.1 * 4 / 3 },
        { "carrier 3 counts from algorithm 3", 3.0f, { { 5, 1.0f }, { 7, 1.0f }, { 9, 0.1f }, { 11, 0.2f } },
          0.2 * 4 / 3 },
        { "operator 3 modulates in algorithm 2", 2.0f, { { 5, 1.0f }, { 7, 1.0f }, { 9, 0.1f }, { 11, 10.0f } },
          0.1 * 4 / 3 },
        { "carrier 2 counts from algorithm 4", 4.0f, { { 5, 1.0f }, { 6, 1.0f }, { 9, 0.1f }, { 10, 0.2f } },
          0.2 * 4 / 3 },
        { "carrier 4 counts in algorithm 5", 5.0f, { { 5, 1.0f }, { 8, 1.0f }, { 9, 0.1f }, { 12, 0.3f } },
          0.3 * 4 / 3 },
        { "algorithm 7 counts as 5", 7.0f, { { 5, 1.0f }, { 8, 1.0f }, { 9, 0.1f }, { 12, 0.3f } }, 0.3 * 4 / 3 },
        { "operator 4 modulates in algorithm 4", 4.0f, { { 5, 1.0f }, { 8, 1.0f }, { 9, 0.1f }, { 12, 10.0f } },
          0.1 * 4 / 3 },
        { "noise counts while it plays", 0.0f, { { 5, 1.0f }, { 9, 0.1f }, { 16, 0.5f }, { 17, 0.2f } }, 0.2 * 4 / 3 },
        { "a quieter carrier ends sooner", 0.0f, { { 5, 0.1f }, { 9, 0.3f } }, 0.3 },
        { "a louder one is heard at 1", 0.0f, { { 5, 5.0f }, { 9, 0.3f } }, 0.3 * 4 / 3 },
        { "nothing sounds", 0.0f, {}, 0.0 },
    };
    for (const auto& c : cases)
    {
        Feed feed = fmFeed (300.0f, c.slots);
        feed.ctrl[0] = c.algorithm;
        const int rendered = probe::samplesUntilIdle (trv::Engine::FM, feed, 480000);
        EXPECT_GE (rendered, c.endsNear * kRate) << c.what;
        EXPECT_LE (rendered, c.endsNear * kRate + 34) << c.what;
    }
}

TEST (FmVoice, AnyChunkSizeGivesTheSameSound)
{
    juce::ScopedNoDenormals noDenormals;
    // The operators that run ahead of others must line up across chunks of every size.
    for (int algorithm = 0; algorithm < 6; ++algorithm)
    {
        Feed feed = withAlgorithm ((float) algorithm);
        for (auto [slot, value] : Slots { { 9, 0.3f }, { 10, 0.2f }, { 11, 0.25f }, { 12, 0.15f }, { 14, 12.0f },
                                          { 15, 0.05f }, { 16, 0.3f }, { 17, 0.1f }, { 18, 2000.0f }, { 19, 0.2f } })
            feed.ctrl[slot] = value;
        feed.attack = 0.002f;
        feed.hold = 0.01f;
        const trv::InstDef inst = probe::makeInst (trv::Engine::FM, 200.0f);
        auto v = probe::started (inst);
        const auto reference = probe::run (v, feed, 9600, 32);
        for (int chunk : { 1, 2, 3, 7, 31, 33, 64 })
        {
            auto w = probe::started (inst);
            EXPECT_EQ (probe::run (w, feed, 9600, chunk), reference) << "algorithm " << algorithm << " chunks of "
                                                                     << chunk;
        }

        // A release that ends inside a chunk.
        auto r1 = probe::started (inst), r2 = probe::started (inst);
        probe::run (r1, feed, 4800, 32);
        probe::run (r2, feed, 4800, 7);
        r1.releasing = r2.releasing = true;
        EXPECT_EQ (probe::run (r1, feed, 4800, 32), probe::run (r2, feed, 4800, 7)) << "algorithm " << algorithm;
        EXPECT_FALSE (r1.active);
    }
}

TEST (FmVoice, ExtremeControlsStayFiniteAndBounded)
{
    juce::ScopedNoDenormals noDenormals;
    const float inf = std::numeric_limits<float>::infinity();
    // Every read slot at one value (the click's level is the sound itself, so it stays 0 but for NaN).
    struct Case { float value, freq; };
    const Case cases[] = { { kNaN, 300.0f }, { 1.0e30f, 300.0f }, { -1.0e30f, 300.0f }, { inf, 21600.0f },
                           { -inf, 8.0f }, { 1.0e30f, 21600.0f }, { 32.0f, 21600.0f }, { 0.0f, 8.0f } };
    for (const auto& c : cases)
        for (int algorithm = 0; algorithm < 6; ++algorithm)
        {
            Feed feed;
            feed.freq = c.freq;
            for (int slot = 1; slot < 20; ++slot)
                feed.ctrl[slot] = c.value;
            feed.ctrl[0] = (float) algorithm;
            if (c.value == c.value)
                feed.ctrl[19] = 0.0f;
            trv::GenVoice v;
            const auto out = play (feed, 24000, &v);
            bool finite = true;
            for (float s : out)
                finite = finite && std::isfinite (s);
            const std::string what = std::to_string (c.value) + " at " + std::to_string (c.freq) + " Hz, algorithm "
                                     + std::to_string (algorithm);
            EXPECT_TRUE (finite) << what;
            EXPECT_LT (probe::peakOf (out, 0, out.size()), 10.0f) << what;
            for (double p : v.opPhase)
                EXPECT_TRUE (p >= 0.0 && p < 1.0) << what << " phase " << p;
        }
}

TEST (FmVoice, EveryFactoryFmInstrumentStaysFiniteBoundedAndEnds)
{
    juce::ScopedNoDenormals noDenormals;
    probe::forEveryFactoryHit ({ trv::Engine::FM }, [] (const std::string& what, const probe::HitReport& hit) {
        probe::expectHeardAndEnded (what, hit, 8.0f);
    });
}

// Two voices of a track render together when both play FM: what they add must be what one render after the
// other adds, bit for bit, with either voice released (its last stretch shorter), either one ending or
// falling idle within the call, the algorithms equal or not, with and without noise, in calls of any length.
TEST (FmVoice, TwoVoicesRenderedTogetherAddWhatOneAfterTheOtherAdds)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        const char* what;
        float firstAlgorithm, secondAlgorithm;
        float noise;
        bool releaseFirst, releaseSecond;
        float secondDecay; // operator decays of the second voice, seconds
    };
    const Case cases[] = {
        { "algorithm 0 with noise", 0, 0, 0.5f, false, false, 0.3f },
        { "algorithm 1, the first released", 1, 1, 0.0f, true, false, 0.3f },
        { "algorithm 2, the second released", 2, 2, 0.3f, false, true, 0.3f },
        { "algorithm 3, both released", 3, 3, 0.0f, true, true, 0.3f },
        { "algorithm 4, the second falling idle", 4, 4, 0.2f, false, false, 0.01f },
        { "algorithm 5", 5, 5, 0.0f, false, true, 0.3f },
        { "different algorithms", 0, 3, 0.4f, true, false, 0.3f },
    };
    const int lengths[] = { 32, 1, 7, 31, 33, 64, 100 };
    for (const auto& c : cases)
        for (int length : lengths)
        {
            Feed first = withAlgorithm (c.firstAlgorithm);
            first.ctrl[16] = c.noise;
            first.ctrl[17] = 0.05f;
            first.ctrl[18] = 3000.0f;
            first.ctrl[19] = 0.2f;
            for (int k = 0; k < 4; ++k)
                first.ctrl[9 + k] = 0.4f;
            Feed second = first;
            second.ctrl[0] = c.secondAlgorithm;
            second.freq = 310.0f;
            second.ctrl[14] = 12.0f; // a pitch sweep
            second.ctrl[15] = 0.03f;
            for (int k = 0; k < 4; ++k)
                second.ctrl[9 + k] = c.secondDecay;

            const trv::InstDef instA = probe::makeInst (trv::Engine::FM, first.freq);
            const trv::InstDef instB = probe::makeInst (trv::Engine::FM, second.freq);
            trv::GenVoice aTogether = probe::started (instA, kRate, 11), bTogether = probe::started (instB, kRate, 29);
            trv::GenVoice aAlone = aTogether, bAlone = bTogether;
            // What other voices added before: the two must add in their order.
            std::vector<float> together (9600);
            for (size_t i = 0; i < together.size(); ++i)
                together[i] = 0.3f * std::sin (0.001f * (float) (i * i % 100003));
            std::vector<float> apart = together;
            for (int done = 0; done < 9600; done += length)
            {
                const int n = std::min (length, 9600 - done);
                for (auto* v : { &aTogether, &aAlone })
                {
                    v->releasing = v->releasing || (c.releaseFirst && done >= 2000);
                    if (v->active)
                        v->setControls (first.ctrl, first.freq, 1.0f, 0.0f, 0.0f, 120.0);
                }
                for (auto* v : { &bTogether, &bAlone })
                {
                    v->releasing = v->releasing || (c.releaseSecond && done >= 3000);
                    if (v->active)
                        v->setControls (second.ctrl, second.freq, 1.0f, 0.0f, 0.0f, 120.0);
                }
                trv::GenVoice::renderPair (aTogether, bTogether, together.data() + done, n);
                aAlone.render (apart.data() + done, n);
                bAlone.render (apart.data() + done, n);
            }
            const std::string what = std::string (c.what) + ", calls of " + std::to_string (length);
            EXPECT_EQ (together, apart) << what;
            EXPECT_EQ (aTogether.active, aAlone.active) << what;
            EXPECT_EQ (bTogether.active, bAlone.active) << what;
            EXPECT_FALSE (c.releaseSecond && bTogether.active) << what << ": the release ends the voice";
        }
}
