// The faceplate root: the track callback and its tile clicks, the page callback, the poll's own steps,
// the status callback and the hover help.
#include "FaceplateFixture.h"

using RootTest = FaceplateFixture;

namespace
{
// A point inside track t's rack tile, and one on the page host's header line, in faceplate units.
juce::Point<float> tileOf (int t)
{
    return { 28.0f + 168.0f * float (t) + 121.0f, 83.0f };
}
const juce::Point<float> kHeader { 20.0f + 900.0f, 46.0f + 20.0f };
} // namespace

// Clicking a tile selects its track and opens or closes its TRACK page. While a page is open the page host
// covers the tiles; its header line names the selected track and stands in for that track's tile.
TEST_F (RootTest, TrackDisplaysToggleTheTrackPage)
{
    struct Case
    {
        const char* what;
        int selected, page;
        int clicked;    // the track whose display is clicked; -1: the header of the open page
        int nowSelected, nowPage, nowLast;
    };
    const Case cases[] = {
        { "own tile, closed: opens TRACK", 0, -1, 0, 0, 0, 0 },
        { "other tile, closed: selects and opens", 0, -1, 5, 5, 0, 0 },
        { "header over TRACK: closes", 2, 0, -1, 2, -1, 3 },
        { "header over MASTER: shows TRACK", 2, 3, -1, 2, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        freshEditor();
        proc.engine.selTrack = c.selected;
        root().showPage (c.page);
        root().lastPage = 3;

        auto* hit = componentAt (c.clicked >= 0 ? tileOf (c.clicked) : kHeader);
        ASSERT_NE (hit, nullptr);
        if (c.clicked >= 0)
            EXPECT_EQ (hit, &root().columns[c.clicked]->tile);
        else
            EXPECT_EQ (hit, &root().overlay);
        click (*hit, c.clicked >= 0 ? tileOf (c.clicked) : kHeader);

        EXPECT_EQ (proc.engine.selTrack.load(), c.nowSelected);
        EXPECT_EQ (rctx().page, c.nowPage);
        EXPECT_EQ (root().lastPage, c.nowLast);
    }
}

// The callback's own contract, for a track other than the selected one while a page is open.
TEST_F (RootTest, PickingAnotherTrackKeepsTheTrackPageOpen)
{
    root().showPage (0);
    rctx().pickedStep = 9;
    root().pickTrack (6);
    EXPECT_EQ (proc.engine.selTrack.load(), 6);
    EXPECT_EQ (rctx().page, 0);
    EXPECT_EQ (rctx().pickedStep, -1);
}

TEST_F (RootTest, ShowPageOpensRemembersOrCloses)
{
    struct Step
    {
        int index, page, lastPage;
    };
    const Step steps[] = { { 3, 3, 3 }, { 7, -1, 3 }, { -1, -1, 3 }, { 6, 6, 6 }, { 0, 0, 0 } };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.index);
        root().showPage (s.index);
        EXPECT_EQ (rctx().page, s.page);
        EXPECT_EQ (root().lastPage, s.lastPage);
        EXPECT_EQ (root().overlay.isVisible(), s.page >= 0);
    }
}

// The first tick is no change of track; a later change from outside drops the pick and shows the new
// track's sequence; a state restore drops the pick and repaints the whole faceplate.
TEST_F (RootTest, ThePollFollowsTrackAndStateChangesFromOutside)
{
    EXPECT_EQ (rctx().shownTrack, 0);
    EXPECT_EQ (rctx().selSerial, 0);

    {
        const juce::SpinLock::ScopedLockType hold (proc.engine.lock);
        proc.project->patterns[0].tracks[5].steps[13].on = 1;
        proc.project->patterns[0].tracks[5].steps[13].vel = 77;
    }
    rctx().pickedStep = 12;
    proc.engine.selTrack = 5;
    root().refreshAll();
    EXPECT_EQ (rctx().pickedStep, -1);
    EXPECT_EQ (rctx().selSerial, 1);
    EXPECT_EQ (rctx().shownTrack, 5);
    EXPECT_EQ (rctx().seq.steps[13].vel, 77);

    rctx().pickedStep = 3;
    root().refreshAll();
    EXPECT_EQ (rctx().pickedStep, 3);

    juce::MemoryBlock state;
    proc.getStateInformation (state);
    proc.setStateInformation (state.getData(), int (state.getSize()));
    auto& repaints = countRepaints (root());
    root().refreshAll();
    EXPECT_EQ (rctx().pickedStep, -1);
    EXPECT_GE (repaints, 1);
    stopCounting (root());
}

// Status texts reach the display while the editor lives; a copy of the callback kept past the editor's
// end reaches no one.
TEST_F (RootTest, StatusTextsReachTheDisplayWhileTheEditorLives)
{
    ASSERT_TRUE (proc.onStatus != nullptr);
    proc.onStatus ("Linked CC 7");
    EXPECT_EQ (rctx().toastText, "Linked CC 7");

    auto kept = proc.onStatus;
    editor.reset();
    EXPECT_TRUE (proc.onStatus == nullptr);
    kept ("Nothing was recorded");
}

// A host may show a second editor of the processor; whichever closes first, the other one keeps getting
// the status texts, from its next poll at the latest.
TEST_F (RootTest, ClosingOneOfTwoEditorsKeepsTheOthersStatusTexts)
{
    for (const bool firstCloses : { true, false })
    {
        SCOPED_TRACE (firstCloses ? "the first closes" : "the second closes");
        freshEditor();
        auto second = std::make_unique<TarvikEditor> (proc);
        auto& staying = firstCloses ? second->faceplate() : root();
        (firstCloses ? editor : second).reset();
        staying.refreshAll();
        ASSERT_TRUE (proc.onStatus != nullptr);
        proc.onStatus ("Track copied");
        EXPECT_EQ (staying.ctx.toastText, "Track copied");
        (firstCloses ? second : editor).reset();
        EXPECT_TRUE (proc.onStatus == nullptr);
    }
}

TEST_F (RootTest, HoverHelpComesFromTheNearestComponentWithHelp)
{
    juce::Component helped, inner, blank;
    helped.getProperties().set ("help", "Outer help");
    helped.addChildComponent (inner);
    blank.getProperties().set ("help", "");
    root().addChildComponent (helped);
    root().addChildComponent (blank);
    juce::Component elsewhere;
    elsewhere.getProperties().set ("help", "Not on this faceplate");

    const juce::String fallback = trvui::Root::kDefaultHelp;
    struct Case
    {
        juce::Component* under;
        juce::String help;
    };
    const Case cases[] = {
        { &helped, "Outer help" },
        { &inner, "Outer help" },
        { &blank, fallback },
        { &root(), fallback },
        { nullptr, fallback },
        { &elsewhere, fallback },
        { &root().strip, root().strip.getProperties()["help"].toString() },
        { &root().columns[2]->tile, "Track display. Click to select the track and open its sound page. Hold ALT "
                                    "(button on the right) and turn MODEL to pick a mutation." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (root().helpFor (c.under), c.help);
    root().removeChildComponent (&helped);
    root().removeChildComponent (&blank);
}

// Nothing of an editor's own state outlives it: the next one starts with no pick, step pads and no page.
TEST_F (RootTest, ANewEditorStartsFromTheDefaults)
{
    root().showPage (4);
    rctx().padMode = trvui::PadMode::Kits;
    rctx().pickedStep = 7;
    rctx().alt = true;
    freshEditor();
    EXPECT_EQ (rctx().page, -1);
    EXPECT_EQ (rctx().padMode, trvui::PadMode::Steps);
    EXPECT_EQ (rctx().pickedStep, -1);
    EXPECT_FALSE (rctx().alt);
    EXPECT_EQ (root().lastPage, 0);
    EXPECT_FALSE (root().overlay.isVisible());
}
