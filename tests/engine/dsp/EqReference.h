// Equaliser band responses for the tests: a design's own response, and the cookbook's closed forms that
// the designs must match, worked out from the analog prototypes rather than from the design code.
#pragma once

#include "engine/dsp/Biquad.h"

#include <cmath>
#include <complex>

namespace eq_test
{
// Gain in dB of a band's design at hz.
inline double responseDb (const trv::Biquad& q, double hz, double rate)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = ((double) q.b0 + (double) q.b1 * z1 + (double) q.b2 * z2)
                                   / (1.0 + (double) q.a1 * z1 + (double) q.a2 * z2);
    return 20.0 * std::log10 (std::abs (h));
}

// The cookbook's gain in dB at hz of band 0 (low shelf, slope 1), 1..6 (peak, Q 1.1) or 7 (high shelf,
// slope 1) centred on f0: the analog prototype at s = j tan (pi hz / rate) / tan (pi f0 / rate), which is
// where the bilinear map puts hz.
inline double cookbookDb (int band, double gainDb, double f0, double rate, double hz)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const std::complex<double> s (0.0, std::tan (M_PI * hz / rate) / std::tan (M_PI * f0 / rate));
    const double shelf = std::sqrt (a) * std::sqrt (2.0); // sqrt (A) / Q with Q = 1 / sqrt 2
    const double q = 1.1;
    std::complex<double> h;
    if (band == 0)
        h = a * (s * s + shelf * s + a) / (a * s * s + shelf * s + 1.0);
    else if (band == 7)
        h = a * (a * s * s + shelf * s + 1.0) / (s * s + shelf * s + a);
    else
        h = (s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0);
    return 20.0 * std::log10 (std::abs (h));
}
} // namespace eq_test
