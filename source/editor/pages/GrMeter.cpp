// The MASTER page's gain-reduction meter: the compressor's reduction as a number and a bar up to 20 dB.
#include "editor/pages/GrMeter.h"

#include "editor/Ctx.h"
#include "editor/Palette.h"

#include <algorithm>
#include <cmath>

namespace trvui
{
// Shows one value, the engine's gain reduction, as a line of text over a horizontal bar. refresh()
// is where the engine is read: it copies the value into shown when it has moved enough and asks
// for a repaint. text() and fraction() work from shown alone, so the number and the bar drawn by
// paint() agree with each other.
GrMeter::GrMeter (Ctx& c) : ctx (c)
{
    getProperties().set ("help", "Gain reduction: how many dB the compressor is turning the mix down right now.");
}

juce::String GrMeter::text() const
{
    return "GAIN REDUCTION  " + juce::String (std::abs (shown), 1) + " dB";
}

float GrMeter::fraction() const
{
    // The sign is dropped and the bar is full from 20 dB on: -6 gives 0.3, -25 gives 1.
    return std::min (std::abs (shown) / 20.0f, 1.0f);
}

void GrMeter::refresh()
{
    const float now = ctx.engine->gainReduction.load();
    // The comparison is with the value last shown, not last read, so a slow drift still gets
    // through once it adds up to more than 0.05 dB, half of the text's last digit.
    if (std::abs (now - shown) > 0.05f)
    {
        shown = now;
        repaint();
    }
}

void GrMeter::paint (juce::Graphics& g)
{
    // The text takes the top 13 units, or the whole height if there is less, and the bar gets the
    // rest.
    const float w = (float) getWidth(), h = (float) getHeight(), t = std::min (h, 13.0f);
    g.setColour (Col::textDim);
    g.setFont (fnt (9.6f, true));
    g.drawText (text(), juce::Rectangle<float> (0.0f, 0.0f, w, t), juce::Justification::centredLeft, false);
    g.setColour (Col::black);
    g.fillRoundedRectangle (0.0f, t, w, h - t, 3.0f);
    g.setColour (Col::orange);
    // The fill sits 2 units inside the black track. At 382 wide and a fraction of 0.3 it is 378 *
    // 0.3 = 113.4 long; the max calls keep a very small meter from giving negative sizes.
    g.fillRoundedRectangle (2.0f, t + 2.0f, std::max ((w - 4.0f) * fraction(), 0.0f), std::max (h - t - 4.0f, 0.0f), 2.0f);
}
} // namespace trvui
