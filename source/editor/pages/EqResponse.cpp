// The master equaliser's response as the MASTER page draws it, from the engine's own band design.
#include "editor/pages/EqResponse.h"

#include "engine/dsp/Biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace trvui
{
float eqResponse (const EqGains& gains, float x)
{
    constexpr double pi = 3.14159265358979323846, rate = 48000.0;
    const double w = 2.0 * pi * 20.0 * std::pow (1000.0, (double) x) / rate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;

    double m = 1.0;
    for (int band = 0; band < 8; ++band)
    {
        if (! (std::abs (gains[(size_t) band]) >= 0.05f))
            continue;
        trv::Biquad q;
        trv::setBand (q, band, gains[(size_t) band], (float) rate);
        m *= std::abs (((double) q.b0 + (double) q.b1 * z1 + (double) q.b2 * z2)
                       / (1.0 + (double) q.a1 * z1 + (double) q.a2 * z2));
    }
    return (float) (20.0 * std::log10 (std::max (m, 1.0e-6)) / 18.0);
}
} // namespace trvui
