// The shared soft saturator S(x) of the send effects, the track chain and the master drive.
#pragma once

#include "engine/InlineMath.h"

namespace trv
{
// A rational tanh-like curve that flattens at x = 3; the clamp bounds it at S(4.5), about 1.016.
inline float saturate (float x) noexcept
{
    // Clamped by bit selects (a NaN passes, as through std::clamp) so that loops over the curve vectorise.
    x = inlinemath::select (x < -4.5f, -4.5f, inlinemath::select (4.5f < x, 4.5f, x));
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}
} // namespace trv
