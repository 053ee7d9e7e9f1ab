// Trig conditions, the previous-condition flag and chance, observed through the hits a track sends.
#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

namespace trv::test
{
namespace
{
// Hit times are divided by this to recover the tick a hit belongs to, so the readings hold for
// tracks that play one step per tick.
constexpr int kTick = 6000;

// Which of `passes` passes of a track of `length` steps fired on step `s` ('1' fired, '0' not).
std::string passesFired (const EngineRig& rig, int track, int length, int s, int passes)
{
    // Start with no pass fired, so a pass without a hit needs no handling of its own.
    std::string fired (passes, '0');
    for (const auto& h : rig.hits (track))
    {
        // Integer division drops any lateness within a tick. A hit at 54000 is tick 9, which on a
        // 4-step track is step 1 of pass 2.
        const long long tick = h.time / kTick;
        // The second test also bounds the index below: a hit after the last wanted pass is
        // ignored.
        if (tick % length == s && tick / length < passes)
            fired[(size_t) (tick / length)] = '1';
    }
    return fired;
}
} // namespace

TEST (StepCondition, PassCountersAndFillConditions)
{
    struct Case { int cond; const char* fired; };
    // Conditions 7 to 17 read as "pass n of m": 9 fires on the first of three passes, 11 on the
    // third, 17 on the eighth of eight. Codes 18 and 200 fire on every pass. Codes 5 and 6 depend
    // on an earlier step and have their own test below.
    const Case cases[] = {
        { 0, "11111111" },  { 1, "00000000" },  { 2, "11111111" },  { 3, "10000000" },  { 4, "01111111" },
        { 7, "10101010" },  { 8, "01010101" },  { 9, "10010010" },  { 10, "01001001" }, { 11, "00100100" },
        { 12, "10001000" }, { 13, "01000100" }, { 14, "00100010" }, { 15, "00010001" }, { 16, "10000000" },
        { 17, "00000001" }, { 18, "11111111" }, { 200, "11111111" },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.seq (0).length = 4;
        rig.on (0, 1).cond = (uint8_t) c.cond;
        rig.engine->playing = true;
        // Eight passes of four ticks make 192000 samples.
        rig.run (8 * 4 * kTick, 1024);
        EXPECT_EQ (passesFired (rig, 0, 4, 1, 8), c.fired) << "condition " << c.cond;
    }
}

TEST (StepCondition, PassesAreCountedPerTrackAcrossPatternRepeats)
{
    // "1:2" on a 16-step track in a 32-step pattern: the track's passes 0 and 2 play.
    EngineRig rig;
    rig.project->patterns[0].length = 32;
    for (int s = 0; s < 16; ++s)
        rig.on (0, s).cond = 7;
    rig.engine->playing = true;
    // 64 ticks hold four passes of the track but two of the pattern. Counting pattern repeats
    // instead would play ticks 0 to 31.
    rig.run (64 * kTick, 2048);

    std::vector<long long> expected;
    for (int tick = 0; tick < 64; ++tick)
        if (tick < 16 || (tick >= 32 && tick < 48))
            expected.push_back ((long long) tick * kTick);
    EXPECT_EQ (rig.times (0), expected);
}

TEST (StepCondition, PrevFollowsTheLastConditionalStep)
{
    // Steps 0..2 of a 3-step track; the last one's firing over six passes.
    struct Case { const char* name; int conds[3]; int chance0; const char* fired; };
    // A condition of -1 leaves the step off. In the row { 3, 5, 5 } step 0 fails from pass 1 on,
    // step 1 then fails and passes that result on to step 2, giving "100000". An Always step
    // leaves the flag alone at full chance, but at chance 0 its failed roll clears it.
    const Case cases[] = {
        { "Prev after 1:2", { 7, -1, 5 }, 100, "101010" },
        { "Not Prev after 1:2", { 7, -1, 6 }, 100, "010101" },
        { "Prev skips an Always step at full chance", { 7, 0, 5 }, 100, "101010" },
        { "Prev after a failing First", { 3, 5, 5 }, 100, "100000" },
        { "Prev with nothing before it", { -1, -1, 5 }, 100, "111111" },
        { "Prev after an Always step that never fires", { 0, -1, 5 }, 0, "000000" },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.seq (0).length = 3;
        for (int s = 0; s < 3; ++s)
            if (c.conds[s] >= 0)
                rig.on (0, s).cond = (uint8_t) c.conds[s];
        rig.step (0, 0).chance = (uint8_t) c.chance0;
        rig.engine->playing = true;
        rig.run (6 * 3 * kTick, 700);
        EXPECT_EQ (passesFired (rig, 0, 3, 2, 6), c.fired) << c.name;
    }
}

TEST (StepCondition, ChanceAndGlobalChance)
{
    struct Case { int chance; float prob; int minHits; int maxHits; };
    const int ticks = 400;
    // With an even chance 400 steps give about 200 hits with a standard deviation of 10, so 150 to
    // 250 leaves five deviations on either side.
    const Case cases[] = {
        { 100, 1.0f, ticks, ticks }, { 100, 0.995f, ticks, ticks }, { 0, 1.0f, 0, 0 },
        { 100, 0.0f, 0, 0 },         { 50, 1.0f, 150, 250 },        { 100, 0.5f, 150, 250 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.seq (0).length = 1;
        rig.seq (0).speed = 8; // a step every 1500 samples
        rig.on (0, 0).chance = (uint8_t) c.chance;
        rig.globals[GlobalParam::prob] = c.prob;
        rig.engine->playing = true;
        rig.run ((long long) ticks * 1500, 2048);
        const int n = (int) rig.hits (0).size();
        EXPECT_GE (n, c.minHits) << "chance " << c.chance << " prob " << c.prob;
        EXPECT_LE (n, c.maxHits) << "chance " << c.chance << " prob " << c.prob;
    }
}

TEST (StepCondition, FullChanceTakesNoDraw)
{
    // Track 1 rolls its chance each tick; track 0's step takes a draw only below 99.5 %.
    auto track1Hits = [] (int track0Chance)
    {
        EngineRig rig;
        // Chance 100 times 0.995 is exactly the 99.5 % limit and takes no draw, while chance 99
        // gives about 98.5 % and takes one.
        rig.globals[GlobalParam::prob] = 0.995f;
        rig.seq (0).length = 1;
        rig.seq (1).length = 1;
        // A negative chance leaves track 0's step off, which gives the baseline.
        if (track0Chance >= 0)
            rig.on (0, 0).chance = (uint8_t) track0Chance;
        rig.on (1, 0).chance = 50;
        rig.engine->playing = true;
        rig.run (64 * kTick, 2048);
        return rig.times (1);
    };
    const auto alone = track1Hits (-1);
    EXPECT_EQ (track1Hits (100), alone);
    // Draws come from a sequence the tracks share, so one taken for track 0 shifts what track 1
    // rolls.
    EXPECT_NE (track1Hits (99), alone);
}
} // namespace trv::test
