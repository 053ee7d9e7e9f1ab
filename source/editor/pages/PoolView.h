// The sample pool as an 8 x 8 grid of slots: number and name of each, the selected and the playing slot.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "editor/Refreshable.h"

namespace trvui
{
class Ctx;

class PoolView : public juce::Component, public Refreshable
{
public:
    explicit PoolView (Ctx& ctx);

    void paint (juce::Graphics&) override;
    // A press inside a slot's box selects it; a double-click loads a file into the selected slot.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    // Repaints when a name, the selected slot or the playing slot it would draw differs from the last drawn.
    void refresh() override;

    // The slot whose box holds p, or -1 in the gaps.
    int slotAt (juce::Point<int> p) const;

private:
    // What the grid draws: each slot's name (empty for a free slot), the selected and the playing slot.
    struct Shown
    {
        std::array<juce::String, 64> names;
        std::array<bool, 64> occupied {};
        int selected = -1;
        int playing = -1;
        bool operator== (const Shown&) const = default;
    };
    Shown current() const;

    Ctx& ctx;
    Shown shown;
    bool drawnOnce = false;
};
} // namespace trvui
