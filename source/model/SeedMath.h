// The mixing hash that spreads seeds, and the xorshift32 generator they seed.
#pragma once

#include <cstdint>

namespace trv
{
inline uint32_t mixHash (uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// One xorshift32 step.
inline uint32_t nextRandom (uint32_t& x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// A state as a draw in 0..1 (2^-32 per step).
inline float unitOf (uint32_t x) noexcept { return (float) x * 2.3283064365386963e-10f; }
} // namespace trv
