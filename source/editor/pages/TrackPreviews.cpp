// The curves of the Track page's previews: the filter's response and two cycles of the LFO's shape.
#include "editor/pages/TrackPreviews.h"

#include "engine/track/DrumLfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace trvui
{
namespace
{
constexpr int kLastShapedWave = 23;
constexpr int kSampleHold = 24, kDrift = 26, kJitter = 27, kLastWave = 28;

// A repeatable value -1 up to 1 for segment m of wave w; unsigned arithmetic wraps.
float segmentValue (uint32_t m, uint32_t w)
{
    uint32_t h = (m * 0x9E3779B1u) ^ (w * 0x9E37u);
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return (float) (h & 0xFFFFu) / 32768.0f - 1.0f;
}
} // namespace

float filterResponse (int type, float res, float cutoff, float x)
{
    const double f = 20.0 * std::pow (1000.0, (double) x);
    const double w = f / (double) cutoff;
    const double d = 2.0 - 1.9 * (double) res;
    const double den = std::sqrt ((1.0 - w * w) * (1.0 - w * w) + d * d * w * w);
    const double num = type == 0 ? 1.0 : type == 1 ? w * w : d * w;
    const double ratio = num / den;
    // A cutoff of zero or a value out of any range gives no number: draw it at the floor.
    const double level = ratio > 0.0 ? std::max (20.0 * std::log10 (ratio), -60.0) : -60.0;
    return std::clamp ((float) (level / 30.0), -1.0f, 1.0f);
}

float lfoPreview (int wave, float x)
{
    const int w = std::clamp (wave, 0, kLastWave);
    if (w <= kLastShapedWave)
    {
        const float twice = 2.0f * x;
        return 0.9f * trv::DrumLfo::shape (w, twice - std::floor (twice));
    }
    const int segments = w == kDrift ? 3 : w == kJitter ? 40 : 8;
    const float e = (float) segments * x;
    const int n = (int) e;
    const float here = segmentValue ((uint32_t) n, (uint32_t) w);
    if (w == kSampleHold || w == kJitter)
        return 0.85f * here;
    const float t = e - (float) n;
    const float s = t * t * (3.0f - 2.0f * t);
    return 0.85f * (here + (segmentValue ((uint32_t) n + 1u, (uint32_t) w) - here) * s);
}
} // namespace trvui
