// Checks the SONG page through its real controls: mouse events at page coordinates, the chain and the
// songs read back from the project, song number and mode from the engine.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "editor/EditorFixture.h"
#include "editor/MenuItems.h"
#include "editor/Palette.h"
#include "editor/PollChecks.h"
#include "editor/pages/Btn.h"
#include "editor/pages/ChoiceBox.h"
#include "editor/pages/SongPage.h"
#include "editor/pages/SongView.h"

namespace
{
// Drives a SongPage over a real project and engine: a test sets their state, polls the page with
// refresh(), acts through clicks, wheels or menu choices, then compares the live lists and the
// boxes of the view as short strings. The fixture replaces the view's openMenu with a function
// that stores the menu and its callback, so a test decides when a choice arrives and can change
// the project in between. Indices are 0-based in the project and the engine but 1-based in the
// strings, so pattern 5 reads "P6". State stored straight into the engine or project reaches the
// drawn boxes at the next refresh(), which is why the helpers end with one.
const juce::Point<int> kPageOrigin { 30, 86 };
// Top-left corner of the view inside the page. The layout test checks the same corner in the
// view's bounds, { 6, 4, 1328, 300 }.
const juce::Point<int> kViewOrigin { 6, 4 };
// Both are 0-based: the page shows song 3 as "Song 4", and adding pattern 5 gives "P6". Neither is
// 0, so code that fell back to the first song or pattern would show up.
constexpr int kSong = 3, kPattern = 5;

// Page points of the controls below the view.
const juce::Point<int> kSongBox { 70, 326 }, kSongMode { 195, 328 }, kClearSong { 308, 328 }, kClearChain { 416, 328 };

// The centre of chain entry or song slot i, in page coordinates.
juce::Point<int> chainAt (int i)
{
    // Boxes are 78 by 46 units, laid out 16 to a row with steps of 83 across and 50 down, so 39
    // and 23 lead from a box's corner to its centre. Entry 17 is column 1 of row 1: x = 6 + 4 + 83
    // + 39 = 132, y = 4 + 22 + 50 + 23 = 99.
    return kViewOrigin + juce::Point<int> (4 + 83 * (i % 16) + 39, 22 + 50 * (i / 16) + 23);
}

// The same grid as the chain's, with its first row at 172 instead of 22. Slot 0 is centred at x =
// 6 + 4 + 39 = 49, y = 4 + 172 + 23 = 199.
juce::Point<int> songAt (int i)
{
    return kViewOrigin + juce::Point<int> (4 + 83 * (i % 16) + 39, 172 + 50 * (i / 16) + 23);
}

// Patterns given as shown, from 1: { 3, 5 } is "P3 P5".
trv::Chain chainOf (std::initializer_list<int> shown)
{
    // Entries past count keep their default values. There is no range check: a shown number has to
    // be 1 or more, because 0 would wrap to 255 in the uint8_t.
    trv::Chain c;
    for (const int p : shown)
        c.patterns[c.count++] = (uint8_t) (p - 1);
    return c;
}

// Slots as shown: { { 3, 2 } } is "P3 x2".
trv::Song songOf (std::initializer_list<std::pair<int, int>> shown)
{
    // The pattern is shifted to 0-based but the repeats are stored as given, so { 9, 2 } becomes
    // pattern 8 played 2 times.
    trv::Song s;
    for (const auto& [p, r] : shown)
        s.slots[s.count++] = { (uint8_t) (p - 1), (uint8_t) r };
    return s;
}

// Reads the entries up to count and nothing behind them, so an empty chain gives "". A test that
// cares about leftovers behind the count has to look at patterns itself.
juce::String text (const trv::Chain& c)
{
    juce::StringArray words;
    for (int i = 0; i < c.count; ++i)
        words.add ("P" + juce::String (c.patterns[i] + 1));
    return words.joinIntoString (" ");
}

juce::String text (const trv::Song& s)
{
    juce::StringArray words;
    for (int i = 0; i < s.count; ++i)
        words.add ("P" + juce::String (s.slots[i].pattern + 1) + "x" + juce::String (s.slots[i].repeats));
    return words.joinIntoString (" ");
}

// A row of boxes as drawn: "P3 P5 +" (the add box as "+"), with "xN" after a slot and "*" after a lit box.
juce::String text (const std::vector<trvui::SongView::Box>& boxes)
{
    // A slot box carries its pattern in top and its repeats in bottom, so the two joined read
    // "P4x1", or "P4x1*" when lit. For the add box both texts are ignored.
    juce::StringArray words;
    for (const auto& b : boxes)
        words.add ((b.add ? juce::String ("+") : b.top + b.bottom) + (b.lit ? "*" : ""));
    return words.joinIntoString (" ");
}

// A menu with its submenus: "id text" per item, " *" when ticked, "name:" before a submenu's items.
juce::StringArray menuTree (const juce::PopupMenu& menu)
{
    // A submenu's heading takes a position of its own in the list. With "Pattern:" at position 0,
    // pattern n therefore stands at position n, which the tables of expected items rely on.
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            items.add (item.text + ":");
            // The submenu's lines follow its heading directly, without indentation or an end mark,
            // so the next heading or a plain item simply comes after them.
            items.addArray (menuTree (*item.subMenu));
        }
        else
        {
            items.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
        }
    }
    return items;
}

// Holds one page placed at its usual position, with the chain and all songs emptied and the
// transport stopped. A menu the view asks for ends up in opened and its callback in choose;
// nothing appears on screen.
class SongPageTest : public EditorFixture
{
protected:
    SongPageTest()
    {
        // Placing comes first, since view() finds the view by a point on the page and needs the
        // layout to be in place.
        place (page, { kPageOrigin.x, kPageOrigin.y, 1340, 346 });
        // Whatever a new project contains is wiped, so the expected strings depend on what a test
        // puts in and on nothing else.
        proc.project->chain = trv::Chain();
        for (auto& s : proc.project->songs)
            s = trv::Song();
        engine().curSong.store (kSong);
        engine().curPattern.store (kPattern);
        engine().songMode.store (false);
        engine().running.store (false);
        // Replaces the menu display with a recorder. The callback is kept without being called,
        // which lets a test alter the project or the current song while the menu counts as open.
        view().openMenu = [this] (juce::PopupMenu menu, std::function<void (int)> done)
        {
            opened = std::make_unique<juce::PopupMenu> (std::move (menu));
            choose = std::move (done);
        };
        page.refresh();
    }

    trv::DrumEngine& engine() { return proc.engine; }
    trv::Chain& liveChain() { return proc.project->chain; }
    // The default is the fixed song kSong, not the engine's current one. After a test has moved
    // curSong, liveSong() still means song 3.
    trv::Song& liveSong (int n = kSong) { return proc.project->songs[n]; }

    // Chain entry 0 lies inside the view whatever the chain holds, so its centre serves to find
    // it. The reference cast throws std::bad_cast if another kind of component is there, which
    // fails the test.
    trvui::SongView& view() { return dynamic_cast<trvui::SongView&> (*page.getComponentAt (chainAt (0))); }

    template <typename Control>
    Control& control (juce::Point<int> p)
    {
        return dynamic_cast<Control&> (*page.getComponentAt (p));
    }

    // A click at a page point on whatever lies there, then a poll.
    void clickAt (juce::Point<int> p)
    {
        // The component is looked up in page coordinates, but the click is sent with the page's
        // origin added. The point { 70, 326 } thus becomes { 100, 412 }.
        click (*page.getComponentAt (p), (p + kPageOrigin).toFloat());
        page.refresh();
    }

    // Sets the project as given and polls, so that the view draws it.
    void show (const trv::Chain& c, const trv::Song& s = {})
    {
        // Both lists are replaced before the single poll. Leaving out the song empties song kSong,
        // so show (c) is not a change of the chain alone. The target stays kSong even if another
        // song is current.
        liveChain() = c;
        liveSong() = s;
        page.refresh();
    }

    trvui::SongPage page { ctx };
    // Null means that no menu was opened since the last reset. Tests reset it before a click, so
    // that a menu left from an earlier row can't pass for a new one.
    std::unique_ptr<juce::PopupMenu> opened;
    // The callback of the latest menu. Resetting opened doesn't clear it, so a test checks opened
    // before it calls this.
    std::function<void (int)> choose;
};

TEST_F (SongPageTest, LaysOutTheViewTheSongControlsAndTheNote)
{
    const struct
    {
        juce::Point<int> at;
        juce::Rectangle<int> bounds;
        const char *caption, *help;
    } rows[] = {
        { kSongBox, { 10, 304, 120, 36 }, "SONG", "Which of the 48 songs you're editing and playing." },
        { kSongMode, { 140, 316, 110, 24 }, "SONG MODE",
          "On: play the song's slots in order. Off: play the pattern chain (or loop one pattern)." },
        { kClearSong, { 258, 316, 100, 24 }, "CLEAR SONG", "Remove every slot from this song." },
        { kClearChain, { 366, 316, 100, 24 }, "CLEAR CHAIN", "Empty the pattern chain." },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.caption);
        auto* c = page.getComponentAt (r.at);
        EXPECT_EQ (c->getBounds(), r.bounds);
        EXPECT_EQ (c->getProperties()["help"].toString(), r.help);
        // The pointer cast tells the two control types apart: it gives null for the song box,
        // whose caption is then read through ChoiceBox.
        if (auto* b = dynamic_cast<trvui::Btn*> (c))
            EXPECT_EQ (b->caption(), r.caption);
        else
            EXPECT_EQ (dynamic_cast<trvui::ChoiceBox&> (*c).caption(), r.caption);
    }
    EXPECT_EQ (view().getBounds(), juce::Rectangle<int> (6, 4, 1328, 300));

    // The size is asserted before indexing, so a missing section ends the test here instead of
    // reading past the vector.
    ASSERT_EQ (page.getSections().size(), 1u);
    EXPECT_EQ (page.getSections()[0].box, juce::Rectangle<int> (0, 0, 1340, 346));
    EXPECT_EQ (page.getSections()[0].title, "");
    ASSERT_EQ (page.getNotes().size(), 1u);
    const auto& n = page.getNotes()[0];
    EXPECT_EQ (n.box, juce::Rectangle<int> (480, 312, 850, 30));
    EXPECT_EQ (n.size, 11.5f);
    EXPECT_FALSE (n.bright);
    EXPECT_EQ (n.text, "A project holds 64 patterns, 64 kits and 48 songs. Use the PATTERN, KIT and SONG buttons to "
                       "pick them on the pads.");
}

TEST_F (SongPageTest, TheSongNumberBoxReadsAndSetsTheEnginesSong)
{
    auto& box = control<trvui::ChoiceBox> (kSongBox);
    // The last pair leaves song index 9 current, which is the song the menu below has to show
    // ticked.
    for (const auto& [song, shown] : { std::pair { 0, "Song 1" }, { 47, "Song 48" }, { 9, "Song 10" } })
    {
        engine().curSong.store (song);
        page.refresh();
        EXPECT_EQ (box.valueText(), shown);
    }

    // The menu lists the 48 songs by number, the current one ticked.
    const auto items = menuTree (box.valueMenu());
    ASSERT_EQ (items.size(), 48);
    EXPECT_EQ (items[0], "1 Song 1");
    EXPECT_EQ (items[9], "10 Song 10 *");
    EXPECT_EQ (items[47], "48 Song 48");

    // Choosing or wheeling moves the song, never song mode, and the view shows the new song's slots.
    liveSong (11) = songOf ({ { 7, 2 } });
    // The rows build on each other: item 12 selects index 11, one wheel step down goes on to 12
    // and one step up returns to 11. The last row first moves to index 0 and shows that a further
    // step up stays there.
    const struct
    {
        const char* what;
        bool songMode;
        std::function<void()> act;
        int song;
        juce::String slots;
    } rows[] = {
        { "item 12", true, [&] { box.menuResult (12); }, 11, "P7x2 +" },
        { "wheel down", false, [&] { wheel (box, (kSongBox + kPageOrigin).toFloat(), -1.0f); }, 12, "+" },
        { "wheel up", true, [&] { wheel (box, (kSongBox + kPageOrigin).toFloat(), 1.0f); }, 11, "P7x2 +" },
        { "wheel up at the first song", false, [&] { engine().curSong.store (0); wheel (box, (kSongBox + kPageOrigin).toFloat(), 1.0f); }, 0, "+" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Song mode is set to a different value from row to row, so a song change that forced it
        // either on or off would fail in one of them.
        engine().songMode.store (r.songMode);
        r.act();
        page.refresh();
        EXPECT_EQ (engine().curSong.load(), r.song);
        EXPECT_EQ (engine().songMode.load(), r.songMode);
        EXPECT_EQ (box.valueText(), "Song " + juce::String (r.song + 1));
        EXPECT_EQ (text (view().songBoxes()), r.slots);
    }
}

TEST_F (SongPageTest, SongModeFlipsTheEnginesFlagAndIsLitWhileItIsOn)
{
    auto& button = control<trvui::Btn> (kSongMode);
    // These are steps in one sequence, starting from the fixture's "off". The third writes the
    // flag behind the button's back; the click after it must turn the mode off, which proves that
    // the button flips the engine's flag and not a state of its own.
    const struct
    {
        const char* what;
        std::function<void()> act;
        bool on;
    } rows[] = {
        { "click", [&] { clickAt (kSongMode); }, true },
        { "click again", [&] { clickAt (kSongMode); }, false },
        { "a song pad", [&] { engine().songMode.store (true); }, true },
        { "click after the pad", [&] { clickAt (kSongMode); }, false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        r.act();
        // clickAt has polled already, but the row that stores the flag directly needs this poll
        // before the button lights up.
        page.refresh();
        EXPECT_EQ (engine().songMode.load(), r.on);
        EXPECT_EQ (button.isLit(), r.on);
        EXPECT_TRUE (view().songTitle().endsWith (r.on ? "(song mode is ON)" : "(song mode is off)"));
    }
}

TEST_F (SongPageTest, ClearButtonsEmptyTheCurrentSongOrTheChainAndNothingElse)
{
    const auto otherSong = songOf ({ { 2, 4 } });
    const struct
    {
        const char* what;
        juce::Point<int> button;
        juce::String chain, song, chainRow, songRow;
    } rows[] = {
        { "CLEAR SONG", kClearSong, "P3 P5 P7", "", "P3 P5 P7 +", "+" },
        { "CLEAR CHAIN", kClearChain, "", "P9x2 P1x16", "+", "P9x2 P1x16 +" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Both lists are filled again for each row, so the one whose button isn't pressed has
        // contents to lose.
        show (chainOf ({ 3, 5, 7 }), songOf ({ { 9, 2 }, { 1, 16 } }));
        // The neighbouring song is filled as well, to catch a clear that reaches beyond the
        // current one.
        liveSong (kSong + 1) = otherSong;
        // Song mode playing stays on with an empty song.
        engine().songMode.store (true);
        engine().running.store (true);
        clickAt (r.button);
        EXPECT_EQ (text (liveChain()), r.chain);
        EXPECT_EQ (text (liveSong()), r.song);
        EXPECT_EQ (text (view().chainBoxes()), r.chainRow);
        // With song mode on and the transport running, a slot may be lit. Which one is of no
        // interest here, so the marks are dropped before comparing.
        EXPECT_EQ (text (view().songBoxes()).removeCharacters ("*"), r.songRow);
        EXPECT_EQ (text (liveSong (kSong + 1)), text (otherSong));
        EXPECT_TRUE (engine().songMode.load());
        // A cleared song is the empty song; a cleared chain keeps the entries behind its count.
        if (r.button == kClearSong)
        {
            // This runs over the whole array and not just up to count: the slots that held P9 and
            // P1 must be back at their defaults too.
            for (const auto& slot : liveSong().slots)
                EXPECT_TRUE (slot.pattern == 0 && slot.repeats == 1);
        }
        else
        {
            // The third entry was P7, stored as 6. Clearing the chain sets its count to 0 and
            // leaves this value where it was.
            EXPECT_EQ (liveChain().patterns[2], 6);
        }
    }
}

TEST_F (SongPageTest, AddBoxesAppendTheCurrentPatternUntilTheListIsFull)
{
    // One short of the full 32, so that exactly one more add fits.
    trv::Chain full31;
    trv::Song song31;
    for (int i = 0; i < 31; ++i)
    {
        full31.patterns[full31.count++] = (uint8_t) i;
        song31.slots[song31.count++] = { (uint8_t) i, 2 };
    }
    // The add box sits right behind the last entry, so its index equals the number of entries
    // before the click. A current pattern of 70 is limited to 63 and reads "P64"; a slot added to
    // a song starts with one repeat.
    const struct
    {
        const char* what;
        trv::Chain chain;
        trv::Song song;
        int curPattern;
        juce::Point<int> addBox;
        juce::String chainAfter, songAfter;
        bool addBoxAfter;
    } rows[] = {
        { "empty chain", {}, {}, kPattern, chainAt (0), "P6", "", true },
        { "chain of two", chainOf ({ 3, 5 }), {}, 63, chainAt (2), "P3 P5 P64", "", true },
        { "pattern beyond the range", {}, {}, 70, chainAt (0), "P64", "", true },
        { "empty song", {}, {}, kPattern, songAt (0), "", "P6x1", true },
        { "song of one", {}, songOf ({ { 2, 3 } }), 0, songAt (1), "", "P2x3 P1x1", true },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        show (r.chain, r.song);
        engine().curPattern.store (r.curPattern);
        clickAt (r.addBox);
        EXPECT_EQ (text (liveChain()), r.chainAfter);
        EXPECT_EQ (text (liveSong()), r.songAfter);
        // For an empty list the joined text would be " +", and trimStart brings it to the "+" that
        // the row of boxes gives.
        EXPECT_EQ (text (view().chainBoxes()), (r.chainAfter + " +").trimStart());
        EXPECT_EQ (text (view().songBoxes()), (r.songAfter + " +").trimStart());
    }

    // The 32nd entry goes into the last box of the second row, and then there is no add box.
    for (const bool chainRow : { true, false })
    {
        SCOPED_TRACE (chainRow ? "chain" : "song");
        show (full31, song31);
        engine().curPattern.store (40);
        // A copy from before the click: 31 entries and the add box make 32 boxes.
        const auto boxes = chainRow ? view().chainBoxes() : view().songBoxes();
        ASSERT_EQ (boxes.size(), 32u);
        EXPECT_TRUE (boxes.back().add);
        // Index 31 is column 15 of the second row, so x = 4 + 83 * 15 = 1249 and y is 72 for the
        // chain or 222 for the song.
        EXPECT_EQ (boxes.back().at, juce::Point<int> (4 + 83 * 15, (chainRow ? 22 : 172) + 50));
        clickAt (chainRow ? chainAt (31) : songAt (31));
        EXPECT_EQ (chainRow ? liveChain().count : liveSong().count, 32);
        EXPECT_EQ (chainRow ? liveChain().patterns[31] : liveSong().slots[31].pattern, 40);
        const auto after = chainRow ? view().chainBoxes() : view().songBoxes();
        EXPECT_EQ (after.size(), 32u);
        EXPECT_FALSE (after.back().add);
        EXPECT_TRUE (opened == nullptr);
    }
}

// The lists the view draws are a tick old: the pads, a loaded project or another editor may have changed
// the chain or the song since. Every edit starts from the live project and keeps that change.
TEST_F (SongPageTest, EditsKeepWhatReachedTheProjectSinceTheLastDraw)
{
    // The field behind changes the project without a poll, so the click still meets the old boxes.
    // In the first row the view shows "P3 P5 +" while the chain is already P3 P5 P10; the add must
    // land after P10. A choice of 0 marks the rows whose click opens no menu.
    const struct
    {
        const char* what;
        std::function<void()> behind;
        juce::Point<int> at;
        int choice;
        juce::String chain, song;
    } rows[] = {
        { "a pad adds to the chain, then + ADD", [&] { liveChain().patterns[liveChain().count++] = 9; }, chainAt (2), 0,
          "P3 P5 P10 P6", "P2x3" },
        { "the pads clear the chain, then + ADD", [&] { liveChain().count = 0; }, chainAt (2), 0, "P6", "P2x3" },
        { "a pad adds to the chain, then an entry is removed", [&] { liveChain().patterns[liveChain().count++] = 9; },
          chainAt (0), trvui::SongView::kRemoveId, "P5 P10", "P2x3" },
        { "a pad adds to the chain, then an entry is changed", [&] { liveChain().patterns[liveChain().count++] = 9; },
          chainAt (1), 111, "P3 P12 P10", "P2x3" },
        { "a slot is added, then + ADD", [&] { liveSong().slots[liveSong().count++] = { 7, 4 }; }, songAt (1), 0,
          "P3 P5", "P2x3 P8x4 P6x1" },
        { "a slot is added, then a slot's repeats are set", [&] { liveSong().slots[liveSong().count++] = { 7, 4 }; },
          songAt (0), 205, "P3 P5", "P2x5 P8x4" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        show (chainOf ({ 3, 5 }), songOf ({ { 2, 3 } }));
        // This has to stay between show() and the click. A poll in between would bring the view up
        // to date and the row would test nothing.
        r.behind();
        opened.reset();
        clickAt (r.at);
        if (r.choice != 0)
        {
            // Without a new menu, choose would still hold the callback of an earlier row, so the
            // test stops here rather than call it.
            ASSERT_NE (opened, nullptr);
            choose (r.choice);
        }
        EXPECT_EQ (text (liveChain()), r.chain);
        EXPECT_EQ (text (liveSong()), r.song);
        // The view redrew from the project at once.
        EXPECT_EQ (text (view().chainBoxes()), r.chain + " +");
        EXPECT_EQ (text (view().songBoxes()), r.song + " +");
    }
}

// Where a press lands: an entry opens its menu, the add box adds, anything between boxes does nothing.
TEST_F (SongPageTest, APressOpensTheMenuOfTheBoxUnderIt)
{
    show (chainOf ({ 3, 5, 7 }), songOf ({ { 2, 3 }, { 4, 1 } }));
    // Turns a point of the view into a page point, for places that aren't the centre of a box.
    const auto v = [] (int x, int y) { return kViewOrigin + juce::Point<int> (x, y); };
    // Entry 0 covers x 4 to 81 and y 22 to 67, and entry 1 begins at x 87, so x 82 falls in the
    // gap and y 68 just below the row. The two add rows come last because they change the lists:
    // the chain's new P6 is still there in the final row.
    const struct
    {
        const char* what;
        juce::Point<int> at;
        const char* firstItem;
        juce::String chain, song;
    } rows[] = {
        { "chain entry 2", chainAt (2), "Pattern:", "P3 P5 P7", "P2x3 P4x1" },
        { "first unit of entry 1", v (87, 22), "Pattern:", "P3 P5 P7", "P2x3 P4x1" },
        { "last unit of entry 0", v (81, 67), "Pattern:", "P3 P5 P7", "P2x3 P4x1" },
        { "song slot 1", songAt (1), "Pattern:", "P3 P5 P7", "P2x3 P4x1" },
        { "gap between entries 0 and 1", v (82, 40), nullptr, "P3 P5 P7", "P2x3 P4x1" },
        { "below the first chain row", v (40, 68), nullptr, "P3 P5 P7", "P2x3 P4x1" },
        { "second chain row, nothing there", chainAt (17), nullptr, "P3 P5 P7", "P2x3 P4x1" },
        { "beyond the chain's add box", chainAt (4), nullptr, "P3 P5 P7", "P2x3 P4x1" },
        { "song title", v (40, 160), nullptr, "P3 P5 P7", "P2x3 P4x1" },
        { "beyond the song's add box", songAt (3), nullptr, "P3 P5 P7", "P2x3 P4x1" },
        { "the chain's add box", chainAt (3), nullptr, "P3 P5 P7 P6", "P2x3 P4x1" },
        { "the song's add box", songAt (2), nullptr, "P3 P5 P7 P6", "P2x3 P4x1 P6x1" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        opened.reset();
        clickAt (r.at);
        if (r.firstItem == nullptr)
            EXPECT_TRUE (opened == nullptr);
        else if (opened != nullptr)
            EXPECT_EQ (menuTree (*opened)[0], r.firstItem);
        else
            ADD_FAILURE() << "no menu";
        EXPECT_EQ (text (liveChain()), r.chain);
        EXPECT_EQ (text (liveSong()), r.song);
    }

    // Any button opens the menu; the chain's menu ends in its remove item, the song's in its own.
    for (const auto& [at, last] : { std::pair { chainAt (1), "1 Remove from the chain" }, { songAt (0), "1 Remove from the song" } })
    {
        opened.reset();
        // Sent directly because clickAt has no argument for the mouse button. The menu is recorded
        // during the click, so no poll is needed.
        click (*page.getComponentAt (at), (at + kPageOrigin).toFloat(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        ASSERT_NE (opened, nullptr);
        EXPECT_EQ (menuTree (*opened).strings.getLast(), last);
    }
}

TEST_F (SongPageTest, EntryMenusListPatternsAndRepeatsWithTheEntrysOwnTicked)
{
    // The values lie at the ends of the ranges, pattern 64 and 16 repeats among them, so a tick
    // that is off by one would fall outside or on a neighbour.
    show (chainOf ({ 3, 64 }), songOf ({ { 1, 16 }, { 12, 4 } }));
    const struct
    {
        const char* what;
        juce::PopupMenu menu;
        // A chain menu has 66 lines: a heading, 64 patterns and the remove item. A slot menu adds
        // a heading and 16 repeats, which makes 83. Pattern n has the id 99 + n and n repeats have
        // the id 200 + n.
        int size;
        // Items by position, as menuTree lists them.
        std::vector<std::pair<int, const char*>> items;
    } rows[] = {
        { "chain entry 0", view().chainMenu (0), 66,
          { { 0, "Pattern:" }, { 1, "100 Pattern 1" }, { 3, "102 Pattern 3 *" }, { 4, "103 Pattern 4" },
            { 64, "163 Pattern 64" }, { 65, "1 Remove from the chain" } } },
        { "chain entry 1", view().chainMenu (1), 66, { { 3, "102 Pattern 3" }, { 64, "163 Pattern 64 *" } } },
        { "song slot 0", view().slotMenu (0), 83,
          { { 0, "Pattern:" }, { 1, "100 Pattern 1 *" }, { 64, "163 Pattern 64" }, { 65, "Repeats:" },
            { 66, "201 x1" }, { 80, "215 x15" }, { 81, "216 x16 *" }, { 82, "1 Remove from the song" } } },
        { "song slot 1", view().slotMenu (1), 83, { { 12, "111 Pattern 12 *" }, { 69, "204 x4 *" }, { 81, "216 x16" } } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto items = menuTree (r.menu);
        ASSERT_EQ (items.size(), r.size);
        for (const auto& [i, item] : r.items)
            EXPECT_EQ (items[i], item) << i;
        // Counting the ticks catches a second ticked item that the listed positions would miss.
        // Rows whose name begins with 's' are song slots, with one tick for the pattern and one
        // for the repeats.
        int ticked = 0;
        for (const auto& item : items)
            ticked += item.endsWith (" *") ? 1 : 0;
        EXPECT_EQ (ticked, r.what[0] == 's' ? 2 : 1);
    }

    // The pattern submenu on its own: ids n + 99, the current pattern's item ticked.
    juce::PopupMenu patterns;
    trvui::SongView::patternMenu (patterns, 0);
    EXPECT_EQ (menuItems (patterns).size(), 64);
    EXPECT_EQ (menuTree (patterns)[0], "100 Pattern 1 *");
}

TEST_F (SongPageTest, MenuChoicesChangeOrRemoveTheEntryTheyWereOpenedFor)
{
    // An empty whileOpen means that nothing happens between the click and the choice. Id 170 would
    // be pattern index 70 and is limited to 63, hence "P64". When the entry has gone by the time
    // the choice arrives, the chain stays as it is.
    const struct
    {
        const char* what;
        int entry, id;
        std::function<void()> whileOpen;
        juce::String after;
    } chainRows[] = {
        { "remove entry 0", 0, 1, {}, "P5 P7" },
        { "remove the last entry", 2, 1, {}, "P3 P5" },
        { "pattern 64", 1, 163, {}, "P3 P64 P7" },
        { "pattern 1", 2, 100, {}, "P3 P5 P1" },
        { "an id past the patterns", 0, 170, {}, "P64 P5 P7" },
        { "dismissed", 0, 0, {}, "P3 P5 P7" },
        { "an unused id", 0, 50, {}, "P3 P5 P7" },
        { "the chain shrank while open", 2, 1, [&] { liveChain().count = 2; }, "P3 P5" },
        { "the chain was cleared while open", 0, 163, [&] { liveChain().count = 0; }, "" },
    };
    for (const auto& r : chainRows)
    {
        SCOPED_TRACE (r.what);
        show (chainOf ({ 3, 5, 7 }));
        opened.reset();
        clickAt (chainAt (r.entry));
        ASSERT_NE (opened, nullptr);
        if (r.whileOpen)
            r.whileOpen();
        choose (r.id);
        EXPECT_EQ (text (liveChain()), r.after);
    }

    // Id 200 still belongs to the patterns: index 100 is limited to 63 and gives "P64", while 201
    // is the first repeats item and means one repeat. The field row is what the view shows, which
    // differs from the edited song once another song is current.
    const struct
    {
        const char* what;
        int slot, id;
        std::function<void()> whileOpen;
        juce::String after, row;
    } songRows[] = {
        { "the last repeats item", 1, 216, {}, "P2x3 P4x16 P6x1", "P2x3 P4x16 P6x1 +" },
        { "one repeat", 0, 201, {}, "P2x1 P4x1 P6x1", "P2x1 P4x1 P6x1 +" },
        { "pattern 1", 2, 100, {}, "P2x3 P4x1 P1x1", "P2x3 P4x1 P1x1 +" },
        { "pattern id 200", 2, 200, {}, "P2x3 P4x1 P64x1", "P2x3 P4x1 P64x1 +" },
        { "remove the middle slot", 1, 1, {}, "P2x3 P6x1", "P2x3 P6x1 +" },
        { "dismissed", 1, 0, {}, "P2x3 P4x1 P6x1", "P2x3 P4x1 P6x1 +" },
        { "the song shrank while open", 2, 216, [&] { liveSong().count = 2; }, "P2x3 P4x1", "P2x3 P4x1 +" },
        // The choice goes to the song the slot was clicked in, whichever is current when it arrives.
        { "another song picked while open", 0, 210, [&] { engine().curSong.store (kSong + 1); }, "P2x10 P4x1 P6x1", "+" },
    };
    for (const auto& r : songRows)
    {
        SCOPED_TRACE (r.what);
        // A row may leave another song current, so the start is set again before show() fills song
        // kSong and polls.
        engine().curSong.store (kSong);
        show ({}, songOf ({ { 2, 3 }, { 4, 1 }, { 6, 1 } }));
        opened.reset();
        clickAt (songAt (r.slot));
        ASSERT_NE (opened, nullptr);
        if (r.whileOpen)
            r.whileOpen();
        choose (r.id);
        EXPECT_EQ (text (liveSong()), r.after);
        // The neighbour must stay empty, above all in the last row, where it is the current song
        // when the choice arrives.
        EXPECT_EQ (text (liveSong (kSong + 1)), "");
        EXPECT_EQ (text (view().songBoxes()), r.row);
    }
}

// The editor may close with a menu open: its choice then changes nothing.
TEST_F (SongPageTest, AChoiceArrivingAfterThePageIsGoneChangesNothing)
{
    show (chainOf ({ 3, 5 }), songOf ({ { 2, 3 } }));
    // A second page on the same context, held by pointer so that it can be destroyed while its
    // callbacks live on. The fixture's own page stays.
    auto other = std::make_unique<trvui::SongPage> (ctx);
    place (*other, { kPageOrigin.x, kPageOrigin.y, 1340, 346 });
    other->refresh();
    auto& otherView = dynamic_cast<trvui::SongView&> (*other->getComponentAt (chainAt (0)));
    std::vector<std::function<void (int)>> pending;
    // Collects the callbacks instead of keeping the latest, because the chain's menu and the
    // song's menu both have to be pending when the page goes.
    otherView.openMenu = [&] (juce::PopupMenu, std::function<void (int)> done) { pending.push_back (std::move (done)); };
    for (const auto at : { chainAt (0), songAt (0) })
        click (otherView, (at + kPageOrigin).toFloat());
    ASSERT_EQ (pending.size(), 2u);
    other.reset();
    // Both callbacks now run without their page and view. Each asks for a removal, so a choice
    // that still took effect would shorten one of the lists.
    for (auto& done : pending)
        done (trvui::SongView::kRemoveId);
    EXPECT_EQ (text (liveChain()), "P3 P5");
    EXPECT_EQ (text (liveSong()), "P2x3");
}

TEST_F (SongPageTest, TheEntryPlayingIsLitOnlyInTheListThatPlays)
{
    // One position serves both lists: songPos 1 lights slot 1 in song mode and entry 1 of the
    // chain otherwise. No box is lit when the transport is stopped, the position is -1 or the
    // chain has a single entry.
    const struct
    {
        const char* what;
        trv::Chain chain;
        bool running, songMode;
        int songPos;
        juce::String chainRow, songRow;
    } rows[] = {
        { "song mode running", chainOf ({ 3, 5 }), true, true, 1, "P3 P5 +", "P2x3 P4x1* P6x2 +" },
        { "song mode stopped", chainOf ({ 3, 5 }), false, true, 1, "P3 P5 +", "P2x3 P4x1 P6x2 +" },
        { "chain running", chainOf ({ 3, 5 }), true, false, 1, "P3 P5* +", "P2x3 P4x1 P6x2 +" },
        { "chain stopped", chainOf ({ 3, 5 }), false, false, 0, "P3 P5 +", "P2x3 P4x1 P6x2 +" },
        { "a chain of one plays nothing different", chainOf ({ 3 }), true, false, 0, "P3 +", "P2x3 P4x1 P6x2 +" },
        { "nothing playing", chainOf ({ 3, 5 }), true, true, -1, "P3 P5 +", "P2x3 P4x1 P6x2 +" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        engine().running.store (r.running);
        engine().songMode.store (r.songMode);
        engine().songPos.store (r.songPos);
        // The engine's values are stored first, since the poll inside show() is what brings them
        // into the boxes.
        show (r.chain, songOf ({ { 2, 3 }, { 4, 1 }, { 6, 2 } }));
        EXPECT_EQ (text (view().chainBoxes()), r.chainRow);
        EXPECT_EQ (text (view().songBoxes()), r.songRow);
    }

    // Drawn: the lit slot's outline in orange, the others in the raised grey; the texts in their colours.
    engine().running.store (true);
    engine().songMode.store (true);
    engine().songPos.store (1);
    page.refresh();
    const auto image = render (view());
    // Points in view coordinates. Outlines are read at the middle of a box's top edge, for slot 1
    // at x = 4 + 83 + 39 = 126; bodies 3 units in from the left and 40 down, inside the 46 units
    // of height. The add box is the fourth, so it starts at x = 4 + 249.
    const struct
    {
        const char* what;
        juce::Point<int> at;
        juce::Colour colour;
    } pixels[] = {
        { "lit outline", { 4 + 83 + 39, 172 }, trvui::Col::orange },
        { "unlit outline", { 4 + 39, 172 }, trvui::brighten (trvui::Col::panelHi, 0.15f) },
        { "add box outline", { 4 + 166 + 83 + 39, 172 }, trvui::brighten (trvui::Col::panelHi, 0.15f) },
        { "add box body", { 4 + 249 + 3, 172 + 40 }, trvui::brighten (trvui::Col::panel, 0.05f) },
        { "slot body", { 4 + 3, 172 + 40 }, trvui::Col::black },
    };
    for (const auto& p : pixels)
        EXPECT_TRUE (nearColour (image.getPixelAt (p.at.x, p.at.y), p.colour))
            << p.what << ": " << image.getPixelAt (p.at.x, p.at.y).toDisplayString (true);
}

TEST_F (SongPageTest, TitlesNameTheSongAndTheMode)
{
    EXPECT_EQ (trvui::SongView::chainTitle(), "PATTERN CHAIN  -  these patterns play one after another whenever song "
                                              "mode is off (leave it empty to loop one pattern)");
    for (const auto& [song, mode, title] :
         { std::tuple { 0, false, "SONG 1  -  arrangement: each slot is a pattern and how many times it plays  (song mode is off)" },
           { 47, true, "SONG 48  -  arrangement: each slot is a pattern and how many times it plays  (song mode is ON)" } })
    {
        // No poll follows these stores: songTitle() has to give the engine's state at the moment
        // of the call.
        engine().curSong.store (song);
        engine().songMode.store (mode);
        EXPECT_EQ (view().songTitle(), title);
    }
}

// Only a change of what the view draws repaints it, at the next poll.
TEST_F (SongPageTest, APollRepaintsTheViewOnlyWhenWhatItShowsChanged)
{
    liveSong (9) = songOf ({ { 4, 2 } });
    // Polls once before counting starts, so that nothing still pending is charged to the first
    // step.
    page.refresh();
    auto& repaints = countRepaints (view());
    // Attaching the counter can itself cause a repaint, so it is set to zero afterwards.
    repaints = 0;
    // Each step gives a change and the repaints expected from the poll after it, and the changes
    // add up. Going from one empty song to another still repaints, because the title carries the
    // number. The position counts while the transport runs, even past the single slot of song 10.
    checkPolls ({ { "nothing", [] {}, 0 },
                  { "a never-edited song", [&] { engine().curSong.store (20); }, 1 },
                  { "song 10 by the pads", [&] { engine().curSong.store (9); }, 1 },
                  { "nothing again", [] {}, 0 },
                  { "the chain from outside", [&] { liveChain() = chainOf ({ 8 }); }, 1 },
                  { "song mode", [&] { engine().songMode.store (true); }, 1 },
                  { "a position while stopped", [&] { engine().songPos.store (2); }, 0 },
                  { "the transport runs", [&] { engine().running.store (true); }, 1 },
                  { "the next slot plays", [&] { engine().songPos.store (1); }, 1 },
                  { "a slot's repeats", [&] { liveSong (9).slots[0].repeats = 3; }, 1 },
                  { "a slot behind the count", [&] { liveSong (9).slots[5].repeats = 7; }, 0 } },
                [&] { page.refresh(); }, repaints);
    EXPECT_EQ (text (view().songBoxes()).removeCharacters ("*"), "P4x3 +");
    EXPECT_EQ (text (view().chainBoxes()), "P8 +");
    stopCounting (view());

    engine().curSong.store (20);
    page.refresh();
    EXPECT_EQ (text (view().songBoxes()), "+");
}

TEST_F (SongPageTest, HoverHelpNamesTheListUnderTheMouse)
{
    const char* chainHelp = "Chain: click + ADD to append the current pattern. Click a slot to change or remove it.";
    const char* songHelp =
        "Song: click + ADD to append the current pattern. Click a slot to set its pattern and repeats, or remove it.";
    // The view is split at y = 150: 149.5 still gives the chain's help and 150 the song's, whether
    // or not a box lies there.
    for (const auto& [y, help] : { std::pair { 0.0f, chainHelp }, { 149.5f, chainHelp }, { 150.0f, songHelp }, { 299.0f, songHelp } })
    {
        // The event is built by hand in the view's own coordinates and passed straight to
        // mouseMove, so no page origin is added here.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 300.0f, y }, {}, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &view(), &view(), juce::Time::getCurrentTime(), { 300.0f, y },
                                  juce::Time::getCurrentTime(), 0, false);
        view().mouseMove (e);
        EXPECT_EQ (view().getProperties()["help"].toString(), help) << y;
    }
}
} // namespace
