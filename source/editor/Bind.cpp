// The value texts of parameters and the travel mapping of bound values.
#include "editor/Bind.h"

#include <cmath>
#include <cstdio>

namespace trvui
{
namespace
{
juce::String fixed (float v, int decimals)
{
    char buf[64];
    std::snprintf (buf, sizeof (buf), "%.*f", decimals, (double) v);
    return buf;
}

// At most six significant digits, trailing zeros and a bare point dropped.
juce::String general (float v)
{
    char buf[64];
    std::snprintf (buf, sizeof (buf), "%g", (double) v);
    return buf;
}

// Texts round halves to the even neighbour.
int nearest (float v)
{
    return (int) std::nearbyint (v);
}

juce::String plus (float v)
{
    return v > 0.0f ? "+" : "";
}

// Travel skew that puts b.centre at mid travel; 1 for a linear binding. A centre of -1 means linear
// even inside the range (pitch, the equaliser bands, the threshold), as for the host parameters.
float skewOf (const Bind& b)
{
    if (b.centre == -1.0f || ! (b.centre > b.min && b.centre < b.max))
        return 1.0f;
    return std::log (0.5f) / std::log ((b.centre - b.min) / (b.max - b.min));
}
} // namespace

juce::String fmtValue (const trv::PDef& def, float v)
{
    if (def.kind == trv::ParamKind::Bool)
        return v > 0.5f ? "On" : "Off";
    if (def.kind == trv::ParamKind::Choice)
    {
        if (def.choices == nullptr || def.choices->isEmpty())
            return {};
        return (*def.choices)[juce::jlimit (0, def.choices->size() - 1, nearest (v))];
    }
    const juce::String unit (def.unit);
    if (unit == " Hz")
    {
        if (v >= 1000.0f)
            return fixed (v / 1000.0f, 2) + " kHz";
        return (v < 20.0f ? fixed (v, 2) : general (v)) + " Hz";
    }
    if (unit == " s")
        return v < 1.0f ? juce::String (nearest (v * 1000.0f)) + " ms" : fixed (v, 2) + " s";
    if (unit == " st")
        return plus (v) + fixed (v, 1) + " st";
    if (unit == " dB")
        return (def.min < 0.0f && def.max > 0.0f ? plus (v) : juce::String()) + fixed (v, 1) + " dB";
    if (unit == " BPM")
        return fixed (v, 1) + " BPM";
    if (unit == " ms")
        return (v < 10.0f ? fixed (v, 1) : general (v)) + " ms";
    if (unit == ":1")
        return fixed (v, 1) + ":1";
    return (def.min < 0.0f ? plus (v) : juce::String()) + juce::String (nearest (v * 100.0f)) + "%";
}

float toPos (const Bind& b, float v)
{
    if (! (b.max > b.min))
        return 0.0f;
    float p = juce::jlimit (0.0f, 1.0f, (juce::jlimit (b.min, b.max, v) - b.min) / (b.max - b.min));
    const float skew = skewOf (b);
    if (skew != 1.0f)
        p = std::pow (p, skew);
    return p;
}

float fromPos (const Bind& b, float p)
{
    if (! (b.max > b.min))
        return b.min;
    const float skew = skewOf (b);
    if (skew != 1.0f && p > 0.0f)
        p = std::exp (std::log (p) / skew);
    return juce::jlimit (b.min, b.max, b.min + (b.max - b.min) * p);
}

float roundAway (float v)
{
    return std::trunc (v + std::copysign (0.49999997f, v));
}
} // namespace trvui
