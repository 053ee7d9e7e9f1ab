// The chain and the current song as two rows of boxes: adding the current pattern, changing and removing
// entries, and the entry that plays lit.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

#include "editor/Refreshable.h"
#include "model/DrumData.h"

namespace trvui
{
class Ctx;

class SongView : public juce::Component, public Refreshable
{
public:
    // Ids of the entry menus: remove, pattern index + kPatternBase, repeats + kRepeatsBase.
    static constexpr int kRemoveId = 1;
    static constexpr int kPatternBase = 100;
    static constexpr int kRepeatsBase = 200;

    explicit SongView (Ctx& ctx);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    // Repaints when the chain, the song, the song number, the mode or the playing entry changed.
    void refresh() override;

    // One box as drawn: its top-left corner, texts, and whether it is lit or the add box.
    struct Box
    {
        juce::Point<int> at;
        juce::String top, bottom;
        bool lit = false, add = false;
    };
    // The boxes of each row, from the lists as last drawn and the live transport.
    std::vector<Box> chainBoxes() const;
    std::vector<Box> songBoxes() const;
    static juce::String chainTitle();
    juce::String songTitle() const;

    // The chain entry or song slot under a point, the add box included (its position is the count); -1 none.
    int chainBoxAt (juce::Point<float> p) const;
    int songBoxAt (juce::Point<float> p) const;

    // The "Pattern" submenu: the 64 patterns, current ticked.
    static void patternMenu (juce::PopupMenu& menu, int current);
    // The entry menus as drawn, and what a chosen id does to the live project: the entry index and the
    // song number are those of the click, the list is re-read when the choice arrives.
    juce::PopupMenu chainMenu (int entry) const;
    juce::PopupMenu slotMenu (int slot) const;
    void chainChosen (int entry, int id);
    void slotChosen (int songNumber, int slot, int id);

    // The current pattern appended to the live chain or song; full lists stay as they are.
    void addToChain();
    void addToSong (int songNumber);

    // Applies edit to the live chain or song under the lock, then redraws from the project: an edit never
    // starts from the lists as drawn, which may be a tick old.
    void editChain (const std::function<void (trv::Chain&)>& edit);
    void editSong (int songNumber, const std::function<void (trv::Song&)>& edit);

    // Opens a menu at the mouse and hands its result to the callback while the view exists.
    std::function<void (juce::PopupMenu, std::function<void (int)>)> openMenu;

    const std::vector<int>& shownChain() const { return chain; }
    const trv::Song& shownSong() const { return song; }

private:
    // Draws one 78 x 46 box.
    static void box (juce::Graphics& g, const Box& b);
    // The engine's song number clamped to 0..47.
    int songNumber() const;

    Ctx& ctx;
    juce::String key;
    std::vector<int> chain;
    trv::Song song;
};
} // namespace trvui
