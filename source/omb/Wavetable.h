// One band-limited wavetable: 32 frames, each stored at 8 mip levels, built from generated cycles.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace omb
{
struct Wavetable
{
    static constexpr int kFrames = 32;
    static constexpr int kLevels = 8;
    static constexpr int kCycle = 2048;
    static constexpr int kRow = kCycle + 1; // a cycle and a copy of its first sample
    static constexpr int kNumTables = 128;

    // Sample s of level k of frame f is data[(f * kLevels + k) * kRow + s].
    std::vector<float> data;

    const float* row (int frame, int level) const noexcept
    {
        return data.data() + (size_t) (frame * kLevels + level) * kRow;
    }

    // Calls fn once per frame with a zeroed cycle of kCycle floats, and band-limits the 32 cycles.
    static std::unique_ptr<Wavetable> build (const std::function<void (int frame, float* out)>& fn);
};

// Writes (or, for the additive families, adds) one cycle of frame `frame` of table family * 8 + variant.
// A family, variant or frame out of range writes nothing.
void generate (int family, int variant, int frame, float* out);

// Adds to out[0..2047] the cycle sum of amp(k) sin(2 pi k n / 2048 + phase(k)), k = 1 .. min(count, 1023)
// (the constant factor the build's normalisation would remove is 1). An empty phase function means phase 0;
// amp(k) is called before phase(k), in increasing k.
void additive (float* out, int count, const std::function<double (int)>& amp,
               const std::function<double (int)>& phase);
} // namespace omb
