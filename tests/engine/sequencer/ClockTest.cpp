// The clock: internal and host transport, tempo, re-sync, queued patterns, chain and song mode.
#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace trv::test
{
namespace
{
// Checks at which sample the engine's clock places hits and from which pattern it reads them. The
// tests write steps into an EngineRig, set transport flags or a host position, render in calls and
// compare the recorded hits with times and velocities worked out by hand. Changes during a run
// come from beforeCall; with equal calls they land at call number times call size, so a new call
// size also moves them. Velocities serve as labels that tell which step or pattern sounded.
constexpr int kTick = 6000;       // samples per sixteenth at 120 BPM and 48 kHz
constexpr int kBar = 16 * kTick;  // one pass of a 16-step pattern
} // namespace

// The stop comes at beat 1.25, yet the restart begins at beat 0 and step 0 sounds on its first
// sample. Step 4 follows 4 * 6000 = 24000 samples later, at 60000. The next pass would begin at
// 132000, after the run has ended at 120000.
TEST (Clock, InternalTransportStartsFromBeatZeroEveryTime)
{
    EngineRig rig;
    rig.on (0, 0, 10);
    rig.on (0, 4, 14);
    rig.beforeCall = [&] (int call, long long)
    {
        if (call == 0)
            rig.engine->playing = true;
        if (call == 15)
            rig.engine->playing = false;
        if (call == 18)
            rig.engine->playing = true;
    };
    rig.run (60 * 2000, 2000); // the transport stops after 30000 samples, restarts at 36000
    const std::vector<TimedVel> want = { { 0, 10 }, { 24000, 14 }, { 36000, 10 }, { 60000, 14 } };
    EXPECT_EQ (rig.timedVels (0), want);
    EXPECT_TRUE (rig.engine->running.load());
}

TEST (Clock, StoppingResetsTheShownStepsAndAppliesQueuedPatternsAtOnce)
{
    EngineRig rig;
    rig.engine->playing = true;
    rig.run (10000, 1000);
    // Tick 1 spans samples 6000 to 11999, so step 1 is the one shown after 10000 samples.
    EXPECT_EQ (rig.engine->curStep[0].load(), 1);
    rig.engine->playing = false;
    // 70 lies beyond the last pattern and is held at 63. A stopped clock reaches no pattern end,
    // so this one short call has to apply the queue and set it back to -1.
    rig.engine->queuedPattern = 70;
    rig.call (100);
    EXPECT_FALSE (rig.engine->running.load());
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (rig.engine->curStep[t].load(), -1);
    EXPECT_EQ (rig.engine->curPattern.load(), 63);
    EXPECT_EQ (rig.engine->queuedPattern.load(), -1);
}

TEST (Clock, HostPositionPlacesTheFirstStep)
{
    // From ppq 37.5 a 16-step pattern is at tick 150, step 6, and its pass ends at beat 40.
    EngineRig rig;
    // The velocity names the step: 16 in the expected list is step 6.
    for (int s = 0; s < 16; ++s)
        rig.on (0, s, 10 + s);
    rig.followHost (120.0, 37.5);
    // 6000 is no multiple of 512, so the second and third hits fall inside a call. The run ends at
    // sample 18000, just before the hit of tick 153.
    rig.run (3 * kTick, 512);
    const std::vector<TimedVel> want = { { 0, 16 }, { 6000, 17 }, { 12000, 18 } };
    EXPECT_EQ (rig.timedVels (0), want);
}

TEST (Clock, HostTempoOutsideTheRangeIsFollowedButPublishedClamped)
{
    struct Case { double hostBpm; double published; long long tick; };
    // A tick is 720000 / BPM samples: 72000 at 10 BPM, 1440 at 500. The hits keep the host's real
    // tempo, while the published value stays within 20 to 400.
    const Case cases[] = { { 10.0, 20.0, 72000 }, { 120.0, 120.0, 6000 }, { 450.0, 400.0, 1600 }, { 500.0, 400.0, 1440 } };
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.seq (0).length = 1;
        rig.on (0, 0);
        rig.followHost (c.hostBpm, 0.0);
        // With a length of 1 the step plays on each tick. Twenty and a half ticks hold the hits k
        // = 0 to 20, and the extra half keeps the last one well inside the run.
        rig.run (20 * c.tick + c.tick / 2, 512);
        std::vector<long long> want;
        for (int k = 0; k <= 20; ++k)
            want.push_back (k * c.tick);
        EXPECT_EQ (rig.times (0), want) << c.hostBpm << " BPM";
        EXPECT_EQ (rig.engine->bpm.load(), c.published) << c.hostBpm << " BPM";
    }
}

// Without a usable host position the engine's own playing flag decides, so NaN runs only when that
// flag is set. A huge finite position is still a position and runs with the flag off.
TEST (Clock, HostPositionThatIsNotANumberCountsAsNone)
{
    struct Case { double ppq; bool playing; bool runs; };
    const Case cases[] = {
        { std::nan (""), false, false }, { INFINITY, false, false }, { -INFINITY, false, false },
        { std::nan (""), true, true },   { 1.0e300, false, true },   { -1.0e300, false, true },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.seq (0).length = 1;
        rig.on (0, 0);
        rig.followHost (120.0, c.ppq);
        rig.engine->playing = c.playing;
        rig.call (2048);
        EXPECT_EQ (rig.engine->running.load(), c.runs) << "ppq " << c.ppq;
        // At -1.0e300 the transport runs but lies before the pattern start, so no hit comes. NaN
        // compares false with 0, so the NaN case that runs must have a hit. It can only be an
        // early one: 2048 samples are less than a tick.
        EXPECT_EQ (rig.hits (0).empty(), ! c.runs || c.ppq < 0) << "ppq " << c.ppq;
    }
}

TEST (Clock, SmallHostJumpsAreFollowedWithoutRestart)
{
    // A call ends 10 samples after the hit of tick 1 (sample 6000); the host then moves back by `jump`
    // samples. Only a restart (a jump of more than 16 samples) plays the hit again.
    struct Case { int jump; int hitsOfTick1; };
    const Case cases[] = { { 0, 1 }, { 12, 1 }, { 16, 1 }, { 17, 2 }, { 300, 2 } };
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.on (0, 1);
        rig.followHost (120.0, 0.0);
        rig.beforeCall = [&] (int call, long long)
        {
            // Call 0 has 10 samples and the later ones 500, so call 13 starts at 10 + 12 * 500 =
            // 6010. A beat is 24000 samples. Jump 12 puts the host at 5998, before the hit again
            // but within the tolerance; jump 17 puts it at 5993 and the hit is played a second
            // time.
            if (call == 13)
                rig.ppq -= c.jump / 24000.0;
        };
        rig.call (10);
        // The run ends at sample 10010, long before step 1 returns in the next pass, so a second
        // hit can only be the repeated one.
        rig.run (20 * 500, 500);
        EXPECT_EQ ((int) rig.hits (0).size(), c.hitsOfTick1) << "jump " << c.jump;
    }
}

TEST (Clock, QueuedPatternSwitchesAtThePatternEnd)
{
    // Pattern 0 and pattern 1 hold the same steps except their velocities; "First" shows restarted ticks.
    struct Case { const char* name; int queue; std::vector<TimedVel> want; };
    // The queue is set at sample 30000 and takes effect at 96000. If the ticks go on there, the
    // "First" step stays silent in the second bar; if they restart, it sounds again, as 11. Number
    // 90 is held at the last pattern, which is empty here, so the second bar has no hits.
    const Case cases[] = {
        { "no queue", -1, { { 0, 10 }, { 48000, 30 }, { 144000, 30 } } },
        { "the playing pattern: ticks go on", 0, { { 0, 10 }, { 48000, 30 }, { 144000, 30 } } },
        { "another pattern: ticks restart", 1, { { 0, 10 }, { 48000, 30 }, { 96000, 11 }, { 144000, 31 } } },
        { "beyond the last pattern", 90, { { 0, 10 }, { 48000, 30 } } },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        // Condition 3 is "First": the step plays only in the first pass counted from tick 0.
        rig.on (0, 0, 10).cond = 3;
        rig.on (0, 8, 30);
        rig.on (0, 0, 11, 1).cond = 3;
        rig.on (0, 8, 31, 1);
        rig.engine->playing = true;
        rig.beforeCall = [&] (int call, long long)
        {
            if (call == 30)
                rig.engine->queuedPattern = c.queue;
        };
        rig.run (2 * kBar, 1000);
        EXPECT_EQ (rig.timedVels (0), c.want) << c.name;
        EXPECT_EQ (rig.engine->queuedPattern.load(), -1) << c.name;
    }
}

TEST (Clock, ChainPlaysItsEntriesInTurn)
{
    EngineRig rig;
    rig.on (0, 0, 5, 0);
    rig.on (0, 0, 11, 1);
    rig.on (0, 0, 22, 2);
    rig.on (0, 0, 33, 3);
    rig.project->chain.count = 3;
    rig.project->chain.patterns[0] = 1;
    rig.project->chain.patterns[1] = 2;
    rig.project->chain.patterns[2] = 1;
    rig.engine->playing = true;
    std::vector<int> songPos;
    rig.afterCall = [&] (int call, long long)
    {
        // Samples the position after calls 50, 146, 242, 338 and 434, near the middle of each bar
        // and away from the boundaries.
        if (call % 96 == 50)
            songPos.push_back (rig.engine->songPos.load());
        if (call == 150)
            rig.engine->queuedPattern = 3; // dropped: the chain decides
    };
    rig.run (5 * kBar, 1000);
    // Entries 0 and 2 both hold pattern 1, so 11 sounds twice in a row when the chain wraps at
    // 288000. Neither the current pattern (5) nor the queued one (33) may appear.
    const std::vector<TimedVel> want = { { 0, 11 }, { 96000, 22 }, { 192000, 11 }, { 288000, 11 }, { 384000, 22 } };
    EXPECT_EQ (rig.timedVels (0), want);
    EXPECT_EQ (songPos, (std::vector<int> { 0, 1, 2, 0, 1 }));
    EXPECT_EQ (rig.engine->queuedPattern.load(), -1);
}

// A chain needs at least two entries to take over. With one, its pattern 1 (velocity 11) is
// ignored and pattern 0 repeats.
TEST (Clock, ChainOfOneEntryPlaysTheCurrentPattern)
{
    EngineRig rig;
    rig.on (0, 0, 5, 0);
    rig.on (0, 0, 11, 1);
    rig.project->chain.count = 1;
    rig.project->chain.patterns[0] = 1;
    rig.engine->playing = true;
    rig.run (2 * kBar, 1000);
    EXPECT_EQ (rig.velocities (0), (std::vector<int> { 5, 5 }));
}

namespace
{
// Song 0: pattern 1 twice, pattern 1 once more (a new row), pattern 2 once. Pattern 1 has a "First" step.
void buildSong (EngineRig& rig)
{
    rig.on (0, 0, 11, 1).cond = 3;
    rig.on (0, 8, 12, 1);
    rig.on (0, 0, 22, 2);
    // Velocity 99 in pattern 0 shows up whenever the song is not the one choosing patterns.
    rig.on (0, 0, 99, 0);
    Song& song = rig.project->songs[0];
    song.count = 3;
    // A slot is a pattern and its number of passes. The rows take 2 + 1 + 1 bars, so the song
    // lasts 16 beats.
    song.slots[0] = { 1, 2 };
    song.slots[1] = { 1, 1 };
    song.slots[2] = { 2, 1 };
    rig.engine->songMode = true;
}
} // namespace

TEST (Clock, SongRowsRepeatAndRestartTheirTicks)
{
    EngineRig rig;
    buildSong (rig);
    rig.engine->playing = true;
    rig.engine->queuedPattern = 5; // dropped at the first boundary
    rig.run (5 * kBar, 1000);
    const std::vector<TimedVel> want = {
        { 0, 11 },      { 48000, 12 },  // row 0, first pass
        { 144000, 12 },                 // row 0, second pass: "First" is over
        { 192000, 11 }, { 240000, 12 }, // row 1 plays the same pattern from tick 0
        { 288000, 22 },                 // row 2
        { 384000, 11 }, { 432000, 12 }, // back to row 0
    };
    EXPECT_EQ (rig.timedVels (0), want);
    EXPECT_EQ (rig.engine->queuedPattern.load(), -1);
}

TEST (Clock, SongStartsAtTheHostPosition)
{
    struct Case { const char* name; double ppq; TimedVel first; int songPos; };
    // Row 0 covers beats 0 to 8, row 1 8 to 12, row 2 12 to 16. Beat 6 is step 8 of row 0's second
    // pass; at beat 4 nothing would sound, since "First" is over. Beat 24 is 8 beats into the
    // second time through, the start of row 1. In the last case sample 0 still lies a hair before
    // beat 16, so the hit falls on sample 1 and the row shown is already 0.
    const Case cases[] = {
        { "row 0, first pass", 0.0, { 0, 11 }, 0 },
        { "row 0, second pass", 6.0, { 0, 12 }, 0 },
        { "row 1", 10.0, { 0, 12 }, 1 },
        { "row 2", 12.0, { 0, 22 }, 2 },
        { "second time through", 16.0 + 8.0, { 0, 11 }, 1 },
        { "within rounding of the song's end", 16.0 - 1.0e-11, { 1, 11 }, 0 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        buildSong (rig);
        rig.followHost (120.0, c.ppq);
        // 1000 samples are less than a tick, so each case sees only the step at its start.
        rig.run (1000, 1000);
        const auto got = rig.timedVels (0);
        ASSERT_FALSE (got.empty()) << c.name;
        EXPECT_EQ (got.front(), c.first) << c.name;
        EXPECT_EQ (rig.engine->songPos.load(), c.songPos) << c.name;
    }
}

TEST (Clock, SongModeAndChainChangesTakeEffectAtTheBoundary)
{
    EngineRig rig;
    buildSong (rig);
    rig.engine->songMode = false;
    rig.engine->playing = true;
    rig.beforeCall = [&] (int call, long long)
    {
        if (call == 50)
            rig.engine->songMode = true; // mid-pass: pattern 0 plays to its end
        if (call == 250)
            rig.engine->curSong = 1;     // an empty song: back to the current pattern
    };
    rig.run (4 * kBar, 1000);
    // After the song is left, pattern 1 simply repeats: its ticks go on and "First" stays silent.
    const std::vector<TimedVel> want = { { 0, 99 }, { 96000, 11 }, { 144000, 12 }, { 240000, 12 }, { 336000, 12 } };
    EXPECT_EQ (rig.timedVels (0), want);
}
} // namespace trv::test

namespace trv::test
{
TEST (Clock, AnotherSongOrANewChainStartsFromItsFirstEntry)
{
    // Step 0 of pattern p plays velocity 10 + p; the change comes in bar 1 and applies from bar 2.
    // Song 0 plays patterns 1, 2; song 1 plays 3, 2, 0; the chain is 2, 1.
    struct Case { const char* name; bool songFirst; int songLater; bool chainLater; std::vector<int> bars; int pos; };
    // In the first case bar 1 plays row 1. Counting on into song 1 would give row 2 and velocity
    // 10 in bar 2; starting at its first row gives 13.
    const Case cases[] = {
        { "another song from its first row", true, 1, false, { 11, 12, 13, 12, 10 }, 2 },
        { "the same song goes on", true, 0, false, { 11, 12, 11, 12, 11 }, 0 },
        { "a chain from its first entry", false, 0, true, { 10, 10, 12, 11, 12 }, 0 },
        { "song mode left for the chain", true, -1, true, { 11, 12, 12, 11, 12 }, 0 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        for (int p = 0; p < 4; ++p)
            rig.on (0, 0, 10 + p, p);
        Song* songs = rig.project->songs;
        songs[0].count = 2;
        songs[0].slots[0] = { 1, 1 };
        songs[0].slots[1] = { 2, 1 };
        songs[1].count = 3;
        songs[1].slots[0] = { 3, 1 };
        songs[1].slots[1] = { 2, 1 };
        songs[1].slots[2] = { 0, 1 };
        rig.engine->songMode = c.songFirst;
        rig.engine->playing = true;
        rig.beforeCall = [&] (int call, long long)
        {
            // Call 150 starts at sample 150000, inside bar 1.
            if (call != 150)
                return;
            // Here -1 stands for leaving song mode. The chain case that begins without a song
            // writes song 0 while song mode is off, which changes nothing.
            if (c.songLater >= 0)
                rig.engine->curSong = c.songLater;
            else
                rig.engine->songMode = false;
            if (c.chainLater)
            {
                rig.project->chain.count = 2;
                rig.project->chain.patterns[0] = 2;
                rig.project->chain.patterns[1] = 1;
            }
        };
        // Stops one call short of the sixth bar, so that songPos still shows the entry of the
        // fifth.
        rig.run (5 * kBar - 1000, 1000);
        EXPECT_EQ (rig.velocities (0), c.bars) << c.name;
        EXPECT_EQ (rig.engine->songPos.load(), c.pos) << c.name;
    }
}
} // namespace trv::test
