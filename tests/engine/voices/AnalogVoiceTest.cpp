// Checks the analog voices through their output: pitch, chords, metal partials, bursts, click, decays.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <utility>
#include "engine/voices/VoiceProbe.h"
#include "engine/dsp/Saturator.h"
#include "model/VoicePatch.h"

namespace
{
using probe::Feed;
using Slots = std::initializer_list<std::pair<int, float>>;

// Renders single hits of the analog engines at fixed controls and compares the samples with values
// worked out by formula: frequencies, tone amplitudes, envelope levels and end times. A test fills
// a Feed from slot and value pairs, builds an instrument around a base frequency, starts a voice
// on it and runs it for a number of samples. Where the sound alone can't show a state, the test
// reads the voice's own fields, such as its noise envelope, phases or active flag. Virtual Analog
// carries most exact level checks, because it sums its sources unsaturated and has no random
// detune. The last two tests use the factory instruments instead of hand-made controls.
constexpr float kRate = 48000.0f;
constexpr trv::Engine kA = trv::Engine::Analog, kVA = trv::Engine::VirtualAnalog;

// Slots not listed keep the Feed's own defaults, and a slot listed twice takes its last value. The
// hold is in seconds; most pitch and level tests pass 2, longer than they render, so that no decay
// disturbs the measurement.
Feed feedOf (float freq, Slots slots, float hold = 0.0f)
{
    Feed f;
    f.freq = freq;
    f.hold = hold;
    for (auto [slot, value] : slots)
        f.ctrl[slot] = value;
    return f;
}

// Renders a hit of `kind` whose base frequency is `baseFreq` (the filters follow freq / baseFreq).
std::vector<float> play (trv::Engine kind, const Feed& feed, int samples, float baseFreq = 0.0f, unsigned seed = 1,
                         trv::GenVoice* keep = nullptr)
{
    // Without a baseFreq the instrument is built at the played frequency, so freq / baseFreq is 1
    // and cutoffs stay as written. With freq 16 and baseFreq 8 the ratio is 2, and a 20 Hz cutoff
    // becomes 40 Hz.
    const trv::InstDef inst = probe::makeInst (kind, baseFreq > 0.0f ? baseFreq : feed.freq);
    auto v = probe::started (inst, kRate, seed);
    auto out = probe::run (v, feed, samples);
    // The copy still points at the local inst, which is gone after the return. Callers may read
    // its fields, such as phase or active, but must not render it further.
    if (keep != nullptr)
        *keep = v;
    return out;
}

// Rising zero crossings of x[from, to).
int risingCrossings (const std::vector<float>& x, size_t from, size_t to)
{
    // Zero counts as the upper side, so -0.1, 0, 0.1 is one crossing, and a signal that starts at
    // exactly 0 has none at its first sample.
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        n += (x[i - 1] < 0.0f && x[i] >= 0.0f) ? 1 : 0;
    return n;
}
} // namespace

TEST (AnalogVoice, EveryWavePlaysAtTheAskedFrequency)
{
    // Flushes denormal floats to zero on this thread until the scope ends, so long decays don't
    // slow down the render. Each test sets it for itself.
    juce::ScopedNoDenormals noDenormals;
    // interval2 is in semitones and is used only when onOsc2 is set; expected is in Hz.
    struct Case { int wave; float freq; float interval2; bool onOsc2; double expected; };
    const Case cases[] = {
        { 0, 110.0f, 0, false, 110.0 }, { 1, 110.0f, 0, false, 110.0 }, { 2, 110.0f, 0, false, 110.0 },
        { 3, 110.0f, 0, false, 110.0 }, { 0, 1000.0f, 0, false, 1000.0 }, { 2, 3000.0f, 0, false, 3000.0 },
        { 3, 5000.0f, 0, false, 5000.0 }, { 1, 7000.0f, 0, false, 7000.0 },
        { 0, 200.0f, 12, true, 400.0 },                                // oscillator 2 an octave up
        { 2, 200.0f, 7, true, 200.0 * 1.4983070768766815 },           // a fifth up
        { 3, 440.0f, -12, true, 220.0 },
    };
    for (const auto& c : cases)
    {
        const Feed feed = c.onOsc2 ? feedOf (c.freq, { { 2, (float) c.wave }, { 3, 1.0f }, { 4, c.interval2 }, { 5, 0.5f } }, 2.0f)
                                   : feedOf (c.freq, { { 0, (float) c.wave }, { 1, 1.0f }, { 5, 0.5f } }, 2.0f);
        // The 2 s hold outlasts this one second render. The measurement skips the first 2400
        // samples and covers the next 45000. Its tolerance of 2e-4 is about a third of a cent:
        // 0.022 Hz at 110 Hz.
        const auto out = play (kVA, feed, 48000);
        EXPECT_NEAR (probe::zeroCrossingHz (out, 2400, 45000, kRate), c.expected, c.expected * 2e-4)
            << "wave " << c.wave << " at " << c.freq << (c.onOsc2 ? " on oscillator 2" : "");
    }
}

TEST (AnalogVoice, AnalogKindsDetuneEachHitByAtMostFourCents)
{
    juce::ScopedNoDenormals noDenormals;
    // At 1000 Hz four cents is about 2.31 Hz, so the hits must lie between roughly 997.7 and
    // 1002.3 Hz.
    const Feed feed = feedOf (1000.0f, { { 1, 1.0f }, { 21, 10.0f } }, 2.0f);
    double lowest = 1e9, highest = 0.0;
    for (trv::Engine kind : { kA, trv::Engine::AnalogFM })
        for (unsigned seed = 1; seed <= 24; ++seed)
        {
            trv::GenVoice v;
            const auto out = play (kind, feed, 24000, 0.0f, seed * 7919u, &v);
            const double hz = probe::zeroCrossingHz (out, 0, out.size(), kRate);
            // detuneRand is the hit's own random draw, scaled here to cents: 0.5 means 2 cents, or
            // about 1001.16 Hz. Checking against it ties the pitch to the draw, while the bounds
            // after the loop keep the draw within -1 to 1.
            EXPECT_NEAR (hz, 1000.0 * std::exp2 (4.0 * v.detuneRand / 1200.0), 0.02) << seed;
            lowest = std::min (lowest, hz);
            highest = std::max (highest, hz);
        }
    EXPECT_GE (lowest, 1000.0 * std::exp2 (-4.0 / 1200.0) - 0.02);
    EXPECT_LE (highest, 1000.0 * std::exp2 (4.0 / 1200.0) + 0.02);
    // The widest possible spread is about 4.6 Hz; 1 Hz is enough to show that the seed reaches the
    // detune.
    EXPECT_GT (highest - lowest, 1.0) << "different seeds should detune differently";

    // Virtual Analog has no per-hit detune: every seed plays the same.
    EXPECT_EQ (play (kVA, feed, 4800, 0.0f, 3), play (kVA, feed, 4800, 0.0f, 77));
}

TEST (AnalogVoice, UnisonAndChordsHaveTheirVoiceCountsAndGains)
{
    juce::ScopedNoDenormals noDenormals;
    // Equal-tempered ratios, 2^(semitones / 12): the fifth is 7 semitones, about 1.498, and the
    // ninth is 14, about 2.245.
    const double fifth = std::exp2 (7.0 / 12.0), minor3 = std::exp2 (3.0 / 12.0), major3 = std::exp2 (4.0 / 12.0),
                 fourth = std::exp2 (5.0 / 12.0), min7 = std::exp2 (10.0 / 12.0), maj7 = std::exp2 (11.0 / 12.0),
                 ninth = std::exp2 (14.0 / 12.0);
    struct Case { float chord, detune; std::vector<double> ratios; };
    // In unison the two side voices move by +0.018 and -0.017 times the detune, so 0.5 gives 1.009
    // and 0.9915. In a chord the tones are shifted alternately by 0.994 and 1.006 at detune 1, and
    // no voices are added.
    const Case cases[] = {
        { 0, 0.0f, { 1.0 } },
        { 0, 0.01f, { 1.0 } },                                        // 0.01 or less stays one voice
        { 0, 1.0f, { 1.0, 1.018, 0.983 } },
        { 0, 0.5f, { 1.0, 1.009, 0.9915 } },
        { 1, 0.0f, { 1.0, fifth } },
        { 2, 0.0f, { 1.0, minor3, fifth } },
        { 3, 0.0f, { 1.0, major3, fifth } },
        { 4, 0.0f, { 1.0, fourth, fifth } },
        { 5, 0.0f, { 1.0, minor3, fifth, min7 } },
        { 6, 0.0f, { 1.0, major3, fifth, maj7 } },
        { 7, 0.0f, { 1.0, minor3, min7, ninth } },
        { 1, 1.0f, { 0.994, 1.006 * fifth } },
        { 6, 1.0f, { 0.994, 1.006 * major3, 0.994 * fifth, 1.006 * maj7 } },
        { 2.5f, 0.0f, { 1.0, minor3, fifth } },                       // halves round to even
        { 12.0f, 0.0f, { 1.0, minor3, min7, ninth } },                // held at the last row
    };
    const double f = 1000.0;
    for (const auto& c : cases)
    {
        const auto out = play (kVA, feedOf ((float) f, { { 1, 1.0f }, { 26, c.detune }, { 27, c.chord } }, 2.0f), 52000);
        // Each of n voices is weighted 1 / sqrt (n), which keeps the summed power the same: 1 for
        // one voice, about 0.577 for three, 0.5 for four.
        const double each = 1.0 / std::sqrt ((double) c.ratios.size());
        for (double r : c.ratios)
            EXPECT_NEAR (probe::toneAmplitude (out, 4000, 48000, f * r, kRate), each, 0.01)
                << "chord " << c.chord << " detune " << c.detune << " ratio " << r;
        // The semitone, about 1059 Hz, falls between the widest unison voice at 1018 Hz and the
        // nearest chord tone at 1189 Hz, so energy there would mean a wrong or extra voice.
        EXPECT_LT (probe::toneAmplitude (out, 4000, 48000, f * std::exp2 (1.0 / 12.0), kRate), 0.002)
            << "chord " << c.chord << ": nothing a semitone up";
    }
}

// A sounding voice keeps the factors it works out from its controls; after a control change it must
// sound exactly as a voice that works them out afresh.
TEST (AnalogVoice, ControlChangesOnASoundingVoiceAreFollowed)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        const char* what;
        Slots before, after;
    };
    const Case cases[] = {
        { "chord row", { { 27, 0.0f } }, { { 27, 5.0f } } },
        { "chord back to unison", { { 27, 3.0f } }, { { 27, 0.0f } } },
        { "detune", { { 26, 0.2f } }, { { 26, 0.9f } } },
        { "detune to one voice", { { 26, 0.9f } }, { { 26, 0.0f } } },
        { "oscillator 2 ratio", { { 4, 0.0f } }, { { 4, 7.0f } } },
        { "metal on", { { 8, 0.0f } }, { { 8, 1.0f } } },
    };
    // Both oscillators and a random detune on the analog kind are in play, so a stale factor of
    // either oscillator would show in the samples. The case's own slots are written over these.
    const Slots common = { { 1, 0.6f }, { 3, 0.5f }, { 0, 2.0f }, { 2, 3.0f }, { 9, 2000.0f }, { 21, 2.0f } };
    for (const trv::Engine kind : { kA, kVA })
        for (const Case& c : cases)
        {
            Feed before = feedOf (300.0f, common), after = feedOf (300.0f, common);
            for (auto [slot, value] : c.before)
                before.ctrl[slot] = value;
            for (auto [slot, value] : c.after)
                after.ctrl[slot] = value;
            // The instrument outlives both voices: they keep a pointer to it.
            const trv::InstDef inst = probe::makeInst (kind, 300.0f);
            trv::GenVoice kept = probe::started (inst, kRate, 3);
            // Lets the voice work out and keep its factors under the old controls; without this
            // run there would be nothing stale to detect.
            probe::run (kept, before, 96);
            // The copy shares the phases, envelopes and random state reached so far. Only the kept
            // factors are then emptied, so any difference in the output must come from them. A new
            // factor kept across calls needs emptying here too, or this test won't cover it.
            trv::GenVoice fresh = kept;
            fresh.voiceRatios = {};
            fresh.osc2Ratio = {};
            fresh.hitDetune = {};
            const auto keptOut = probe::run (kept, after, 256);
            const auto freshOut = probe::run (fresh, after, 256);
            // Guards against a pass in which both voices have ended and two silences are compared.
            ASSERT_TRUE (kept.active) << c.what;
            for (size_t i = 0; i < keptOut.size(); ++i)
                ASSERT_EQ (freshOut[i], keptOut[i]) << c.what << " sample " << i;
        }
}

TEST (AnalogVoice, MetalSourceSoundsItsSixPartialsOfHalfTheFrequency)
{
    juce::ScopedNoDenormals noDenormals;
    // With 800 Hz played the partials stand at 400, 593.2, 720, 1018.4, 1052 and 1558.8 Hz.
    const double ratios[] = { 1.0, 1.483, 1.8, 2.546, 2.63, 3.897 };
    // A long pitch envelope must not move the metal: it follows the played frequency only.
    const auto out = play (kVA, feedOf (800.0f, { { 8, 1.0f }, { 9, 200.0f }, { 18, 24.0f }, { 19, 10.0f } }, 2.0f),
                           52000);
    for (double r : ratios)
        EXPECT_GT (probe::toneAmplitude (out, 4000, 48000, 400.0 * r, kRate), 0.25) << "partial " << r;
    // These lie between the partials. The played 800 Hz is among them, which shows that the source
    // runs from half the frequency and not from the frequency itself.
    for (double hz : { 300.0, 500.0, 660.0, 800.0, 900.0 })
        EXPECT_LT (probe::toneAmplitude (out, 4000, 48000, hz, kRate), 0.01) << hz << " Hz";
}

// The noise filter's three modes pass their bands, and the metal source adds to the noise without
// changing it (Virtual Analog sums its sources unsaturated, so the noise is the difference).
TEST (AnalogVoice, NoiseModesPassTheirBandsWithOrWithoutTheMetal)
{
    juce::ScopedNoDenormals noDenormals;
    // Gain of the noise filter at hz, from the filter's analog prototype under the prewarped bilinear map.
    auto svfGain = [] (int mode, double hz, double cut, double k) {
        // Frequency relative to the cutoff after the bilinear warp, so w is 1 exactly at the
        // cutoff. There all three modes have gain 1 / k: 0.5 at k = 2. The numerators 1, w and w
        // squared make the low-pass, band-pass and high-pass.
        const double w = std::tan (M_PI * hz / kRate) / std::tan (M_PI * cut / kRate);
        const std::complex<double> d (1.0 - w * w, k * w);
        const double num = mode == 0 ? 1.0 : (mode == 1 ? w : w * w);
        return num / std::abs (d);
    };
    // Gain at hz of white noise uniform in -1..1 through the voice: averaged Hann-windowed periodograms.
    auto noiseGain = [] (const std::vector<float>& x, double hz) {
        // Starts at sample 4096 to let the filter settle, then takes adjoining windows of 2048.
        // The input needs at least 6144 samples, or no window fits and the average divides by
        // zero.
        const int len = 2048;
        double power = 0.0, windowPower = 0.0;
        int windows = 0;
        for (size_t from = 4096; from + len <= x.size(); from += len, ++windows)
        {
            std::complex<double> sum = 0.0;
            windowPower = 0.0;
            for (int i = 0; i < len; ++i)
            {
                const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / (len - 1));
                sum += w * (double) x[from + (size_t) i] * std::polar (1.0, -2.0 * M_PI * hz * i / kRate);
                windowPower += w * w;
            }
            power += std::norm (sum);
        }
        // White noise uniform in -1 to 1 has variance 1/3, so a gain of 1 gives each window an
        // expected power of windowPower / 3. windowPower is cleared for each window and so holds
        // the sum for one of them.
        return std::sqrt (power / windows / (windowPower / 3.0));
    };
    struct Case { int mode; float res; };
    const Case cases[] = { { 0, 0.0f }, { 1, 0.0f }, { 1, 0.5f }, { 2, 0.0f }, { 2, 0.5f } };
    const float cut = 2000.0f;
    for (const auto& c : cases)
    {
        // A noise decay of a million seconds keeps the level constant over the whole average. The
        // metal feed has the same value because the metal falls with slot 22 too.
        const Slots noise = { { 10, 1.0f }, { 11, (float) c.mode }, { 12, cut }, { 13, c.res }, { 22, 1.0e6f } };
        Feed both = feedOf (cut, noise), metal = feedOf (cut, { { 8, 1.0f }, { 9, 200.0f }, { 22, 1.0e6f } });
        both.ctrl[8] = 1.0f;
        both.ctrl[9] = 200.0f;
        // Room for exactly 96 windows after the skipped start. Averaging that many leaves a random
        // error of about 5 percent in the amplitude, which the 10 percent tolerance further down
        // allows for.
        const int samples = 4096 + 96 * 2048;
        const auto alone = play (kVA, feedOf (cut, noise), samples);
        const auto withMetal = play (kVA, both, samples);
        const auto metalAlone = play (kVA, metal, samples);
        const auto where = ::testing::Message() << "mode " << c.mode << " res " << c.res;
        // All three renders use the same seed, so the noise is the same sequence in each and can
        // be compared sample by sample; the small tolerance is for float rounding of the sum.
        for (size_t i = 0; i < alone.size(); ++i)
            ASSERT_NEAR (withMetal[i] - metalAlone[i], alone[i], 1e-5f) << where << " sample " << i;

        // Resonance 0.5 gives k = 1.01. The band-pass is also raised by 2 x 0.5 + 1 = 2, so its
        // gain at the cutoff is about 1.98, against 0.5 without resonance.
        const double k = 2.0 - 1.98 * c.res;
        const double bandGain = c.mode == 1 ? 2.0 * c.res + 1.0 : 1.0;
        for (double hz : { 250.0, 2000.0, 12000.0 })
        {
            const double expected = bandGain * svfGain (c.mode, hz, cut, k);
            EXPECT_NEAR (noiseGain (alone, hz), expected, 0.1 * expected + 0.005) << where << " at " << hz << " Hz";
        }
    }
}

TEST (AnalogVoice, ClapBurstsRestartTheNoiseOnSchedule)
{
    juce::ScopedNoDenormals noDenormals;
    // gap and hold are in seconds, and restarts lists the samples that begin a new burst. The
    // first burst starts with the hit and isn't listed, so four bursts give three restarts.
    struct Case { float count, gap, rate, hold; std::vector<int> restarts; };
    const Case cases[] = {
        { 4, 0.01f, 48000.0f, 0.0f, { 480, 960, 1440 } },
        { 4, 0.011f, 48000.0f, 0.0f, { 528, 1056, 1584 } },            // the Clap Analog patch
        { 4, 0.01f, 48000.0f, 0.1f, { 480, 960, 1440 } },              // bursts run through the hold
        { 2, 0.01f, 44100.0f, 0.0f, { 441 } },
        { 2.5f, 0.01f, 48000.0f, 0.0f, { 480 } },                      // rounds to 2
        { 1, 0.01f, 48000.0f, 0.0f, {} },
        { 0, 0.01f, 48000.0f, 0.0f, {} },                              // at least one burst
        // 8 bursts at the 1 ms floor: the delay counts down from 48 x 0.001f = 48.000004, so every burst
        // lands one sample later than a whole 48.
        { 12, 0.0002f, 48000.0f, 0.0f, { 49, 98, 147, 196, 245, 294, 343 } },
    };
    for (const auto& c : cases)
    {
        const trv::InstDef clap = probe::makeInst (kA, 1000.0f);
        auto v = probe::started (clap, c.rate);
        const Feed feed = feedOf (1000.0f, { { 10, 1.0f }, { 11, 1.0f }, { 12, 1150.0f }, { 13, 0.35f }, { 22, 0.24f },
                                             { 23, c.count }, { 24, c.gap } }, c.hold);
        // Before the last burst the noise falls 60 dB in 1.2 gaps, with floors of 1 ms for the gap
        // and 4 ms for the decay. A gap of 0.01 s gives 12 ms, or 576 samples at 48 kHz; 0.0002 s
        // gives the 4 ms floor. The 6.9078 is ln 1000, the 60 dB.
        const float burst = std::exp (-6.9078f / (std::max (1.2f * std::max (c.gap, 0.001f), 0.004f) * c.rate));
        const float noise = std::exp (-6.9078f / (0.24f * c.rate));
        std::vector<float> env, out;
        for (int i = 0; i < 4000; ++i)
        {
            // One sample per call, so the envelope can be read after each sample.
            out.push_back (probe::run (v, feed, 1, 1)[0]);
            env.push_back (v.noiseEnv);
        }
        std::vector<int> found;
        // A restart sets the envelope to exactly 1, which a decay from 1 can't return to, so exact
        // comparison is enough. The previous value must differ, or an envelope resting at 1 would
        // count again and again.
        for (size_t i = 1; i < env.size(); ++i)
            if (env[i] == 1.0f && env[i - 1] != 1.0f)
                found.push_back ((int) i + 1); // the sample after this one starts at 1
        EXPECT_EQ (found, c.restarts) << c.count << " bursts of " << c.gap;
        if (c.restarts.empty())
            continue;

        const int first = c.restarts.front(), last = c.restarts.back();
        // env[0] is the value after one decay step, so the last value before the restart, at first
        // - 2, has had first - 1 steps. With a gap of 480 samples that is 479 steps, down to about
        // 0.003.
        EXPECT_NEAR (env[(size_t) first - 2], std::pow (burst, first - 1), 1e-4f) << "burst decay";
        // The jump in level is tested only where a burst has time to die down: the envelope falls
        // to about 0.003 over 10 ms, but only to about 0.18 over the 1 ms floor.
        if (c.gap >= 0.005f)
        {
            EXPECT_GT (probe::rms (out, (size_t) first, 24), 3.0 * probe::rms (out, (size_t) first - 24, 24));
        }
        // The last burst takes the decay of slot 22 instead of the burst decay: after 500 steps of
        // 0.24 s it is still near 0.74. The case with a hold is left out, as its 4800 samples
        // outlast the 4000 rendered.
        if (c.hold == 0.0f)
        {
            EXPECT_NEAR (env[(size_t) last + 499], std::pow (noise, 500), 1e-3f) << "noise decay after the last burst";
        }
    }
}

TEST (AnalogVoice, ClickIsAFourMillisecondStepThroughTheKindsSaturation)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { trv::Engine kind; float click, drive, first; };
    // Drive d multiplies the signal by 1 + 6d and divides by the saturated value of that gain, so
    // that an input of 1 comes out as 1. Drive 0.5 on a click of 0.1 has gain 4, hence saturate
    // (0.4) / saturate (4).
    const Case cases[] = {
        { kVA, 0.5f, 0.0f, 0.5f },
        { kVA, 3.0f, 0.0f, 3.0f },                                    // unsaturated
        { kA, 0.5f, 0.0f, trv::saturate (0.5f) },
        { kA, 3.0f, 0.0f, trv::saturate (3.0f) },
        { trv::Engine::AnalogFM, 3.0f, 0.0f, trv::saturate (3.0f) },
        { kA, 0.5f, 1.0f, trv::saturate (3.5f) / trv::saturate (7.0f) },
        { kVA, 0.5f, 2.0f, 1.0f },
        { kVA, 0.1f, 0.5f, trv::saturate (0.4f) / trv::saturate (4.0f) },
    };
    const float step = std::exp (-6.9078f / (0.004f * kRate));
    for (const auto& c : cases)
    {
        const auto out = play (c.kind, feedOf (500.0f, { { 20, c.click }, { 25, c.drive } }), 400);
        EXPECT_NEAR (out[0], c.first, 1e-6f) << (int) c.kind << " click " << c.click << " drive " << c.drive;
        // Only an unsaturated output stays proportional to the envelope, so the decay ratio can be
        // read from it directly. 4 ms is 192 samples, where the ratio should be 0.001.
        if (c.kind == kVA && c.drive == 0.0f)
        {
            EXPECT_NEAR (out[192] / out[0], std::pow (step, 192), 1e-6) << "60 dB in 4 ms";
        }
    }

    // The voice ends once the click is below 0.0001, tested after each 32-sample call.
    struct Idle { float click; int endsAfter; };
    // A click of 0.5 reaches 0.0001 after about 237 samples, so the calls end at 256; 2.0 takes
    // about 275 and ends at 288. A click that starts at the limit is below it after the first
    // call, and its active check runs on a voice that has rendered nothing.
    for (const Idle& c : { Idle { 0.5f, 256 }, Idle { 2.0f, 288 }, Idle { 0.0001f, 32 } })
    {
        trv::GenVoice v;
        play (kVA, feedOf (500.0f, { { 20, c.click } }), c.endsAfter - 32, 0.0f, 1, &v);
        EXPECT_TRUE (v.active) << c.click;
        const trv::InstDef inst = probe::makeInst (kVA, 500.0f);
        // A second voice is started from the beginning because v's instrument no longer exists
        // after play.
        auto w = probe::started (inst);
        probe::run (w, feedOf (500.0f, { { 20, c.click } }), c.endsAfter);
        EXPECT_FALSE (w.active) << c.click;
    }
}

TEST (AnalogVoice, PitchEnvelopeSweepsTheOscillatorsOrTheNoiseFilter)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float amount, decay; bool toNoise; };
    const Case cases[] = {
        { 24.0f, 0.1f, false }, { 36.0f, 0.02f, false }, { -12.0f, 0.05f, false }, { 0.0f, 0.1f, false },
        { 24.0f, 0.1f, true }, // moves the noise filter instead: the oscillator stays at 100 Hz
    };
    for (const auto& c : cases)
    {
        const auto out = play (kVA, feedOf (100.0f, { { 1, 1.0f }, { 18, c.amount }, { 19, c.decay },
                                                      { 29, c.toNoise ? 1.0f : 0.0f } }, 2.0f), 24000);
        // Cycles in the first half second: the integral of 100 x 2^(amount x env / 12) over the time.
        double cycles = 0.0;
        // Sums the expected frequency sample by sample. An amount of 24 starts at 400 Hz and
        // glides to 100 Hz, with the envelope at 0.001 after the decay time. Counting cycles over
        // the whole sweep checks its shape as well as its end points.
        for (int i = 0; i < 24000; ++i)
        {
            const double env = std::pow (10.0, -3.0 * i / (c.decay * kRate));
            cycles += 100.0 * std::exp2 ((c.toNoise ? 0.0 : c.amount) * env / 12.0) / kRate;
        }
        EXPECT_NEAR (risingCrossings (out, 0, out.size()), cycles, 1.5) << c.amount << " over " << c.decay;
        // From a quarter second on, even the 0.1 s envelope is below 1e-7, so only the note's own
        // pitch is left.
        EXPECT_NEAR (probe::zeroCrossingHz (out, 12000, 12000, kRate), 100.0, 0.1) << "settles at the note";
    }
}

TEST (AnalogVoice, DecaysFallSixtyDecibelsInTheirTimeTimesTheScale)
{
    juce::ScopedNoDenormals noDenormals;
    // The held random step of oscillator 3 is a steady source, so the body envelope shows sample by sample.
    struct Case { float decay, scale, t60; };
    // decay times scale gives the 60 dB time: 0.25 s x 2 is 0.5 s, or 24000 samples.
    const Case cases[] = {
        { 0.5f, 1.0f, 0.5f }, { 0.25f, 2.0f, 0.5f }, { 1.0f, 0.125f, 0.125f }, { 0.1f, 8.0f, 0.8f },
        { 0.0001f, 1.0f, 0.0004f }, { -1.0f, 1.0f, 0.0004f },          // floored at 0.4 ms
    };
    for (const auto& c : cases)
    {
        Feed feed = feedOf (8.0f, { { 14, 1.0f }, { 15, 3.0f }, { 16, 0.1f }, { 21, c.decay } });
        feed.decayScale = c.scale;
        trv::GenVoice v;
        // The 400 extra samples leave room to find the crossing after the nominal time.
        const int total = (int) (c.t60 * kRate) + 400;
        const auto out = play (kVA, feed, total, 8.0f, 1, &v);
        int below = -1;
        for (int i = 0; i < total && below < 0; ++i)
            if (std::abs (out[(size_t) i]) < std::abs (out[0]) * 0.001f)
                below = i;
        // Looks for the first sample below a thousandth of the first. For 0.5 s that is 24001,
        // give or take 3.9; the part that grows with the length allows for rounding in a factor
        // multiplied thousands of times. If the level isn't reached, below stays -1 and the check
        // fails.
        EXPECT_NEAR (below, c.t60 * kRate + 1, 1.5 + c.t60 * kRate * 1e-4) << c.decay << " x " << c.scale;
    }

    // The noise envelope, measured on the output as the level drop between two windows.
    struct NoiseCase { float decay, scale; };
    for (const NoiseCase& c : { NoiseCase { 0.3f, 1.0f }, NoiseCase { 0.15f, 4.0f }, NoiseCase { 0.8f, 0.5f } })
    {
        Feed feed = feedOf (1000.0f, { { 10, 1.0f }, { 11, 2.0f }, { 12, 200.0f }, { 22, c.decay } });
        feed.decayScale = c.scale;
        const double t60 = c.decay * c.scale;
        // The two windows are centred half a 60 dB time apart, so the level between them should
        // drop by 30 dB. For 0.3 s they are centred on samples 2000 and 9200.
        const size_t a = 2000, b = a + (size_t) (t60 * kRate * 0.5);
        const auto out = play (kVA, feed, (int) b + 2000);
        const double dropDb = 20.0 * std::log10 (probe::rms (out, a - 1000, 2000) / probe::rms (out, b - 1000, 2000));
        EXPECT_NEAR (dropDb, 30.0, 1.5) << "noise " << c.decay << " x " << c.scale;
    }
}

TEST (AnalogVoice, VoiceEndsWhenItsRunningSourcesHaveDecayed)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { const char* what; Slots slots; double endsNear; };
    // 80 dB below the start (1e-4) takes 4/3 of a 60 dB decay time; the test runs after each call.
    const Case cases[] = {
        { "body", { { 1, 1.0f }, { 21, 0.1f }, { 22, 5.0f } }, 0.1 * 4 / 3 * kRate },
        { "noise", { { 10, 1.0f }, { 21, 5.0f }, { 22, 0.0503f } }, 0.0503 * 4 / 3 * kRate },
        { "metal", { { 8, 1.0f }, { 21, 5.0f }, { 22, 0.0503f } }, 0.0503 * 4 / 3 * kRate },
        { "body and noise", { { 1, 1.0f }, { 10, 1.0f }, { 21, 0.05f }, { 22, 0.1f } }, 0.1 * 4 / 3 * kRate },
        { "nothing", { { 21, 5.0f } }, 0.0 },
    };
    for (const auto& c : cases)
    {
        const int rendered = probe::samplesUntilIdle (kVA, feedOf (300.0f, c.slots), 480000);
        EXPECT_GE (rendered, c.endsNear) << c.what;
        // The voice may need one more 32-sample call to notice that it is below the limit; the two
        // further samples are for rounding.
        EXPECT_LE (rendered, c.endsNear + 34) << c.what;
    }
}

TEST (AnalogVoice, OutputHighPassActsAbove30HzOfTheFollowedCutoff)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float cut, freq, baseFreq; bool removesDc; };
    const Case cases[] = {
        { 20.0f, 8.0f, 8.0f, false },
        { 30.0f, 8.0f, 8.0f, false },
        { 100.0f, 8.0f, 8.0f, true },
        { 20.0f, 16.0f, 8.0f, true },   // 20 Hz x the note ratio 2 = 40 Hz
        { 40.0f, 8.0f, 16.0f, false },  // 40 Hz x 0.5 = 20 Hz
    };
    for (const auto& c : cases)
    {
        // Oscillator 3's held step is a constant level here, which a working high-pass removes and
        // a bypassed one leaves alone.
        const auto out = play (kVA, feedOf (c.freq, { { 14, 1.0f }, { 15, 3.0f }, { 16, 0.1f }, { 28, c.cut } }, 2.0f),
                               12000, c.baseFreq);
        const float late = std::abs (out[11999]) / std::abs (out[0] != 0.0f ? out[0] : 1.0f);
        if (c.removesDc)
        {
            EXPECT_LT (late, 1e-3f) << c.cut << " at " << c.freq;
        }
        else
        {
            // Exact equality is meant: at or below 30 Hz the filter must not touch the samples at
            // all. A followed cutoff of exactly 30 Hz still counts as off.
            EXPECT_EQ (out[11999], out[0]) << c.cut << " at " << c.freq;
        }
    }
}

TEST (AnalogVoice, HardSyncRestartsOscillatorTwoEvenWhenItIsSilent)
{
    juce::ScopedNoDenormals noDenormals;
    const double m2 = std::exp2 (5.0 / 12.0);

    // Heard: a synced oscillator 2 repeats at oscillator 1's rate.
    const Feed loose = feedOf (200.0f, { { 1, 1e-6f }, { 2, 2.0f }, { 3, 1.0f }, { 4, 5.0f } }, 2.0f);
    Feed withSync = loose;
    withSync.ctrl[6] = 1.0f;
    const auto synced = play (kVA, withSync, 52000);
    const auto free = play (kVA, loose, 52000);
    EXPECT_GT (probe::toneAmplitude (synced, 4000, 48000, 200.0, kRate), 0.1);
    EXPECT_LT (probe::toneAmplitude (free, 4000, 48000, 200.0, kRate), 0.005);
    EXPECT_GT (probe::toneAmplitude (free, 4000, 48000, 200.0 * m2, kRate), 0.5);

    // Silent: with level2 0 and no FM, sync changes nothing audible but oscillator 2 still runs.
    Feed silent = feedOf (200.0f, { { 1, 1.0f }, { 4, 5.0f }, { 6, 1.0f } }, 2.0f);
    trv::GenVoice v;
    const auto withSilentSync = play (kVA, silent, 4800, 0.0f, 1, &v);
    // The phase and last output show that oscillator 2 advanced although its level is 0; the
    // comparison below shows that this leaves the sound unchanged bit for bit.
    EXPECT_GT (v.phase2, 0.0);
    EXPECT_NE (v.out2, 0.0f);
    silent.ctrl[6] = 0.0f;
    EXPECT_EQ (withSilentSync, play (kVA, silent, 4800));

    // Through the FM path it is heard: the modulation now restarts with every cycle.
    silent.ctrl[7] = 0.5f;
    // Slot 7 lets the silent oscillator 2 modulate oscillator 1, so a restart of its phase changes
    // the sound.
    const auto fmLoose = play (kVA, silent, 4800);
    silent.ctrl[6] = 1.0f;
    EXPECT_NE (fmLoose, play (kVA, silent, 4800));
}

TEST (AnalogVoice, ExtremeSettingsStayFiniteAndBounded)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { const char* what; float freq; Slots slots; };
    const Case cases[] = {
        { "deep FM of every oscillator", 2000.0f,
          { { 1, 1.5f }, { 2, 3.0f }, { 3, 1.5f }, { 7, 1000.0f }, { 14, 1.5f }, { 15, 2.0f }, { 16, 16.0f },
            { 17, 1000.0f }, { 6, 1.0f } } },
        { "pitch envelope far past Nyquist", 21600.0f,
          { { 0, 2.0f }, { 1, 1.0f }, { 2, 3.0f }, { 3, 1.0f }, { 4, 48.0f }, { 18, 96.0f }, { 19, 5.0f },
            { 14, 1.0f }, { 16, 16.0f }, { 27, 7.0f }, { 26, 1.0f } } },
        { "FM that runs the phase backwards", 500.0f,
          { { 0, 3.0f }, { 1, 1.0f }, { 3, 1.0f }, { 4, -60.0f }, { 7, 50.0f }, { 17, 50.0f }, { 14, 1.5f },
            { 15, 1.0f }, { 5, 0.05f } } },
        { "resonant noise and metal at the top", 20000.0f,
          { { 8, 1.5f }, { 9, 1e9f }, { 10, 2.0f }, { 11, 1.0f }, { 12, 1e9f }, { 13, 0.95f }, { 28, 1e9f },
            { 25, 2.0f }, { 20, 2.0f } } },
        { "every source at once", 8.0f,
          { { 0, 3.0f }, { 1, 1.5f }, { 2, 2.0f }, { 3, 1.5f }, { 6, 1.0f }, { 7, 8.0f }, { 8, 1.5f }, { 10, 2.0f },
            { 11, 2.0f }, { 13, 0.95f }, { 14, 1.5f }, { 15, 3.0f }, { 16, 16.0f }, { 17, 8.0f }, { 18, -96.0f },
            { 20, 2.0f }, { 23, 8.0f }, { 24, 0.0f }, { 25, 2.0f }, { 27, 5.0f } } },
    };
    for (const auto& c : cases)
        for (trv::Engine kind : { kA, kVA })
        {
            trv::GenVoice v;
            // The base of 100 Hz makes the followed cutoffs move far as well: at 21600 Hz they are
            // multiplied by 216.
            const auto out = play (kind, feedOf (c.freq, c.slots, 0.5f), 48000, 100.0f, 3, &v);
            bool finite = true;
            // Gathered into one flag so that a bad render reports once and not for each sample.
            for (float s : out)
                finite = finite && std::isfinite (s);
            EXPECT_TRUE (finite) << c.what << " kind " << (int) kind;
            // The analog kind saturates and stays low. Virtual Analog sums without a limit, so its
            // bound only catches a runaway.
            EXPECT_LT (probe::peakOf (out, 0, out.size()), kind == kA ? 4.0f : 200.0f) << c.what;
            // Each phase must be wrapped into 0 up to but not including 1, also when FM drives the
            // frequency negative and the phase runs backwards.
            for (double p : { v.phase, v.phase2, v.phase3, v.unisonPhase[0], v.unisonPhase[2], v.metalPhase[5] })
                EXPECT_TRUE (p >= 0.0 && p < 1.0) << c.what << " phase " << p;
        }
}

TEST (AnalogVoice, FactoryClapFiresItsFourBurstsElevenMillisecondsApart)
{
    juce::ScopedNoDenormals noDenormals;
    const trv::InstDef& clap = trv::instrument (trv::findInstrument ("Clap Analog"));
    float ctrl[32], freqMul = 1.0f;
    // Builds the controls the instrument really plays with, so a change to its burst count or gap
    // fails here.
    trv::buildPatch (clap, 0, 0.5f, 0.5f, 0.5f, ctrl, freqMul);
    auto v = probe::started (clap);
    std::vector<int> restarts;
    float before = v.noiseEnv;
    for (int i = 0; i < 4800; ++i)
    {
        v.setControls (ctrl, clap.freq * freqMul, 1.0f, 0.0f, 0.0f, 120.0);
        float out = 0.0f;
        // Renders into a zeroed single sample; only the envelope matters, and a restart is found
        // as in the schedule test above, with the next sample as its start.
        v.render (&out, 1);
        if (v.noiseEnv == 1.0f && before != 1.0f)
            restarts.push_back (i + 1);
        before = v.noiseEnv;
    }
    EXPECT_EQ (restarts, (std::vector<int> { 528, 1056, 1584 }));
}

TEST (AnalogVoice, EveryFactoryAnalogInstrumentStaysFiniteBoundedAndEnds)
{
    juce::ScopedNoDenormals noDenormals;
    const auto kinds = { kA, trv::Engine::AnalogFM, kVA };
    // The probe plays the hits and hands each report to the callback, which sets the peak limit by
    // the hit's engine.
    probe::forEveryFactoryHit (kinds, [] (const std::string& what, const probe::HitReport& hit) {
        // Virtual Analog sums unsaturated: a resonant noise sweep peaks near 6.
        probe::expectHeardAndEnded (what, hit, hit.engine == kVA ? 8.0f : 4.0f);
    });
}
