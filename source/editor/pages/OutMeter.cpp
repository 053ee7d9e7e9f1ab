// The MASTER page's stereo output meter: two bars from -48 to 0 dBFS fed by the engine's output peaks.
#include "editor/pages/OutMeter.h"

#include "editor/Ctx.h"
#include "editor/Palette.h"

#include <algorithm>
#include <cmath>

namespace trvui
{
namespace
{
// Takes v into shown when it moved by more than the smallest step worth a repaint; true when it did.
bool take (float v, float& shown)
{
    if (! (std::abs (v - shown) > 0.004f))
        return false;
    shown = v;
    return true;
}
} // namespace

OutMeter::OutMeter (Ctx& c) : ctx (c)
{
    getProperties().set ("help", "Output level, left and right.");
}

float OutMeter::fraction (float peak)
{
    const float db = peak > 0.0f ? std::max (20.0f * std::log10 (peak), -60.0f) : -60.0f;
    return std::clamp ((db + 48.0f) / 48.0f, 0.0f, 1.0f);
}

void OutMeter::refresh()
{
    const bool left = take (fraction (ctx.engine->outLevelL.load()), shownL);
    const bool right = take (fraction (ctx.engine->outLevelR.load()), shownR);
    if (left || right)
        repaint();
}

void OutMeter::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), half = (float) getHeight() / 2.0f;
    const juce::ColourGradient heat (Col::orange, 0.0f, 0.0f, Col::red, w, 0.0f, false);
    const float shown[] = { shownL, shownR };
    for (int c = 0; c < 2; ++c)
    {
        const float top = half * (float) c;
        g.setColour (Col::black);
        g.fillRoundedRectangle (0.0f, top + 3.0f, w, std::max (half - 6.0f, 0.0f), 3.0f);
        g.setGradientFill (heat);
        g.fillRoundedRectangle (2.0f, top + 5.0f, std::max ((w - 4.0f) * std::max (shown[c], 0.0f), 0.0f),
                                std::max (half - 10.0f, 0.0f), 2.0f);
    }
}
} // namespace trvui
