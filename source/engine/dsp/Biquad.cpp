// Equaliser band design: cookbook shelves of slope 1 at the ends, Q 1.1 peaks between.
#include "engine/dsp/Biquad.h"

#include "model/Names.h"

#include <algorithm>
#include <cmath>

namespace trv
{
// Each branch fills six raw coefficients, which are divided by a0 at the end because Biquad::step
// assumes a0 = 1. Band numbers outside 0..7 use the nearest end.
void setBand (Biquad& q, int band, float gainDb, float sampleRate) noexcept
{
    band = std::clamp (band, 0, 7);
    // The cap keeps w below pi, so the sine and with it alpha stay positive.
    const float f = std::min (0.45f * sampleRate, Names::eqFreqs[band]);
    // A is the square root of the linear gain, hence 40 and not 20. A peak has A in the numerator
    // and 1 / A in the denominator, so +12 dB gives A of about 2 and a gain of about 4 at the
    // centre.
    const float A = std::pow (10.0f, gainDb / 40.0f);
    const float w = 2.0f * 3.14159265358979f * f / sampleRate;
    const float s = std::sin (w);
    const float c = std::cos (w);

    float b0, b1, b2, a0, a1, a2;
    if (band == 0)
    {
        const float alpha = s / 2.0f * std::sqrt (2.0f);
        const float r = 2.0f * std::sqrt (A) * alpha;
        b0 = A * ((A + 1.0f) - (A - 1.0f) * c + r);
        b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c);
        b2 = A * ((A + 1.0f) - (A - 1.0f) * c - r);
        a0 = (A + 1.0f) + (A - 1.0f) * c + r;
        a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * c);
        a2 = (A + 1.0f) + (A - 1.0f) * c - r;
    }
    else if (band == 7)
    {
        // The low shelf mirrored: the terms with the cosine change sign.
        const float alpha = s / 2.0f * std::sqrt (2.0f);
        const float r = 2.0f * std::sqrt (A) * alpha;
        b0 = A * ((A + 1.0f) + (A - 1.0f) * c + r);
        b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c);
        b2 = A * ((A + 1.0f) + (A - 1.0f) * c - r);
        a0 = (A + 1.0f) - (A - 1.0f) * c + r;
        a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * c);
        a2 = (A + 1.0f) - (A - 1.0f) * c - r;
    }
    else
    {
        // The divisor is 2Q with Q = 1.1.
        const float alpha = s / 2.2f;
        b0 = 1.0f + alpha * A;
        b1 = -2.0f * c;
        b2 = 1.0f - alpha * A;
        a0 = 1.0f + alpha / A;
        a1 = -2.0f * c;
        a2 = 1.0f - alpha / A;
    }

    q.b0 = b0 / a0;
    q.b1 = b1 / a0;
    q.b2 = b2 / a0;
    q.a1 = a1 / a0;
    q.a2 = a2 / a0;
}
} // namespace trv
