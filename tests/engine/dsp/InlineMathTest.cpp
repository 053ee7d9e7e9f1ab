// Checks the inline float functions against the double-precision library rounded to float, and their special values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "engine/dsp/InlineMath.h"

namespace im = trv::inlinemath;

namespace
{
// Distance in units in the last place; NaN against NaN is 0.
int64_t ulpsApart (float a, float b)
{
    // NaN against a number goes on to the integer comparison and comes out far apart: the usual
    // quiet NaN lies 4194304 places beyond infinity.
    if (std::isnan (a) && std::isnan (b))
        return 0;
    int32_t x, y;
    std::memcpy (&x, &a, 4);
    std::memcpy (&y, &b, 4);
    // Floats are stored as sign and magnitude, so the bits of negative ones, read as integers, run
    // backwards. Subtracting from INT32_MIN puts them in order below zero: the smallest negative
    // denormal becomes -1 and minus zero becomes 0. Both zeros therefore count as equal, and tests
    // that care about the sign must check it separately.
    if (x < 0)
        x = INT32_MIN - x;
    if (y < 0)
        y = INT32_MIN - y;
    // The difference needs 64 bits: infinity and minus infinity are 4278190080 places apart, more
    // than an int32_t holds.
    return std::abs ((int64_t) x - (int64_t) y);
}
} // namespace

TEST (InlineMath, ResultsAreTheNearestFloat)
{
    struct Case
    {
        const char* name;
        std::function<float (float)> f;
        std::function<double (double)> exact;
        float lo, hi;
    };
    // Several ranges stop just inside a limit. The filter corners end at 0.45 pi, short of the
    // pole at pi / 2. exp2 starts at -149, the exponent of the smallest denormal, and ends below
    // 128, where float overflows; exp and pow10 likewise end just under their overflow.
    const Case cases[] = {
        { "sin over a turn", im::sin, [] (double x) { return std::sin (x); }, 0.0f, 6.2831853f },
        { "sin of the wow's angles", im::sin, [] (double x) { return std::sin (x); }, -50.0f, 50.0f },
        { "sin near zero", im::sin, [] (double x) { return std::sin (x); }, -1.0e-3f, 1.0e-3f },
        { "cos over a turn", im::cos, [] (double x) { return std::cos (x); }, 0.0f, 6.2831853f },
        { "cos of the wow's angles", im::cos, [] (double x) { return std::cos (x); }, -50.0f, 50.0f },
        { "tan of filter corners", im::tan, [] (double x) { return std::tan (x); }, 0.0f, 1.4137167f },
        { "tan both ways", im::tan, [] (double x) { return std::tan (x); }, -1.57f, 1.57f },
        { "exp2 of sweeps", im::exp2, [] (double x) { return std::exp2 (x); }, -4.0f, 8.0f },
        { "exp2 to the ends of float", im::exp2, [] (double x) { return std::exp2 (x); }, -149.0f, 127.9f },
        { "exp of decay factors", im::exp, [] (double x) { return std::exp (x); }, -1.0f, 0.0f },
        { "exp to the ends of float", im::exp, [] (double x) { return std::exp (x); }, -100.0f, 88.0f },
        { "pow10 of gains", im::pow10, [] (double x) { return std::pow (10.0, x); }, -5.0f, 2.0f },
        { "pow10 to the ends of float", im::pow10, [] (double x) { return std::pow (10.0, x); }, -44.0f, 38.5f },
        { "log10 of levels", im::log10, [] (double x) { return std::log10 (x); }, 1.0e-7f, 4.0f },
        { "log10 around 1", im::log10, [] (double x) { return std::log10 (x); }, 0.5f, 2.0f },
        { "log10 over the floats", im::log10, [] (double x) { return std::log10 (x); }, 1.0e-30f, 3.0e38f },
        { "sinSoon of feedback angles", [] (float x) { return (float) im::sinSoon ((double) x); },
          [] (double x) { return std::sin (x); }, -50.0f, 50.0f },
        { "sinSoon near zero", [] (float x) { return (float) im::sinSoon ((double) x); },
          [] (double x) { return std::sin (x); }, -1.0e-3f, 1.0e-3f },
    };
    constexpr int points = 200000;
    for (const auto& c : cases)
    {
        int64_t worst = 0;
        int notNearest = 0;
        for (int i = 0; i < points; ++i)
        {
            // Dividing by points - 1 makes the last fraction exactly 1, so both ends of the range
            // are sampled.
            const float x = c.lo + (c.hi - c.lo) * (float) ((double) i / (points - 1));
            // The reference takes the already rounded x, so rounding of the argument does not
            // count as an error of the function.
            const float want = (float) c.exact ((double) x);
            const int64_t apart = ulpsApart (c.f (x), want);
            worst = std::max (worst, apart);
            notNearest += apart != 0;
        }
        EXPECT_LE (worst, 1) << c.name;
        // A result may miss the nearest float by one place, but in no more than 20 of the 200000
        // points.
        EXPECT_LE (notNearest, points / 10000) << c.name;
    }
}

TEST (InlineMath, ShortSeriesIsWithinAnUlp)
{
    // Across the series' range and right around 0, against the double library rounded to float.
    constexpr int points = 2000000;
    int64_t worst = 0;
    for (int i = 0; i < points; ++i)
    {
        const float spread = -0.03125f + 0.0625f * (float) ((double) i / (points - 1));
        // These run in steps of 2^-40 to about 9.1e-7 either side of zero, and hit 0 itself at i =
        // 1000000. The even spread, with steps near 3e-8, is too coarse to look closely there.
        const float nearZero = std::ldexp ((float) (i - points / 2), -40);
        for (const float x : { spread, nearZero })
            worst = std::max (worst, ulpsApart (im::expNearZero (x), (float) std::exp ((double) x)));
    }
    EXPECT_LE (worst, 1);
}

TEST (InlineMath, NearestEvenRoundsAsNearbyint)
{
    // Steps of 1/1024 from -64 to 64 with the floats either side of each, so every half and its
    // neighbours; then values up to the 2^22 bound.
    const float limit = 4194304.0f;
    // i / 1024 is exact in float, so halves are true ties: 0.5 goes to 0, while 1.5 and 2.5 both
    // go to 2. The neighbours on either side must round away from the tie. nearbyint gives this
    // under the default rounding mode.
    for (int i = -65536; i <= 65536; ++i)
    {
        const float x = (float) i / 1024.0f;
        for (const float y : { std::nextafter (x, -100.0f), x, std::nextafter (x, 100.0f) })
            ASSERT_EQ (std::nearbyint (y), im::nearestEven (y)) << y;
    }
    // Just below 2^22 floats still have halves, so ties exist up to the bound: 4194302.5 goes to
    // 4194302 and 4194303.5 to 4194304.
    for (const float x : { 0.5f, 1.5f, 2.5f, -2.5f, 49.5f, 4194302.5f, 4194303.5f, -4194303.5f, limit, -limit,
                           std::nextafter (limit, 0.0f), 1000.49994f })
        EXPECT_EQ (std::nearbyint (x), im::nearestEven (x)) << x;
}

TEST (InlineMath, SpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float got, want;
    };
    // The float nearest pi is about 8.7e-8 too large, so its sine is about -8.7e-8 and not 0. The
    // cases at pi and pi / 2 therefore take their wanted values from the double library.
    const Case cases[] = {
        { "sin 0", im::sin (0.0f), 0.0f },
        { "cos 0", im::cos (0.0f), 1.0f },
        { "sin at pi is the float pi's own offset", im::sin (3.14159265f), (float) std::sin ((double) 3.14159265f) },
        { "cos at pi / 2", im::cos (1.57079633f), (float) std::cos ((double) 1.57079633f) },
        { "sin of NaN", im::sin (nan), nan },
        { "sin of infinity", im::sin (inf), nan },
        { "cos of minus infinity", im::cos (-inf), nan },
        { "tan 0", im::tan (0.0f), 0.0f },
        { "tan of NaN", im::tan (nan), nan },
        { "exp2 0", im::exp2 (0.0f), 1.0f },
        { "exp2 of a whole number", im::exp2 (-3.0f), 0.125f },
        { "exp2 past the top", im::exp2 (200.0f), inf },
        { "exp2 past the bottom", im::exp2 (-200.0f), 0.0f },
        { "exp2 of infinity", im::exp2 (inf), inf },
        { "exp2 of NaN", im::exp2 (nan), nan },
        { "exp of minus infinity", im::exp (-inf), 0.0f },
        { "exp of a huge number", im::exp (1.0e30f), inf },
        { "pow10 of 2", im::pow10 (2.0f), 100.0f },
        { "pow10 of minus infinity", im::pow10 (-inf), 0.0f },
        { "pow10 of NaN", im::pow10 (nan), nan },
        { "log10 of 1", im::log10 (1.0f), 0.0f },
        { "log10 of 1000", im::log10 (1000.0f), 3.0f },
        { "log10 of 0", im::log10 (0.0f), -inf },
        { "log10 of minus 0", im::log10 (-0.0f), -inf },
        { "log10 of a denormal", im::log10 (1.0e-40f), (float) std::log10 ((double) 1.0e-40f) },
        { "log10 of infinity", im::log10 (inf), inf },
        { "log10 of a negative number", im::log10 (-2.0f), nan },
        { "log10 of NaN", im::log10 (nan), nan },
    };
    // Compared by distance because NaN never equals itself; a distance of 0 accepts NaN for NaN
    // and still demands the exact float otherwise.
    for (const auto& c : cases)
        EXPECT_EQ (ulpsApart (c.got, c.want), 0) << c.what << ": " << c.got << " against " << c.want;

    // Signs of zero survive the odd function.
    EXPECT_TRUE (std::signbit (im::sin (-0.0f)));
    EXPECT_TRUE (std::signbit (im::sinSoon (-0.0)));
    EXPECT_TRUE (std::isnan (im::sinSoon (std::numeric_limits<double>::quiet_NaN())));
    float s = 0.0f, c = 0.0f;
    im::sinCos (2.5f, s, c);
    // Exact equality is meant: the paired call has to return the very floats of the single ones.
    EXPECT_EQ (s, im::sin (2.5f));
    EXPECT_EQ (c, im::cos (2.5f));
}

// The lanes' sine computes in each lane what the scalar one computes, bit for bit: the FM voice relies on it
// to keep its sound while it takes several operators' sines in one call.
TEST (InlineMath, SinSoonOfLanesIsTheScalarSineInEveryLane)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Twelve specials fill three groups of four, so NaN and infinity share a call with ordinary
    // angles and must not disturb their lanes. With the 100000 added below the total stays a
    // multiple of four; otherwise the loop would leave out the last few angles.
    const double specials[] = { 0.0, -0.0, nan, inf, -inf, 1.0e-300, -1.0e-300, 1.0e9, -1.0e9,
                                3.141592653589793, -1.5707963267948966, 0.5 * 6.283185307179586 };
    std::vector<double> angles (std::begin (specials), std::end (specials));
    for (int i = 0; i < 100000; ++i)
        angles.push_back (-60.0 + 120.0 * (double) i / 99999.0);
    // Bits are compared because == would take minus zero for zero and would call two identical
    // NaNs different.
    const auto bits = [] (double x) { return std::bit_cast<uint64_t> (x); };
    int differing = 0;
    for (size_t i = 0; i + 4 <= angles.size(); i += 4)
    {
        // Each angle once in every lane position.
        for (int shift = 0; shift < 4; ++shift)
        {
            im::Lanes in, out;
            // With shift 1 the lanes hold angles 1, 2, 3, 0 of the group, so a fault in one lane
            // cannot hide behind the angle it was given.
            for (int k = 0; k < 4; ++k)
                in[k] = angles[i + (size_t) ((k + shift) % 4)];
            im::sinSoon (in, out);
            for (int k = 0; k < 4; ++k)
                differing += bits (out[k]) != bits (im::sinSoon (in[k])) ? 1 : 0;
        }
    }
    // Differences are counted and checked once, so a failure reports one number instead of up to
    // 400048 messages.
    EXPECT_EQ (differing, 0);
}
