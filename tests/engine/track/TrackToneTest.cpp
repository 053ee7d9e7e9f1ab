// Checks the track tone chain through the audio it returns: drive, filter and envelope, the six inserts.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

#include "engine/MonoSignals.h"
#include "engine/dsp/Saturator.h"
#include "engine/track/TrackTone.h"

using trv::Insert::Type;
using trv::ToneControls;
using trv::TrackTone;

using namespace mono_test;

namespace
{
// Open low-pass, no envelope, no drive, insert off: the chain passes the input through.
ToneControls neutral()
{
    ToneControls c;
    c.drive = 0.0f;
    c.flttype = 0;
    c.cutoff = 20000.0f;
    c.res = 0.0f;
    c.fltenv = 0.0f;
    c.fltdec = 0.2f;
    c.instype = Type::off;
    c.insamt = 0.5f;
    c.insparam = 0.5f;
    return c;
}

ToneControls withInsert (int type, float amt, float par)
{
    ToneControls c = neutral();
    c.instype = type;
    c.insamt = amt;
    c.insparam = par;
    return c;
}

// Runs the input through the chain in chunks of at most `chunk` samples, as the engine does.
std::vector<float> run (TrackTone& tone, std::vector<float> x, const ToneControls& c, int chunk = 32)
{
    for (size_t i = 0; i < x.size(); i += (size_t) chunk)
        tone.process (x.data() + i, (int) std::min<size_t> ((size_t) chunk, x.size() - i), c);
    return x;
}

int countChanges (const std::vector<float>& y, size_t from, size_t to)
{
    int changes = 0;
    for (size_t i = from + 1; i < to; ++i)
        changes += y[i] != y[i - 1];
    return changes;
}

TrackTone prepared (double rate = 48000.0)
{
    TrackTone tone;
    tone.prepare (rate);
    return tone;
}
} // namespace

TEST (TrackTone, PreparationSizesTheCombLineForTheRate)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { double rate; size_t size; };
    const Case cases[] = { { 44100.0, 2048 }, { 48000.0, 2048 }, { 88200.0, 4096 }, { 96000.0, 4096 },
                           { 192000.0, 8192 }, { 8000.0, 256 } };
    for (const auto& c : cases)
    {
        TrackTone tone = prepared (c.rate);
        EXPECT_EQ (tone.comb.size(), c.size) << c.rate;
        EXPECT_EQ (tone.combMask, (int) c.size - 1) << c.rate;
        EXPECT_EQ (tone.rate, (float) c.rate);
    }
}

TEST (TrackTone, SettingsThatLeaveTheSignalUntouched)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { const char* what; double rate; ToneControls c; };
    ToneControls drive = neutral();
    drive.drive = 0.001f;
    ToneControls sweptOff = neutral();
    sweptOff.fltenv = 1.0f; // the envelope only opens upwards from the top
    ToneControls offLoud = withInsert (Type::off, 1.0f, 1.0f);
    ToneControls above = withInsert (7, 1.0f, 1.0f);
    ToneControls below = withInsert (-1, 1.0f, 1.0f);
    ToneControls ringDry = withInsert (Type::ring, 0.0f, 0.7f);
    const Case cases[] = {
        { "drive at its threshold", 48000.0, drive },
        { "open low-pass", 48000.0, neutral() },
        { "open low-pass at 44.1 kHz (top 19845 Hz)", 44100.0, neutral() },
        { "open low-pass with its envelope opening further", 48000.0, sweptOff },
        { "insert off", 48000.0, offLoud },
        { "insert type above the list", 48000.0, above },
        { "insert type below the list", 48000.0, below },
        { "ring at amount 0", 48000.0, ringDry },
    };
    const std::vector<float> x = noise (4000, 0.9f);
    for (const auto& c : cases)
    {
        TrackTone tone = prepared (c.rate);
        tone.fltEnv = 1.0f;
        EXPECT_EQ (run (tone, x, c.c), x) << c.what;
    }
}

TEST (TrackTone, DriveNormalisesSoSevenTenthsStaysPut)
{
    juce::ScopedNoDenormals noDenormals;
    const float s45 = trv::saturate (4.5f);
    struct Case { float drive, in, out; };
    const Case cases[] = {
        { 1.0f, 0.7f, 0.7f },
        { 0.5f, 0.7f, 0.7f },
        { 0.01f, -0.7f, -0.7f },
        // At full drive gd is 11, so 0.41 and up are clipped at 4.5 and come out at 0.7.
        { 1.0f, 0.5f, 0.7f },
        { 1.0f, -3.0f, -0.7f },
        { 1.0f, 0.1f, trv::saturate (1.1f) * 0.7f / s45 },
        { 0.5f, 0.1f, trv::saturate (0.6f) * 0.7f / trv::saturate (4.2f) },
    };
    for (const auto& c : cases)
    {
        TrackTone tone = prepared();
        ToneControls ctl = neutral();
        ctl.drive = c.drive;
        float x = c.in;
        tone.process (&x, 1, ctl);
        EXPECT_NEAR (x, c.out, 1e-6f) << "drive " << c.drive << " in " << c.in;
    }
}

TEST (TrackTone, FilterGainAtTheCutoffFollowsTypeAndResonance)
{
    juce::ScopedNoDenormals noDenormals;
    const float kMin = 2.0f - 1.98f * 0.97f; // about 0.0794: the resonance stops there
    // Away from the 1 kHz cutoff the types part: with w = tan (pi f / rate) / tan (pi fc / rate) and
    // d = |1 - w^2 + j k w|, the low-pass passes 1 / d, the high-pass w^2 / d, the band-pass k w / d.
    struct Case { int type; float res; double hz, gain; };
    const Case cases[] = {
        { 0, 0.0f, 1000.0, 0.5 },
        { 1, 0.0f, 1000.0, 0.5 },
        { 2, 0.0f, 1000.0, 1.0 },             // band-pass scaled by k = 2
        { 0, 0.5f, 1000.0, 1.0 / 1.01 },
        { 0, 1.0f, 1000.0, 1.0 / kMin },
        { 1, 3.0f, 1000.0, 1.0 / kMin },
        { 2, 1.0f, 1000.0, 0.6 / kMin },      // band-pass scaled by the 0.6 floor
        { 2, 0.2f, 1000.0, 1.0 },             // k 1.604 is above the floor: the peak stays at unity
        { 7, 0.0f, 1000.0, 1.0 },             // a type beyond the list is held at band-pass
        { 0, 0.0f, 250.0, 0.94132 },          // two octaves below: the low-pass passes, the high-pass not
        { 1, 0.0f, 250.0, 0.05868 },
        { 2, 0.0f, 250.0, 0.47003 },
        { 0, 0.0f, 4000.0, 0.05646 },         // two octaves above: the other way round
        { 1, 0.0f, 4000.0, 0.94354 },
        { 2, 0.0f, 4000.0, 0.46160 },
        { 0, 0.5f, 250.0, 1.02989 },
        { 1, 0.5f, 4000.0, 1.02872 },
    };
    for (const auto& c : cases)
    {
        TrackTone tone = prepared();
        ToneControls ctl = neutral();
        ctl.flttype = c.type;
        ctl.cutoff = 1000.0f;
        ctl.res = c.res;
        const std::vector<float> y = run (tone, sine (c.hz, 48000.0, 28800, 0.01f), ctl);
        EXPECT_NEAR (rms (y, 24000, 28800) / (0.01 / std::sqrt (2.0)), c.gain, 0.01 * c.gain)
            << "type " << c.type << " res " << c.res << " at " << c.hz << " Hz";
    }
}

TEST (TrackTone, NegativeEnvelopeClosesTheOpenLowPassAndItReopens)
{
    juce::ScopedNoDenormals noDenormals;
    // Right after a hit a full negative envelope puts the cutoff 7 octaves below 20 kHz.
    TrackTone tone = prepared();
    ToneControls held = neutral();
    held.fltenv = -1.0f;
    held.fltdec = 1.0e9f; // keeps the envelope at 1 while the gain is measured
    tone.fltEnv = 1.0f;
    const double corner = 20000.0 / 128.0;
    const std::vector<float> y = run (tone, sine (corner, 48000.0, 30720), held);
    EXPECT_NEAR (rms (y, 15360, 30720) * std::sqrt (2.0), 0.5, 0.005);

    // With a short decay the filter is bypassed again once the envelope has died away.
    TrackTone fading = prepared();
    ToneControls shortDecay = held;
    shortDecay.fltdec = 0.01f;
    fading.fltEnv = 1.0f;
    const std::vector<float> x = noise (9600, 0.5f);
    const std::vector<float> z = run (fading, x, shortDecay);
    EXPECT_LT (rms (z, 0, 96), 0.5 * rms (x, 0, 96));
    EXPECT_TRUE (std::equal (z.begin() + 4800, z.end(), x.begin() + 4800));
}

TEST (TrackTone, EnvelopeFallsBy60dBInItsDecayTimeWhateverTheFilterDoes)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float fltdec; int type; float cutoff; float seconds; };
    const Case cases[] = {
        { 0.5f, 0, 20000.0f, 0.5f },  // filter skipped: the envelope still decays
        { 0.1f, 1, 1000.0f, 0.1f },
        { 0.003f, 2, 500.0f, 0.003f },
        { 0.001f, 0, 800.0f, 0.003f }, // shorter decays act as 3 ms
        { 0.0f, 0, 800.0f, 0.003f },
    };
    for (const auto& c : cases)
    {
        TrackTone tone = prepared();
        ToneControls ctl = neutral();
        ctl.fltdec = c.fltdec;
        ctl.flttype = c.type;
        ctl.cutoff = c.cutoff;
        tone.fltEnv = 1.0f;
        run (tone, std::vector<float> ((size_t) std::lround (c.seconds * 48000.0f), 0.0f), ctl, 16);
        EXPECT_NEAR (tone.fltEnv, 0.001f, 2e-6f) << "fltdec " << c.fltdec;
    }
}

TEST (TrackTone, EnvelopeKeepsItsDecayTimeAfterTheRateChanges)
{
    juce::ScopedNoDenormals noDenormals;
    // Prepared again at another rate, with the same chunks and decay time as before.
    for (const double rate : { 96000.0, 22050.0 })
    {
        TrackTone tone = prepared();
        ToneControls ctl = neutral();
        ctl.fltdec = 0.1f;
        tone.fltEnv = 1.0f;
        run (tone, std::vector<float> (4800, 0.0f), ctl);
        tone.prepare (rate);
        tone.fltEnv = 1.0f;
        run (tone, std::vector<float> ((size_t) std::lround (0.1 * rate / 32.0) * 32, 0.0f), ctl);
        EXPECT_NEAR (tone.fltEnv, 0.001f, 5e-5f) << rate;
    }
}

TEST (TrackTone, ChangingTheInsertTypeClearsTheOldState)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { int type; float amt, par; };
    const Case cases[] = {
        { Type::comb, 1.0f, 0.0f },  // an echo 1200 samples later
        { Type::drive, 1.0f, 0.0f }, // the tone filter's tail
        { Type::crush, 1.0f, 0.0f }, // a held sample
    };
    const std::vector<float> burst = noise (600, 0.8f);
    const std::vector<float> silence (4800, 0.0f);
    for (const auto& c : cases)
    {
        const ToneControls ctl = withInsert (c.type, c.amt, c.par);
        TrackTone kept = prepared(), switched = prepared();
        run (kept, burst, ctl);
        run (switched, burst, ctl);
        run (switched, std::vector<float> (32, 0.0f), withInsert (Type::off, c.amt, c.par));

        const std::vector<float> tail = run (kept, silence, ctl);
        EXPECT_GT (rms (tail, 0, tail.size()), 1e-4) << "type " << c.type << " keeps a tail";
        EXPECT_EQ (run (switched, silence, ctl), silence) << "type " << c.type << " after Off and back";
    }
}

TEST (TrackTone, CrushAtAmountZeroOnlyQuantises)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float par; std::vector<float> in, out; };
    const Case cases[] = {
        // 4 levels per unit; halves round away from zero.
        { 1.0f, { 0.3f, 0.125f, -0.125f, 0.6f, 0.9f, -0.05f }, { 0.25f, 0.25f, -0.25f, 0.5f, 1.0f, 0.0f } },
        // 16384 levels per unit.
        { 0.0f, { 0.3f, 1.0f / 32768.0f, -1.0f / 32768.0f, 1.0f / 65536.0f },
          { 4915.0f / 16384.0f, 1.0f / 16384.0f, -1.0f / 16384.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        TrackTone tone = prepared();
        EXPECT_EQ (run (tone, c.in, withInsert (Type::crush, 0.0f, c.par)), c.out) << "par " << c.par;
    }
}

TEST (TrackTone, CrushHoldsAt48kTimesItsCurveAtAnyHostRate)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { double rate; float amt; };
    const Case cases[] = { { 48000.0, 0.0f }, { 48000.0, 0.5f }, { 48000.0, 1.0f }, { 96000.0, 0.5f },
                           { 96000.0, 1.0f }, { 44100.0, 0.5f }, { 44100.0, 0.0f }, { 22050.0, 0.2f } };
    for (const auto& c : cases)
    {
        const int n = (int) c.rate; // one second
        std::vector<float> ramp ((size_t) n);
        for (int i = 0; i < n; ++i)
            ramp[(size_t) i] = 0.9f * (float) (i % 500) / 500.0f;
        TrackTone tone = prepared (c.rate);
        const std::vector<float> y = run (tone, ramp, withInsert (Type::crush, c.amt, 0.0f));
        const double perSecond = std::min (c.rate, 48000.0 * std::pow (1.0 - 0.97 * c.amt, 2.5));
        EXPECT_NEAR (countChanges (y, 0, y.size()), perSecond, 2.0) << "rate " << c.rate << " amt " << c.amt;
    }
}

TEST (TrackTone, CrushStillFollowsItsAmountAfterMinutesBelow48k)
{
    juce::ScopedNoDenormals noDenormals;
    // At 44.1 kHz and amount 0 each sample adds more than 1 to the phase; after two minutes a
    // switch to amount 1 must bring the hold rate down to about 7 per second at once.
    const double rate = 44100.0;
    TrackTone tone = prepared (rate);
    std::vector<float> block (32);
    for (int i = 0; i < 2 * 60 * 44100 / 32; ++i)
    {
        std::fill (block.begin(), block.end(), (float) (i % 7) * 0.1f);
        tone.process (block.data(), 32, withInsert (Type::crush, 0.0f, 0.0f));
    }
    EXPECT_GE (tone.crushPhase, 0.0f);
    EXPECT_LT (tone.crushPhase, 1.0f);

    std::vector<float> ramp (44100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.9f * (float) (i % 500) / 500.0f;
    const std::vector<float> y = run (tone, ramp, withInsert (Type::crush, 1.0f, 0.0f));
    EXPECT_LE (countChanges (y, 0, y.size()), 9);
}

TEST (TrackTone, DriveInsertSettlesWithoutItsBiasAndFiltersAtItsTone)
{
    juce::ScopedNoDenormals noDenormals;
    // A steady input settles at (S(h x + b) - S(b)) x 0.5 / S(0.5 h): silence stays silent despite the bias.
    struct Level { float amt, in; };
    for (const Level& c : { Level { 0.0f, 0.5f }, Level { 0.0f, -0.2f }, Level { 1.0f, 0.0f }, Level { 0.5f, 0.0f },
                            Level { 1.0f, 0.02f }, Level { 0.5f, -0.1f }, Level { 1.0f, 2.0f } })
    {
        TrackTone tone = prepared();
        const std::vector<float> y = run (tone, std::vector<float> (4800, c.in), withInsert (Type::drive, c.amt, 0.5f));
        const float h = 1.0f + 24.0f * c.amt, b = 0.2f * c.amt;
        const float expected = (trv::saturate (h * c.in + b) - trv::saturate (b)) * 0.5f / trv::saturate (0.5f * h);
        EXPECT_NEAR (y.back(), expected, 1e-5f) << "amt " << c.amt << " in " << c.in;
    }

    // At amount 0 a small signal passes the one-pole tone filter: 500 Hz at par 0, about 19.7 kHz at par 1.
    struct Tone { float par; double hz; };
    for (const Tone& c : { Tone { 0.0f, 100.0 }, Tone { 0.0f, 500.0 }, Tone { 0.0f, 4000.0 }, Tone { 1.0f, 4000.0 },
                           Tone { 1.0f, 15000.0 }, Tone { 0.5f, 3000.0 } })
    {
        TrackTone tone = prepared();
        const std::vector<float> y = run (tone, sine (c.hz, 48000.0, 24000, 0.001f), withInsert (Type::drive, 0.0f, c.par));
        const double pole = std::exp (-2.0 * M_PI * 500.0 * std::exp2 (5.3 * c.par) / 48000.0);
        const double w = 2.0 * M_PI * c.hz / 48000.0;
        const double response = (1.0 - pole) / std::sqrt (1.0 - 2.0 * pole * std::cos (w) + pole * pole);
        const double gain = rms (y, 12000, 24000) / (0.001 / std::sqrt (2.0));
        EXPECT_NEAR (gain, response * 0.5 / trv::saturate (0.5f), 0.005) << "par " << c.par << " at " << c.hz;
    }
}

TEST (TrackTone, FoldSendsTheInputThroughAnOffsetSine)
{
    juce::ScopedNoDenormals noDenormals;
    // (sin (x h pi / 2 + o) - sin (o)) x 0.8 with h = 1 + 8 amt and o = 2 (par - 0.5).
    struct Case { float amt, par, in, out; };
    const Case cases[] = {
        { 0.0f, 0.5f, 1.0f, 0.8f },
        { 0.0f, 0.5f, -1.0f, -0.8f },
        { 0.0f, 0.5f, 2.0f, 0.0f },          // folded back through zero
        { 1.0f, 0.5f, 1.0f / 9.0f, 0.8f },
        { 1.0f, 0.5f, 3.0f / 9.0f, -0.8f },
        { 0.3f, 1.0f, 0.0f, 0.0f },          // silence stays silent at any offset
        { 0.0f, 1.0f, 1.0f, (std::sin ((float) M_PI / 2.0f + 1.0f) - std::sin (1.0f)) * 0.8f },
        { 0.0f, 0.0f, 0.5f, (std::sin ((float) M_PI / 4.0f - 1.0f) - std::sin (-1.0f)) * 0.8f },
    };
    for (const auto& c : cases)
    {
        TrackTone tone = prepared();
        float x = c.in;
        tone.process (&x, 1, withInsert (Type::fold, c.amt, c.par));
        EXPECT_NEAR (x, c.out, 1e-5f) << "amt " << c.amt << " par " << c.par << " in " << c.in;
    }
}

TEST (TrackTone, RingAtFullAmountIsAPureRingModulator)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float par; double hz; };
    const Case cases[] = { { 0.0f, 20.0 }, { 0.5f, 320.0 }, { 1.0f, 5120.0 } };
    for (const auto& c : cases)
    {
        TrackTone tone = prepared();
        const std::vector<float> y = run (tone, std::vector<float> (48000, 1.0f), withInsert (Type::ring, 1.0f, c.par));
        int crossings = 0;
        for (size_t i = 1; i < y.size(); ++i)
            crossings += (y[i - 1] < 0.0f) != (y[i] < 0.0f);
        EXPECT_NEAR (crossings, 2.0 * c.hz, 2.0) << "par " << c.par;
        EXPECT_NEAR (*std::min_element (y.begin(), y.end()), -1.0f, 1e-3f);
    }
}

TEST (TrackTone, CombEchoesAfterItsDelay)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { double rate; float par; double delay; };
    const Case cases[] = {
        { 48000.0, 0.0f, 1200.0 },  // 40 Hz
        { 48000.0, 1.0f, 48000.0 / (40.0 * std::exp2 (6.5)) }, // about 13.3 samples
        { 96000.0, 0.0f, 2400.0 },
        { 44100.0, 0.5f, 44100.0 / (40.0 * std::exp2 (3.25)) },
    };
    const float fb = 0.95f * 0.5f;
    for (const auto& c : cases)
    {
        TrackTone tone = prepared (c.rate);
        std::vector<float> impulse (6000, 0.0f);
        impulse[0] = 1.0f;
        const std::vector<float> y = run (tone, impulse, withInsert (Type::comb, 0.5f, c.par));
        EXPECT_FLOAT_EQ (y[0], 1.0f - 0.4f * fb);

        // The first echo spreads over the two samples around the delay; its centre is the delay.
        double sum = 0.0, moment = 0.0;
        for (size_t i = 1; i < (size_t) (1.5 * c.delay); ++i)
        {
            sum += y[i];
            moment += y[i] * (double) i;
        }
        EXPECT_NEAR (moment / sum, c.delay, 0.01) << "rate " << c.rate << " par " << c.par;
        EXPECT_NEAR (sum, trv::saturate (1.0f) * fb * (1.0f - 0.4f * fb), 1e-4) << "rate " << c.rate;
    }
}

TEST (TrackTone, CombBeforePreparationActsAsOff)
{
    juce::ScopedNoDenormals noDenormals;
    TrackTone tone; // never prepared: the line is empty
    const std::vector<float> x = noise (256, 0.7f);
    EXPECT_EQ (run (tone, x, withInsert (Type::comb, 1.0f, 0.3f)), x);
}

TEST (TrackTone, PunchBoostsTheOnsetAndSettlesOnTheSaturatedLevel)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float amt; };
    const Case cases[] = { { 0.0f }, { 0.5f }, { 1.0f } };
    for (const auto& c : cases)
    {
        TrackTone tone = prepared();
        const std::vector<float> y = run (tone, std::vector<float> (96000, 0.3f), withInsert (Type::punch, c.amt, 0.5f));
        const float steady = trv::saturate (0.3f * (1.0f + 0.5f * c.amt));
        EXPECT_NEAR (y.back(), steady, 2e-4f) << "amt " << c.amt;
        const float onset = *std::max_element (y.begin(), y.begin() + 480);
        if (c.amt == 0.0f)
            EXPECT_FLOAT_EQ (onset, steady);
        else
            EXPECT_GT (onset, 1.5f * steady) << "amt " << c.amt;
    }
}

TEST (TrackTone, ExtremeSettingsStayFiniteAndBounded)
{
    juce::ScopedNoDenormals noDenormals;
    const std::vector<float> x = noise (2400, 8.0f);
    for (int type = -1; type <= 7; ++type)
        for (float edge : { 0.0f, 1.0f })
            for (int filter = 0; filter <= 2; ++filter)
            {
                TrackTone tone = prepared (44100.0);
                ToneControls c = withInsert (type, edge, 1.0f - edge);
                c.flttype = filter;
                c.res = 1.5f;
                c.cutoff = 20.0f + edge * 19980.0f;
                c.fltenv = edge * 2.0f - 1.0f;
                c.cutoffOffset = 5.0f * (1.0f - 2.0f * edge);
                c.drive = edge;
                tone.fltEnv = 1.0f;
                // Each case starts from the ringing state of the previous insert type.
                run (tone, x, withInsert ((type + 3) % 7, 1.0f, edge));
                const std::vector<float> y = run (tone, x, c);
                for (float v : y)
                {
                    ASSERT_TRUE (std::isfinite (v)) << "type " << type << " filter " << filter;
                    ASSERT_LT (std::abs (v), 1000.0f) << "type " << type << " filter " << filter;
                }
            }
}
