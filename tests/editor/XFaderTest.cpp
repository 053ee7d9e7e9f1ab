// The X/Y fader: presses and drags set the morph with a gesture and a value message, a double click snaps
// back to X, and the poll repaints on a change of the morph or of either kit.
#include "EditorFixture.h"
#include "PollChecks.h"

#include "editor/XFader.h"

namespace
{
// Pointer events at design coordinates go to a fader placed on the fixture's parent, and the tests
// then compare the processor's xy parameter, the context's value message and the values the fader
// says it shows. The constructor polls the fader once, so later polls have drawn values to compare
// against. Parameter gestures are read from a GestureLog made just before the events it should
// catch.
class XFaderTest : public EditorFixture
{
protected:
    XFaderTest()
    {
        place (fader, { 180, 446, 198, 82 });
        fader.refresh();
    }

    float morph() const { return proc.globalRaw[trv::GlobalParam::xy]->load(); }
    juce::RangedAudioParameter& morphParam() { return *proc.globalParams[trv::GlobalParam::xy]; }

    trvui::XFader fader { ctx };
};
} // namespace

TEST_F (XFaderTest, PressSetsTheMorphAlongTheTrack)
{
    // The morph is (x - 198) / 162, held to 0..1: 279 gives 81 / 162 = 0.5, while 190 and 370 lie
    // beyond the ends and give 0 and 1.
    const struct
    {
        float x; // design units; the track runs from 198 to 360
        float morph;
        const char* text;
    } cases[] = {
        { 190.0f, 0.0f, "kit 1 > kit 2  0%" },
        { 370.0f, 1.0f, "kit 1 > kit 2  100%" },
        { 279.0f, 0.5f, "kit 1 > kit 2  50%" },
        { 252.0f, 54.0f / 162.0f, "kit 1 > kit 2  33%" },
        { 198.0f, 0.0f, "kit 1 > kit 2  0%" },
    };
    for (const auto& c : cases)
    {
        // Starting from 0.6, which no case expects, makes every press a change; a press that
        // leaves the value as it is would log no gesture.
        morphParam().setValueNotifyingHost (0.6f);
        GestureLog log (proc);
        click (fader, { c.x, 470.0f });
        EXPECT_NEAR (morph(), c.morph, 1.0e-6f) << c.x;
        EXPECT_EQ (log.of (morphParam()), "begin set end") << c.x;
        EXPECT_EQ (ctx.valueLabel, "X/Y Morph");
        EXPECT_EQ (ctx.valueText, c.text);
        EXPECT_NEAR (fader.shownX(), c.morph, 1.0e-6f) << "drawn at once";
    }
}

TEST_F (XFaderTest, ValueNamesTheLiveKitsAndAPressAtTheSameSpotWritesNothing)
{
    // Kits changed since the last poll: the message names the live ones.
    proc.curKit = 4;
    // Kits count from 0 but are shown from 1, so 4 and 9 read as 5 and 10.
    proc.engine.kitY = 9;
    click (fader, { 279.0f, 470.0f });
    EXPECT_EQ (ctx.valueText, "kit 5 > kit 10  50%");
    ctx.valueText.clear();
    GestureLog log (proc);
    click (fader, { 279.0f, 470.0f });
    EXPECT_TRUE (log.events.isEmpty());
    EXPECT_EQ (ctx.valueText, "kit 5 > kit 10  50%");
}

TEST_F (XFaderTest, DragFollowsThePointerAndStopsAtTheEnds)
{
    GestureLog log (proc);
    // The press lands on 0, where the morph already is, and the move from 400 to 500 stays at 1.
    // Neither writes, which leaves four gestures for the five moves.
    down (fader, { 198.0f, 470.0f });
    const struct
    {
        float x, morph;
    } path[] = { { 279.0f, 0.5f }, { 306.0f, 108.0f / 162.0f }, { 400.0f, 1.0f }, { 500.0f, 1.0f }, { 100.0f, 0.0f } };
    for (const auto& p : path)
    {
        drag (fader, { p.x, 500.0f });
        EXPECT_NEAR (morph(), p.morph, 1.0e-6f) << p.x;
    }
    up (fader, { 100.0f, 500.0f });
    EXPECT_EQ (log.of (morphParam()), "begin set end begin set end begin set end begin set end");
}

TEST_F (XFaderTest, DoubleClickSnapsBackToX)
{
    morphParam().setValueNotifyingHost (0.8f);
    doubleClick (fader, { 306.0f, 470.0f });
    EXPECT_EQ (morph(), 0.0f);
    EXPECT_EQ (fader.shownX(), 0.0f);
    EXPECT_EQ (ctx.valueText, "kit 1 > kit 2  67%") << "the double click's own presses showed the value";
}

TEST_F (XFaderTest, PollRepaintsOnAChangeOfMorphOrKits)
{
    auto& repaints = countRepaints (fader);
    repaints = 0; // installing the counter repaints once
    // The steps build on each other: 5e-5 is too small to redraw, so the shown morph is still 0
    // when 2e-4 is compared with it.
    checkPolls (
        {
            { "nothing", [] {}, 0 },
            { "morph by 5e-5", [this] { morphParam().setValueNotifyingHost (0.00005f); }, 0 },
            { "morph by 2e-4", [this] { morphParam().setValueNotifyingHost (0.0002f); }, 1 },
            { "kit Y", [this] { proc.engine.kitY = 7; }, 1 },
            { "kit X", [this] { proc.curKit = 3; }, 1 },
            { "nothing again", [] {}, 0 },
        },
        [this] { fader.refresh(); }, repaints);
    EXPECT_EQ (fader.shownKit(), 3);
    EXPECT_EQ (fader.shownKitY(), 7);
    stopCounting (fader);
}
