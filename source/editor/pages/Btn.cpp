// A page's text button: an optional lit state and live caption, shaded while hovered or held.
#include "editor/pages/Btn.h"

#include "editor/Palette.h"

#include <algorithm>

namespace trvui
{
// Handles a button that reports a click and shows a state it asks its page for. The mouse handlers
// keep hover and down, while refresh polls lit and dynLabel into shownLit and label, and paint
// draws from these four alone. A click runs onClick and then refresh, so the button shows the
// effect of its own action at once; onClick must therefore leave the button alive.
juce::Colour brighten (juce::Colour colour, float amount)
{
    // With amount 0.25 a channel of 55 is 200 short of white; 200 / 1.25 = 160, so it becomes 95.
    // A channel of 255 stays put.
    const auto lift = [amount] (juce::uint8 c) {
        return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) c) / (1.0f + amount));
    };
    return juce::Colour (lift (colour.getRed()), lift (colour.getGreen()), lift (colour.getBlue()), colour.getAlpha());
}

Btn::Btn (juce::String caption, juce::String help) : label (std::move (caption))
{
    getProperties().set ("help", help);
}

void Btn::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void Btn::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void Btn::mouseDown (const juce::MouseEvent&)
{
    down = true;
    repaint();
}

void Btn::mouseUp (const juce::MouseEvent& e)
{
    down = false;
    repaint();
    const auto p = e.position;
    // JUCE sends the release to the component that was pressed even when the pointer has left it,
    // so letting go outside cancels the click.
    if (p.x >= 0.0f && p.x < (float) getWidth() && p.y >= 0.0f && p.y < (float) getHeight() && onClick)
        onClick();
    refresh();
}

void Btn::refresh()
{
    const bool nowLit = lit ? lit() : false;
    auto nowLabel = dynLabel ? dynLabel() : label;
    // Without dynLabel, nowLabel is a copy of label and never counts as a change. With it, label
    // is overwritten by the live text, which caption() then returns.
    if (nowLit != shownLit || nowLabel != label)
    {
        shownLit = nowLit;
        label = std::move (nowLabel);
        repaint();
    }
}

void Btn::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> body (1.0f, 1.0f, (float) std::max (getWidth() - 2, 0), (float) std::max (getHeight() - 2, 0));
    if (shownLit)
        g.setColour (Col::orange);
    else
        g.setColour (down ? brighten (Col::panelHi, 0.25f) : hover ? brighten (Col::panelHi, 0.1f) : Col::panelHi);
    g.fillRoundedRectangle (body, 4.0f);

    g.setColour (shownLit ? juce::Colour (0xff000000) : Col::text);
    g.setFont (fnt (11.5f, true));
    g.drawText (label, body, juce::Justification::centred, true);
}
} // namespace trvui
