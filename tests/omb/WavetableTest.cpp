// Checks the wavetable format and generators: band limits per level, guard samples, gain and the families.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>
#include "omb/Harmonics.h"
#include "omb/Wavetable.h"

namespace
{
using omb::Wavetable;
constexpr int kCycle = Wavetable::kCycle;
// With 2048 samples to a cycle this is bin 1024, the Nyquist bin. A spectrum therefore runs from
// bin 0 to bin 1024 inclusive, and loops over it use <=.
constexpr int kLastBin = kCycle / 2;

// Takes a flat table number and splits it into family and variant, eight variants to a family: 123
// is family 15, variant 3.
std::unique_ptr<Wavetable> buildTable (int index)
{
    return Wavetable::build ([index] (int frame, float* out) { omb::generate (index / 8, index % 8, frame, out); });
}

// Each level halves the band of the one before: level 0 reaches harmonic 1024, level 3 harmonic
// 128 and level 7 harmonic 8.
int topHarmonic (int level) { return kLastBin >> level; }

// The 48-bit generator the random families draw from, written out again.
struct Draws
{
    uint64_t state;
    double next()
    {
        // The product can pass 2^64, but unsigned arithmetic wraps at a multiple of 2^48, so the
        // remainder is still exact.
        state = (state * 25214903917ull + 11ull) % (1ull << 48);
        // Drops the low 16 of the 48 bits and divides the remaining 32 by 2^32, which gives a
        // value from 0 up to but not including 1.
        return (double) (state >> 16) / 4294967296.0;
    }
};
} // namespace

TEST (Wavetable, EveryLevelHoldsItsBandOfTheSameHarmonicsWithoutDc)
{
    // One table from each of twelve families; 4, 7, 10 and 13 are not among them. The numbers also
    // mix the variants, for example 13 is family 1, variant 5.
    const int tables[] = { 0, 13, 22, 30, 47, 55, 66, 79, 88, 101, 119, 127 };
    for (int index : tables)
    {
        const auto table = buildTable (index);
        for (int frame : { 0, 15, 31 })
        {
            const auto full = harmonics::spectrum (table->row (frame, 0), kCycle);
            EXPECT_LT (full[0], 1e-6) << "table " << index << " frame " << frame << ": DC";
            for (int level = 1; level < Wavetable::kLevels; ++level)
            {
                const auto band = harmonics::spectrum (table->row (frame, level), kCycle);
                double inBand = 0.0, outOfBand = 0.0;
                // Bin 0 fails the first condition and so counts as out of band, which checks DC at
                // every level above 0. At level 3, harmonics 1 to 128 must match level 0 and bins
                // 129 to 1024 must be empty.
                for (int h = 0; h <= kLastBin; ++h)
                    if (h >= 1 && h <= topHarmonic (level))
                        inBand = std::max (inBand, std::abs (band[(size_t) h] - full[(size_t) h]));
                    else
                        outOfBand = std::max (outOfBand, band[(size_t) h]);
                EXPECT_LT (inBand, 1e-5) << "table " << index << " frame " << frame << " level " << level
                                         << ": harmonics differ from level 0's";
                EXPECT_LT (outOfBand, 1e-5) << "table " << index << " frame " << frame << " level " << level
                                            << ": content outside harmonics 1.." << topHarmonic (level);
            }
        }
    }
}

TEST (Wavetable, EveryRowIsFiniteEndsWithItsFirstSampleAndLevelZeroPeaksAtOne)
{
    for (int index = 0; index < Wavetable::kNumTables; ++index)
    {
        const auto table = buildTable (index);
        // Written as plain numbers so that a change to the constants shows up here: 32 frames of 8
        // levels of 2049 samples. It is an ASSERT because the loops below read through raw row
        // pointers and must not run past the data.
        ASSERT_EQ (table->data.size(), (size_t) 32 * 8 * 2049);
        // Faults are counted and checked once per table; an expectation for each sample would run
        // over half a million times for one table.
        int nonFinite = 0, badGuards = 0, badPeaks = 0;
        for (int frame = 0; frame < Wavetable::kFrames; ++frame)
            for (int level = 0; level < Wavetable::kLevels; ++level)
            {
                const float* row = table->row (frame, level);
                float peak = 0.0f;
                for (int s = 0; s < Wavetable::kRow; ++s)
                {
                    nonFinite += std::isfinite (row[s]) ? 0 : 1;
                    // std::max keeps the old peak when it is compared with a NaN, so a NaN would
                    // not show in the peak. That is why non-finite samples have their own count.
                    peak = std::max (peak, std::abs (row[s]));
                }
                badGuards += row[kCycle] == row[0] ? 0 : 1;
                // Only level 0 is held to a peak of 1. The higher levels keep the same harmonic
                // amplitudes and lose the upper ones, so their peaks fall wherever the remaining
                // sum puts them.
                badPeaks += (level == 0 && peak != 1.0f) ? 1 : 0;
            }
        EXPECT_EQ (nonFinite, 0) << "table " << index;
        EXPECT_EQ (badGuards, 0) << "table " << index;
        EXPECT_EQ (badPeaks, 0) << "table " << index << ": level 0 of every frame peaks at exactly 1";
    }
}

TEST (Wavetable, SilentAndNonFiniteInputIsStoredAsZeros)
{
    // Static, so the lambdas below that capture nothing can still pass these by reference to
    // std::fill_n.
    static constexpr float inf = std::numeric_limits<float>::infinity();
    static constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    using Fill = std::function<void (float*)>;
    // Harmonics 3 and 40. Only harmonic 3 lies within the eight harmonics of level 7, and it keeps
    // the reference frame from being silent at any level.
    const auto tone = [] (float* out, float scale) {
        for (int n = 0; n < kCycle; ++n)
            out[n] = scale * (float) (0.7 * std::sin (2.0 * M_PI * 3 * n / kCycle) + 0.2 * std::sin (2.0 * M_PI * 40 * n / kCycle + 1.0));
    };
    struct Case
    {
        const char* what;
        Fill fill;
        Fill expected; // what the frame must build like; empty for a frame stored as zeros
    };
    // A case's position in this array is its frame number in both tables. In the last case the NaN
    // must become 0 before the mean is taken: the constant 0.5 then has a dip at sample 9 and is
    // not silent. Replacing it after the mean was removed would leave a frame of zeros.
    const Case cases[] = {
        { "nothing written", [] (float*) {}, {} },
        { "DC only", [] (float* o) { std::fill_n (o, kCycle, 3.0f); }, {} },
        { "all NaN", [] (float* o) { std::fill_n (o, kCycle, nan); }, {} },
        { "infinities", [] (float* o) { for (int n = 0; n < kCycle; ++n) o[n] = n % 2 ? inf : -inf; }, {} },
        { "a tone below the silence floor", [&] (float* o) { tone (o, 1e-12f); }, {} },
        { "a tone with NaN and infinities",
          [&] (float* o) { tone (o, 1.0f); o[5] = nan; o[700] = inf; o[2047] = -inf; },
          [&] (float* o) { tone (o, 1.0f); o[5] = o[700] = o[2047] = 0.0f; } },
        { "NaN on a DC offset", [] (float* o) { std::fill_n (o, kCycle, 0.5f); o[9] = nan; },
          [] (float* o) { std::fill_n (o, kCycle, 0.5f); o[9] = 0.0f; } },
    };
    const int count = (int) std::size (cases);
    const auto got = Wavetable::build ([&] (int f, float* out) { if (f < count) cases[f].fill (out); });
    // The reference table gets input with the bad samples already set to 0. Cases without an
    // expected fill write nothing, so their reference frames must come out as zeros.
    const auto want = Wavetable::build ([&] (int f, float* out) {
        if (f < count && cases[f].expected)
            cases[f].expected (out);
    });
    for (int f = 0; f < count; ++f)
        for (int level = 0; level < Wavetable::kLevels; ++level)
        {
            const float* row = got->row (f, level);
            const float* ref = want->row (f, level);
            int differ = 0, nonZero = 0;
            for (int s = 0; s < Wavetable::kRow; ++s)
            {
                differ += row[s] == ref[s] ? 0 : 1;
                nonZero += ref[s] != 0.0f ? 1 : 0;
            }
            EXPECT_EQ (differ, 0) << cases[f].what << ", level " << level;
            // Guards the comparison itself: two silent rows would also be equal, so the reference
            // must hold a signal exactly when the case expects one.
            EXPECT_EQ (nonZero > 0, (bool) cases[f].expected) << cases[f].what << ", level " << level;
        }
}

// Rebuilds each cycle from a formula over the phase x, from 0 up to 1, then removes the mean and
// scales by the peak as the builder should, and compares sample by sample.
TEST (WavetableFamilies, LevelZeroIsTheGeneratedCycleWithoutDcScaledToPeakOne)
{
    const auto sine = [] (double x) { return std::sin (2.0 * M_PI * x); };
    struct Case
    {
        const char* what;
        int table, frame;
        std::function<double (double x)> shape;
    };
    const Case cases[] = {
        { "table 0 frame 0: saturated sine", 0, 0, [&] (double x) { return std::tanh (sine (x)) / std::tanh (1.0); } },
        { "table 0 frame 31: square", 0, 31, [] (double x) { return x < 0.5 ? 1.0 : -1.0; } },
        { "family 15 variant 0 frame 0: narrow pulse", 120, 0, [] (double x) { return x < 0.01 ? 1.0 : 0.0; } },
        { "family 15 variant 3 frame 31: four pulses", 123, 31,
          [] (double x) { return 4.0 * x - std::floor (4.0 * x) < 0.13 ? 1.0 : 0.0; } },
        { "family 3 frame 0: plain sine", 24, 0, sine },
        { "family 7 variant 0 frame 0: saw", 56, 0, [] (double x) { return 2.0 * x - 1.0; } },
        { "family 1 variant 1 frame 0: square, saw and shifted square", 9, 0,
          [] (double x) {
              // At x = 0 this is 6/7 - 1/7 = 5/7. Weighted by 0.6 it gives 0.4286, and the shifted
              // square, still in its low half there, brings the sum to 0.0286.
              const double mix = (x < 0.5 ? 1.0 : -1.0) * 6.0 / 7.0 + (2.0 * x - 1.0) / 7.0;
              return mix * 0.6 + (x + 0.5 - std::floor (x + 0.5) < 0.5 ? 0.4 : -0.4);
          } },
        { "family 9 variant 0 frame 31: 64 steps of 3 levels", 72, 31,
          [&] (double x) { return std::round (sine (std::floor (64.0 * x) / 64.0) * 3.0) / 3.0; } },
    };
    for (const auto& c : cases)
    {
        std::vector<double> expected ((size_t) kCycle);
        double mean = 0.0;
        for (int n = 0; n < kCycle; ++n)
        {
            // Rounded through float because the generator writes floats; the mean and peak are
            // then taken from the same values the builder sees.
            expected[(size_t) n] = (double) (float) c.shape ((double) n / kCycle);
            mean += expected[(size_t) n] / kCycle;
        }
        double peak = 0.0;
        for (double& v : expected)
        {
            // The peak is measured after the mean is gone. The narrow pulse is 1 for 21 of 2048
            // samples, so its mean is 0.01025 and its peak 0.98975, not 1.
            v -= mean;
            peak = std::max (peak, std::abs (v));
        }
        const auto table = buildTable (c.table);
        const float* row = table->row (c.frame, 0);
        double worst = 0.0;
        for (int n = 0; n < kCycle; ++n)
            worst = std::max (worst, std::abs (row[n] - expected[(size_t) n] / peak));
        EXPECT_LT (worst, 3e-6) << c.what;
    }
}

TEST (WavetableFamilies, SpectraHoldTheirHarmonicsAndNoOthers)
{
    // The square's sampled spectrum: odd harmonics only, falling as 1 / sin (pi h / 2048).
    const auto square = [] (int top) {
        return [top] (int h) {
            // Relative to harmonic 1, so harmonic 3 is close to 1/3. The cut at top stands for the
            // band limit of the level under test.
            return (h % 2 == 1 && h <= top) ? std::sin (M_PI / kCycle) / std::sin (M_PI * h / kCycle) : 0.0;
        };
    };
    const auto organ4 = [] (double partial) {
        return [partial] (int h) { return h == 2 ? 1.0 : ((h == 4 || h == 8 || h == 12) ? partial : 0.0); };
    };
    Draws sparse { 500 };
    std::vector<double> a (64);
    for (double& v : a)
        v = sparse.next() > 0.6 ? sparse.next() : 0.0;
    // Index plus one gives the harmonic number. The first harmonic present serves as the
    // reference, since harmonic 1 may have been skipped.
    const int firstSparse = (int) (std::find_if (a.begin(), a.end(), [] (double v) { return v > 0.0; }) - a.begin()) + 1;
    Draws drawsA { 900 };
    std::vector<double> blendA (128);
    for (int i = 0; i < 128; ++i)
        blendA[(size_t) i] = drawsA.next() / (1.0 + 0.15 * i);
    Draws noisy { 1234 };
    std::vector<double> noisyAmp (601);
    for (int k = 1; k <= 600; ++k)
    {
        // The amplitude must be drawn before the phase. The phase does not show in an amplitude
        // spectrum, but leaving out its draw would move every later amplitude to another random
        // number.
        noisyAmp[(size_t) k] = std::pow ((double) k, -1.8) * (noisy.next() + 0.3);
        noisy.next(); // the phase's draw
    }

    struct Case
    {
        const char* what;
        // Amplitudes are compared as ratios to the reference harmonic, which cancels the gain
        // applied when the frame is scaled to its peak. The reference must be a harmonic that is
        // present.
        int table, frame, level, reference;
        std::function<double (int h)> relative; // amplitude of harmonic h over the reference's; 0 for none
    };
    const Case cases[] = {
        { "square at level 3: odd harmonics to 127", 0, 31, 3, 1, square (128) },
        { "square at level 7: odd harmonics to 7", 0, 31, 7, 1, square (8) },
        { "organ variant 4, frame 0: partials at 0.1", 36, 0, 0, 2, organ4 (0.1) },
        { "organ variant 4, frame 31: partials at 1.3", 36, 31, 0, 2, organ4 (1.3) },
        { "organ variant 0: harmonics 1 to 3", 32, 31, 0, 1, [] (int h) { return h <= 3 ? 1.0 : 0.0; } },
        { "family 12 variant 7 frame 0: odd harmonics", 103, 0, 0, 3,
          [] (int h) { return h == 1 ? 13.5 : (h % 2 == 1 && h <= 300 ? 9.0 / (h * h) : 0.0); } },
        { "family 12 variant 7 frame 31: even harmonics and the fundamental", 103, 31, 0, 2,
          [] (int h) { return h == 1 ? 2.0 : (h % 2 == 0 && h <= 300 ? 4.0 / (h * h) : 0.0); } },
        { "family 11 variant 0 frame 31: the sparse drawn spectrum", 88, 31, 0, firstSparse,
          [&] (int h) {
              const auto amp = [&] (int k) { return a[(size_t) k - 1] * std::pow ((double) k, -0.2); };
              return h <= 64 ? amp (h) / amp (firstSparse) : 0.0;
          } },
        { "family 14 variant 0 frame 0: the first drawn table", 112, 0, 0, 1,
          [&] (int h) { return h <= 128 ? blendA[(size_t) h - 1] / blendA[0] : 0.0; } },
        { "family 6 variant 0 frame 0: amplitude draw before phase draw", 48, 0, 0, 1,
          [&] (int h) { return h <= 600 ? noisyAmp[(size_t) h] / noisyAmp[1] : 0.0; } },
    };
    for (const auto& c : cases)
    {
        const auto table = buildTable (c.table);
        const auto amps = harmonics::spectrum (table->row (c.frame, c.level), kCycle);
        const double ref = amps[(size_t) c.reference];
        // With a reference near 0 every expected amplitude would be near 0 too, and a silent row
        // would pass.
        ASSERT_GT (ref, 1e-3) << c.what;
        int wrong = 0;
        for (int h = 1; h <= kLastBin; ++h)
        {
            const double expected = c.relative (h) * ref;
            // The fixed part alone applies to absent harmonics; present ones also get 0.01
            // percent. An expected 0.5 may be off by 0.000052.
            if (std::abs (amps[(size_t) h] - expected) > 2e-6 + 1e-4 * expected)
            {
                if (wrong++ == 0)
                    ADD_FAILURE() << c.what << ": harmonic " << h << " is " << amps[(size_t) h] << ", expected "
                                  << expected;
            }
        }
        EXPECT_EQ (wrong, 0) << c.what;
    }
}

TEST (WavetableFamilies, AdditiveFamiliesAddAndTheOthersWrite)
{
    for (int family = 0; family < 16; ++family)
    {
        const bool adds = family == 2 || family == 4 || family == 5 || family == 6 || (family >= 11 && family <= 14);
        std::vector<float> onZero ((size_t) kCycle, 0.0f), onOffset ((size_t) kCycle, 0.25f);
        // Both calls use the same arguments and must generate the same cycle, so a random family
        // has to restart its draws on each call. The outputs then differ by 0.25 if the family
        // adds to the buffer and by 0 if it overwrites it.
        omb::generate (family, 3, 17, onZero.data());
        omb::generate (family, 3, 17, onOffset.data());
        double worst = 0.0;
        for (int n = 0; n < kCycle; ++n)
            worst = std::max (worst, std::abs (onOffset[(size_t) n] - onZero[(size_t) n] - (adds ? 0.25 : 0.0)));
        EXPECT_LT (worst, 1e-6) << "family " << family << (adds ? " adds" : " writes");
    }

    const std::tuple<int, int, int> outOfRange[] = { { 16, 0, 0 }, { -1, 0, 0 }, { 0, 8, 0 },
                                                     { 3, -1, 0 }, { 0, 0, 32 }, { 2, 0, -1 } };
    for (auto [family, variant, frame] : outOfRange)
    {
        // Filled with 0.5 and compared exactly, so clearing, writing or adding would each be
        // noticed. Every tuple has just one argument out of range.
        std::vector<float> out ((size_t) kCycle, 0.5f);
        omb::generate (family, variant, frame, out.data());
        EXPECT_EQ (out, std::vector<float> ((size_t) kCycle, 0.5f)) << family << " " << variant << " " << frame;
    }
}

TEST (WavetableAdditive, AddsTheHarmonicSumUpToHarmonic1023)
{
    using Fn = std::function<double (int)>;
    struct Case
    {
        const char* what;
        int count;
        Fn amp, phase;
        float offset; // already in the buffer
    };
    const double amps3[] = { 0.5, 0.25, 1.0 }, phases3[] = { 0.3, 1.1, -2.0 };
    const Case cases[] = {
        { "three harmonics with phases, added to what is there", 3, [&] (int k) { return amps3[k - 1]; },
          [&] (int k) { return phases3[k - 1]; }, 0.125f },
        { "an empty phase function is phase 0", 5, [] (int k) { return 1.0 / k; }, {}, 0.0f },
        { "count 0 adds nothing", 0, [] (int) { return 1.0; }, {}, 0.25f },
        { "a negative count adds nothing", -3, [] (int) { return 1.0; }, {}, 0.0f },
        { "count 1023 uses every harmonic below the Nyquist bin", 1023, [] (int k) { return 1e-3 * (1 + k % 7); },
          [] (int k) { return 0.01 * k; }, 0.0f },
        { "a larger count stops at 1023", 5000, [] (int k) { return 1e-3 * (1 + k % 5); },
          [] (int k) { return -0.02 * k; }, 0.0f },
    };
    for (const auto& c : cases)
    {
        // Records the order of the calls as well as their number: amplitude, then phase, for each
        // harmonic in turn. Callbacks that draw random numbers depend on that order.
        std::vector<std::pair<char, int>> calls;
        const Fn amp = [&] (int k) { calls.push_back ({ 'a', k }); return c.amp (k); };
        const Fn phase = [&] (int k) { calls.push_back ({ 'p', k }); return c.phase (k); };
        std::vector<float> out ((size_t) kCycle, c.offset);
        // The recording wrapper is never empty itself. Passing it when the case has no phase would
        // call an empty std::function, which throws.
        omb::additive (out.data(), c.count, amp, c.phase ? phase : Fn {});

        // Sampled at 2048 points, harmonic 1025 would fold back onto 1023, hence the limit. A
        // negative count leaves top below 1, so the loops do not run.
        const int top = std::min (c.count, 1023);
        std::vector<std::pair<char, int>> expectedCalls;
        for (int k = 1; k <= top; ++k)
        {
            expectedCalls.push_back ({ 'a', k });
            if (c.phase)
                expectedCalls.push_back ({ 'p', k });
        }
        EXPECT_EQ (calls, expectedCalls) << c.what;

        double worst = 0.0;
        std::vector<float> added ((size_t) kCycle);
        for (int n = 0; n < kCycle; ++n)
        {
            double sum = c.offset;
            for (int k = 1; k <= top; ++k)
                sum += c.amp (k) * std::sin (2.0 * M_PI * k * n / kCycle + (c.phase ? c.phase (k) : 0.0));
            worst = std::max (worst, std::abs (out[(size_t) n] - sum));
            // The offset is taken off again so that the Nyquist check sees only what the call
            // added.
            added[(size_t) n] = out[(size_t) n] - c.offset;
        }
        EXPECT_LT (worst, 1e-5) << c.what;
        EXPECT_LT (harmonics::amplitude (added.data(), kCycle, kLastBin), 1e-7) << c.what << ": Nyquist bin";
    }
}
