// The shared state-variable filter design.
#include "engine/dsp/Svf.h"

#include <cmath>

namespace trv
{
void svfDesign (float fc, float k, float rate, float& a1, float& a2, float& a3) noexcept
{
    if (! (fc >= 10.0f))
        fc = 10.0f;
    fc = std::fmin (fc, 0.49f * rate);
    const float g = std::tan (3.14159265358979f * fc / rate);
    // Solves the integrators' feedback loop once, so svfStep only multiplies and adds; fc = rate /
    // 4 gives g about 1, a1 about 1 / (2 + k).
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}
} // namespace trv
