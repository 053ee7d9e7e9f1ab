// A page's value selector: caption, value box and a menu of the binding's choices or whole numbers.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "editor/Bind.h"
#include "editor/Refreshable.h"

namespace trvui
{
class Ctx;

class ChoiceBox : public juce::Component, public Refreshable
{
public:
    // Ids of the lock menu; value items count from 1.
    static constexpr int kResetId = 10001;
    static constexpr int kRemoveLockId = 10002;

    // The binding needs get and set; its help goes into the "help" property.
    ChoiceBox (Ctx& ctx, Bind bind);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void refresh() override;
    void paint (juce::Graphics&) override;

    // The menus a press opens (secondary click: the lock menu) and what a chosen id does; the press
    // shows them asynchronously and hands the result to menuResult while the box still exists.
    juce::PopupMenu valueMenu() const;
    juce::PopupMenu lockMenu() const;
    void menuResult (int result);

    // When set, builds the value menu in place of the choices or numbers, given the current whole value.
    std::function<void (juce::PopupMenu&, int)> fillMenu;

    // What the box draws now.
    const juce::String& valueText() const { return shownText; }
    const juce::String& caption() const { return shownCaption; }
    bool isLocked() const { return shownLocked; }

private:
    Ctx& ctx;
    Bind bind;
    juce::String shownText;
    juce::String shownCaption;
    bool shownLocked = false;

    int current() const;
    void announce();
};
} // namespace trvui
