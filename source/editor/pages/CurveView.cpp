// A small preview drawing a function across its width (filter and LFO shapes, the equaliser response).
#include "editor/pages/CurveView.h"

#include "editor/Palette.h"

#include <algorithm>
#include <cmath>

namespace trvui
{
namespace
{
// Plots a supplied function, repainting when the values behind it change. refresh compares a new
// signature with the stored one, and paint calls curve afresh for each pixel column. Whatever the
// curve depends on must therefore be in the signature, or the view goes stale.
bool differs (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return true;
    // The negated test makes a NaN count as a change, which a plain greater-than would miss.
    for (size_t i = 0; i < a.size(); ++i)
        if (! (std::fabs (a[i] - b[i]) <= 1.0e-6f))
            return true;
    return false;
}
} // namespace

CurveView::CurveView (Curve c, Signature s, juce::String text)
    : curve (std::move (c)), signature (std::move (s)), caption (std::move (text))
{
}

void CurveView::refresh()
{
    auto now = signature();
    // Nothing is stored before the first refresh, so that one always repaints, even for an empty
    // signature.
    if (! lastSignature || differs (now, *lastSignature))
    {
        lastSignature = std::move (now);
        repaint();
    }
}

void CurveView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (Col::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    if (w - 4 > 4)
    {
        g.setColour (Col::panelHi);
        g.fillRect (4, (int) std::lround (h / 2.0), w - 8, 1);
    }

    if (w >= 8)
    {
        // At width 108, n is 100 and the curve runs from x 4 to 104. At width 8, n is 0, and the
        // loop that divides by it does not run.
        const int n = w - 8;
        // At height 60, mid is 30 and amp 24, so +1 lands at y 6 and -1 at y 54.
        const float mid = (float) h / 2.0f, amp = mid - 6.0f;
        const auto y = [&] (float v) { return mid - std::clamp (v, -1.0f, 1.0f) * amp; };
        juce::Path path;
        path.startNewSubPath (4.0f, y (curve (0.0f)));
        for (int k = 1; k <= n; ++k)
            path.lineTo (4.0f + (float) k, y (curve ((float) k / (float) n)));
        g.setColour (Col::orange);
        g.strokePath (path, juce::PathStrokeType (1.8f));
    }

    g.setColour (Col::textDim);
    g.setFont (fnt (9.6f, true));
    g.drawText (caption, juce::Rectangle<int> (6, 3, std::max (w - 12, 0), std::max (h - 6, 0)),
                juce::Justification::topRight, false);
}
} // namespace trvui
