// Small numeric helpers of the engine's sequencer and hit code.
#pragma once

#include "model/SeedMath.h"

namespace trv
{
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
