// Small building blocks shared by the send-effect families: one-pole filters, phases and control steps.
#pragma once

#include <cmath>

namespace trv::sendfx
{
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

template <typename T>
inline void advancePhase (T& phase, T increment) noexcept
{
    phase += increment;
    if (phase >= T (1))
        phase -= T (1);
}

// A control's step: nearest integer, ties to even, held to 0..last (NaN gives 0).
inline int controlStep (float x, int last) noexcept
{
    if (! (x > 0.0f))
        return 0;
    if (x >= (float) last)
        return last;
    return (int) std::nearbyint (x);
}
} // namespace trv::sendfx
