// The SEQUENCER page: the picked step's fields and locks, the selected track's length, speed, play
// order and tools, the pattern's length and tools, and the performance controls.
#pragma once

#include <functional>

#include "editor/Bind.h"
#include "editor/pages/Page.h"
#include "model/DrumData.h"

namespace trvui
{
class SeqPage : public Page
{
public:
    explicit SeqPage (Ctx& ctx);

    // A whole-step binding of one field of the picked step: reads it from the context's copy, writes it
    // into the live project and then reloads the copy; dimmed while no step is picked.
    Bind stepBind (const juce::String& name, const juce::String& caption, float min, float max, float def,
                   std::function<float (const trv::Step&)> read, std::function<void (trv::Step&, float)> write,
                   std::function<juce::String (float)> text, const juce::String& help);

private:
    // Applies edit to the picked step of the selected track in the live project under the lock, then
    // reloads the copy. Nothing when no step is picked or the pick belongs to a track no longer selected.
    void editPickedStep (const std::function<void (trv::Step&)>& edit);
    void setPatternLength (float v);
    // Whether the copy shows the picked step on.
    bool pickedOn() const;
};
} // namespace trvui
