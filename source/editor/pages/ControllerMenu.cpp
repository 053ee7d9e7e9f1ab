// The controller link menu's items, its results and its asynchronous showing.
#include "editor/pages/ControllerMenu.h"

#include "editor/ControllerLearning.h"
#include "editor/Ctx.h"
#include "editor/MenuCallback.h"
#include "plugin/DrumProcessor.h"

#include <array>
#include <vector>

namespace trvui
{
namespace
{
using trv::MidiMap;
namespace TP = trv::TrackParam;

// Builds the menu that links controller pads and knobs to targets, and acts on what was picked.
// Menu ids carry the whole meaning: a row id stands for eight target codes, and other learnable
// items use the target code itself as their id. controllerMenuResult passes the id to queueOf,
// which turns it into a list of codes, and hands that list to startLearning. The forget item is
// dealt with before that and queues nothing.
struct Row
{
    int id;
    const char* text;
    // Learned from the front, so the order here is the order in which the user touches the
    // controls.
    std::array<int, 8> codes;
};

// Eight codes from first, step apart.
constexpr std::array<int, 8> run (int first, int step)
{
    // A step of 1 walks targets that sit side by side. The volume row uses 100, the distance
    // between the same parameter on neighbouring tracks: first, first + 100, up to first + 700.
    std::array<int, 8> codes {};
    for (int i = 0; i < 8; ++i)
        codes[(size_t) i] = first + step * i;
    return codes;
}

constexpr int selected (int k) { return MidiMap::kSelTrackParam + k; }

constexpr Row kRows[] = {
    { ControllerMenuId::padsRow, "8 pads: play tracks 1-8 (hit them in order)", run (MidiMap::kPlayTrack, 1) },
    { ControllerMenuId::knobsRow, "8 knobs: MODEL A, B, C, PITCH, DECAY, FX 1, FX 2, VOLUME of the selected track",
      { selected (TP::a), selected (TP::b), selected (TP::c), selected (TP::pitch), selected (TP::decay),
        selected (TP::fx1), selected (TP::fx2), selected (TP::vol) } },
    { ControllerMenuId::volumesRow, "8 faders or knobs: the volume of tracks 1-8",
      run (MidiMap::kTrackParam + TP::vol, 100) },
    { ControllerMenuId::selectRow, "8 buttons: select tracks 1-8", run (MidiMap::kSelectTrack, 1) },
    { ControllerMenuId::muteRow, "8 buttons: mute tracks 1-8", run (MidiMap::kMuteTrack, 1) },
};

struct TrackMenu
{
    const char* text;
    // The code for track 1; track t, counted from 0, has firstCode + t, so the eight codes must be
    // consecutive.
    int firstCode;
};

constexpr TrackMenu kTrackMenus[] = {
    { "Play a track", MidiMap::kPlayTrack },
    { "Select a track", MidiMap::kSelectTrack },
    { "Mute a track", MidiMap::kMuteTrack },
};

struct Single
{
    const char* text;
    int code;
};

constexpr Single kTransport[] = { { "PLAY / stop", MidiMap::kPlay }, { "REC", MidiMap::kRec },
                                  { "FILL", MidiMap::kFill } };
constexpr Single kNavigation[] = { { "Previous track", MidiMap::kPrevTrack },
                                   { "Next track", MidiMap::kNextTrack },
                                   { "Previous pattern", MidiMap::kPrevPattern },
                                   { "Next pattern", MidiMap::kNextPattern } };

void addTarget (juce::PopupMenu& menu, const trv::MidiMap& links, int code, const juce::String& text)
{
    // A negative source means that nothing drives this target yet, and the item then shows its
    // bare text.
    const int source = links.firstSource (code);
    menu.addItem (code, source < 0 ? text : text + "   (" + MidiMap::sourceName (source) + ")");
}

// What a result queues, front first; empty when it learns nothing.
std::vector<int> queueOf (int result)
{
    // Row ids are tried first; they lie below the target codes, so neither can be taken for the
    // other.
    for (const auto& row : kRows)
        if (row.id == result)
            return { row.codes.begin(), row.codes.end() };
    // The range has gaps, so a code inside it must also have a name to be accepted.
    if (result >= MidiMap::kPlayTrack && result < MidiMap::kTargetLimit
        && TarvikProcessor::controlName (result).isNotEmpty())
        return { result };
    return {};
}
} // namespace

juce::PopupMenu buildControllerMenu (const trv::MidiMap& links)
{
    // PopupMenu holds its submenus by value, so these are filled before being added below; items
    // added afterwards would not show up.
    juce::PopupMenu trackMenus[std::size (kTrackMenus)];
    for (size_t m = 0; m < std::size (kTrackMenus); ++m)
        for (int t = 0; t < trv::kNumTracks; ++t)
            addTarget (trackMenus[m], links, kTrackMenus[m].firstCode + t, "Track " + juce::String (t + 1));

    juce::PopupMenu menu;
    menu.addSectionHeader ("Set up a whole row");
    for (const auto& row : kRows)
        menu.addItem (row.id, row.text);
    menu.addSectionHeader ("Link one pad or button to");
    for (const auto& target : kTransport)
        addTarget (menu, links, target.code, target.text);
    for (size_t m = 0; m < std::size (kTrackMenus); ++m)
        menu.addSubMenu (kTrackMenus[m].text, trackMenus[m]);
    for (const auto& target : kNavigation)
        addTarget (menu, links, target.code, target.text);
    menu.addSeparator();
    menu.addItem (ControllerMenuId::forgetAll, "Forget every link (back to C1-G1 for the tracks)");
    return menu;
}

void controllerMenuResult (Ctx& ctx, int result)
{
    auto& proc = *ctx.proc;
    if (result == ControllerMenuId::forgetAll)
    {
        // Learning ends before the links are replaced, and saveControls comes last so that it
        // finds the defaults in place.
        stopLearning (proc);
        proc.midiMap.installDefaults();
        proc.saveControls();
        ctx.toast ("Every controller link forgotten");
        return;
    }
    auto queue = queueOf (result);
    // A dismissed menu gives 0 and ends here, so learning already under way carries on.
    if (queue.empty())
        return;
    startLearning (proc, std::move (queue));
    ctx.toast ("Touch it on your controller now");
}

// The callback keeps ctx by reference, so ctx has to outlive owner; the check made on the result
// covers owner alone.
void showControllerMenu (Ctx& ctx, juce::Component& owner)
{
    // The owner is a whole page, so the menu opens at the pointer, by the button that was clicked.
    showMenu (owner, buildControllerMenu (ctx.proc->midiMap),
              whileAlive (owner, [&ctx] (juce::Component&, int result) { controllerMenuResult (ctx, result); }),
              true);
}
} // namespace trvui
