// Small numeric helpers of the voices and the LFO: control reads, decay factors and random draws.
#pragma once

#include "engine/dsp/InlineMath.h"
#include "model/SeedMath.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace trv::voice
{
using trv::nextRandom;
using trv::unitOf;

// A control limited to lo..hi; NaN reads as lo.
inline float clampControl (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        return lo;
    return v > hi ? hi : v;
}

// A control held at lo or above; NaN reads as lo.
inline float atLeast (float v, float lo) noexcept { return v >= lo ? v : lo; }

// A choice control: the nearest integer (halves to even), limited to lo..hi; NaN reads as lo.
inline int roundControl (float v, int lo, int hi) noexcept
{
    return (int) inlinemath::nearestEven (clampControl (v, (float) lo, (float) hi));
}

// A pitch envelope depth in semitones, held to +-1200 (100 octaves: the swept frequency stays a finite
// float); NaN reads as 0.
inline float pitchDepth (float semitones) noexcept
{
    return semitones == semitones ? clampControl (semitones, -1200.0f, 1200.0f) : 0.0f;
}

// Per-sample factor that falls by 60 dB in t seconds (at least 0.4 ms).
inline float decayFactor (float t, float rate) noexcept
{
    return std::exp (-6.9078f / (atLeast (t, 0.0004f) * rate));
}

// A decay factor kept with the time and rate it was worked out for: most render calls repeat both.
struct KeptDecay
{
    float seconds = std::numeric_limits<float>::quiet_NaN(), rate = 0.0f, factor = 1.0f;

    float operator() (float t, float sampleRate) noexcept
    {
        if (! (t == seconds && sampleRate == rate))
        {
            seconds = t;
            rate = sampleRate;
            factor = decayFactor (t, sampleRate);
        }
        return factor;
    }
};

inline float exp2Of (float x) noexcept { return std::exp2 (x); }
inline float expOf (float x) noexcept { return std::exp (x); }

// Function (x), kept with the x it was worked out for: most chunks repeat it.
template <float (*Function) (float) noexcept>
struct Kept
{
    float x = std::numeric_limits<float>::quiet_NaN(), value = 1.0f;

    float operator() (float v) noexcept
    {
        if (! (v == x))
        {
            x = v;
            value = Function (v);
        }
        return value;
    }
};

using KeptExp2 = Kept<exp2Of>; // 2 to the power x
using KeptExp = Kept<expOf>;   // e to the power x

inline float signedOf (uint32_t x) noexcept { return 2.0f * unitOf (x) - 1.0f; }

// Phases that run past a cycle keep only their fraction: a step may exceed a whole cycle.
inline double wrap (double p) noexcept { return (p >= 1.0 || p < 0.0) ? p - std::floor (p) : p; }
} // namespace trv::voice
