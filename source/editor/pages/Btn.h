// A page's text button: an optional lit state and live caption, shaded while hovered or held.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "editor/Refreshable.h"

namespace trvui
{
// The raised bodies of the page controls lighten towards white: each channel becomes
// 255 - (255 - c) / (1 + amount), alpha unchanged.
juce::Colour brighten (juce::Colour colour, float amount);

class Btn : public juce::Component, public Refreshable
{
public:
    // help goes into the "help" property that the help line shows.
    Btn (juce::String label, juce::String help);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void refresh() override;
    void paint (juce::Graphics&) override;

    // Set by the page after creating the button; each may stay empty.
    std::function<void()> onClick;
    std::function<bool()> lit;
    std::function<juce::String()> dynLabel;

    // What the button draws now.
    const juce::String& caption() const { return label; }
    bool isLit() const { return shownLit; }

private:
    juce::String label;
    bool shownLit = false;
    bool hover = false;
    bool down = false;
};
} // namespace trvui
