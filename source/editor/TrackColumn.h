// A track column: the MODEL knob, the track's rack tile and its ten sound knobs.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "editor/Knob.h"
#include "editor/Refreshable.h"
#include "editor/Tile.h"

namespace trvui
{
class TrackColumn : public juce::Component, public Refreshable
{
public:
    // The root's track callback, called with the track when the tile is clicked.
    using PickTrack = std::function<void (int)>;

    // The track parameter of each of the ten sound knobs, two to a row.
    static constexpr int order[10] = { 2, 5, 3, 6, 4, 7, 8, 9, 10, 11 };

    TrackColumn (Ctx& ctx, int track, PickTrack pick);
    ~TrackColumn() override;

    void refresh() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    Ctx& ctx;
    const int track;
    std::unique_ptr<Knob> modelKnob;
    Tile tile;
    juce::OwnedArray<Knob> knobs;

private:
    void bindModelKnob (bool alt);

    PickTrack pick;
    bool shownAlt = false;
    bool selected = false;
};
} // namespace trvui
