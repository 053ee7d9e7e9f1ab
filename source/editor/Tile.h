// The rack display of one track: role icon, instrument, track number, mutation or MUTE, hit flash.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "editor/Refreshable.h"

namespace trvui
{
class Ctx;

class Tile : public juce::Component, public Refreshable
{
public:
    Tile (Ctx& ctx, int track);

    std::function<void()> onClick;

    void refresh() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // What the tile draws now.
    int shownInstrument() const noexcept { return shownInst; }
    int shownMutation() const noexcept { return shownMut; }
    bool isShownSelected() const noexcept { return shownSelected; }
    bool isShownMuted() const noexcept { return shownMuted; }
    float shownFlash() const noexcept { return flash; }

private:
    Ctx& ctx;
    const int track;
    int shownInst = -1;
    int shownMut = -1;
    int lastHit = 0;
    bool shownSelected = false;
    bool shownMuted = false;
    float flash = 0.0f;
};
} // namespace trvui
