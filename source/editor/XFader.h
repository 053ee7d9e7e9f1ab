// The X/Y fader: morphs every track from the kit being edited (X) towards kit Y.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Refreshable.h"

namespace trvui
{
class Ctx;

class XFader : public juce::Component, public Refreshable
{
public:
    explicit XFader (Ctx& ctx);

    void refresh() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    // What the fader draws now.
    float shownX() const noexcept { return lastX; }
    int shownKit() const noexcept { return lastKit; }
    int shownKitY() const noexcept { return lastKitY; }

private:
    void writeMorph (float value);

    Ctx& ctx;
    float lastX = -1.0f;
    int lastKit = -1;
    int lastKitY = -1;
};
} // namespace trvui
