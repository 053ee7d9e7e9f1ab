// The sixteen generator families of the wavetables, and the additive synthesis several of them use.
#include "omb/Wavetable.h"

#include "omb/WavetableTables.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace omb
{
namespace
{
// Computes one 2048-sample cycle per call from a family, a variant and a frame. The variant fixes
// a family's shape parameters and the frame sweeps them from one end to the other. Some families
// evaluate a function of the phase and overwrite the buffer; the others describe harmonics to the
// additive synthesis, which sums into it, so the buffer must come in zeroed. Random draws start
// from fixed seeds, so a rebuilt table comes out the same. Levels and DC are left uneven here,
// because the table build removes DC and normalises.
constexpr int kCycle = Wavetable::kCycle;
// In a real transform bin 1024 holds no imaginary part, so a harmonic there could not carry a free
// phase.
constexpr int kHighestHarmonic = kCycle / 2 - 1; // below the Nyquist bin
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Starts at 0 and rises to 1 at a quarter cycle, in step with the sine, so blending the two does
// not cancel.
double tri (double x) { return x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0); }
double saw (double x) { return 2.0 * x - 1.0; }
double sq (double x) { return x < 0.5 ? 1.0 : -1.0; }
// Floor rather than truncation keeps the result in 0..1 for negative input: -0.25 gives 0.75.
double frac (double y) { return y - std::floor (y); }

// Sine, triangle, saw and square in turn as m goes 0..3.
double morph (double x, double m)
{
    const double s = std::sin (kTwoPi * x);
    // Neighbouring pieces agree at m = 1 and m = 2, so a sweep has no jump; 1.5 is half triangle,
    // half saw. Above 3 the last piece would extrapolate, and the callers stay at or below 3.
    if (m < 1.0)
        return s + (tri (x) - s) * m;
    if (m < 2.0)
        return tri (x) + (saw (x) - tri (x)) * (m - 1.0);
    return saw (x) + (sq (x) - saw (x)) * (m - 2.0);
}

// 48-bit linear congruential draws in 0..1, from exactly the given seed.
struct Draws
{
    uint64_t state;

    double next()
    {
        // The product may overflow 64 bits harmlessly: unsigned wrap-around leaves the low 48
        // bits, which are all that is kept, correct.
        state = (state * 25214903917ull + 11ull) & ((1ull << 48) - 1ull);
        // Uses the upper 32 of the 48 bits, as the low bits of such a generator repeat quickly.
        // The result stays below 1.
        return (double) (state >> 16) / 4294967296.0;
    }
};

// One cycle written sample by sample from x = n / kCycle.
template <typename Shape>
void writeCycle (float* out, Shape shape)
{
    for (int n = 0; n < kCycle; ++n)
        out[n] = (float) shape ((double) n / kCycle);
}

// Harmonics up to 3 keep their set level, while higher ones grow from 0.1 to 1.3 times it over the
// frames. A harmonic without a drawbar gets 0.
double drawbarLevel (int variant, int k, double d)
{
    for (int j = 0; j < 9; ++j)
        if (drawbarHarmonics[j] == k)
            return (k <= 3 ? 1.0 : 1.2 * d + 0.1) * sets[variant][j] / 8.0;
    return 0.0;
}
} // namespace

void additive (float* out, int count, const std::function<double (int)>& amp, const std::function<double (int)>& phase)
{
    // The inverse transform scales by 1 / kCycle and a real harmonic takes two bins: kCycle / 2 makes
    // each harmonic's amplitude amp(k) itself.
    constexpr double binScale = kCycle / 2;
    // One per thread: the setup is reused from frame to frame and no instance is shared between
    // threads.
    thread_local const juce::dsp::FFT fft (11);

    std::vector<float> bins ((size_t) 2 * kCycle, 0.0f);
    const int top = std::min (count, kHighestHarmonic);
    for (int k = 1; k <= top; ++k)
    {
        // The amplitude must be asked for before the phase, because a caller may take both from
        // one random sequence.
        const double a = amp (k) * binScale;
        const double p = phase ? phase (k) : 0.0;
        // A sine of phase p has the real part sin p and the imaginary part -cos p. Phase 0 gives
        // (0, -a), a pure sine; a quarter turn gives (a, 0), a cosine.
        bins[(size_t) (2 * k)] = (float) (a * std::sin (p));
        bins[(size_t) (2 * k + 1)] = (float) (-a * std::cos (p));
    }
    fft.performRealOnlyInverseTransform (bins.data());
    for (int n = 0; n < kCycle; ++n)
        out[n] += bins[(size_t) n];
}

void generate (int family, int variant, int frame, float* out)
{
    if (family < 0 || family > 15 || variant < 0 || variant > 7 || frame < 0 || frame >= Wavetable::kFrames)
        return;
    // 31 is the last frame, so d runs from exactly 0 to exactly 1.
    const double d = frame / 31.0;
    const int c = variant;
    const bool odd = (c % 2) == 1;

    switch (family)
    {
        case 0:
        {
            // Drive runs from 1 to 6.6 over the variants; dividing by tanh (g) brings a full-scale
            // peak back to 1.
            const double g = 1.0 + 0.8 * c;
            writeCycle (out, [&] (double x) { return std::tanh (g * morph (x, 3.0 * d)) / std::tanh (g); });
            break;
        }
        case 1:
        {
            const double u = c / 7.0;
            const double width = 0.5 - 0.46 * d;
            writeCycle (out, [&] (double x) {
                const double pulse = x < width ? 1.0 : -1.0;
                const double mix = pulse * (1.0 - u) + saw (x) * u;
                if (! odd)
                    return mix;
                // Odd variants add a second pulse half a cycle away; the weights 0.6 and 0.4 keep
                // the sum within -1..1.
                return mix * 0.6 + (frac (x + 0.5) < width ? 0.4 : -0.4);
            });
            break;
        }
        case 2:
        {
            const double f0 = 70.0 + 18.0 * c;
            // At d = 1 the product is 4; holding r at 3 makes t = 1, which lands on row 4 without
            // reading a row past it.
            const int r = std::min ((int) (4.0 * d), 3);
            const double t = 4.0 * d - r;
            double formant[3];
            for (int j = 0; j < 3; ++j)
                formant[j] = fm[r][j] + (fm[r + 1][j] - fm[r][j]) * t;
            const auto G = [] (double y, double w) { return std::exp (-(y / w) * (y / w)); };
            // Each harmonic is weighed by its distance in frequency from three moving peaks. The
            // small 0.015 / k term keeps harmonics far from the peaks from vanishing.
            additive (out, 200, [&] (int k) {
                const double h = f0 * k;
                return (G (h - formant[0], 80.0) + 0.5 * G (h - formant[1], 120.0) + G (h - formant[2], 160.0) / 3.0)
                           / std::sqrt ((double) k)
                       + 0.015 / k;
            }, {});
            break;
        }
        case 3:
        {
            const double B = ratios[c];
            // The first frame has depth 0 and is a plain sine; variant 7 ends at 12.
            const double I = (c + 5) * d;
            writeCycle (out, [&] (double x) {
                const double theta = kTwoPi * x;
                return std::sin (theta + I * std::sin (B * theta) + 0.35 * I * std::sin ((B + 2.0) * theta));
            });
            break;
        }
        case 4:
            additive (out, 16, [&] (int k) { return drawbarLevel (c, k, d); }, {});
            break;
        case 5:
        {
            // The peak moves from harmonic 1 to 61, slowly at first: halfway it is near 22. Its
            // width grows with it.
            const double T = 1.0 + 60.0 * std::pow (d, 1.5);
            const double W = 0.8 + 0.6 * c;
            additive (out, 200, [&] (int k) {
                const double y = (k - T) / (0.05 * T + W);
                return 1.6 * std::exp (-y * y) + 0.4 / k;
            }, {});
            break;
        }
        case 6:
        {
            Draws draws { (uint64_t) (101 * c + 7 * frame + 1234) };
            const double e = 1.8 - 1.5 * d;
            // Both functions draw from the same sequence, alternating amplitude and phase, so the
            // table depends on the call order in additive. The seed includes the frame, so each
            // frame has its own spectrum.
            additive (out, 600, [&] (int k) { return std::pow ((double) k, -e) * (draws.next() + 0.3); },
                      [&] (int) { return kTwoPi * draws.next(); });
            break;
        }
        case 7:
        {
            const double R = 1.0 + d * (2.0 + 0.75 * c);
            writeCycle (out, [&] (double x) {
                const double y = frac (x * R);
                // A fractional R leaves a jump where the cycle repeats; from variant 4 on, the
                // half-sine window fades both ends to hide it.
                const double win = c >= 4 ? std::sin (kPi * x) : 1.0;
                return win * (odd ? std::sin (kTwoPi * y) : 2.0 * y - 1.0);
            });
            break;
        }
        case 8:
        {
            const double R = 1.0 + d * (2.0 + 1.5 * c);
            writeCycle (out, [&] (double x) {
                const double s = std::sin (kTwoPi * x);
                const double src = c < 4 ? s : s + 0.99 * (tri (x) - s);
                // At R = 1 the peak just reaches 1; a larger R folds it back, and at R = 3 it
                // arrives at -1.
                return std::sin (src * R * kPi / 2.0);
            });
            break;
        }
        case 9:
        {
            const double u = 3.0 * c / 7.0;
            const double S = 64.0 - 6.0 * c;
            const double P = std::exp2 (7.0 - 6.0 * d) + 1.0;
            // Coarse in both directions: the phase is held over S steps and the level rounded to
            // multiples of 1 / P. P falls from 129 to 3, leaving seven levels in the last frame.
            writeCycle (out, [&] (double x) { return std::round (morph (std::floor (S * x) / S, u) * P) / P; });
            break;
        }
        case 10:
        {
            const double R = 1.0 + d * (4.0 + 2.0 * c);
            writeCycle (out, [&] (double x) {
                const double win = odd ? 1.0 - x : std::sin (kPi * x);
                return win * std::cos (kTwoPi * frac (x * R));
            });
            break;
        }
        case 11:
        {
            // Seeded by the variant alone, so all frames share the same sparse partials and just
            // their tilt changes. A second draw is taken for kept entries only, about two in five.
            Draws draws { (uint64_t) (500 + c) };
            double a[64];
            for (double& entry : a)
                entry = draws.next() > 0.6 ? draws.next() : 0.0;
            additive (out, 64, [&] (int k) { return a[k - 1] * std::pow ((double) k, -(1.2 - d)); }, {});
            break;
        }
        case 12:
        {
            const double p = 0.6 + 0.2 * c;
            additive (out, 300, [&] (int k) {
                // Odd harmonics fade out as even ones fade in; the extra 0.5 keeps the fundamental
                // present in the last frame.
                return ((k % 2) == 1 ? 1.0 - d : d) * std::pow ((double) k, -p) + (k == 1 ? 0.5 : 0.0);
            }, {});
            break;
        }
        case 13:
        {
            const double w = 0.02 + 0.125 * (c + 1) * d;
            // A comb over the harmonics: those where k * w is half an odd number vanish, such as
            // 25 and 75 in the first frame, where w is 0.02.
            additive (out, 300, [&] (int k) { return std::abs (std::cos (kPi * k * w)) / k; }, {});
            break;
        }
        case 14:
        {
            // Two separately seeded spectra, the same for every frame, are crossfaded: the first
            // frame is all A, the last all B.
            Draws drawsA { (uint64_t) (900 + c) }, drawsB { (uint64_t) (1900 + c) };
            double A[128], B[128];
            for (int i = 0; i < 128; ++i)
            {
                A[i] = drawsA.next() / (1.0 + 0.15 * i);
                B[i] = drawsB.next() / (1.0 + 0.08 * i);
            }
            additive (out, 128, [&] (int k) { return (1.0 - d) * A[k - 1] + d * B[k - 1]; }, {});
            break;
        }
        default:
        {
            // A whole number of pulses, 1 to 8, fits the cycle, so their spacing stays even across
            // the seam.
            const double q = c + 1;
            const double width = 0.01 + 0.12 * d;
            writeCycle (out, [&] (double x) { return frac (x * q) < width ? 1.0 : 0.0; });
            break;
        }
    }
}
} // namespace omb
