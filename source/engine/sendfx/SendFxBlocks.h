// Small building blocks shared by the send-effect families: one-pole filters, phases, control steps and
// delay-line taps.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include "engine/dsp/InlineMath.h"
#include "engine/dsp/RepeatedAdd.h"
#include "engine/dsp/VectorClones.h"

namespace trv::sendfx
{
// The longest run that the families process stage by stage, in samples: long enough that the work per run
// on each line is shared among many samples (the reverb's shortest taps cut its runs a little above it).
inline constexpr int maxRun = 128;

inline constexpr double twoPi = 6.283185307179586;
inline constexpr float twoPiF = 6.2831853f;

// Coefficient of a one-pole low-pass at f Hz.
inline float onePoleCoef (float hz, float sampleRate) noexcept
{
    return std::exp (-twoPiF * hz / sampleRate);
}

inline float lowPass (float& state, float x, float coef) noexcept
{
    state = state * coef + x * (1.0f - coef);
    return state;
}

// x minus its own low-pass: a one-pole high-pass.
inline float highPass (float& state, float x, float coef) noexcept
{
    return x - lowPass (state, x, coef);
}

// floor (x), inline; the phases it serves stay far below 2^23, and NaN passes through.
inline float floorOf (float x) noexcept
{
    if (! (std::abs (x) < 8388608.0f))
        return x;
    const float whole = (float) (int) x;
    return whole > x ? whole - 1.0f : whole;
}

// floor (x) for doubles, inline, within the same bounds.
inline double floorOf (double x) noexcept
{
    if (! (std::abs (x) < 4503599627370496.0))
        return x;
    const double whole = (double) (int64_t) x;
    return whole > x ? whole - 1.0 : whole;
}

template <typename T>
inline void advancePhase (T& phase, T increment) noexcept
{
    phase += increment;
    if (phase >= T (1))
        phase -= T (1);
}

// `count` calls of advancePhase, as they would leave the phase.
template <typename T>
inline void advancePhase (T& phase, T increment, int count) noexcept
{
    while (count > 0)
    {
        count -= addWithinUnit (phase, increment, count);
        if (count > 0)
        {
            advancePhase (phase, increment);
            --count;
        }
    }
}

// The same, each phase it passes kept in `each`.
template <typename T>
inline void advancePhase (T& phase, T increment, T* each, int count) noexcept
{
    for (int i = 0; i < count;)
    {
        i += addWithinUnit (phase, increment, count - i, each + i);
        if (i < count)
        {
            advancePhase (phase, increment);
            each[i++] = phase;
        }
    }
}

// phase += step, then phase minus floor (phase), `count` times, as the one-at-a-time loop leaves it.
inline void wrapPhase (float& phase, float step, int count) noexcept
{
    while (count > 0)
    {
        count -= addWithinUnit (phase, step, count);
        if (count > 0)
        {
            phase += step;
            phase -= floorOf (phase);
            --count;
        }
    }
}

// What a bus may still hold when it counts as silent. Each family's feedback gain is below 1 (SendFx::decays
// checks it; with FTZ on what is held then only shrinks), so the energy held stays below that of every line
// sample at this bound: at most 2^19 samples a family, 1e-15 x 2^9.5 x 3.2 (a loop gain of 0.95) or about
// 2e-12 for any sample of the bus's future output or of its difference from a bus that went on computing.
// Past the master chain's largest gains (returns, equaliser, makeup, drive and volume, together under 10^4)
// that stays below 1e-7. Where the gain can reach 1, only exact zeros count as silent.
inline constexpr float settleBound = 1e-15f;

// |x| as its bits, which order like the magnitudes; a NaN's are larger than any number's.
inline int32_t magnitudeBits (float x) noexcept { return std::bit_cast<int32_t> (x) & 0x7FFFFFFF; }

// The largest |x[i]| of values written to a line; a NaN counts as larger than any number.
inline float writePeak (const float* x, int n) noexcept
{
    int32_t peakBits = 0;
    for (int i = 0; i < n; ++i)
        peakBits = std::max (peakBits, magnitudeBits (x[i]));
    return std::bit_cast<float> (peakBits);
}

// A control's step: nearest integer, ties to even, held to 0..last (NaN gives 0).
inline int controlStep (float x, int last) noexcept
{
    if (! (x > 0.0f))
        return 0;
    if (x >= (float) last)
        return last;
    return (int) inlinemath::nearestEven (x);
}

// A fractional delay split once: read `back` and `back - 1` samples before the write position, the latter
// by `weight`.
struct Fraction
{
    int back;
    double weight;
};

// d is held to 1 .. mask - 2 (NaN becomes 1); a whole d reads its own sample with weight 0.
inline Fraction splitDelay (float delay, int mask) noexcept
{
    float d = delay;
    if (! (d >= 1.0f))
        d = 1.0f;
    else if (d > (float) (mask - 2))
        d = (float) (mask - 2);
    const int whole = (int) d;
    const float below = d - (float) whole;
    return below > 0.0f ? Fraction { whole + 1, 1.0 - below } : Fraction { whole, 0.0 };
}

// splitDelay over a run, without branches so that the loop vectorises: the same backs and weights.
inline void splitDelays (const float* delay, int mask, int* back, double* weight, int count) noexcept
{
    const float longest = (float) (mask - 2);
    for (int i = 0; i < count; ++i)
    {
        float d = delay[i];
        d = inlinemath::select (d >= 1.0f, d, 1.0f);
        d = inlinemath::select (d > longest, longest, d);
        const int whole = (int) d;
        const float below = d - (float) whole;
        const int fractional = below > 0.0f;
        back[i] = whole + fractional;
        weight[i] = (1.0 - (double) below) * (double) fractional;
    }
}

// The interpolation of a tap between the older sample a and the newer b, in double precision.
inline float interpolate (float a, float b, double weight) noexcept { return (float) (a + (b - a) * weight); }

// A run of count samples of a power-of-two ring from index `from` (any integer): in place where it doesn't
// cross the ring's end, else copied into scratch.
inline const float* readRun (const float* ring, int mask, int from, float* scratch, int count) noexcept
{
    from &= mask;
    const int first = mask + 1 - from;
    if (count <= first)
        return ring + from;
    std::copy (ring + from, ring + mask + 1, scratch);
    std::copy (ring, ring + (count - first), scratch + first);
    return scratch;
}

// Where to compute a run that goes to ring index `at`: in place where it fits before the ring's end, else
// in scratch, which finishWrite then copies across the end.
inline float* writeRun (float* ring, int mask, int at, float* scratch, int count) noexcept
{
    at &= mask;
    return count <= mask + 1 - at ? ring + at : scratch;
}

inline void finishWrite (float* ring, int mask, int at, const float* run, int count) noexcept
{
    at &= mask;
    const int first = mask + 1 - at;
    if (count <= first)
        return;
    std::copy (run, run + first, ring + at);
    std::copy (run + first, run + count, ring);
}

// The longest run, at most `remaining`, whose taps, all at least `shortest` samples back, read nothing that
// the run itself writes.
inline int runLength (float shortest, int remaining) noexcept
{
    const int fits = shortest >= 2.0f ? (int) std::min (shortest, (float) maxRun + 1.0f) - 1 : 1;
    return std::min (fits, remaining);
}

// Fractional taps over a run of at most maxRun samples: sample i taps delay[i] back from write position
// pos + i. At one delay for the whole run the taps read one contiguous stretch.
[[gnu::always_inline]] inline void tapRun (const float* ring, int mask, int pos, const float* delay, bool oneDelay,
                                           float* out, int count) noexcept
{
    if (oneDelay)
    {
        const Fraction f = splitDelay (delay[0], mask);
        float scratch[maxRun + 1];
        const float* raw = readRun (ring, mask, pos - f.back, scratch, count + 1);
        for (int i = 0; i < count; ++i)
            out[i] = interpolate (raw[i], raw[i + 1], f.weight);
        return;
    }
    int back[maxRun];
    double weight[maxRun];
    splitDelays (delay, mask, back, weight, count);
    int longest = 0, shortest = mask;
    for (int i = 0; i < count; ++i)
    {
        longest = std::max (longest, back[i]);
        shortest = std::min (shortest, back[i]);
    }
    if (longest - shortest <= 1)
    {
        // A slowly moving delay: one stretch holds every pair, and each sample picks its pair by whether
        // it reads one sample further on, so the loop has no gathers.
        float scratch[maxRun + 2];
        const float* raw = readRun (ring, mask, pos - longest, scratch, count + 2);
        for (int i = 0; i < count; ++i)
        {
            const bool later = back[i] != longest;
            const float a = inlinemath::select (later, raw[i + 1], raw[i]);
            const float b = inlinemath::select (later, raw[i + 2], raw[i + 1]);
            out[i] = interpolate (a, b, weight[i]);
        }
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const int from = pos + i - back[i];
        out[i] = interpolate (ring[from & mask], ring[(from + 1) & mask], weight[i]);
    }
}
} // namespace trv::sendfx
