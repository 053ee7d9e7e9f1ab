// The mixing hash that spreads the seeds of play orders, voice triggers and the beat generator.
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
} // namespace trv
