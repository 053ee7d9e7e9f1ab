// The MIDI controller link menu: whole rows and single buttons to learn, the controller that drives each
// button, and forgetting every link.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace trv
{
struct MidiMap;
}

namespace trvui
{
class Ctx;

// Result ids below the first target code; a single target's result is its target code.
namespace ControllerMenuId
{
enum Id : int
{
    padsRow = 1,
    knobsRow = 2,
    volumesRow = 3,
    selectRow = 4,
    muteRow = 5,
    forgetAll = 9
};
} // namespace ControllerMenuId

// The menu's items with the links as they stand.
juce::PopupMenu buildControllerMenu (const trv::MidiMap& links);
// Acts on one result: a row or a target starts learning, forgetAll restores the default links; 0 and ids
// the menu does not hold change nothing.
void controllerMenuResult (Ctx& ctx, int result);
// Shows the menu asynchronously at the pointer, owned by owner (the settings page); a result arriving
// after owner is gone is ignored.
void showControllerMenu (Ctx& ctx, juce::Component& owner);
} // namespace trvui
