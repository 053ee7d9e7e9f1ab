// Builds a wavetable: each generated cycle is cleaned, stripped of DC and stored at eight band limits.
#include "omb/Wavetable.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace omb
{
std::unique_ptr<Wavetable> Wavetable::build (const std::function<void (int frame, float* out)>& fn)
{
    constexpr int fftOrder = 11; // kCycle points
    constexpr int lastBin = kCycle / 2;
    static_assert ((1 << fftOrder) == kCycle);

    const juce::dsp::FFT fft (fftOrder);
    auto table = std::make_unique<Wavetable>();
    table->data.assign ((size_t) kFrames * kLevels * kRow, 0.0f);

    // Real transforms work in place on 2 x kCycle floats; the spectrum is bins 0..lastBin, interleaved
    // real and imaginary, and the inverse reads only those (it scales by 1 / kCycle itself).
    std::vector<float> spectrum ((size_t) 2 * kCycle), band ((size_t) 2 * kCycle);
    for (int f = 0; f < kFrames; ++f)
    {
        std::fill (spectrum.begin(), spectrum.end(), 0.0f);
        fn (f, spectrum.data());
        for (int n = 0; n < kCycle; ++n)
            if (! std::isfinite (spectrum[(size_t) n]))
                spectrum[(size_t) n] = 0.0f;

        fft.performRealOnlyForwardTransform (spectrum.data(), true);
        spectrum[0] = spectrum[1] = 0.0f;

        double gain = 0.0;
        for (int k = 0; k < kLevels; ++k)
        {
            const int top = lastBin >> k;
            std::copy_n (spectrum.begin(), 2 * (top + 1), band.begin());
            std::fill (band.begin() + 2 * (top + 1), band.begin() + 2 * (lastBin + 1), 0.0f);
            fft.performRealOnlyInverseTransform (band.data());

            // The gain in double: the level-0 peak times it rounds to exactly 1.
            if (k == 0)
            {
                float peak = 0.0f;
                for (int n = 0; n < kCycle; ++n)
                    peak = std::max (peak, std::abs (band[(size_t) n]));
                gain = (double) peak > 1e-9 ? 1.0 / (double) peak : 0.0;
            }

            float* const row = table->data.data() + (size_t) (f * kLevels + k) * kRow;
            for (int n = 0; n < kCycle; ++n)
                row[n] = (float) ((double) band[(size_t) n] * gain);
            row[kCycle] = row[0];
        }
    }
    return table;
}
} // namespace omb
