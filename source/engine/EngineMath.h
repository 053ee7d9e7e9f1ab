// Small numeric helpers of the engine's sequencer and hit code.
#pragma once

#include <cstdint>

namespace trv
{
// The mixing hash that spreads play-order and voice seeds.
inline uint32_t mixHash (uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// A value truncated towards zero, limited to lo..hi; NaN gives lo.
inline int truncChoice (float v, int lo, int hi)
{
    if (! (v >= (float) lo))
        return lo;
    if (v > (float) hi)
        return hi;
    return (int) v;
}
} // namespace trv
