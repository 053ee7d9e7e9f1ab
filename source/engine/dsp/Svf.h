// The state-variable filter shared by the voices and the track filter: its design and one sample step.
#pragma once

#include <limits>

namespace trv
{
struct SvfOut
{
    float low, band, high;
};

// Coefficients for cutoff fc (Hz) and damping k at the given rate. The cutoff is held to 10 Hz ..
// 0.49 x rate so the tangent stays finite; a NaN cutoff counts as below 10 Hz.
void svfDesign (float fc, float k, float rate, float& a1, float& a2, float& a3) noexcept;

// One sample through states s1, s2 (trapezoidal integrators).
inline SvfOut svfStep (float x, float& s1, float& s2, float a1, float a2, float a3, float k) noexcept
{
    const float t = x - s2;
    const float band = a1 * s1 + a2 * t;
    const float low = s2 + a2 * s1 + a3 * t;
    s1 = 2.0f * band - s1;
    s2 = 2.0f * low - s2;
    return { low, band, x - k * band - low };
}

// Two states, then the coefficients; the initial coefficients pass the input through the high-pass.
struct Svf
{
    float s1 = 0.0f, s2 = 0.0f;
    float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f, k = 2.0f;

    // Redesigns only when an input differs from the current design's (a NaN cutoff always redesigns):
    // most calls repeat the last chunk's cutoff, and the tangent is the costly part.
    void design (float fc, float damping, float rate) noexcept
    {
        if (fc == designedCutoff && damping == k && rate == designedRate)
            return;
        k = damping;
        svfDesign (fc, damping, rate, a1, a2, a3);
        designedCutoff = fc;
        designedRate = rate;
    }
    void clear() noexcept { s1 = s2 = 0.0f; }
    SvfOut step (float x) noexcept { return svfStep (x, s1, s2, a1, a2, a3, k); }

private:
    float designedCutoff = std::numeric_limits<float>::quiet_NaN();
    float designedRate = 0.0f;
};
} // namespace trv
