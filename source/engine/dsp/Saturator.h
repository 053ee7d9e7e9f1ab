// The shared soft saturator S(x) of the send effects, the track chain and the master drive.
#pragma once

#include "engine/dsp/InlineMath.h"

namespace trv
{
// A rational tanh-like curve that flattens at x = 3; the clamp bounds it at S(4.5), about 1.016.
inline float saturate (float x) noexcept
{
    // Clamped by bit selects so that loops over the curve vectorise.
    x = inlinemath::held (x, 4.5f);
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}
} // namespace trv
