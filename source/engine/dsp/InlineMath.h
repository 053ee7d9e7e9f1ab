// Float sine, cosine, exponentials, log10 and a peak as inline code: loops over them vectorise and keep
// their state in registers.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// Each function but the short series works in double precision and rounds once, so its result is the
// float nearest the true value (the C library's float functions are within a unit or two in the last
// place of it). The angle functions reduce by whole turns and are meant for the engine's angles, phases
// times 2 pi: |angle| well below 1e9. Choices are bit selects and integer arithmetic on the bit patterns,
// never branches, so that loops over these functions vectorise.
namespace trv::inlinemath
{
// The nearest integer, halves to even, for |v| <= 2^22, as nearbyint gives it: adding 1.5 x 2^23 leaves
// no fraction bits, so the sum itself rounds.
inline float nearestEven (float v) noexcept
{
    constexpr float noFraction = 12582912.0f;
    return (v + noFraction) - noFraction;
}

// a where the condition holds, else b, as bit operations: a loop choosing this way still vectorises.
inline float select (bool condition, float a, float b) noexcept
{
    const uint32_t mask = 0u - (uint32_t) condition;
    return std::bit_cast<float> ((std::bit_cast<uint32_t> (a) & mask) | (std::bit_cast<uint32_t> (b) & ~mask));
}

// x held to -limit..limit by bit selects; a NaN passes, as through std::clamp.
inline float held (float x, float limit) noexcept
{
    const float low = select (x < -limit, -limit, x);
    return select (low > limit, limit, low);
}

namespace detail
{
    // Adding and subtracting 1.5 x 2^52 rounds a double below 2^51 to the nearest integer, ties to even.
    inline constexpr double roundingBias = 6755399441055744.0;

    // 1 / (2 pi) split so that a float times the high part is exact in double.
    inline constexpr double turnsHigh = 0.15915494272485375;
    inline constexpr double turnsLow = 3.6704158172530464e-10;
    inline constexpr double twoPi = 6.283185307179586;

    inline constexpr float infinity = std::numeric_limits<float>::infinity();

    // The angle in turns minus its nearest whole turn, in -0.5..0.5, without losing the small fractions.
    inline double fractionOfTurn (float angle) noexcept
    {
        const double high = (double) angle * turnsHigh;
        const double whole = (high + roundingBias) - roundingBias;
        return (high - whole) + (double) angle * turnsLow;
    }

    // sin (2 pi v) for v in -0.25..0.25 (a Taylor series to the 17th power, error below 1e-13).
    inline double sinOfQuarterTurn (double v) noexcept
    {
        const double x = v * twoPi;
        const double x2 = x * x;
        double p = 1.0 / 355687428096000.0;
        p = p * x2 - 1.0 / 1307674368000.0;
        p = p * x2 + 1.0 / 6227020800.0;
        p = p * x2 - 1.0 / 39916800.0;
        p = p * x2 + 1.0 / 362880.0;
        p = p * x2 - 1.0 / 5040.0;
        p = p * x2 + 1.0 / 120.0;
        p = p * x2 - 1.0 / 6.0;
        return x + x * x2 * p;
    }

    // The same series in Estrin's order, pairs of terms and then pairs of pairs: its result is ready in
    // about half the time, at two more operations. For a double or lanes of doubles (through references,
    // which tie no calling convention to the vectors).
    template <typename Double>
    [[gnu::always_inline]] inline void sinOfQuarterTurnSoon (const Double& v, Double& sine) noexcept
    {
        const Double x = v * twoPi;
        const Double x2 = x * x;
        const Double x4 = x2 * x2;
        const Double p01 = -1.0 / 6.0 + x2 * (1.0 / 120.0);
        const Double p23 = -1.0 / 5040.0 + x2 * (1.0 / 362880.0);
        const Double p45 = -1.0 / 39916800.0 + x2 * (1.0 / 6227020800.0);
        const Double p67 = -1.0 / 1307674368000.0 + x2 * (1.0 / 355687428096000.0);
        sine = x + (x * x2) * ((p01 + x4 * p23) + (x4 * x4) * (p45 + x4 * p67));
    }

    // u in -0.5..0.5 as the v in 0..0.25 with sin (2 pi v) = |sin (2 pi u)|: the sine is symmetric about
    // a quarter turn, and 0.5 - |u| is exact wherever it is the smaller one.
    inline double quarterOfTurn (double u) noexcept
    {
        const double w = std::abs (u);
        const double folded = 0.5 - w;
        return folded < w ? folded : w;
    }

    // sin (2 pi u) for u in -0.5..0.5; the sign goes on last, so that -0 stays -0.
    inline double sinOfTurn (double u) noexcept { return std::copysign (sinOfQuarterTurn (quarterOfTurn (u)), u); }

    // cos (2 pi u) = sin (2 pi (0.25 - |u|)), exact for the |u| near 0.25 where the cosine is small.
    inline double cosOfTurn (double u) noexcept { return sinOfQuarterTurn (0.25 - std::abs (u)); }

    // 2^x for |x| up to 1000 or NaN: a Taylor series of e^(f ln 2) on the fraction (error below 1e-14),
    // scaled by the whole part.
    inline double exp2Of (double x) noexcept
    {
        const double biased = x + roundingBias;
        const double g = (x - (biased - roundingBias)) * 0.6931471805599453;
        double p = 1.0 / 39916800.0;
        p = p * g + 1.0 / 3628800.0;
        p = p * g + 1.0 / 362880.0;
        p = p * g + 1.0 / 40320.0;
        p = p * g + 1.0 / 5040.0;
        p = p * g + 1.0 / 720.0;
        p = p * g + 1.0 / 120.0;
        p = p * g + 1.0 / 24.0;
        p = p * g + 1.0 / 6.0;
        p = p * g + 0.5;
        p = p * g + 1.0;
        p = p * g + 1.0;
        // The low bits of the biased sum hold the whole part, which becomes the exponent of the scale.
        const uint64_t whole = std::bit_cast<uint64_t> (biased) - std::bit_cast<uint64_t> (roundingBias);
        return p * std::bit_cast<double> ((whole + 1023) << 52);
    }
} // namespace detail

inline float sin (float angle) noexcept { return (float) detail::sinOfTurn (detail::fractionOfTurn (angle)); }

// sin for a loop that waits on each result, such as an oscillator's feedback, in double throughout: a
// one-step turn reduction and the series in a shallower order, so that the result comes sooner. Within
// 1e-13 of the true sine for angles up to a thousand turns; the reduction loses about 1e-16 a turn.
inline double sinSoon (double angle) noexcept
{
    const double turns = angle * 0.15915494309189535;
    const double u = turns - ((turns + detail::roundingBias) - detail::roundingBias);
    double magnitude;
    detail::sinOfQuarterTurnSoon (detail::quarterOfTurn (u), magnitude);
    return std::copysign (magnitude, u);
}

// Four doubles side by side, for the sines of independent chains that run in step.
using Lanes = double __attribute__ ((vector_size (32)));

// sinSoon of each lane into sine: the same operations in the same order, lane by lane, so each lane's result
// is the scalar one bit for bit.
[[gnu::always_inline]] inline void sinSoon (const Lanes& angle, Lanes& sine) noexcept
{
    using Bits = int64_t __attribute__ ((vector_size (32)));
    constexpr int64_t signBit = std::numeric_limits<int64_t>::min();
    const Lanes turns = angle * 0.15915494309189535;
    const Lanes u = turns - ((turns + detail::roundingBias) - detail::roundingBias);
    const Bits uBits = (Bits) u;
    const Lanes w = (Lanes) (uBits & ~signBit);
    const Lanes folded = 0.5 - w;
    const Lanes v = folded < w ? folded : w;

    Lanes magnitude;
    detail::sinOfQuarterTurnSoon (v, magnitude);
    sine = (Lanes) (((Bits) magnitude & ~signBit) | (uBits & signBit));
}

inline float cos (float angle) noexcept { return (float) detail::cosOfTurn (detail::fractionOfTurn (angle)); }

inline void sinCos (float angle, float& s, float& c) noexcept
{
    const double u = detail::fractionOfTurn (angle);
    s = (float) detail::sinOfTurn (u);
    c = (float) detail::cosOfTurn (u);
}

inline float tan (float angle) noexcept
{
    const double u = detail::fractionOfTurn (angle);
    return (float) (detail::sinOfTurn (u) / detail::cosOfTurn (u));
}

// Past the limits held here the float results are already infinite or zero.
inline float exp2 (float x) noexcept { return (float) detail::exp2Of ((double) held (x, 200.0f)); }

inline float exp (float x) noexcept
{
    return (float) detail::exp2Of ((double) held (x, 140.0f) * 1.4426950408889634);
}

// e^x for |x| up to 1/32, such as the factors of slow one-pole decays, for a loop that waits on each
// result: the series to x^4 (the rest is below 3e-10) in float steps, so the one function here that
// may miss the nearest float, by one unit in the last place at most.
inline float expNearZero (float x) noexcept
{
    const float x2 = x * x;
    return (1.0f + x) + x2 * ((0.5f + x * (1.0f / 6.0f)) + x2 * (1.0f / 24.0f));
}

// 10^x
inline float pow10 (float x) noexcept
{
    return (float) detail::exp2Of ((double) held (x, 60.0f) * 3.321928094887362);
}

inline float log10 (float x) noexcept
{
    // x = 2^e m with m in 0.707..1.414, read off the bits of x as a double (where a denormal float is
    // normal): the offset keeps the difference from sqrt(1/2)'s bits positive for the exponent shift.
    const uint64_t bits = std::bit_cast<uint64_t> ((double) x);
    const uint64_t exponentPlus1024 = (bits - 0x3FE6A09E667F3BCDull + (1ull << 62)) >> 52;
    const double m = std::bit_cast<double> (bits - ((exponentPlus1024 - 1024) << 52));
    const double e = std::bit_cast<double> (0x4330000000000000ull + exponentPlus1024) - 4503599627371520.0;

    // ln m = 2 atanh (s), s = (m - 1) / (m + 1), |s| below 0.172: the series to s^17 is exact in double.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double p = 1.0 / 17.0;
    p = p * s2 + 1.0 / 15.0;
    p = p * s2 + 1.0 / 13.0;
    p = p * s2 + 1.0 / 11.0;
    p = p * s2 + 1.0 / 9.0;
    p = p * s2 + 1.0 / 7.0;
    p = p * s2 + 1.0 / 5.0;
    p = p * s2 + 1.0 / 3.0;
    p = p * s2 + 1.0;
    const float finite = (float) ((e * 0.6931471805599453 + 2.0 * s * p) * 0.4342944819032518);

    // Zero gives minus infinity, infinity itself, and negative numbers and NaN give NaN.
    using detail::infinity;
    const float special = select (x == 0.0f, -infinity, select (x > 0.0f, x, std::numeric_limits<float>::quiet_NaN()));
    return select ((x > 0.0f) & (x < infinity), finite, special);
}

// Whether x holds nothing but zeros, of either sign; a NaN is not one. On the bits, so that it vectorises,
// in stretches, so that sound is found early.
inline bool allZero (const float* x, int n) noexcept
{
    constexpr int stretch = 64;
    for (int start = 0; start < n; start += stretch)
    {
        const int end = std::min (start + stretch, n);
        uint32_t bits = 0;
        for (int i = start; i < end; ++i)
            bits |= std::bit_cast<uint32_t> (x[i]) << 1;
        if (bits != 0)
            return false;
    }
    return true;
}

// The largest |x[i]|, NaNs passed over, 0 for none. Taken on the bits: for floats of one sign their order
// is the integers' order, and an integer maximum vectorises where a float one may not.
inline float peakOf (const float* x, int n) noexcept
{
    constexpr int32_t infinityBits = 0x7F800000;
    int32_t peakBits = 0;
    for (int i = 0; i < n; ++i)
    {
        const int32_t bits = std::bit_cast<int32_t> (x[i]) & 0x7FFFFFFF;
        peakBits = std::max (peakBits, bits > infinityBits ? 0 : bits);
    }
    return std::bit_cast<float> (peakBits);
}
} // namespace trv::inlinemath
