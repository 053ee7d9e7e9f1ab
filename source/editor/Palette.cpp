// The editor's font function and the colours of its popup look.
#include "editor/Palette.h"

#include "editor/JuceCompat.h"

namespace trvui
{
// Fixes the typeface in one place, so callers choose just height and weight and cannot bring in a
// second face.
juce::Font fnt (float height, bool bold)
{
    return compat::makeFont (kTypeface, height, bold);
}

// Colours set here are what a component below the root gets for these ids unless it sets its own.
PopupLook::PopupLook()
{
    setColour (juce::PopupMenu::backgroundColourId, Col::panel);
    setColour (juce::PopupMenu::textColourId, Col::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Col::orange);
    // The highlighted row is filled with bright orange, so its text turns black to stay readable
    // there.
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff000000u));
    setColour (juce::PopupMenu::headerTextColourId, Col::orangeHi);
    setColour (juce::TextEditor::backgroundColourId, Col::black);
    setColour (juce::TextEditor::textColourId, Col::text);
    setColour (juce::TextEditor::outlineColourId, Col::panelHi);
    setColour (juce::TextEditor::focusedOutlineColourId, Col::orange);
    setColour (juce::TextEditor::highlightColourId, Col::orangeLo);
    setColour (juce::CaretComponent::caretColourId, Col::orange);
}

juce::Font PopupLook::getPopupMenuFont()
{
    return fnt (14.0f, false);
}
} // namespace trvui
