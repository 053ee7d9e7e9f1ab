// Checks the pool grid: which slot a press selects, what each slot draws (selected outline, playing number,
// names), that it redraws whenever what it shows changes, and its double-click loading.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "editor/EditorFixture.h"
#include "editor/Palette.h"
#include "editor/PollChecks.h"
#include "editor/pages/PoolView.h"
#include "editor/pages/SampleFiles.h"
#include "model/Instruments.h"
#include "plugin/ParamWrite.h"

namespace
{
// The grid at its place on the faceplate: the page's corner (30, 86) plus (8, 22).
const juce::Rectangle<int> kGrid { 38, 108, 884, 318 };

class PoolViewTest : public EditorFixture
{
protected:
    PoolViewTest()
    {
        place (grid, kGrid);
        grid.refresh();
    }

    // A press at grid coordinates.
    juce::Point<float> at (float x, float y) const { return { (float) kGrid.getX() + x, (float) kGrid.getY() + y }; }

    void named (int slot, const char* name)
    {
        auto s = std::make_shared<trv::SampleData>();
        s->data.assign (64, 0.0f);
        s->name = name;
        proc.setPool (slot, std::move (s));
    }

    void play (const char* instrument, int slot)
    {
        proc.selectInstrument (ctx.selectedTrack(), trv::findInstrument (instrument));
        trv::gestureWrite (*proc.trackParams[ctx.selectedTrack()][trv::TrackParam::sample], (float) slot);
    }

    // Locks `sample` to slot on step 0 of the selected track, picks it, and reloads the context's copy.
    void lockSample (int slot)
    {
        ctx.editTrack ([slot] (trv::TrackSeq& s) { s.steps[0].lockCount = 1; s.steps[0].locks[0] = { trv::TrackParam::sample, (float) slot }; });
        ctx.pickedStep = 0;
    }

    // The slots whose number is drawn in amber (the playing slot), from a rendering of the grid.
    std::set<int> amberNumbers()
    {
        const auto image = render (grid);
        std::set<int> slots;
        for (int i = 0; i < 64; ++i)
        {
            const int x = 110 * (i % 8) + 2, y = 39 * (i / 8) + 2;
            for (int px = x + 6; px < x + 24; ++px)
                for (int py = y; py < y + 35; ++py)
                    if (nearColour (image.getPixelAt (px, py), trvui::Col::amber))
                        slots.insert (i);
        }
        return slots;
    }

    trvui::PoolView grid { ctx };
};

TEST_F (PoolViewTest, APressInsideASlotsBoxSelectsItAndTheGapsDoNothing)
{
    // 110 x 39 cells; each box is its cell less 2 on every side.
    const struct
    {
        float x, y;
        bool right;
        int selected;
    } cases[] = { { 2, 2, false, 0 },      { 107.9f, 36.9f, false, 0 }, { 1.9f, 10, false, 0 },  { 108, 10, false, 0 },
                  { 112, 10, false, 1 },   { 10, 40, false, 1 },        { 10, 41, true, 8 },     { 772, 275, false, 63 },
                  { 878, 310, false, 63 }, { 881, 10, false, 63 },      { 500, 100, true, 20 } };
    ctx.poolSlot = 0;
    for (const auto& c : cases)
    {
        c.right ? rightClick (grid, at (c.x, c.y)) : click (grid, at (c.x, c.y));
        EXPECT_EQ (ctx.poolSlot, c.selected) << c.x << ", " << c.y;
    }
}

TEST_F (PoolViewTest, TheNumberOfTheSlotTheTrackPlaysIsAmberOnlyForASampleInstrument)
{
    const struct
    {
        const char* what;
        const char* instrument;
        int slot;
        int lockedSlot;
        std::set<int> amber;
    } cases[] = { { "an analog voice plays no slot", "Kick Analog", 5, -1, {} },
                  { "the Sampler plays its slot", "Sampler", 5, -1, { 5 } },
                  { "the Slicer too", "Slicer", 12, -1, { 12 } },
                  { "a lock on the picked step moves the marker", "Stretch", 5, 40, { 40 } } };
    ASSERT_GE (trv::findInstrument ("Kick Analog"), 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ctx.pickedStep = -1;
        play (c.instrument, c.slot);
        if (c.lockedSlot >= 0)
            lockSample (c.lockedSlot);
        grid.refresh();
        EXPECT_EQ (amberNumbers(), c.amber);
    }
}

TEST_F (PoolViewTest, DrawsTheSelectedOutlineTheNamesAndADashForAFreeSlot)
{
    named (9, "Snare Roll");
    proc.setPool (10, nullptr);
    ctx.poolSlot = 9;
    grid.refresh();
    const auto image = render (grid);
    // Slot 10's box starts at (112, 41); slot 11's at (222, 41). The outline runs along the box's edge.
    EXPECT_TRUE (nearColour (image.getPixelAt (112, 60), trvui::Col::orange) || image.getPixelAt (112, 60).getRed() > 200)
        << "selected outline";
    EXPECT_LT (image.getPixelAt (222, 60).getRed(), 120) << "other outlines are dim";

    // The name of an occupied slot is light text; a free slot shows a dim dash.
    const auto brightestIn = [&] (int x0, int x1)
    {
        float b = 0.0f;
        for (int x = x0; x < x1; ++x)
            for (int y = 45; y < 75; ++y)
                b = std::max (b, image.getPixelAt (x, y).getBrightness());
        return b;
    };
    EXPECT_GT (brightestIn (112 + 26, 112 + 100), 0.85f);
    EXPECT_GT (brightestIn (222 + 26, 222 + 40), 0.15f);
    EXPECT_LT (brightestIn (222 + 40, 222 + 100), 0.1f) << "a dash, nothing more";
}

TEST_F (PoolViewTest, RedrawsWhenWhatItShowsChangesEvenIfASignatureWouldNot)
{
    named (3, "1x");
    proc.setPool (31, nullptr);
    play ("Kick Analog", 3);
    grid.refresh();
    auto& repaints = countRepaints (grid);
    repaints = 0;
    // Index 3 with "1x" and index 31 with "x" both read "31x" written as index and name one after the other
    // (no occupied slot lies between them); a track turning to a sample instrument on the same slot value
    // leaves that value unchanged.
    checkPolls ({ { "nothing", [] {}, 0 },
                  { "'1x' at index 3 becomes 'x' at index 31", [&] { proc.setPool (3, nullptr); named (31, "x"); }, 1 },
                  { "the same name loaded again", [&] { named (31, "x"); }, 0 },
                  { "the track turns to a sample instrument on the same slot", [&] { play ("Sampler", 3); }, 1 },
                  { "another slot selected", [&] { ctx.poolSlot = 7; }, 1 },
                  { "a lock moves the playing slot", [&] { lockSample (20); }, 1 },
                  { "the step is dropped", [&] { ctx.pickedStep = -1; }, 1 },
                  { "nothing again", [] {}, 0 } },
                [&] { grid.refresh(); }, repaints);
    stopCounting (grid);
}

TEST_F (PoolViewTest, ADoubleClickLoadsIntoTheSlotSelectedByItsPress)
{
    ChooserStub chooser (ctx);
    const struct
    {
        const char* what;
        float x, y;
        int selectedBefore;
        int loadedInto;
    } cases[] = { { "on slot 3, replacing its sample", 222 + 10, 10, 0, 2 },
                  { "on a free slot", 10, 41 + 39, 0, 16 },
                  { "in a gap: the slot selected before", 108, 10, 30, 30 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        chooser.answer = writeWav (juce::String ("Hit ") + c.what + ".wav", 2400);
        ctx.poolSlot = c.selectedBefore;
        doubleClick (grid, at (c.x, c.y));
        EXPECT_EQ (ctx.poolSlot, c.loadedInto);
        ASSERT_NE (proc.pool[(size_t) c.loadedInto], nullptr);
        EXPECT_EQ (proc.pool[(size_t) c.loadedInto]->name, juce::String ("Hit ") + c.what);
        EXPECT_EQ (ctx.toastText, chooser.answer.getFileName() + " loaded into slot " + juce::String (c.loadedInto + 1));
    }
    EXPECT_EQ (chooser.requests, 3);
}
} // namespace
