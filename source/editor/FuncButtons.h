// The eight function and transport buttons: ALT, CLEAR, SONG, PATTERN, KIT, MUTE, REC and PLAY.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

#include "editor/Ctx.h"
#include "editor/Refreshable.h"

namespace trvui
{
class FuncButtons : public juce::Component, public Refreshable
{
public:
    enum Button { alt, clear, song, pattern, kit, mute, rec, play };

    explicit FuncButtons (Ctx& context);
    ~FuncButtons() override;

    // Set by the root: called after a click changes the pad mode.
    std::function<void()> onChange;
    Ctx& ctx;

    void refresh() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // The button under a position in this component (0..7, top row first).
    int buttonAt (juce::Point<int> pos) const;
    // What a press of button index does; the modifiers tell a shift-click and a menu click.
    void press (int index, const juce::ModifierKeys& mods);
    // Bit i set while button i is lit.
    int litMask() const;

    // The CLEAR and sampling menus, their result handling, and the result callbacks the opened menus use
    // (they do nothing once the buttons are gone).
    juce::PopupMenu clearMenu() const;
    void clearChosen (int result);
    std::function<void (int)> clearCallback();
    juce::PopupMenu samplingMenu() const;
    void samplingChosen (int result);
    std::function<void (int)> samplingCallback();

private:
    void drawButton (juce::Graphics& g, int index, bool lit) const;

    int32_t drawnState = -1;
    int32_t pressed = -1;
    int32_t ticks = 0;
    bool blinkOn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FuncButtons)
};
} // namespace trvui
