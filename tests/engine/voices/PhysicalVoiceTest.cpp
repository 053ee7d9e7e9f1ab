// Checks the Physical voice through its output: pitch, harmonics, modes, the line's limits, grains, wires, idle.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include "engine/voices/VoiceProbe.h"
#include "model/VoicePatch.h"

namespace
{
using probe::Feed;
using Slots = std::initializer_list<std::pair<int, float>>;

constexpr float kRate = 48000.0f;
constexpr float kForever = 1.0e6f; // a time that does not run out within a test
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kMembrane = 0, kBar = 1, kPlate = 2, kBell = 3, kString = 4, kTube = 5, kShaker = 6;

// Physical controls of a model at freq: every other slot 0 but the given ones.
Feed physFeed (int model, float freq, Slots slots, float hold = 0.0f)
{
    Feed f;
    f.freq = freq;
    f.hold = hold;
    f.ctrl[0] = (float) model;
    for (auto [slot, value] : slots)
        f.ctrl[slot] = value;
    return f;
}

std::vector<float> play (const Feed& feed, int samples, float rate = kRate, trv::GenVoice* keep = nullptr)
{
    return probe::renderHit (trv::Engine::Physical, feed, samples, rate, keep);
}

// A factory instrument's own controls at its base frequency times 2^(semitones / 12).
Feed factoryFeed (const char* name, float semitones = 0.0f)
{
    const trv::InstDef& def = trv::instrument (trv::findInstrument (name));
    Feed f;
    float freqMul = 1.0f;
    trv::buildPatch (def, 0, def.macros[0].def, def.macros[1].def, def.macros[2].def, f.ctrl, freqMul);
    f.freq = def.freq * freqMul * std::exp2 (semitones / 12.0f);
    return f;
}

// The shortest lag in lo..hi at which x[from, from + len) matches itself as well as at any other
// (normalised correlation): a waveform repeating every p samples repeats every 2p too.
int bestLag (const std::vector<float>& x, size_t from, size_t len, int lo, int hi)
{
    std::vector<double> score;
    for (int lag = lo; lag <= hi; ++lag)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t i = from; i < from + len; ++i)
        {
            xy += (double) x[i] * x[i + (size_t) lag];
            xx += (double) x[i] * x[i];
            yy += (double) x[i + (size_t) lag] * x[i + (size_t) lag];
        }
        score.push_back (xy / std::sqrt (xx * yy + 1e-30));
    }
    const double best = *std::max_element (score.begin(), score.end());
    int lag = lo;
    while (score[(size_t) (lag - lo)] < best - 1e-6)
        ++lag;
    return lag;
}

// The frequency in lo..hi Hz with the strongest component, to a hundredth of a hertz.
double strongestHz (const std::vector<float>& x, size_t from, size_t len, double lo, double hi)
{
    double best = lo, bestAmp = -1.0;
    for (double step : { 0.5, 0.05, 0.01 })
    {
        for (double hz = lo; hz <= hi; hz += step)
        {
            const double a = probe::toneAmplitude (x, from, len, hz, kRate);
            if (a > bestAmp)
            {
                bestAmp = a;
                best = hz;
            }
        }
        lo = best - step;
        hi = best + step;
    }
    return best;
}

// Samples until the voice turns inactive, rendering in calls of 32 (at most `limit`).
int samplesUntilIdle (const Feed& feed, int limit, float rate = kRate)
{
    return probe::samplesUntilIdle (trv::Engine::Physical, feed, limit, rate);
}

// Samples for the peak follower to fall from 1 below 0.0002 on silence.
int followerFallSamples()
{
    float peak = 1.0f;
    int n = 0;
    while (peak >= 0.0002f)
    {
        peak *= 0.9995f;
        ++n;
    }
    return n;
}
} // namespace

TEST (PhysicalVoice, PluckPlaysItsPitch)
{
    juce::ScopedNoDenormals noDenormals;
    // The loop's fixed delay allowance (0.5 + 0.45 x damping samples) runs a little sharp as the period
    // shortens: within a cent or two up to 220 Hz, about 4 cents at 440 Hz.
    struct Case { float semitones; double cents; };
    for (const Case& c : { Case { 0.0f, 1.5 }, Case { -12.0f, 1.5 }, Case { 7.0f, 2.0 }, Case { 12.0f, 2.5 },
                           Case { 24.0f, 5.0 } })
    {
        const Feed feed = factoryFeed ("Pluck", c.semitones);
        const auto out = play (feed, 72000);
        const double hz = strongestHz (out, 12000, 48000, feed.freq * 0.97, feed.freq * 1.03);
        EXPECT_NEAR (1200.0 * std::log2 (hz / feed.freq), 0.0, c.cents) << "Pluck at " << feed.freq << " Hz: " << hz;
    }
}

TEST (PhysicalVoice, TubeSoundsOddHarmonics)
{
    juce::ScopedNoDenormals noDenormals;
    for (float semitones : { 0.0f, -5.0f, 7.0f })
    {
        const Feed feed = factoryFeed ("Tube", semitones);
        const auto out = play (feed, 48000);
        // After the breath: half a period with an inverting loop leaves the odd harmonics.
        const size_t from = 14400, len = 24000;
        const double f0 = strongestHz (out, from, len, feed.freq * 0.97, feed.freq * 1.03);
        EXPECT_NEAR (f0, feed.freq, feed.freq * 0.005) << "Tube at " << feed.freq << " Hz";
        const double first = probe::toneAmplitude (out, from, len, f0, kRate);
        for (int k = 2; k <= 6; ++k)
        {
            const double amp = probe::toneAmplitude (out, from, len, f0 * k, kRate);
            if (k % 2 == 0)
            {
                EXPECT_LT (amp, first * 0.03) << "even harmonic " << k << " of " << feed.freq;
            }
            else
            {
                EXPECT_GT (amp, first * 0.05) << "odd harmonic " << k << " of " << feed.freq;
            }
        }
    }
}

TEST (PhysicalVoice, StringExciterLastsOnePeriod)
{
    juce::ScopedNoDenormals noDenormals;
    // With the loop all but closed (the shortest decay, a loop gain near 0.002 over these periods) the
    // exciter's noise is what is heard: it stops after one period of the played frequency.
    struct Case { float freq, rate; int length; };
    const Case cases[] = { { 110.0f, 48000.0f, 436 }, { 60.0f, 48000.0f, 800 }, { 110.0f, 96000.0f, 872 },
                           { 30.0f, 44100.0f, 1470 } };
    for (const auto& c : cases)
    {
        const auto out = play (physFeed (kString, c.freq, { { 4, 1.0f }, { 7, 0.0f } }), c.length + 400, c.rate);
        const double during = probe::rms (out, (size_t) c.length - 40, 40);
        const double after = probe::rms (out, (size_t) c.length + 2, 40);
        EXPECT_GT (during, 100.0 * after) << c.freq << " Hz at " << c.rate;
        EXPECT_GT (probe::rms (out, (size_t) c.length - 3, 1), 0.0) << c.freq << " Hz at " << c.rate;
    }
}

TEST (PhysicalVoice, ModeCountIsHeldToOneToTwelve)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float modes; float playsAs; };
    const Case cases[] = { { 0.0f, 1.0f }, { -3.0f, 1.0f }, { kNaN, 1.0f }, { 20.0f, 12.0f }, { 2.5f, 2.0f },
                           { 3.5f, 4.0f } };
    for (int model : { kMembrane, kPlate })
        for (const auto& c : cases)
        {
            auto withModes = [model] (float modes) {
                return play (physFeed (model, 200.0f, { { 3, 0.5f }, { 4, 0.8f }, { 6, 0.3f }, { 7, 0.5f },
                                                        { 13, modes }, { 14, 0.6f } }),
                             4800);
            };
            EXPECT_EQ (withModes (c.modes), withModes (c.playsAs)) << "model " << model << " modes " << c.modes;
        }

    // The twelfth mode is there with twelve and gone with eleven.
    auto plate = [] (float modes) {
        return play (physFeed (kPlate, 200.0f, { { 4, 1.0f }, { 7, 1.0f }, { 13, modes }, { 14, 1.3f } }), 52000);
    };
    EXPECT_GT (probe::toneAmplitude (plate (12.0f), 4000, 48000, 200.0 * 5.87, kRate), 1e-3);
    EXPECT_LT (probe::toneAmplitude (plate (11.0f), 4000, 48000, 200.0 * 5.87, kRate), 1e-5);
}

TEST (PhysicalVoice, OneModeIsOneResonatorAtTheFirstRatio)
{
    juce::ScopedNoDenormals noDenormals;
    // A single mode rings at the row's first ratio times the frequency and nowhere else.
    struct Case { int model; double ratio, next; };
    for (const Case& c : { Case { kMembrane, 1.0, 1.593 }, Case { kBar, 1.0, 2.756 }, Case { kPlate, 1.0, 1.47 },
                           Case { kBell, 0.5, 1.0 } })
    {
        const auto out = play (physFeed (c.model, 400.0f, { { 3, 0.3f }, { 4, 1.0f }, { 7, 1.0f }, { 13, 1.0f } }),
                               52000);
        EXPECT_NEAR (strongestHz (out, 4000, 48000, 360.0 * c.ratio, 440.0 * c.ratio), 400.0 * c.ratio, 0.05)
            << "model " << c.model;
        EXPECT_LT (probe::toneAmplitude (out, 4000, 48000, 400.0 * c.next, kRate),
                   1e-3 * probe::toneAmplitude (out, 4000, 48000, 400.0 * c.ratio, kRate))
            << "model " << c.model;
    }

    // Its weight is |sin (pi strikePos)| + 0.15, the strike held to 0.02..0.5; the impulse alone excites it.
    auto struck = [] (float strike) {
        const Feed feed = physFeed (kMembrane, 400.0f, { { 4, 1.0f }, { 6, strike }, { 7, 1.0f }, { 13, 1.0f } });
        const auto out = play (feed, 52000);
        return probe::toneAmplitude (out, 4000, 48000, 400.0, kRate);
    };
    auto weight = [] (double strike) { return std::abs (std::sin (M_PI * strike)) + 0.15; };
    const double reference = struck (0.5f);
    struct Strike { float strike; double heldTo; };
    for (const Strike& s : { Strike { 0.1f, 0.1 }, Strike { 0.25f, 0.25 }, Strike { 0.0f, 0.02 },
                             Strike { -1.0f, 0.02 }, Strike { 0.9f, 0.5 }, Strike { kNaN, 0.02 } })
        EXPECT_NEAR (struck (s.strike) / reference, weight (s.heldTo) / weight (0.5), 1e-4) << s.strike;
}

TEST (PhysicalVoice, ModeWeightsFollowTiltAndStrike)
{
    juce::ScopedNoDenormals noDenormals;
    // Two undamped-alike modes struck by the impulse: mode k rings at (k + 1)^(-1.2 (1.3 - tilt)) x
    // (|sin ((k + 1) pi strikePos)| + 0.15) times what the exciter's low-pass passes at its frequency.
    const float f = 1000.0f;
    const double beta = std::exp (-2.0 * M_PI * 200.0 * std::exp2 (6.5) / kRate);
    auto lowpass = [beta] (double hz) {
        const std::complex<double> pole = beta * std::polar (1.0, -2.0 * M_PI * hz / kRate);
        return (1.0 - beta) / std::abs (1.0 - pole);
    };
    struct Case { float tilt, strike; };
    for (const Case& c : { Case { 1.3f, 0.5f }, Case { 0.0f, 0.5f }, Case { 0.65f, 0.3f }, Case { 1.0f, 0.1f } })
    {
        const auto out = play (physFeed (kMembrane, f, { { 4, 1.0f }, { 6, c.strike }, { 7, 1.0f }, { 13, 2.0f },
                                                          { 14, c.tilt } }),
                               52000);
        const double w0 = std::abs (std::sin (M_PI * c.strike)) + 0.15;
        const double w1 = std::pow (2.0, -1.2 * (1.3 - c.tilt))
                          * (std::abs (std::sin (2.0 * M_PI * c.strike)) + 0.15);
        const double measured = probe::toneAmplitude (out, 4000, 48000, f * 1.593, kRate)
                                / probe::toneAmplitude (out, 4000, 48000, f, kRate);
        EXPECT_NEAR (measured, (w1 * lowpass (f * 1.593)) / (w0 * lowpass (f)), 2e-3) << c.tilt << ", " << c.strike;
    }
}

TEST (PhysicalVoice, ModesAboveTheLimitAreSilent)
{
    juce::ScopedNoDenormals noDenormals;
    // A bar at 2 kHz: the first four modes lie below 0.45 x 48 kHz, the other eight above; those would
    // fold back into the band if they rang. Silenced, they add exactly nothing.
    const Slots bar = { { 3, 0.3f }, { 4, 1.0f }, { 7, 1.0f }, { 14, 1.3f } };
    auto barWith = [&bar] (float modes) {
        Feed f = physFeed (kBar, 2000.0f, bar);
        f.ctrl[13] = modes;
        return play (f, 52000);
    };
    const auto twelve = barWith (12.0f);
    EXPECT_EQ (twelve, barWith (4.0f));
    for (double ratio : { 1.0, 2.756, 5.404, 8.933 })
        EXPECT_GT (probe::toneAmplitude (twelve, 4000, 48000, 2000.0 * ratio, kRate), 1e-4) << ratio;

    // Between 0.45 x rate and Nyquist: not folded, still silent.
    auto membrane = [] (float modes) {
        return play (physFeed (kMembrane, 13810.0f, { { 4, 1.0f }, { 7, 1.0f }, { 13, modes } }), 4800);
    };
    EXPECT_EQ (membrane (2.0f), membrane (1.0f)) << "a mode at 22 kHz";

    // The same limit at 96 kHz lets the 22 kHz mode ring.
    auto membrane96 = [] (float modes) {
        return play (physFeed (kMembrane, 13810.0f, { { 4, 1.0f }, { 7, 1.0f }, { 13, modes } }), 9600, 96000.0f);
    };
    EXPECT_NE (membrane96 (2.0f), membrane96 (1.0f));

}

TEST (PhysicalVoice, ReadDelayIsHeldToTheLine)
{
    juce::ScopedNoDenormals noDenormals;
    // No damping (no loop low-pass) and a long ring: the loop repeats every read delay, at most 8188
    // samples, at least 2.
    struct Case { float freq, rate, pitchAmt; int lag; };
    const Case cases[] = {
        { 8.0f, 48000.0f, -48.0f, 8188 },   // swept down to 0.5 Hz
        { 8.0f, 192000.0f, 0.0f, 8188 },    // a period of 24000 samples
        { 8.0f, 48000.0f, 0.0f, 5999 },     // 6000 - 0.5, within the line
        { 21600.0f, 48000.0f, 0.0f, 2 },    // 2.2 - 0.5 held at 2
        { 20000.0f, 96000.0f, 24.0f, 2 },   // swept up to 80 kHz
    };
    for (const auto& c : cases)
    {
        const Feed feed = physFeed (kString, c.freq,
                                    { { 4, 1.0f }, { 7, 100.0f }, { 8, c.pitchAmt }, { 9, kForever } });
        const auto out = play (feed, 3 * 8188 + 26000, c.rate);
        const int lag = bestLag (out, 24000, 8188, std::max (1, c.lag - 20), c.lag + 20);
        EXPECT_EQ (lag, c.lag) << c.freq << " Hz at " << c.rate << " swept " << c.pitchAmt;
    }
}

TEST (PhysicalVoice, LineReadsStayInsideTheLine)
{
    juce::ScopedNoDenormals noDenormals;
    // A delay just above a whole number of samples: at the write position equal to that number the read
    // position is a hair below the line's length, which rounds up to the length itself in float.
    float freq = 0.0f;
    for (int whole = 100; whole < 400 && freq == 0.0f; ++whole)
        for (int step = 1; step < 64 && freq == 0.0f; ++step)
        {
            const float f = kRate / ((float) whole + 0.5f + (float) step * 1.0e-5f);
            const float delay = kRate / f - 0.5f;
            const float r = ((float) whole - delay) + 8192.0f;
            if (delay > (float) whole && r == 8192.0f)
                freq = f;
        }
    ASSERT_GT (freq, 0.0f);
    const auto out = play (physFeed (kString, freq, { { 4, 1.0f }, { 7, 2.0f } }), 20000);
    bool finite = true;
    for (float s : out)
        finite = finite && std::isfinite (s);
    EXPECT_TRUE (finite);
    EXPECT_LT (probe::peakOf (out, 0, out.size()), 4.0f);
}

TEST (PhysicalVoice, AVoiceWithoutItsLinePlaysOnlyTheModalModels)
{
    juce::ScopedNoDenormals noDenormals;
    // Before the engine's preparation sizes the line, a waveguide has nowhere to run: it ends, silent.
    struct Case { int model; bool plays; };
    for (const Case& c : { Case { kString, false }, Case { kTube, false }, Case { kMembrane, true },
                           Case { kShaker, true } })
    {
        const trv::InstDef inst = probe::makeInst (trv::Engine::Physical, 200.0f);
        trv::GenVoice v;
        v.trigger (inst, 1.0f, 0, nullptr, 1);
        const auto out = probe::run (v, physFeed (c.model, 200.0f, { { 4, 0.5f }, { 7, 0.5f }, { 15, 1.0f } }), 4800);
        EXPECT_EQ (v.active, c.plays) << "model " << c.model;
        EXPECT_EQ (probe::peakOf (out, 0, out.size()) > 0.0f, c.plays) << "model " << c.model;
    }
}

TEST (PhysicalVoice, ShakerGrainsEvenAtDensityZero)
{
    juce::ScopedNoDenormals noDenormals;
    // A long shake envelope keeps the grain rate steady: 48000 / rate x (0.09 density + 0.004) per sample,
    // so density 0 still makes about 192 grains a second and density 1 about 23.5 times as many.
    auto shake = [] (float density, float rate, unsigned seed) {
        const trv::InstDef inst = probe::makeInst (trv::Engine::Physical, 5200.0f);
        auto v = probe::started (inst, rate, seed);
        const Feed feed = physFeed (kShaker, 5200.0f, { { 1, 0.5f }, { 7, 30.0f }, { 14, 1.0f }, { 15, density } });
        return probe::run (v, feed, (int) rate);
    };
    double quiet = 0.0, dense = 0.0, quiet96 = 0.0;
    for (unsigned seed = 1; seed <= 6; ++seed)
    {
        quiet += std::pow (probe::rms (shake (0.0f, kRate, seed), 0, 48000), 2.0);
        dense += std::pow (probe::rms (shake (1.0f, kRate, seed), 0, 48000), 2.0);
        quiet96 += std::pow (probe::rms (shake (0.0f, 96000.0f, seed), 0, 96000), 2.0);
    }
    EXPECT_GT (quiet, 0.0);
    EXPECT_NEAR (dense / quiet, 0.094 / 0.004, 0.094 / 0.004 * 0.2) << "energy follows the grain rate";
    EXPECT_NEAR (quiet96 / quiet, 1.0, 0.25) << "grains per second do not depend on the rate";
}

TEST (PhysicalVoice, WiresDecayFromTheHitOn)
{
    juce::ScopedNoDenormals noDenormals;
    // The pitch envelope lifts every mode above the limit, so only the wires sound; they decay through
    // the hold as well.
    struct Case { float hold, decay, scale; };
    for (const Case& c : { Case { 0.0f, 0.2f, 1.0f }, Case { 0.5f, 0.2f, 1.0f }, Case { 0.5f, 0.1f, 2.0f } })
    {
        Feed feed = physFeed (kMembrane, 10000.0f, { { 8, 24.0f }, { 9, kForever }, { 10, 1.0f }, { 11, c.decay },
                                                      { 12, 500.0f } },
                              c.hold);
        feed.decayScale = c.scale;
        const auto out = play (feed, 14000);
        const double t60 = c.decay * c.scale;
        const size_t a = 1000, b = a + (size_t) (t60 * kRate * 0.5);
        const double dropDb = 20.0 * std::log10 (probe::rms (out, a - 500, 1000) / probe::rms (out, b - 500, 1000));
        EXPECT_NEAR (dropDb, 30.0, 1.5) << "hold " << c.hold << " decay " << c.decay << " x " << c.scale;
    }

    // In the waveguides the wires are at 0.6 of the modal models' level (while the loop's own follower
    // keeps the voice on).
    auto wires = [] (int model) {
        return play (physFeed (model, 20000.0f, { { 7, 0.0f }, { 8, 24.0f }, { 9, kForever }, { 10, 1.0f },
                                                  { 11, kForever }, { 12, 500.0f } }),
                     14000);
    };
    EXPECT_NEAR (probe::rms (wires (kString), 2000, 12000) / probe::rms (wires (kMembrane), 2000, 12000), 0.6, 0.02);
}

TEST (PhysicalVoice, VoiceEndsOnlyAfterItsFollowerHasFallen)
{
    juce::ScopedNoDenormals noDenormals;
    const int fall = followerFallSamples();
    // Silent from the start (every mode above the limit): the follower starts at 1 and must fall first.
    // The tube's breath and the shaker's envelope hold it longer.
    struct Case { const char* what; Feed feed; int endsFrom; };
    const Case cases[] = {
        { "silent modes", physFeed (kMembrane, 10000.0f, { { 8, 24.0f }, { 9, kForever } }), fall },
        { "silent shaker with a 1 s shake",
          physFeed (kShaker, 10000.0f, { { 7, 1.0f }, { 8, 24.0f }, { 9, kForever } }), 48000 },
        { "a quiet tube still breathing", physFeed (kTube, 130.0f, { { 4, 0.5f }, { 5, 0.25f }, { 7, 0.0f } }), 48000 },
        { "a short plate", physFeed (kPlate, 300.0f, { { 4, 0.5f }, { 7, 0.05f }, { 13, 12.0f } }), fall },
    };
    for (const auto& c : cases)
    {
        const int ended = samplesUntilIdle (c.feed, 480000);
        EXPECT_GE (ended, c.endsFrom) << c.what;
        EXPECT_LE (ended, c.endsFrom + 2000) << c.what;
    }

    // Every model's tail: the voice ends at the first call after the output's own follower (from 1, falling
    // by 0.9995 a sample, lifted to each |output|) is below 0.0002. The waveguides follow the loop, at
    // 1 / 0.7 of the output.
    for (int model = kMembrane; model <= kShaker; ++model)
    {
        const Feed feed = physFeed (model, 300.0f, { { 1, 0.3f }, { 3, 0.3f }, { 4, 0.6f }, { 5, 0.01f }, { 7, 0.3f },
                                                     { 13, 12.0f }, { 14, 0.6f }, { 15, 1.0f } });
        const trv::InstDef inst = probe::makeInst (trv::Engine::Physical, 300.0f);
        auto v = probe::started (inst);
        const float scale = model == kString || model == kTube ? 1.0f / 0.7f : 1.0f;
        float follower = 1.0f;
        int quietFrom = -1, rendered = 0;
        while (v.active && rendered < 480000)
        {
            for (float x : probe::run (v, feed, 32))
                follower = std::max (0.9995f * follower, std::abs (x) * scale);
            rendered += 32;
            if (quietFrom < 0 && follower < 0.0002f)
                quietFrom = rendered;
        }
        EXPECT_FALSE (v.active) << "model " << model;
        EXPECT_GT (quietFrom, fall) << "model " << model;
        EXPECT_NEAR (rendered, quietFrom, 32) << "model " << model;
    }
}

TEST (PhysicalVoice, AnyChunkSizeGivesTheSameSound)
{
    juce::ScopedNoDenormals noDenormals;
    // Without a pitch envelope (which moves once per call) the chunking changes nothing.
    for (int model = kMembrane; model <= kShaker; ++model)
    {
        const Feed feed = physFeed (model, 220.0f, { { 1, 0.3f }, { 2, 0.4f }, { 3, 0.4f }, { 4, 0.6f }, { 5, 0.02f },
                                                     { 6, 0.3f }, { 7, 0.5f }, { 10, 0.4f }, { 11, 0.1f },
                                                     { 12, 3000.0f }, { 13, 12.0f }, { 14, 0.6f }, { 15, 1.0f } },
                                    0.01f);
        const trv::InstDef inst = probe::makeInst (trv::Engine::Physical, 220.0f);
        auto v = probe::started (inst);
        const auto reference = probe::run (v, feed, 9600, 32);
        for (int chunk : { 1, 7, 13, 31, 64 })
        {
            auto w = probe::started (inst);
            EXPECT_EQ (probe::run (w, feed, 9600, chunk), reference) << "model " << model << " chunks of " << chunk;
        }
    }
}

TEST (PhysicalVoice, ExtremeControlsStayFiniteAndBounded)
{
    juce::ScopedNoDenormals noDenormals;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float value, freq; };
    const Case cases[] = { { kNaN, 300.0f }, { 1.0e30f, 300.0f }, { -1.0e30f, 300.0f }, { inf, 21600.0f },
                           { -inf, 8.0f }, { 1.0e30f, 8.0f }, { -1.0e30f, 21600.0f }, { 0.0f, 8.0f } };
    for (const auto& c : cases)
        for (int model = kMembrane; model <= kShaker; ++model)
        {
            Feed feed;
            feed.freq = c.freq;
            for (int slot = 1; slot < 16; ++slot)
                feed.ctrl[slot] = c.value;
            feed.ctrl[0] = (float) model;
            const auto out = play (feed, 48000);
            bool finite = true;
            for (float s : out)
                finite = finite && std::isfinite (s);
            const std::string what = std::to_string (c.value) + " at " + std::to_string (c.freq) + " Hz, model "
                                     + std::to_string (model);
            EXPECT_TRUE (finite) << what;
            EXPECT_LT (probe::peakOf (out, 0, out.size()), 100.0f) << what;
        }
}

TEST (PhysicalVoice, EveryFactoryPhysicalInstrumentStaysFiniteBoundedAndEnds)
{
    juce::ScopedNoDenormals noDenormals;
    const auto kinds = { trv::Engine::Physical };
    probe::forEveryFactoryHit (kinds, [] (const std::string& what, const probe::HitReport& hit) {
        probe::expectHeardAndEnded (what, hit, 8.0f);
    });
}
