// Play orders, observed as the steps a track sends out over MIDI.
#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace trv::test
{
namespace
{
// A beat at 400 BPM is 7200 samples, a sixteenth 1800, and a quarter of that 450.
constexpr int kFastTick = 450; // samples per step at 4x speed, 400 BPM and 48 kHz

// A track whose every step is on, with the step number as its velocity (10 + step).
void numberSteps (EngineRig& rig, int track, int length, int order)
{
    rig.seq (track).length = (uint8_t) length;
    rig.seq (track).playMode = (uint8_t) order;
    // All 64 steps are on whatever the length, so an order that ran past the end would show up as
    // a step number too high. The offset of 10 keeps step 0 from asking for velocity 0.
    for (int s = 0; s < 64; ++s)
        rig.on (track, s, 10 + s);
}

std::vector<int> stepsPlayed (const EngineRig& rig, int track)
{
    // The result holds one entry per hit in the order the hits were sent, which makes it the play
    // order.
    auto v = rig.velocities (track);
    for (auto& x : v)
        x -= 10;
    return v;
}

std::vector<int> playOrder (int order, int length, int ticks, int track = 0)
{
    EngineRig rig;
    numberSteps (rig, track, length, order);
    rig.seq (track).speed = 8;
    rig.globals[GlobalParam::tempo] = 400.0f;
    rig.engine->playing = true;
    rig.run ((long long) ticks * kFastTick, 512);
    auto steps = stepsPlayed (rig, track);
    // Trim surplus hits but never pad. Growing the list would add zeros that look like step 0 and
    // hide missing hits.
    steps.resize (std::min<size_t> (steps.size(), (size_t) ticks));
    return steps;
}
} // namespace

TEST (StepOrder, FixedOrdersWalkTheirSequences)
{
    struct Case { const char* name; int order; int length; std::vector<int> steps; };
    // Ping-Pong plays its end steps once per turn and so repeats after 6 ticks for length 4, while
    // Pendulum plays them twice and repeats after 8. Zig-Zag plays groups of three whose start
    // moves up by one: 0 1 2, then 1 2 3. "Odd" counts from one, so steps 0, 2, 4 come first.
    // Order 12 falls back to Forward.
    const Case cases[] = {
        { "Forward", 0, 4, { 0, 1, 2, 3, 0, 1, 2, 3 } },
        { "Reverse", 1, 4, { 3, 2, 1, 0, 3, 2, 1, 0 } },
        { "Ping-Pong", 2, 4, { 0, 1, 2, 3, 2, 1, 0, 1 } },
        { "Pendulum", 3, 4, { 0, 1, 2, 3, 3, 2, 1, 0, 0, 1 } },
        { "Converge", 6, 8, { 0, 7, 1, 6, 2, 5, 3, 4 } },
        { "Diverge", 7, 8, { 4, 3, 5, 2, 6, 1, 7, 0 } },
        { "Stutter x2", 8, 4, { 0, 0, 1, 1, 2, 2, 3, 3, 0, 0 } },
        { "Odd then Even 5", 9, 5, { 0, 2, 4, 1, 3, 0 } },
        { "Odd then Even 8", 9, 8, { 0, 2, 4, 6, 1, 3, 5, 7 } },
        { "Zig-Zag", 10, 8, { 0, 1, 2, 1, 2, 3, 2, 3, 4 } },
        { "order beyond the list", 12, 4, { 0, 1, 2, 3, 0 } },
    };
    // The length of the expected list sets how many ticks are played.
    for (const auto& c : cases)
        EXPECT_EQ (playOrder (c.order, c.length, (int) c.steps.size()), c.steps) << c.name;
}

TEST (StepOrder, HashedOrdersFollowTheirFormulas)
{
    // Expected steps worked out from the hash by hand, for two tracks (the track enters every formula).
    struct Case { const char* name; int order; int length; int track; std::vector<int> steps; };
    // The names count tracks from 1, the track field from 0. Random may repeat a step at once, the
    // walk may stand still or wrap from 6 to 0, and the 24 Shuffle entries are three passes that
    // each hold all eight steps. Changing the hash or a formula changes these lists, even if the
    // new orders look just as random.
    const Case cases[] = {
        { "Random, track 1", 4, 7, 0, { 0, 5, 3, 5, 1, 1, 5, 6, 6, 6, 4, 4, 5, 2, 5, 1 } },
        { "Random, track 4", 4, 7, 3, { 3, 6, 1, 5, 1, 5, 5, 5, 1, 2, 6, 5, 0, 0, 1, 5 } },
        { "Drunk Walk, track 1", 5, 7, 0, { 0, 1, 0, 1, 2, 3, 4, 5, 6, 0, 1, 1, 2, 3, 3, 3 } },
        { "Drunk Walk, track 4", 5, 7, 3, { 3, 2, 3, 4, 4, 5, 6, 0, 6, 0, 1, 0, 1, 0, 0, 1 } },
        { "Shuffle, track 1", 11, 8, 0, { 6, 7, 3, 2, 1, 0, 5, 4, 4, 5, 6, 1, 2, 0, 3, 7, 5, 6, 4, 3, 7, 1, 2, 0 } },
        { "Shuffle, track 4", 11, 8, 3, { 4, 7, 6, 3, 5, 0, 1, 2, 2, 5, 6, 0, 3, 7, 4, 1, 5, 6, 2, 3, 1, 0, 4, 7 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (playOrder (c.order, c.length, (int) c.steps.size(), c.track), c.steps) << c.name;
}

TEST (StepOrder, LengthOneAlwaysPlaysStepZero)
{
    // Length 1 is the edge case for formulas built on length - 1: a ping-pong cycle of 2 * (length
    // - 1) ticks would be zero long.
    for (int order = 0; order < 12; ++order)
        EXPECT_EQ (playOrder (order, 1, 6), std::vector<int> (6, 0)) << "order " << order;
}

TEST (StepOrder, ShuffleIsANewPermutationPerPassAndRepeatable)
{
    const int length = 8, passes = 4;
    const auto a = playOrder (11, length, length * passes, 0);
    // The second run uses a fresh rig, so equal lists mean the order depends on nothing left over
    // from an earlier run.
    const auto b = playOrder (11, length, length * passes, 0);
    const auto other = playOrder (11, length, length * passes, 3);
    // Stop here if hits are missing, because the slices below would run past the end of the list.
    ASSERT_EQ (a.size(), (size_t) (length * passes));
    EXPECT_EQ (a, b);
    EXPECT_NE (a, other);

    std::set<std::vector<int>> distinct;
    for (int p = 0; p < passes; ++p)
    {
        std::vector<int> pass (a.begin() + p * length, a.begin() + (p + 1) * length);
        // Store the pass before sorting it. Once sorted, all valid passes are the same list.
        distinct.insert (pass);
        std::sort (pass.begin(), pass.end());
        // A sorted pass equal to 0..7 has every step once, with no gaps or doubles.
        for (int s = 0; s < length; ++s)
            EXPECT_EQ (pass[(size_t) s], s) << "pass " << p;
    }
    // Two passes may happen to match, so it is enough that they are not all alike.
    EXPECT_GT (distinct.size(), 1u);
}

TEST (StepOrder, RandomAndDrunkWalkStayInRangeAndRepeat)
{
    const int length = 7, ticks = 200;
    for (int order : { 4, 5 })
    {
        const auto a = playOrder (order, length, ticks, 0);
        ASSERT_EQ (a.size(), (size_t) ticks) << "order " << order;
        EXPECT_EQ (a, playOrder (order, length, ticks, 0)) << "order " << order;
        EXPECT_NE (a, playOrder (order, length, ticks, 5)) << "order " << order;
        std::set<int> seen (a.begin(), a.end());
        // 200 ticks over 7 steps are enough for both orders to reach every step. Together with the
        // range check below, this means exactly the steps 0 to 6 were played.
        EXPECT_EQ (seen.size(), (size_t) length) << "order " << order;
        EXPECT_TRUE (std::all_of (a.begin(), a.end(), [] (int s) { return s >= 0 && s < length; }));
    }

    // The walk moves by at most one step (around the ends) from tick to tick.
    const auto walk = playOrder (5, length, ticks, 0);
    for (size_t i = 1; i < walk.size(); ++i)
    {
        // The remainder of a negative number is negative in C++, so the length is added before the
        // second one. Going from 6 to 0 gives -6, then 1. Going from 0 to 6 gives 6, which is
        // length - 1 and counts as one step back.
        const int d = ((walk[i] - walk[i - 1]) % length + length) % length;
        EXPECT_TRUE (d == 0 || d == 1 || d == length - 1) << "tick " << i;
    }
}
} // namespace trv::test

namespace trv::test
{
TEST (StepOrder, ShownStepIsThePlayingStepAndMinusOneBeforeThePatternStarts)
{
    // The host starts half a beat before the pattern; track 1 plays 4 steps in reverse, a step every
    // 6000 samples from sample 12000. A call ending where a step begins still shows the step before.
    struct Case { long long end; int shown; };
    // At 120000 the track's tick 18 is just due, so tick 17 is still shown: 17 % 4 is 1, which in
    // reverse is step 2. A thousand samples later tick 18 shows step 1.
    const Case cases[] = {
        { 1000, -1 }, { 11999, -1 }, { 13000, 3 }, { 18000, 3 }, { 19000, 2 }, { 25000, 1 },
        { 31000, 0 }, { 37000, 3 }, { 120000, 2 }, { 121000, 1 }, { 127000, 0 },
    };
    EngineRig rig;
    rig.seq (0).length = 4;
    rig.seq (0).playMode = 1;
    rig.followHost (120.0, -0.5);
    long long done = 0;
    for (const auto& c : cases)
    {
        // The rig plays on from case to case, so only the difference is run and the ends must be
        // in rising order.
        rig.run (c.end - done, 1000);
        done = c.end;
        EXPECT_EQ (rig.engine->curStep[0].load(), c.shown) << "after sample " << c.end;
    }
}

TEST (StepOrder, MutedTracksShowTheirStepButPlayNothing)
{
    struct Case { float mute; bool plays; };
    // A mute value counts as on only above 0.5; exactly 0.5 still plays.
    const Case cases[] = { { 0.0f, true }, { 0.5f, true }, { 0.51f, false }, { 1.0f, false } };
    EngineRig rig;
    for (int t = 0; t < 4; ++t)
    {
        rig.seq (t).length = 4;
        for (int s = 0; s < 4; ++s)
            rig.on (t, s);
        // The mute parameters of the tracks follow one another, so the track number is the offset
        // from the first.
        rig.globals[GlobalParam::mute1 + t] = cases[t].mute;
    }
    rig.engine->playing = true;
    // The extra 100 samples take the run into tick 5. Ticks 0 to 5 make six hits, and tick 5 on a
    // 4-step track is step 1.
    rig.run (5 * 6000 + 100, 1000);
    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ (rig.engine->curStep[t].load(), 1) << "mute " << cases[t].mute;
        EXPECT_EQ (rig.engine->hitCount[t].load(), cases[t].plays ? 6 : 0) << "mute " << cases[t].mute;
        EXPECT_EQ (rig.hits (t).size(), cases[t].plays ? 6u : 0u) << "mute " << cases[t].mute;
    }
}
} // namespace trv::test
