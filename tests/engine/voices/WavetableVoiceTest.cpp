// Checks the Wavetable voice through its output: mip levels, scanning, table switching, sources, crush, idling.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <thread>
#include <utility>
#include <vector>
#include "engine/voices/VoiceProbe.h"
#include "omb/Harmonics.h"
#include "omb/WavetableBank.h"

namespace
{
using probe::Feed;
using Slots = std::initializer_list<std::pair<int, float>>;
using omb::WavetableBank;

constexpr float kRate = 48000.0f;
constexpr float kHeld = 1e6f; // a decay time whose per-sample factor is exactly 1
constexpr int kSquare = 0;    // table 0 ends on a square: frame 31 has odd harmonics only
constexpr int kSine = 24;     // frame 0 of table 24 is a plain sine

// A hit on `table` held at full level for 2 s, with the given control slots on top.
Feed feedOf (float freq, int table, Slots slots)
{
    Feed f;
    f.freq = freq;
    f.hold = 2.0f;
    f.ctrl[0] = (float) table;
    f.ctrl[6] = 1.0f; // amplitude decay
    for (auto [slot, value] : slots)
        f.ctrl[slot] = value;
    return f;
}

std::vector<float> play (const Feed& feed, int samples, float rate = kRate, trv::GenVoice* keep = nullptr)
{
    return probe::renderHit (trv::Engine::Wavetable, feed, samples, rate, keep);
}

// Amplitude of harmonic m of a tone with `period` samples, over 20 periods from sample `from`.
double harmonic (const std::vector<float>& x, int period, int m, int from = 4800)
{
    return harmonics::amplitude (x.data() + from, 20 * period, 20 * m);
}

// The sampled square's odd harmonic m, as level 0 of table 0's last frame holds it.
double squareHarmonic (int m) { return 4.0 / (2048.0 * std::sin (M_PI * m / 2048.0)); }

bool published (int i) { return i == 0 || WavetableBank::get (i) != WavetableBank::get (0); }

double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max (d, (double) std::abs (a[i] - b[i]));
    return d;
}

class WavetableVoice : public ::testing::Test
{
protected:
    WavetableBank::Handle bank;
    juce::ScopedNoDenormals noDenormals;

    // Asks for table i and waits until the bank has published it.
    static void build (int i)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (WavetableBank::get (i), ! published (i))
        {
            ASSERT_LT (std::chrono::steady_clock::now(), end) << "table " << i << " was never built";
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }
};
} // namespace

TEST_F (WavetableVoice, TheMipLevelKeepsTheHarmonicsAtTheStartPitchBelowTheLimit)
{
    struct Case
    {
        const char* what;
        float freq, sweep; // the played frequency, and a held pitch envelope in semitones
        int period;        // samples per cycle of the sound
        int top;           // the highest harmonic the level holds
    };
    const Case cases[] = {
        { "100 Hz: level 3", 100.0f, 0.0f, 480, 128 },
        { "200 Hz: level 4", 200.0f, 0.0f, 240, 64 },
        { "1000 Hz: level 6", 1000.0f, 0.0f, 48, 16 },
        { "100 Hz an octave up by the pitch envelope: level 4", 100.0f, 12.0f, 240, 64 },
        { "400 Hz swept two octaves down keeps 400 Hz's level 5", 400.0f, -24.0f, 480, 32 },
    };
    for (const auto& c : cases)
    {
        const auto out = play (feedOf (c.freq, kSquare, { { 1, 1.0f }, { 4, c.sweep }, { 5, kHeld } }), 19200);
        const int nyquist = c.period / 2;
        for (int m = 1; m < std::min (2 * c.top, nyquist); m += 2)
        {
            const double amp = harmonic (out, c.period, m);
            if (m < c.top)
                EXPECT_GT (amp, 0.5 * squareHarmonic (m)) << c.what << ": harmonic " << m << " is missing";
            else
                EXPECT_LT (amp, 0.05 * squareHarmonic (m)) << c.what << ": harmonic " << m << " is above the level";
        }
    }
}

// The folder's own harmonics hide the level it reads, so a folded hit is compared with the fold of an
// unfolded hit at the same pitch whose level is known (a held downward sweep keeps the level of its start).
TEST_F (WavetableVoice, TheFoldWidensTheBandTheLevelIsChosenFor)
{
    struct Case
    {
        float fold;
        float referenceFreq, referenceSweep; // an unfolded 100 Hz hit reading the expected level
        int level;
    };
    const Case cases[] = {
        { 2.0f, 400.0f, -24.0f, 5 }, // H = 43.2
        { 1.0f, 200.0f, -12.0f, 4 }, // H = 72
        { 0.5f, 200.0f, -12.0f, 4 }, // H = 108
    };
    const auto plain = play (feedOf (100.0f, kSquare, { { 1, 1.0f } }), 4800);
    for (const auto& c : cases)
    {
        const auto folded = play (feedOf (100.0f, kSquare, { { 1, 1.0f }, { 11, c.fold } }), 4800);
        const auto reference = play (feedOf (c.referenceFreq, kSquare, { { 1, 1.0f }, { 4, c.referenceSweep }, { 5, kHeld } }), 4800);
        const auto fold = [&] (std::vector<float> x) {
            for (float& v : x)
                v = (float) std::sin (v * (3.0 * c.fold + 1.0) * M_PI / 2.0);
            return x;
        };
        EXPECT_LT (largestDifference (folded, fold (reference)), 1e-4) << "fold " << c.fold << ": level " << c.level;
        EXPECT_GT (largestDifference (folded, fold (plain)), 1e-2) << "fold " << c.fold << " must not read level 3";
    }
}

TEST_F (WavetableVoice, AFullScanPositionReadsTheLastFrameAlone)
{
    struct Case
    {
        float scanPos, scanEnvAmt;
        bool lastFrameAlone;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, true },
        { 1.7f, 0.0f, true },    // held at 1
        { 0.5f, 0.5f, true },    // with the scan envelope held at 1
        { 0.99f, 0.0f, false },  // between frames 30 and 31
        { 1.0f, -0.02f, false },
    };
    for (const auto& c : cases)
    {
        const auto out = play (feedOf (100.0f, kSquare, { { 1, c.scanPos }, { 2, c.scanEnvAmt }, { 3, kHeld } }), 19200);
        double even = 0.0;
        for (int m = 2; m <= 8; m += 2)
            even = std::max (even, harmonic (out, 480, m));
        if (c.lastFrameAlone)
            EXPECT_LT (even, 1e-5) << "position " << c.scanPos << " + " << c.scanEnvAmt << ": the square alone";
        else
            EXPECT_GT (even, 1e-3) << "position " << c.scanPos << " + " << c.scanEnvAmt << ": frame 30's saw part";
    }
}

TEST_F (WavetableVoice, AHitOnAMissingTablePlaysTableZeroUntilItsTableIsPublished)
{
    Feed wanted = feedOf (100.0f, 77, { { 1, 0.4f } });
    Feed stand = wanted;
    stand.ctrl[0] = 0.0f;
    const trv::InstDef inst = probe::makeInst (trv::Engine::Wavetable, 100.0f);
    auto voice = probe::started (inst);
    auto onTableZero = probe::started (inst);

    // Nothing has asked for table 77 before the voice's first call (asking here would wake the bank).
    int chunksBefore = 0, chunksAfter = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    for (int chunk = 0; chunksAfter < 10 && std::chrono::steady_clock::now() < end; ++chunk)
    {
        const bool before = chunk > 0 && published (77);
        const auto mine = probe::run (voice, wanted, 32);
        const auto reference = probe::run (onTableZero, stand, 32);
        const bool after = published (77);
        if (! after)
        {
            EXPECT_EQ (mine, reference) << "chunk " << chunksBefore << ": table 0 meanwhile";
            ++chunksBefore;
        }
        if (before)
        {
            EXPECT_NE (mine, reference) << "table 77 once published";
            ++chunksAfter;
        }
        EXPECT_EQ (WavetableBank::wakeUps(), 1) << "asking on every render call wakes the bank once";
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    EXPECT_GE (chunksBefore, 1);
    EXPECT_EQ (chunksAfter, 10);
}

TEST_F (WavetableVoice, TheTableControlRoundsHalvesToEvenAndIsHeldToTheBank)
{
    struct Case
    {
        float slot;
        int table, neighbour;
    };
    const Case cases[] = {
        { 76.5f, 76, 77 }, { 77.5f, 78, 77 }, { 76.6f, 77, 76 }, { 300.0f, 127, 126 }, { -4.0f, 0, 1 },
        { std::numeric_limits<float>::quiet_NaN(), 0, 1 },
    };
    for (const auto& c : cases)
    {
        build (c.table);
        build (c.neighbour);
        Feed feed = feedOf (150.0f, 0, { { 1, 0.3f } });
        feed.ctrl[0] = c.slot;
        const auto out = play (feed, 2400);
        feed.ctrl[0] = (float) c.table;
        EXPECT_EQ (out, play (feed, 2400)) << c.slot << " plays table " << c.table;
        feed.ctrl[0] = (float) c.neighbour;
        EXPECT_NE (out, play (feed, 2400)) << c.slot << " is not table " << c.neighbour;
    }
}

TEST_F (WavetableVoice, DetuneSubAndPhaseDistortionAddTheirComponents)
{
    // Phase distortion of a sine is phase modulation by the sine itself: sin (t + b sin t) with
    // b = 2 pi x 0.16 x amount has harmonics J0 - J2, J1 + J3, ...
    const auto pm = [] (double amount, int harmonic) {
        const double b = 2.0 * M_PI * 0.16 * amount;
        return harmonic == 1 ? std::cyl_bessel_j (0.0, b) - std::cyl_bessel_j (2.0, b)
                             : std::cyl_bessel_j (1.0, b) + std::cyl_bessel_j (3.0, b);
    };
    struct Case
    {
        const char* what;
        Slots slots;
        std::vector<std::pair<double, double>> tones; // Hz, amplitude
    };
    const Case cases[] = {
        { "plain sine", {}, { { 1000.0, 1.0 }, { 1012.0, 0.0 }, { 500.0, 0.0 } } },
        { "detune 1", { { 12, 1.0f } }, { { 1000.0, 0.62 }, { 1012.0, 0.62 } } },
        { "detune 0.5", { { 12, 0.5f } }, { { 1000.0, 0.62 }, { 1006.0, 0.62 } } },
        { "detune held at 1", { { 12, 5.0f } }, { { 1000.0, 0.62 }, { 1012.0, 0.62 } } },
        { "sub 1", { { 7, 1.0f } }, { { 500.0, 1.0 }, { 1000.0, 1.0 } } },
        { "sub held at 1.5", { { 7, 4.0f } }, { { 500.0, 1.5 }, { 1000.0, 1.0 } } },
        { "phase distortion 1", { { 14, 1.0f } }, { { 1000.0, pm (1.0, 1) }, { 2000.0, pm (1.0, 2) } } },
        { "phase distortion held at 1.5", { { 14, 9.0f } }, { { 1000.0, pm (1.5, 1) }, { 2000.0, pm (1.5, 2) } } },
    };
    build (kSine);
    for (const auto& c : cases)
    {
        const auto out = play (feedOf (1000.0f, kSine, c.slots), 48000);
        for (auto [hz, amp] : c.tones)
            EXPECT_NEAR (probe::toneAmplitude (out, 0, 48000, hz, kRate), amp, 0.005) << c.what << " at " << hz << " Hz";
    }
}

// What a click or the noise adds is the difference from the same hit without them.
TEST_F (WavetableVoice, TheClickAndTheHighPassedNoiseDecayOnTopOfTheTone)
{
    Feed plainFeed = feedOf (200.0f, kSquare, { { 1, 0.3f } });
    plainFeed.hold = 0.0f; // the noise decays from the start
    const auto plain = play (plainFeed, 9600);
    const auto added = [&] (Slots slots) {
        Feed feed = plainFeed;
        for (auto [slot, value] : slots)
            feed.ctrl[slot] = value;
        auto out = play (feed, 9600);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] -= plain[i];
        return out;
    };

    const auto click = added ({ { 15, 0.5f } });
    EXPECT_NEAR (click[0], 0.5f, 1e-6f) << "the click starts at its level";
    EXPECT_NEAR (click[192], 0.5e-3f, 0.02e-3f) << "and falls by 60 dB in 4 ms";

    // Noise decaying by 60 dB in 50 ms, high-passed at 4 kHz: a 1 ms average (a low-pass near 1 kHz)
    // keeps little of it.
    const auto noise = added ({ { 8, 1.0f }, { 9, 0.05f }, { 10, 4000.0f } });
    const double early = probe::rms (noise, 0, 480), late = probe::rms (noise, 2400, 480);
    EXPECT_GT (early, 0.2);
    EXPECT_LT (late / early, 3e-3);
    std::vector<float> averaged (480);
    for (size_t i = 0; i < averaged.size(); ++i)
    {
        double sum = 0.0;
        for (size_t j = 0; j < 48; ++j)
            sum += noise[i + j];
        averaged[i] = (float) (sum / 48.0);
    }
    EXPECT_LT (probe::rms (averaged, 0, 480), 0.1 * early) << "the noise is high-passed";
}

TEST_F (WavetableVoice, CrushHoldsSamplesForTheStepOfItsRate)
{
    struct Case
    {
        float rate, crush;
        double run; // mean length of the held runs, in samples
    };
    const Case cases[] = {
        { 48000.0f, 0.5f, 8.0 },
        { 48000.0f, 0.98f, 1.0 / 0.003 },                 // the step's floor
        { 44100.0f, 0.98f, 1.0 / (0.003 * 48000.0 / 44100.0) },
        { 8000.0f, 0.5f, 1.0 / 0.75 },
        { 8000.0f, 1e-4f, 1.0 },                          // a step of about 6: every sample is taken
    };
    for (const auto& c : cases)
    {
        const int samples = (int) c.rate;
        trv::GenVoice v;
        const auto out = play (feedOf (100.0f, kSquare, { { 1, 0.3f }, { 13, c.crush }, { 15, 1.0f } }), samples, c.rate, &v);
        int changes = 0;
        for (size_t i = 1; i < out.size(); ++i)
            changes += out[i] != out[i - 1] ? 1 : 0;
        EXPECT_NEAR ((double) samples / (changes + 1), c.run, 0.01 * c.run) << c.rate << " Hz, crush " << c.crush;
        EXPECT_GT (out[0], 0.9f) << "the first sample, with the click, is taken";
        EXPECT_TRUE (v.crushPhase >= 0.0f && v.crushPhase < 1.0f) << c.rate << " Hz, crush " << c.crush
                                                                  << ": the phase keeps only its fraction";
        if (c.run == 1.0)
        {
            EXPECT_EQ (out, play (feedOf (100.0f, kSquare, { { 1, 0.3f }, { 15, 1.0f } }), samples, c.rate));
        }
    }
}

TEST_F (WavetableVoice, TheVoiceIdlesWhenAmplitudeAndNoiseHaveFallen)
{
    struct Case
    {
        const char* what;
        float ampDec, noiseLevel, noiseDec, hold, decayScale;
        double idleAfter; // seconds
    };
    const Case cases[] = {
        { "amplitude alone: 80 dB", 0.3f, 0.0f, 0.0f, 0.0f, 1.0f, 0.4 },
        { "a long noise decay counts only with noise on", 0.3f, 0.0f, 5.0f, 0.0f, 1.0f, 0.4 },
        { "noise on: the longer decay", 0.3f, 1.0f, 0.6f, 0.0f, 1.0f, 0.8 },
        { "the decays wait for the hold", 0.3f, 0.0f, 0.0f, 0.1f, 1.0f, 0.5 },
        { "the decay scale stretches both", 0.3f, 1.0f, 0.15f, 0.0f, 2.0f, 0.8 },
    };
    for (const auto& c : cases)
    {
        Feed feed = feedOf (100.0f, kSquare, { { 6, c.ampDec }, { 8, c.noiseLevel }, { 9, c.noiseDec }, { 15, 1.0f } });
        feed.hold = c.hold;
        feed.decayScale = c.decayScale;
        const int rendered = probe::samplesUntilIdle (trv::Engine::Wavetable, feed, 96000);
        EXPECT_NEAR (rendered / (double) kRate, c.idleAfter, 0.002) << c.what;
    }
}

TEST (WavetableVoiceWithoutBank, PlaysSilenceAndEnds)
{
    ASSERT_EQ (WavetableBank::get (0), nullptr);
    for (int table : { 0, 77 })
    {
        trv::GenVoice v;
        const auto out = play (feedOf (100.0f, table, { { 1, 0.5f }, { 7, 1.0f }, { 15, 1.0f } }), 4800, kRate, &v);
        EXPECT_EQ (out, std::vector<float> (4800, 0.0f)) << "table " << table;
        EXPECT_FALSE (v.active);
    }
}
