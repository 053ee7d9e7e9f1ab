// Mono test signals and measurements shared by the track-chain and master-chain tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace mono_test
{
inline std::vector<float> sine (double hz, double rate, int n, float amp = 1.0f)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amp * (float) std::sin (2.0 * M_PI * hz * i / rate);
    return x;
}

// Deterministic white noise in -amp..amp (xorshift32).
inline std::vector<float> noise (int n, float amp, uint32_t seed = 0x2468ACE1u)
{
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        v = amp * ((float) seed * 2.3283064e-10f * 2.0f - 1.0f);
    }
    return x;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}
} // namespace mono_test
