// The lock list through mouse events and polls: which click removes which lock, what it draws, when it repaints.
#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/Palette.h"
#include "editor/PollChecks.h"
#include "editor/pages/LockList.h"

#include <vector>

namespace
{
// Points are in the list's own coordinates; the list sits where the sequencer page puts it.
struct LockListTest : EditorFixture
{
    trvui::LockList list { ctx };
    static constexpr int kPattern = 12, kTrack = 2, kStep = 4;

    LockListTest()
    {
        place (list, { 30 + 10, 86 + 150, 400, 186 });
        design = &list;
        proc.engine.curPattern = kPattern;
        ctx.selectTrack (kTrack);
    }

    trv::Step& liveStep (int step = kStep) { return proc.project->patterns[kPattern].tracks[kTrack].steps[step]; }

    // The live step holds locks on these parameters (values 100 + param), and the copy shows it picked.
    void lockStep (std::vector<int> params)
    {
        liveStep() = {};
        for (int p : params)
            liveStep().addLock (p, 100.0f + (float) p);
        ctx.reloadSeq();
        ctx.pickedStep = kStep;
    }

    static std::vector<int> paramsOf (const trv::Step& s)
    {
        std::vector<int> params;
        for (int i = 0; i < s.lockCount; ++i)
            params.push_back (s.locks[i].param);
        return params;
    }
};

TEST_F (LockListTest, AClickRemovesTheLockWhoseCellHoldsIt)
{
    const juce::ModifierKeys left, right (juce::ModifierKeys::rightButtonModifier);
    const std::vector<int> all { 5, 23, 11 };
    const struct
    {
        const char* what;
        float x, y;
        juce::ModifierKeys mods;
        std::vector<int> left;
    } cases[] = {
        { "first cell", 100, 10, left, { 23, 11 } },
        { "first cell's corner", 0, 0, left, { 23, 11 } },
        { "first cell's far corner", 193.9f, 21.9f, left, { 23, 11 } },
        { "second cell", 300, 10, left, { 5, 11 } },
        { "second cell's x", 385, 11, left, { 5, 11 } },
        { "second cell's right edge", 393.5f, 5, left, { 5, 11 } },
        { "second cell, right button", 300, 10, right, { 5, 11 } },
        { "third cell, second row", 100, 30, left, { 5, 23 } },
        { "gap after the left cell", 196, 10, left, all },
        { "gap's first unit", 194, 10, left, all },
        { "past the right cell", 394, 10, left, all },
        { "gap between the rows", 100, 23, left, all },
        { "where a fourth lock would be", 300, 30, left, all },
        { "below every cell", 100, 120, left, all },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        lockStep (all);
        click (list, { c.x, c.y }, c.mods);
        EXPECT_EQ (paramsOf (liveStep()), c.left);
        EXPECT_EQ (paramsOf (ctx.seq.steps[kStep]), c.left);
    }
}

TEST_F (LockListTest, AClickDoesNothingWithoutAPickedStepOrLocks)
{
    const struct
    {
        const char* what;
        std::vector<int> locks;
        int picked;
        int otherTrack; // selected since the copy was taken, -1 none
    } cases[] = {
        { "no step picked", { 5, 23 }, -1, -1 },
        { "a step without locks", {}, kStep, -1 },
        { "another track selected since the last tick", { 5, 23 }, kStep, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        lockStep (c.locks);
        ctx.pickedStep = c.picked;
        if (c.otherTrack >= 0)
            proc.engine.selTrack = c.otherTrack;
        const auto otherBefore = paramsOf (proc.project->patterns[kPattern].tracks[6].steps[kStep]);
        click (list, { 100, 10 });
        EXPECT_EQ (paramsOf (liveStep()), c.locks);
        EXPECT_EQ (paramsOf (proc.project->patterns[kPattern].tracks[6].steps[kStep]), otherBefore);
        proc.engine.selTrack = kTrack;
    }
}

// The copy the list draws from can be a tick old: a click removes its lock from the live step by
// parameter, so a lock recorded meanwhile stays, and the copy is taken again.
TEST_F (LockListTest, AClickKeepsALockAddedToTheLiveStepSinceTheCopy)
{
    lockStep ({ 5, 23, 11 });
    liveStep().addLock (30, 0.5f);
    click (list, { 300, 10 });
    EXPECT_EQ (paramsOf (liveStep()), (std::vector<int> { 5, 11, 30 }));
    EXPECT_EQ (paramsOf (ctx.seq.steps[kStep]), (std::vector<int> { 5, 11, 30 }));
}

TEST_F (LockListTest, DrawsTwoColumnsOfCellsOrAHint)
{
    EXPECT_EQ (list.getProperties()["help"].toString(),
               "Parameter locks on the picked step. Click one to remove it. Turn any knob while a step is picked to add a lock.");
    const juce::Colour none (0x00000000);
    // Inside a cell, clear of its rounded corners and its texts.
    const auto cellPixel = [] (const juce::Image& image, int cell)
    {
        const auto r = trvui::LockList::cellOf (cell, 400);
        return image.getPixelAt (r.getX() + 3, r.getY() + 11);
    };
    // Whether a region holds a pixel of a text colour (the glyphs' cores are drawn in it unblended).
    const auto holds = [] (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (nearColour (image.getPixelAt (x, y), colour))
                    return true;
        return false;
    };
    // Whether a region holds a pixel well above the cells' black: the small x's strokes only blend.
    const auto lit = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.25f)
                    return true;
        return false;
    };
    const struct
    {
        const char* what;
        std::vector<int> locks;
        int picked;
        std::vector<juce::Colour> cells; // the first four cells
        bool hint;
    } cases[] = {
        { "three locks", { 5, 23, 11 }, kStep, { trvui::Col::black, trvui::Col::black, trvui::Col::black, none }, false },
        { "one lock", { 23 }, kStep, { trvui::Col::black, none, none, none }, false },
        { "no locks", {}, kStep, { none, none, none, none }, true },
        { "no step", { 5 }, -1, { none, none, none, none }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        lockStep (c.locks);
        ctx.pickedStep = c.picked;
        const auto image = render (list);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (cellPixel (image, i), c.cells[(size_t) i]) << "cell " << i + 1;
        EXPECT_EQ (holds (image, { 0, 0, 400, 40 }, trvui::Col::textDim), c.hint) << "the hint";
        if (! c.hint)
        {
            EXPECT_TRUE (lit (image, { 170, 0, 18, 22 })) << "the first cell's x, past its value";
        }
        EXPECT_EQ (holds (image, { 8, 0, 80, 22 }, trvui::Col::amber), ! c.hint) << "the name";
        EXPECT_EQ (holds (image, { 120, 0, 60, 22 }, trvui::Col::text), ! c.hint) << "the value";
        EXPECT_EQ (holds (image, { 0, 0, 400, 186 }, trvui::Col::black), ! c.hint);
    }
}

TEST_F (LockListTest, RepaintsWhenWhatItShowsChanges)
{
    auto cutoff = ctx.selBind (trv::TrackParam::cutoff);
    auto sample = ctx.selBind (trv::TrackParam::sample);
    ASSERT_EQ (ctx.trackText (kTrack, trv::TrackParam::cutoff, 1200.0f),
               ctx.trackText (kTrack, trv::TrackParam::cutoff, 1200.001f));
    auto named = [] (const char* name)
    {
        auto s = std::make_shared<trv::SampleData>();
        s->name = name;
        s->data.assign (64, 0.25f);
        return s;
    };
    proc.setPool (3, named ("kick"));

    int& repaints = countRepaints (list);
    repaints = 0; // installing the counter repaints once
    // One tick of the root: the copy is reloaded, then the list polls.
    const auto tick = [this]
    {
        ctx.reloadSeq();
        list.refresh();
    };
    checkPolls ({
                    { "nothing changed", [] {}, 0 },
                    { "a step without locks picked", [this] { ctx.pickedStep = kStep; }, 1 },
                    { "nothing changed again", [] {}, 0 },
                    { "a knob locks the cutoff", [&] { cutoff.set (800.0f); }, 1 },
                    { "the lock's value changes", [&] { cutoff.set (1200.0f); }, 1 },
                    { "a change that shows the same text", [&] { cutoff.set (1200.001f); }, 0 },
                    { "live recording adds a lock", [this] { liveStep().addLock (trv::TrackParam::pitch, 3.0f); }, 1 },
                    { "a lock on the sample slot", [&] { sample.set (3.0f); }, 1 },
                    { "that slot's sample is replaced", [&] { proc.setPool (3, named ("snare")); }, 1 },
                    { "the step is dropped", [this] { ctx.pickedStep = -1; }, 1 },
                },
                tick, repaints);

    lockStep ({ 5, 23 });
    tick();
    repaints = 0;
    click (list, { 100, 10 });
    EXPECT_EQ (repaints, 1) << "a click shows its removal at once";
    stopCounting (list);
}
} // namespace
