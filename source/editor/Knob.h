// The editor's rotary control: track knob, encoder or page knob, bound to one value.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "editor/Bind.h"
#include "editor/Ctx.h"
#include "editor/Refreshable.h"

namespace trvui
{
class Knob : public juce::Component, public Refreshable
{
public:
    enum Style
    {
        Track = 0,
        Encoder = 1,
        OnPage = 2
    };

    Knob (Ctx& ctx, Bind bind, Style style);

    void refresh() override;
    // Posts the value message of the bound value.
    void announce();

    // The context menu's items, and the action of one of its results (0 does nothing).
    juce::PopupMenu buildMenu() const;
    void menuResult (int id);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onClick;
    std::function<juce::String()> centreText;
    bool hideValue = false;
    bool showValueText = true;
    Ctx& ctx;
    Bind bind;
    const Style style;

private:
    // v clamped to the range, and rounded for a whole-step binding.
    float clampRound (float v) const;
    void setValue (float v);
    void resetToDefault();

    float shownPos = -1.0f;
    float startPos = 0.0f;
    float startValue = 0.0f;
    bool shownLocked = false;
    bool shownEnabled = true;
    bool dragging = false;
    juce::String shownCaption;
    juce::String shownCentre;
    juce::String shownValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace trvui
