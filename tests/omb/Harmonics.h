// Test helper: amplitudes of the whole-cycle components of a stretch of samples (an exact DFT in double).
#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace harmonics
{
// Amplitude of the component with `cycles` whole cycles in x[0..len): 2 |X| / len, or |X| / len for DC and
// the Nyquist bin, so that a sine of amplitude a reads a.
inline double amplitude (const float* x, int len, int cycles)
{
    std::complex<double> sum;
    for (int n = 0; n < len; ++n)
    {
        const double angle = -2.0 * M_PI * (double) (((long long) cycles * n) % len) / len;
        sum += (double) x[n] * std::polar (1.0, angle);
    }
    const bool edge = cycles == 0 || 2 * cycles == len;
    return (edge ? 1.0 : 2.0) * std::abs (sum) / len;
}

// Amplitudes of every component 0..len / 2.
inline std::vector<double> spectrum (const float* x, int len)
{
    std::vector<double> twiddleRe ((size_t) len), twiddleIm ((size_t) len);
    for (int n = 0; n < len; ++n)
    {
        twiddleRe[(size_t) n] = std::cos (2.0 * M_PI * n / len);
        twiddleIm[(size_t) n] = -std::sin (2.0 * M_PI * n / len);
    }
    std::vector<double> amps ((size_t) len / 2 + 1);
    for (int h = 0; h <= len / 2; ++h)
    {
        double re = 0.0, im = 0.0;
        for (int n = 0, at = 0; n < len; ++n, at = (at + h) % len)
        {
            re += x[n] * twiddleRe[(size_t) at];
            im += x[n] * twiddleIm[(size_t) at];
        }
        const bool edge = h == 0 || 2 * h == len;
        amps[(size_t) h] = (edge ? 1.0 : 2.0) * std::sqrt (re * re + im * im) / len;
    }
    return amps;
}
} // namespace harmonics
