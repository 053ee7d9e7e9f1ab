// The binding context: the shown track's snapshot, the pick, lock removal, track edits and messages.
#include "EditorFixture.h"

namespace
{
namespace TP = trv::TrackParam;

class CtxTest : public EditorFixture
{
protected:
    // Reaches the track in the project, so a test can change it behind the context's back or
    // compare it with ctx.seq.
    trv::TrackSeq& projectTrack (int pattern, int track) { return proc.project->patterns[pattern].tracks[track]; }
};

// Lists the parameter numbers of the locks in use in stored order, such as 5,23,11, so a removal
// that reorders the rest is noticed.
juce::String paramsOf (const trv::Step& step)
{
    juce::StringArray out;
    for (int i = 0; i < step.lockCount; ++i)
        out.add (juce::String (step.locks[i].param));
    return out.joinIntoString (",");
}
} // namespace

TEST_F (CtxTest, StartsFromTheDefaults)
{
    // Built anew instead of taking the fixture's context, whose state may have moved on. The value
    // -1 stands for none: no step picked and no track shown yet.
    const trvui::Ctx fresh (proc);
    EXPECT_EQ (fresh.proc, &proc);
    EXPECT_EQ (fresh.engine, &proc.engine);
    EXPECT_EQ (fresh.pickedStep, -1);
    EXPECT_EQ (fresh.padMode, trvui::PadMode::Steps);
    EXPECT_FALSE (fresh.alt || fresh.muteMode);
    EXPECT_EQ (fresh.page, -1);
    EXPECT_EQ (fresh.poolSlot, 0);
    EXPECT_EQ (fresh.shownTrack, -1);
    EXPECT_EQ (fresh.randDensity, 0.4f);
    EXPECT_EQ (fresh.eucHits, 5.0f);
    EXPECT_EQ (fresh.beatComplexity, 0.5f);
    EXPECT_EQ (fresh.seq.length, 16);
    EXPECT_EQ (fresh.seq.speed, 4);
    EXPECT_EQ (fresh.patLen, 16);
    EXPECT_EQ (fresh.chooser, nullptr);
}

TEST_F (CtxTest, SelectingATrackDropsThePickAndShowsItsSequence)
{
    // Set before the track is selected; the context sees 23 only because selecting copies the
    // sequence.
    projectTrack (0, 5).length = 23;
    ctx.selectTrack (3);
    ctx.pickedStep = 12;
    // Kept to show that one selection raises the serial by exactly one.
    const int serial = ctx.selSerial;
    ctx.selectTrack (5);
    EXPECT_EQ (ctx.pickedStep, -1);
    EXPECT_EQ (ctx.shownTrack, 5);
    EXPECT_EQ (proc.engine.selTrack.load(), 5);
    EXPECT_EQ (ctx.selSerial, serial + 1);
    EXPECT_EQ (ctx.seq.length, 23);
}

TEST_F (CtxTest, ReloadCopiesTheClampedPatternAndTrack)
{
    // Each pattern and track gets its own length, so the copied numbers tell which one was loaded.
    // Out-of-range choices clamp: pattern 99 to 63 and track 9 to 7. A valid pick survives a
    // reload, unlike a track selection.
    const struct
    {
        int pattern, track, picked;
        int wantLength, wantPatLen, wantPicked;
    } cases[] = {
        { 2, 1, 12, 31, 40, 12 },
        { 99, 9, 5, 17, 64, 5 },   // pattern 63, track 7
        { -4, -1, 70, 29, 20, -1 }, // pattern 0, track 0; a pick beyond the 64 steps is dropped
    };
    projectTrack (2, 1).length = 31;
    proc.project->patterns[2].length = 40;
    projectTrack (63, 7).length = 17;
    proc.project->patterns[63].length = 64;
    projectTrack (0, 0).length = 29;
    proc.project->patterns[0].length = 20;
    for (const auto& c : cases)
    {
        // Stored directly in the engine, because the out-of-range numbers must reach reloadSeq
        // unclamped.
        proc.engine.curPattern.store (c.pattern);
        proc.engine.selTrack.store (c.track);
        ctx.pickedStep = c.picked;
        ctx.reloadSeq();
        EXPECT_EQ (ctx.seq.length, c.wantLength) << c.pattern;
        EXPECT_EQ (ctx.patLen, c.wantPatLen) << c.pattern;
        EXPECT_EQ (ctx.pickedStep, c.wantPicked) << c.pattern;
    }
}

TEST_F (CtxTest, ClearLockRemovesOneLockInOrderInProjectAndSnapshot)
{
    // Removing the first, middle and last of three locks covers every shift of the rest. The other
    // rows must change nothing: a missing parameter, another track, no pick.
    const struct
    {
        int track, picked, param;
        const char* after;
    } cases[] = {
        { 3, 12, 23, "5,11" },       // the later locks move down
        { 3, 12, 5, "23,11" },
        { 3, 12, 11, "5,23" },
        { 3, 12, 7, "5,23,11" },     // no such lock
        { 2, 12, 23, "5,23,11" },    // not the selected track
        { 3, -1, 23, "5,23,11" },    // no step picked
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.after);
        // Selecting drops the pick from the previous row, so the pick is set again further down,
        // after the reload has brought the three locks into the snapshot.
        ctx.selectTrack (3);
        auto& step = projectTrack (0, 3).steps[12];
        step.lockCount = 3;
        step.locks[0] = { 5, 0.1f };
        step.locks[1] = { 23, 500.0f };
        step.locks[2] = { 11, 0.3f };
        ctx.reloadSeq();
        ctx.pickedStep = c.picked;
        ctx.clearLock (c.track, c.param);
        EXPECT_EQ (paramsOf (step), c.after);
        // The snapshot has to match without another reload by the test.
        EXPECT_EQ (paramsOf (ctx.seq.steps[12]), c.after);
    }
}

TEST_F (CtxTest, EditTrackEditsTheClampedSelectedTrackAndReloads)
{
    proc.engine.curPattern.store (4);
    // Track 9 is out of range and clamps to 7; the check on track 6 shows that its neighbour keeps
    // the default 16.
    proc.engine.selTrack.store (9);
    ctx.editTrack ([] (trv::TrackSeq& s) { s.length = 48; });
    EXPECT_EQ (projectTrack (4, 7).length, 48);
    EXPECT_EQ (projectTrack (4, 6).length, 16);
    EXPECT_EQ (ctx.seq.length, 48);
}

TEST_F (CtxTest, MessagesReplaceTheirSlotAndStampTheTime)
{
    // The two readings bracket the calls, so each stamp can be checked without knowing the exact
    // time.
    const auto before = juce::Time::getMillisecondCounter();
    ctx.showValue ("T1 Volume", "75%");
    ctx.toast ("first");
    ctx.toast ("second");
    const auto after = juce::Time::getMillisecondCounter();
    EXPECT_EQ (ctx.valueLabel, "T1 Volume");
    EXPECT_EQ (ctx.valueText, "75%");
    // A second toast replaces the first at once; none are queued.
    EXPECT_EQ (ctx.toastText, "second");
    for (auto stamp : { ctx.valueTime, ctx.toastTime })
    {
        EXPECT_GE (stamp, before);
        EXPECT_LE (stamp, after);
    }
}
