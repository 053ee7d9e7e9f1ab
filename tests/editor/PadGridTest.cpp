// The step pads driven by the mouse at design coordinates, in every pad mode, on a real processor: what
// they write into the project and engine, what they show, what they repaint, and their menus.
#include "EditorFixture.h"
#include "editor/LockedAllocations.h"
#include "editor/MenuItems.h"
#include "editor/NearColour.h"

#include "editor/FuncButtons.h"
#include "editor/PadGrid.h"
#include "editor/Palette.h"

#include <cstring>
#include <functional>
#include <memory>

namespace
{
using trvui::PadMode::Kits;
using trvui::PadMode::Patterns;
using trvui::PadMode::Songs;
using trvui::PadMode::Steps;

// Sixteen columns of 62 make the 992 width and four rows of 61 make the 244 height. The tests' own
// centre() repeats the origin and the cell size, so the two must change together.
const juce::Rectangle<int> kPadsBounds { 28, 540, 992, 244 };

// The centre of pad i on the faceplate (cells of 62 x 61).
juce::Point<float> centre (int pad)
{
    // Pad 17 is column 1, row 1, which gives x = 28 + 62 + 31 = 121 and y = 540 + 61 + 30 = 631.
    // These are faceplate coordinates, not coordinates inside the grid.
    return { 28.0f + 62.0f * (float) (pad % 16) + 31.0f, 540.0f + 61.0f * (float) (pad / 16) + 30.0f };
}

// Turns a pad's LED into text that a table row can hold, such as "orange 1.00" or "amber/115
// 0.50". A level of zero or below reads "dark" whatever the colour, so a row cannot tell which
// colour an unlit LED carries.
juce::String ledText (const trvui::PadLook& look)
{
    if (look.level <= 0.0f)
        return "dark";
    // The alpha is taken off before the comparison, so a faint amber is still named amber. An
    // alpha other than 255 is then added after a slash.
    const auto opaque = look.led.withAlpha ((juce::uint8) 255);
    juce::String name = opaque == trvui::Col::orange ? "orange" : opaque == trvui::Col::amber ? "amber" : "other";
    if (look.led.getAlpha() != 255)
        name << "/" << (int) look.led.getAlpha();
    return name + " " + juce::String (look.level, 2);
}

// label|corner|micro|LED|flags
juce::String describe (const trvui::PadLook& look)
{
    juce::StringArray flags;
    // Flags are added in this fixed order and joined with one space, so a row that expects two of
    // them must name them in the same order.
    for (auto [on, name] : { std::pair (look.lit, "lit"), std::pair (look.playing, "playing"),
                             std::pair (look.dim, "dim"), std::pair (look.dot, "dot"),
                             std::pair (look.picked, "picked") })
        if (on)
            flags.add (name);
    // Empty fields keep their bars: a pad with no text and no light that is past the length reads
    // "|||dark|dim". Expected strings therefore need their four bars even where nothing is shown.
    return look.label + "|" + look.corner + "|" + look.micro + "|" + ledText (look) + "|"
           + flags.joinIntoString (" ");
}

// Compares the raw bytes, so a difference in one step of one track is enough to fail. This suits a
// whole pattern that was copied or reset, with no list of fields to keep up to date.
bool samePattern (const trv::Pattern& a, const trv::Pattern& b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }

// A looser comparison than samePattern: two tracks match when their lengths, triggers and lock
// counts agree, so steps that differ in velocity alone still count as the same. It serves to tell
// a reloaded snapshot from a blank one.
bool sameSteps (const trv::TrackSeq& a, const trv::TrackSeq& b)
{
    for (int i = 0; i < trv::kNumSteps; ++i)
        if (a.steps[i].on != b.steps[i].on || a.steps[i].lockCount != b.steps[i].lockCount)
            return false;
    return a.length == b.length;
}
} // namespace

class PadGridTest : public EditorFixture
{
protected:
    PadGridTest()
    {
        // A known project: no pattern holds a step, no song a slot, the chain is empty.
        for (auto& p : proc.project->patterns)
            p = trv::Pattern();
        for (auto& s : proc.project->songs)
            s = trv::Song();
        proc.project->chain = trv::Chain();
        place (*pads, kPadsBounds);
        // The callback belongs to this one grid object. A test that builds a new grid gets one
        // without it, and clicks on that grid would leave the counter alone.
        pads->onChange = [this] { ++changes; };
        // The patterns were replaced behind the snapshot's back, so it is read again before a test
        // looks at it.
        ctx.reloadSeq();
    }

    // Refers to the project itself, so a write here is not seen in shownStep() until
    // ctx.reloadSeq() has run.
    trv::Step& step (int pattern, int track, int i) { return proc.project->patterns[pattern].tracks[track].steps[i]; }
    // Reads the snapshot of the shown track instead of the project, which lets a test check that
    // both hold the same step after a click.
    trv::Step& shownStep (int i) { return ctx.seq.steps[i]; }

    // The refresh counts as one tick of the blink clock, which matters to tests that count ticks
    // after it.
    void setMode (int mode)
    {
        ctx.padMode = mode;
        pads->refresh();
    }

    // Calls mouseMove directly with a hand-made event that has no button and no click count. The
    // point comes in faceplate coordinates, like those from centre(), and is converted to the
    // grid's own before use.
    void hover (juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto p = pads->getLocalPoint (&parent, at);
        pads->mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f,
                                           0.0f, 0.0f, 0.0f, pads.get(), pads.get(), now, p, now, 0, false));
    }

    // Held by pointer so that a test can destroy the grid while a callback or a menu is
    // outstanding, or replace it with a fresh one.
    std::unique_ptr<trvui::PadGrid> pads = std::make_unique<trvui::PadGrid> (ctx);
    // Counts calls of the grid's onChange. In these tests picks, kit clicks and song clicks raise
    // it, while step and pattern clicks do not.
    int changes = 0;
};

// Each row puts one step into a known state, clicks its pad once and expects the trigger flipped
// in both the project and the snapshot. The velocity is kept, except that a step switched on with
// velocity 0 gets 100.
TEST_F (PadGridTest, StepClicksSwitchTheTriggerOfTheSelectedTrackInTheCurrentPattern)
{
    struct Case
    {
        int pattern, track, length, pad;
        bool wasOn;
        int vel;
        bool on;
        int velAfter;
        const char* toast;
    };
    // The last two rows click the same pad 13 on a track of length 12. Switching it on raises the
    // toast about the length, switching it off raises none.
    const Case cases[] = {
        { 0, 0, 16, 0, false, 100, true, 100, "" },
        { 0, 0, 16, 3, true, 90, false, 90, "" },
        { 5, 3, 16, 5, false, 0, true, 100, "" }, // a step without a velocity gets 100
        { 2, 6, 12, 13, false, 64, true, 64,
          "Step 14 is past this track's length (12). Raise LENGTH on the SEQUENCER page to hear it." },
        { 2, 6, 12, 13, true, 64, false, 64, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pad);
        proc.engine.curPattern = c.pattern;
        proc.engine.selTrack = c.track;
        // A reference into the project, so after the click it already shows what the grid wrote.
        auto& s = step (c.pattern, c.track, c.pad);
        s.on = c.wasOn ? 1 : 0;
        s.vel = (uint8_t) c.vel;
        proc.project->patterns[c.pattern].tracks[c.track].length = (uint8_t) c.length;
        ctx.reloadSeq();
        // Toast text stays until it is replaced, so it is emptied here. Otherwise a row that
        // expects no toast would see the one from an earlier row.
        ctx.toastText.clear();

        click (*pads, centre (c.pad));

        EXPECT_EQ (s.on != 0, c.on);
        EXPECT_EQ (s.vel, c.velAfter);
        EXPECT_EQ (shownStep (c.pad).on, s.on);
        EXPECT_EQ (shownStep (c.pad).vel, s.vel);
        EXPECT_EQ (ctx.toastText, c.toast);
        EXPECT_EQ (changes, 0);
    }
}

// The pressed pad sets the value: pressing an off step paints on, pressing an on step paints off.
// Pads that already hold the painted value must be left alone, and a press that picks a step must
// not start painting at all.
TEST_F (PadGridTest, DraggingFromAStepPaintsItsNewValueAcrossThePadsPassed)
{
    struct Case
    {
        const char* what;
        int press;
        std::vector<int> path;
        std::vector<int> onBefore; // switched on with velocity 0, so a rewrite would show as velocity 100
        juce::String after;        // on states of pads 0..7 then 16..23
        bool rightButton = false;
    };
    // In the second row the press on 17 switches it off and the drag does the same to 18, 19 and
    // 20. Pad 22 was not passed and stays on, hence "00000010" for pads 16 to 23. The fast drag
    // sends just two moves, to 7 and then 23, yet pads 1 to 6 must be filled in as well.
    const Case cases[] = {
        { "from an off step", 0, { 1, 2, 3, 4 }, { 2 }, "11111000 00000000" },
        { "from an on step", 17, { 18, 19, 20 }, { 17, 18, 19, 20, 22 }, "00000000 00000010" },
        { "across rows", 5, { 21, 22 }, {}, "00000100 00000110" },
        { "a fast drag, every pad on the way", 0, { 7, 23 }, {}, "11111111 00000001" },
        { "out of the pads, straight up", 3, { -1 }, {}, "00010000 00000000" },
        { "after a pick", 1, { 2, 3 }, {}, "00000000 00000000", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        proc.project->patterns[0] = trv::Pattern();
        for (int pad : c.onBefore)
        {
            step (0, 0, pad).on = 1;
            step (0, 0, pad).vel = 0;
        }
        ctx.reloadSeq();

        down (*pads, centre (c.press),
              c.rightButton ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) : juce::ModifierKeys());
        // A negative entry stands for a point 50 above the pressed pad. For pad 3 that is y = 570
        // - 50 = 520, above the grid's top edge at 540, so no further pad may change.
        for (int pad : c.path)
            drag (*pads, pad < 0 ? centre (c.press) - juce::Point<float> (0.0f, 50.0f) : centre (pad));
        up (*pads, centre (c.press));

        juce::String on;
        for (int pad = 0; pad < 24; ++pad)
            if (pad < 8 || pad >= 16)
                on << (pad == 16 ? " " : "") << (step (0, 0, pad).on != 0 ? "1" : "0");
        EXPECT_EQ (on, c.after);
        // A pad that was on before must now be off or still have velocity 0. In the first row pad
        // 2 is passed while already on; switching it on again would have raised its velocity to
        // 100.
        for (int pad : c.onBefore)
            EXPECT_TRUE (step (0, 0, pad).on == 0 || step (0, 0, pad).vel == 0) << "pad " << pad << " was rewritten";
        // The right-button row leaves step 1 picked, so the pick is dropped before another row can
        // start with it.
        ctx.pickedStep = -1;
    }
}

// Five gestures and a row past the track's length run through the same two clicks: the first picks
// the step, the second lets it go. Each row therefore ends with no pick, which the next one relies
// on.
TEST_F (PadGridTest, PickGesturesPickAStepAndTheSameGestureLetsItGo)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        bool altLatch;
        int pad;
    };
    using M = juce::ModifierKeys;
    const Case cases[] = {
        { "right button", M (M::rightButtonModifier), false, 4 },
        { "ctrl", M (M::ctrlModifier), false, 4 },
        { "alt", M (M::altModifier), false, 4 },
        { "shift", M (M::shiftModifier), false, 4 },
        { "ALT latched", M(), true, 4 },
        { "past the length", M (M::rightButtonModifier), false, 40 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ctx.alt = c.altLatch;
        changes = 0;

        click (*pads, centre (c.pad), c.mods);
        EXPECT_EQ (ctx.pickedStep, c.pad);
        EXPECT_TRUE (pads->lookOf (c.pad).picked);
        EXPECT_EQ (step (0, 0, c.pad).on, 0) << "a pick switches no trigger";

        click (*pads, centre (c.pad), c.mods);
        EXPECT_EQ (ctx.pickedStep, -1);
        // One call for the pick and one for letting go.
        EXPECT_EQ (changes, 2);
    }
    ctx.alt = false;
}

TEST_F (PadGridTest, PatternPadsSwitchAtOnceWhileStoppedAndQueueWhileRunning)
{
    struct Case
    {
        bool running;
        int pad;
        int current, queued;
    };
    const Case cases[] = { { false, 8, 8, -1 }, { true, 8, 0, 8 }, { true, 63, 0, 63 } };
    setMode (Patterns);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pad);
        proc.engine.curPattern = 0;
        // The stopped row starts with pattern 5 queued, so the -1 it expects shows that switching
        // at once also drops the queue. The running rows start with nothing queued, so the new
        // entry must come from the click.
        proc.engine.queuedPattern = c.running ? -1 : 5;
        proc.engine.running = c.running;
        // A picked step belongs to the pattern on show, so the click must drop it, even when the
        // new pattern is merely queued and the current one has not changed yet.
        ctx.pickedStep = 12;

        click (*pads, centre (c.pad));

        EXPECT_EQ (proc.engine.curPattern.load(), c.current);
        EXPECT_EQ (proc.engine.queuedPattern.load(), c.queued);
        EXPECT_EQ (ctx.pickedStep, -1);
        EXPECT_EQ (ctx.toastText, "Pattern " + juce::String (c.pad + 1));
        EXPECT_EQ (changes, 0);
    }
}

// The phase is on for ticks 0 to 4, off for 5 to 9 and on again from 10. Seen from tick 2, that is
// three refreshes lit, five unlit and three lit. In the off phase the LED falls to 0.25 instead of
// going dark.
TEST_F (PadGridTest, QueuedPatternBlinksEveryFiveTicks)
{
    setMode (Patterns);
    proc.engine.running = true;
    proc.engine.queuedPattern = 8;
    juce::String lit, levels;
    for (int i = 0; i < 11; ++i)
    {
        pads->refresh(); // ticks 2..12 (setMode made tick 1)
        lit << (pads->lookOf (8).lit ? "1" : "0");
        levels << " " << juce::String (pads->lookOf (8).level, 2);
    }
    EXPECT_EQ (lit, "11100000111");
    EXPECT_EQ (levels, " 1.00 1.00 1.00 0.25 0.25 0.25 0.25 0.25 1.00 1.00 1.00");
}

TEST_F (PadGridTest, KitPadsLoadTheKitAndSongPadsPickTheSongInSongMode)
{
    setMode (Kits);
    // Starts from another kit, so that curKit reaching 5 can only come from the click.
    proc.selectKit (0);
    click (*pads, centre (5));
    EXPECT_EQ (proc.curKit, 5);
    EXPECT_EQ (ctx.toastText, "Kit 6  " + trv::kitName (proc.project->kits[5]));
    EXPECT_EQ (changes, 1);

    struct Case
    {
        int pad;
        bool slots;
        const char* toast;
    };
    const Case cases[] = {
        { 2, false, "Song 3 is empty - add patterns on the SONG page" },
        { 0, true, "Song 1" },
        { 47, true, "Song 48" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pad);
        proc.project->songs[c.pad].count = c.slots ? 1 : 0;
        // Song mode is switched off before each click, so finding it on afterwards shows that the
        // pad turned it on, for an empty song too.
        proc.engine.songMode = false;
        setMode (Songs);
        changes = 0;

        click (*pads, centre (c.pad));

        EXPECT_EQ (proc.engine.curSong.load(), c.pad);
        EXPECT_TRUE (proc.engine.songMode.load());
        EXPECT_EQ (ctx.toastText, c.toast);
        EXPECT_EQ (changes, 1);
        setMode (Steps);
    }

    // Pads past the 48 songs do nothing.
    setMode (Songs);
    // Song 47 is still current from the last row above. Pad 50 has no song behind it, so the click
    // must leave that number, the mode and the counter as they are.
    proc.engine.songMode = false;
    changes = 0;
    click (*pads, centre (50));
    EXPECT_EQ (proc.engine.curSong.load(), 47);
    EXPECT_FALSE (proc.engine.songMode.load());
    EXPECT_EQ (changes, 0);
}

// Each row sets up one state and compares the whole look of one pad as text from describe(). Where
// two states meet on one pad, the rows fix which one wins: current over queued, kit X over kit Y,
// and the chain mark over EMPTY.
TEST_F (PadGridTest, EachPadShowsItsStateInEveryMode)
{
    struct Case
    {
        const char* what;
        int mode;
        std::function<void()> setup;
        int pad;
        const char* look;
    };
    // Pads 4 and 8 show their one-based numbers in the corner, while pad 12 past the length shows
    // none. A step on past the length keeps its colour but drops to 0.26. A pattern that holds
    // just a lock is not EMPTY and glows at 0.35.
    const Case cases[] = {
        { "a step on, 3 repeats, late", Steps, [this] {
              auto& s = step (0, 0, 4);
              s.on = 1, s.vel = 127, s.repeats = 3, s.micro = 5;
          }, 4, "x3|5|>|orange 1.00|lit" },
        { "a conditional step", Steps, [this] { step (0, 0, 1).on = 1, step (0, 0, 1).chance = 50; }, 1,
          "|||amber 0.88|lit" },
        { "an early step on a condition", Steps, [this] {
              step (0, 0, 8).on = 1, step (0, 0, 8).cond = 3, step (0, 0, 8).micro = -2;
          }, 8, "|9|<|amber 0.88|lit" },
        { "locks without a trigger", Steps, [this] { step (0, 0, 2).lockCount = 1; }, 2, "|||amber/115 0.50|dot" },
        { "past the length", Steps, [this] {
              proc.project->patterns[0].tracks[0].length = 12;
              step (0, 0, 13).on = 1;
          }, 13, "|||orange 0.26|dim" },
        { "off past the length", Steps, [this] { proc.project->patterns[0].tracks[0].length = 12; }, 12,
          "|||dark|dim" },
        { "playing", Steps, [this] {
              proc.engine.running = true;
              proc.engine.curStep[0] = 6;
          }, 6, "|||dark|playing" },
        { "picked", Steps, [this] { ctx.pickedStep = 9; }, 9, "|||dark|picked" },
        { "current pattern, empty", Patterns, [this] { proc.engine.curPattern = 2; }, 2, "3|EMPTY||orange 1.00|lit" },
        { "pattern with a lock only", Patterns, [this] { step (5, 7, 63).lockCount = 2; }, 5, "6|||orange 0.35|" },
        { "queued pattern", Patterns, [this] {
              proc.engine.running = true;
              proc.engine.queuedPattern = 9;
          }, 9, "10|EMPTY||amber 1.00|lit" },
        { "current wins over queued", Patterns, [this] { proc.engine.queuedPattern = 0; }, 0,
          "1|EMPTY||orange 1.00|lit" },
        { "in the chain", Patterns, [this] {
              proc.project->chain.count = 2;
              proc.project->chain.patterns[1] = 7 + 64; // read modulo 64
          }, 7, "8|CHAIN||dark|dot" },
        { "kit X", Kits, [this] { proc.selectKit (3); }, 3, "4|X||orange 1.00|lit" },
        { "kit Y", Kits, [this] { proc.engine.kitY = 4; }, 4, "5|Y||amber 1.00|lit" },
        { "kit X wins over Y", Kits, [this] {
              proc.selectKit (0);
              proc.engine.kitY = 0;
          }, 0, "1|X||orange 1.00|lit" },
        { "another kit", Kits, [] {}, 6, "7|||orange 0.18|" },
        { "current song, empty, song mode off", Songs, [this] { proc.engine.curSong = 0; }, 0,
          "1|EMPTY||orange 0.60|" },
        { "current song in song mode", Songs, [this] {
              proc.engine.curSong = 4;
              proc.engine.songMode = true;
              proc.project->songs[4].count = 3;
          }, 4, "5|||orange 1.00|lit" },
        { "another song with slots", Songs, [this] { proc.project->songs[3].count = 1; }, 3, "4|||orange 0.35|" },
        { "another empty song", Songs, [] {}, 5, "6|EMPTY||dark|" },
        { "no song past 48", Songs, [] {}, 50, "|||dark|dim" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Only patterns 0 and 5, the transport, the pattern numbers and the pick are reset. The
        // chain, kits and songs carry over, so row order matters: the row with song mode off has
        // to come before the one that turns it on.
        proc.project->patterns[0] = trv::Pattern();
        proc.project->patterns[5] = trv::Pattern();
        proc.engine.running = false;
        proc.engine.curPattern = 0;
        proc.engine.queuedPattern = -1;
        ctx.pickedStep = -1;
        c.setup();
        ctx.reloadSeq();
        // The grid keeps the result of its last project scan, so a used grid could still show the
        // state of an earlier row. The new one has to be placed again before it is used.
        pads = std::make_unique<trvui::PadGrid> (ctx); // tick 0: the blink phase is on
        place (*pads, kPadsBounds);
        setMode (c.mode); // the first refresh scans the project

        EXPECT_EQ (describe (pads->lookOf (c.pad)), c.look);
    }
}

// The rows build on each other: a change stays in place for those after it. The counts are the
// pads whose look differs from the previous refresh, so moving a mark costs two, the pad it leaves
// and the pad it reaches.
TEST_F (PadGridTest, RefreshRepaintsOnlyThePadsWhoseLookChanged)
{
    struct Case
    {
        const char* what;
        std::function<void()> change;
        int repaints;
    };
    // Shortening the length from 16 to 8 dims pads 8 to 15, hence 8; the marked pads from 20 on
    // were past the length already. A new pad mode relabels the whole grid, hence 64. Kit Y moves
    // from 1 to 9 and costs two.
    const Case cases[] = {
        { "nothing", [] {}, 0 },
        { "the transport starts at step 3", [this] {
              proc.engine.running = true;
              proc.engine.curStep[0] = 3;
          }, 1 },
        { "the playing step advances", [this] { proc.engine.curStep[0] = 4; }, 2 },
        { "a step switched on elsewhere", [this] { step (0, 0, 20).on = 1; }, 1 },
        { "a lock added", [this] { step (0, 0, 21).lockCount = 1; }, 1 },
        { "the velocity of an on step", [this] { step (0, 0, 20).vel = 30; }, 1 },
        { "a step picked", [this] { ctx.pickedStep = 30; }, 1 },
        { "the pick moved", [this] { ctx.pickedStep = 31; }, 2 },
        { "the length shortened to 8", [this] { proc.project->patterns[0].tracks[0].length = 8; }, 8 },
        { "the pad mode", [this] { ctx.padMode = Kits; }, 64 },
        { "kit Y moved", [this] { proc.engine.kitY = 9; }, 2 },
    };
    // Settles the looks before counting starts, so the first row sees no leftover changes.
    pads->refresh();
    auto& repaints = countRepaints (*pads);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        ctx.reloadSeq();
        // Cleared after the change and the reload, so that the count covers the refresh alone.
        repaints = 0;
        pads->refresh();
        EXPECT_EQ (repaints, c.repaints);
    }
    stopCounting (*pads);
}

TEST_F (PadGridTest, PatternMenuItemsAndPasteOnlyWithAClipboard)
{
    // The number before each entry is the result that patternChosen() receives for it; 0 means the
    // menu was dismissed. "(off)" marks an entry that cannot be chosen, here Paste while the
    // clipboard is empty.
    EXPECT_EQ (menuItems (pads->patternMenu (2)).joinIntoString ("|"),
               "# Pattern 3|1 Copy|2 Paste (off)|3 Clear|---|4 Add to the chain|5 Clear the chain");
    proc.patternClipboard = std::make_unique<trv::Pattern>();
    EXPECT_EQ (menuItems (pads->patternMenu (63)).joinIntoString ("|"),
               "# Pattern 64|1 Copy|2 Paste|3 Clear|---|4 Add to the chain|5 Clear the chain");
}

TEST_F (PadGridTest, PatternMenuResultsCopyPasteClearAndChain)
{
    auto& patterns = proc.project->patterns;
    auto& chain = proc.project->chain;
    // Gives a pattern a trigger, a lock on another track and a length of 32, so that a copy or a
    // clear that misses one of them is noticed.
    const auto marked = [&] (int p)
    {
        step (p, 0, 7).on = 1;
        step (p, 2, 9).lockCount = 1;
        patterns[p].length = 32;
    };
    const auto chainText = [&]
    {
        juce::StringArray entries;
        for (int k = 0; k < chain.count; ++k)
            entries.add (juce::String (chain.patterns[k]));
        return entries.joinIntoString (" ");
    };

    struct Case
    {
        const char* what;
        std::function<void()> setup;
        int pattern, result;
        std::function<bool()> check;
        const char* toast;
    };
    // The rows run in order and feed each other. Pattern 4 is copied with length 48, then marked
    // and copied again with 32, and that last copy is what the paste puts into pattern 10. The
    // chain grows from "1 4" to "1 4 4".
    const Case cases[] = {
        { "copy", [&] { marked (2); }, 2, 1,
          [&] { return proc.patternClipboard != nullptr && samePattern (*proc.patternClipboard, patterns[2]); }, "" },
        { "a second copy replaces the first", [&] { patterns[4].length = 48; }, 4, 1,
          [&] { return proc.patternClipboard->length == 48; }, "" },
        { "copy a marked pattern", [&] { marked (4); }, 4, 1, [&] { return proc.patternClipboard->length == 32; }, "" },
        { "paste", [] {}, 10, 2, [&] { return samePattern (patterns[10], patterns[4]); }, "" },
        { "clear", [&] { marked (11); }, 11, 3, [&] { return samePattern (patterns[11], trv::Pattern()); }, "" },
        { "add to an empty chain starts it at the current pattern", [&] { proc.engine.curPattern = 1; }, 4, 4,
          [&] { return chainText() == "1 4"; }, "Chain: 2 patterns" },
        { "add again", [] {}, 4, 4, [&] { return chainText() == "1 4 4"; }, "Chain: 3 patterns" },
        { "a full chain stays", [&] {
              // The chain is filled with 32 entries of pattern 6 before pattern 7 is added. The
              // count must stay at 32 and the last entry at 6, and the toast still reports the
              // length.
              chain.count = 32;
              std::fill (std::begin (chain.patterns), std::end (chain.patterns), (uint8_t) 6);
          }, 7, 4, [&] { return chain.count == 32 && chain.patterns[31] == 6; }, "Chain: 32 patterns" },
        { "clear the chain", [] {}, 7, 5, [&] { return chain.count == 0; }, "" },
        { "dismissed", [&] { marked (0); }, 0, 0, [&] { return patterns[0].length == 32; }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ctx.toastText.clear();
        // Set before the row's own setup, so that a row can choose another current pattern.
        proc.engine.curPattern = 0;
        c.setup();
        // The snapshot is blanked so that a match afterwards has to come from a reload. The
        // dismissed row depends on this: it marks pattern 0, the current one, which a blank
        // snapshot would not match.
        ctx.seq = trv::TrackSeq();

        pads->patternChosen (c.pattern, c.result);

        EXPECT_TRUE (c.check());
        EXPECT_EQ (ctx.toastText, c.toast);
        EXPECT_TRUE (sameSteps (ctx.seq, patterns[ctx.currentPattern()].tracks[ctx.selectedTrack()]))
            << "every result, a dismissed menu too, reloads the snapshot";
    }

    // A paste without a clipboard does nothing.
    proc.patternClipboard.reset();
    marked (12);
    // Pattern 12 is marked first, so that a paste of an empty pattern would show up as a
    // difference from this copy.
    const auto before = patterns[12];
    pads->patternChosen (12, 2);
    EXPECT_TRUE (samePattern (patterns[12], before));
}

// The chain marks come from a scan of the project that does not run at each refresh. Pad 1 is
// marked as well as pad 4, because adding to an empty chain puts the current pattern in first.
TEST_F (PadGridTest, ChainedPadsShowTheirCornerAtTheNextScan)
{
    setMode (Patterns);
    proc.engine.curPattern = 1;
    pads->patternChosen (4, 4);
    EXPECT_EQ (ctx.toastText, "Chain: 2 patterns");
    // Enough ticks for the next scan to fall among them.
    for (int i = 0; i < 6; ++i)
        pads->refresh();
    for (int p : { 1, 4 })
    {
        EXPECT_EQ (pads->lookOf (p).corner, "CHAIN");
        EXPECT_TRUE (pads->lookOf (p).dot);
    }
    EXPECT_EQ (pads->lookOf (2).corner, "EMPTY");
}

// Waiting for a spin lock keeps a thread busy, so memory calls are kept out of the time it is
// held. The watcher counts allocations and frees made under the lock, and each action must show
// none of either.
TEST_F (PadGridTest, CopiesAllocateAndFreeOutsideTheEngineLock)
{
    {
        // The counter sees what happens under the lock.
        LockedAllocations watch (proc.engine.lock);
        // The watcher is made before the lock is taken and outlives it, so it covers the whole
        // time the lock is held. Without this check the zeros below could also come from a counter
        // that never counts.
        const juce::SpinLock::ScopedLockType hold (proc.engine.lock);
        ::operator delete (::operator new (16)); // a direct call, which the compiler may not leave out
        EXPECT_EQ (watch.allocations(), 1);
        EXPECT_EQ (watch.frees(), 1);
    }

    struct Case
    {
        const char* what;
        std::function<void()> action;
    };
    // Order matters. The second copy finds a clipboard already filled, so the old one has to be
    // freed, and that too must happen outside the lock. The pastes need the copies before them.
    const Case cases[] = {
        { "pattern copy", [this] { pads->patternChosen (3, 1); } },
        { "pattern copy over an earlier one", [this] { pads->patternChosen (4, 1); } },
        { "pattern paste", [this] { pads->patternChosen (5, 2); } },
        { "pattern clear", [this] { pads->patternChosen (5, 3); } },
        { "chain add", [this] { pads->patternChosen (5, 4); } },
        { "kit copy", [this] { pads->kitChosen (2, 2); } },
        { "kit copy over an earlier one", [this] { pads->kitChosen (3, 2); } },
        { "kit paste", [this] { pads->kitChosen (4, 3); } },
        { "step switch", [this] { click (*pads, centre (7)); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LockedAllocations watch (proc.engine.lock);
        c.action();
        EXPECT_EQ (watch.allocations(), 0);
        EXPECT_EQ (watch.frees(), 0);
    }
    // Shows that the copies really took place, so that the zeros do not come from actions that did
    // nothing.
    EXPECT_NE (proc.patternClipboard, nullptr);
    EXPECT_NE (proc.kitClipboard, nullptr);
}

// Kit results are numbered differently from pattern results: here 1 sets kit Y, 2 copies and 3
// pastes, while in the pattern menu 1 copies and 2 pastes.
TEST_F (PadGridTest, KitMenuSetsTheMorphTargetAndCopiesAndPastesKits)
{
    EXPECT_EQ (menuItems (pads->kitMenu (2)).joinIntoString ("|"),
               "# Kit 3  " + trv::kitName (proc.project->kits[2])
                   + "|1 Use as Y (morph target)|---|2 Copy|3 Paste (off)");

    pads->kitChosen (6, 1);
    EXPECT_EQ (proc.engine.kitY.load(), 6);

    // Copying the current kit captures the knobs turned since it was loaded.
    proc.selectKit (0);
    auto* decay = proc.trackParams[1][trv::TrackParam::decay];
    // Takes a normalised value from 0 to 1. The kit stores what trackRaw holds, so the comparison
    // uses that reading instead of 0.9.
    decay->setValueNotifyingHost (0.9f);
    const float turned = proc.trackRaw[1][trv::TrackParam::decay]->load();
    pads->kitChosen (0, 2);
    ASSERT_NE (proc.kitClipboard, nullptr);
    EXPECT_FLOAT_EQ (proc.kitClipboard->values[1][trv::TrackParam::decay], turned);
    EXPECT_EQ (menuItems (pads->kitMenu (2)).joinIntoString ("|").endsWith ("3 Paste"), true);

    // Pasting onto another kit writes the project only; onto the current kit it reloads the knobs.
    decay->setValueNotifyingHost (0.1f);
    pads->kitChosen (5, 3);
    EXPECT_FLOAT_EQ (proc.project->kits[5].values[1][trv::TrackParam::decay], turned);
    EXPECT_STREQ (proc.project->kits[5].name, proc.kitClipboard->name);
    EXPECT_NE (proc.trackRaw[1][trv::TrackParam::decay]->load(), turned);
    pads->kitChosen (0, 3);
    EXPECT_FLOAT_EQ (proc.trackRaw[1][trv::TrackParam::decay]->load(), turned);
    // None of the menu actions above calls onChange or raises a toast, unlike a click on a kit
    // pad, which does both.
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (ctx.toastText.isEmpty());
}

TEST_F (PadGridTest, HoverHelpFollowsThePadMode)
{
    const char* starts[] = { "STEPS: click", "PATTERNS: click", "KITS: click", "SONGS: click" };
    for (int mode = 0; mode < 4; ++mode)
    {
        // The mode is changed without a refresh, so the help text has to be chosen from the
        // context when the mouse moves. The mode numbers 0 to 3 follow the order of the texts.
        ctx.padMode = mode;
        hover (centre (10));
        EXPECT_TRUE (pads->getProperties()["help"].toString().startsWith (starts[mode])) << mode;
    }
}

// A menu can report its result after the editor has closed. The callbacks are taken while the grid
// lives and called once it is gone; they must then leave the pattern's step and kit Y, which
// starts at 1, untouched.
TEST_F (PadGridTest, MenuResultsAfterTheGridIsGoneChangeNothing)
{
    const auto patternResult = pads->patternCallback (3);
    const auto kitResult = pads->kitCallback (2);
    step (3, 0, 0).on = 1;
    pads.reset();

    patternResult (3); // clear pattern 3
    kitResult (1);     // use kit 3 as Y
    EXPECT_EQ (step (3, 0, 0).on, 1);
    EXPECT_EQ (proc.engine.kitY.load(), 1);
}

// The same situation with a real menu: it is opened by a right click, the grid is destroyed under
// it and the menu is dismissed afterwards.
TEST_F (PadGridTest, ClosingWithARealPatternMenuOpenIsSafe)
{
    setMode (Patterns);
    rightClick (*pads, centre (3));
    pads.reset();
    // Returns true if a menu was open, which also proves that the right click did open one.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The menu delivers its result through the message loop, not inside the dismiss call, so the
    // loop has to run for the callback to happen within the test.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // the dismissed menu's callback runs
}

// The buttons and the grid share nothing but the context: a button changes the latch or the pad
// mode there, and its onChange refreshes the pads. The rows form one session, each starting from
// the state the last one left.
TEST_F (PadGridTest, TheFunctionButtonsLatchesAndModesSteerThePads)
{
    trvui::FuncButtons buttons (ctx);
    place (buttons, { 1040, 652, 332, 132 });
    buttons.onChange = [this] { pads->refresh(); };
    // The buttons lie in two rows of four, in cells of 83 by 66. Button 5 is column 1, row 1, at
    // (1164.5, 758).
    const auto button = [] (int i)
    { return juce::Point<float> (1081.5f + 83.0f * (float) (i % 4), 692.0f + 66.0f * (float) (i / 4)); };

    struct Case
    {
        const char* what;
        int button; // clicked before the pad, -1 none
        int pad;
        std::function<bool()> done;
    };
    // The ALT row clicks a step that is already on and expects it to stay on, with the pick as the
    // one effect. The second ALT click releases the latch, so the same pad switches the step off
    // again.
    const Case cases[] = {
        { "a plain click switches the step", -1, 6, [this] { return step (0, 0, 6).on == 1 && ctx.pickedStep == -1; } },
        { "with ALT lit it picks the step", trvui::FuncButtons::alt, 6,
          [this] { return step (0, 0, 6).on == 1 && ctx.pickedStep == 6; } },
        { "ALT off again: a click switches", trvui::FuncButtons::alt, 6, [this] { return step (0, 0, 6).on == 0; } },
        { "PATTERN: the pad picks pattern 7", trvui::FuncButtons::pattern, 6,
          [this] { return proc.engine.curPattern.load() == 6 && pads->lookOf (6).lit; } },
        { "KIT: the pad loads kit 7", trvui::FuncButtons::kit, 6, [this] { return proc.curKit == 6; } },
        { "SONG: the pad picks song 7", trvui::FuncButtons::song, 6,
          [this] { return proc.engine.curSong.load() == 6 && proc.engine.songMode.load(); } },
        { "SONG again: back to steps", trvui::FuncButtons::song, 6,
          [this] { return step (6, 0, 6).on == 1; } }, // pattern 7 is current now
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.button >= 0)
            click (buttons, button (c.button));
        ctx.reloadSeq();
        click (*pads, centre (c.pad));
        EXPECT_TRUE (c.done());
    }
}

TEST_F (PadGridTest, PaintDrawsEachPadFromItsLook)
{
    auto& seq = proc.project->patterns[0].tracks[0];
    seq.steps[0].on = 1;       // an LED at 0.88 with its glow
    seq.steps[1].lockCount = 1; // a faint amber LED
    seq.steps[9].on = 0;
    proc.engine.running = true;
    proc.engine.curStep[0] = 5;
    ctx.pickedStep = 9;
    // The order is needed: the snapshot takes in the direct writes, the refresh works out the
    // looks from it, and painting then draws those looks.
    ctx.reloadSeq();
    pads->refresh();
    const auto image = render (*pads);

    // Pad i's rectangle starts at (62 col + 3, 61 row + 3); its LED bar's middle is 28 across and 9 down.
    const auto at = [&] (int pad, int dx, int dy)
    { return image.getPixelAt (62 * (pad % 16) + 3 + dx, 61 * (pad / 16) + 3 + dy); };
    struct Case
    {
        const char* what;
        int pad, dx, dy;
        juce::Colour expected;
    };
    // Three kinds of point are sampled: the LED bar, the outline at the left edge, and the body
    // away from both. Pad 20 counts as past the length because the track keeps its default of 16
    // steps.
    const Case cases[] = {
        { "an on step's LED", 0, 28, 9, juce::Colour (231, 97, 18) },
        { "a lock-only LED", 1, 28, 9, juce::Colour (66, 55, 25) },
        { "a dark LED", 2, 28, 9, juce::Colour (10, 10, 11) },
        { "the picked outline", 9, 1, 30, trvui::Col::amber },
        { "the playing body", 5, 10, 30, juce::Colour (122, 125, 130) },
        { "a plain body", 6, 10, 30, juce::Colour (36, 37, 40) },
        { "a dim body past the length", 20, 10, 30, juce::Colour (25, 26, 28) },
    };
    for (const auto& c : cases)
    {
        const auto p = at (c.pad, c.dx, c.dy);
        EXPECT_TRUE (nearColour (p, c.expected)) << c.what << ": " << p.toDisplayString (false);
    }
}
