// The track strip: eight buttons that select, play and mute the tracks, with a level meter under each.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "editor/Refreshable.h"
#include "model/DrumData.h"

namespace trvui
{
class Ctx;

class TrackStrip : public juce::Component, public Refreshable
{
public:
    explicit TrackStrip (Ctx& ctx);

    // Called after a press that selected or played a track; the root polls everything then.
    std::function<void()> onChange;

    void refresh() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // What the strip draws now, per track 0..7.
    int shownSegments (int track) const noexcept { return segments[track]; }
    float shownFlash (int track) const noexcept { return flash[track]; }
    bool shownMuted (int track) const noexcept { return muted[track]; }

private:
    void toggleMute (int track);

    Ctx& ctx;
    int segments[trv::kNumTracks] {};
    int lastHit[trv::kNumTracks] {};
    int shownSel = -1;
    float flash[trv::kNumTracks] {};
    bool muted[trv::kNumTracks] {};
    bool shownMuteMode = false;
};
} // namespace trvui
