// The few calls whose JUCE 8 form this JUCE (7.0.5) lacks, in one place.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace trvui::compat
{
// A font of the named typeface at height, bold or plain, and no other property set.
inline juce::Font makeFont (const juce::String& typeface, float height, bool bold)
{
    return juce::Font (typeface, height, bold ? juce::Font::bold : juce::Font::plain);
}

// The width of text set in font, in the font's units.
inline float stringWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}
} // namespace trvui::compat
