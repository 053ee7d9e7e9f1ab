// One master equaliser band with a stereo state, and the design of the eight bands.
#pragma once

namespace trv
{
// Normalised coefficients (a0 = 1) in transposed direct form II; z1, z2 hold left and right.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1[2] {};
    float z2[2] {};

    float step (float x, int channel) noexcept
    {
        const float y = b0 * x + z1[channel];
        z1[channel] = b1 * x - a1 * y + z2[channel];
        z2[channel] = b2 * x - a2 * y;
        return y;
    }

    void clear() noexcept { z1[0] = z1[1] = z2[0] = z2[1] = 0.0f; }
};

// Designs band 0..7 (low shelf, six peaks, high shelf) for gainDb; leaves the states alone.
// The editor's equaliser curve uses the same design.
void setBand (Biquad& q, int band, float gainDb, float sampleRate) noexcept;
} // namespace trv
