// Checks the shared saturator's curve, clamp and symmetry.
#include <gtest/gtest.h>
#include <cmath>
#include "engine/dsp/Saturator.h"

// Expected outputs are spelled out as x(27 + x²) / (27 + 9x²) with x held to ±4.5, so 1 gives
// 28/36 and 100 gives the same as 4.5.
TEST (Saturator, FollowsItsCurveAndHoldsItsClampedPeak)
{
    struct Case { float in, out; };
    const Case cases[] = {
        { 0.0f, 0.0f },
        { 0.5f, 0.5f * 27.25f / 29.25f },
        { 1.0f, 28.0f / 36.0f },
        { -1.0f, -28.0f / 36.0f },
        { 3.0f, 3.0f * 36.0f / 108.0f },
        { 4.5f, 4.5f * 47.25f / 209.25f },
        { 100.0f, 4.5f * 47.25f / 209.25f },
        { -1.0e30f, -4.5f * 47.25f / 209.25f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (trv::saturate (c.in), c.out) << "in " << c.in;

    EXPECT_NEAR (trv::saturate (4.5f), 1.016f, 0.001f);
    // Infinity has to be clamped before it is squared, or the curve would end as NaN.
    EXPECT_FLOAT_EQ (trv::saturate (INFINITY), trv::saturate (4.5f));
}
