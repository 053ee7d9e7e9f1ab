// Play orders, observed as the steps a track sends out over MIDI.
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace trv::test
{
namespace
{
// At 400 BPM a beat is 48000 * 60 / 400 = 7200 samples, a sixteenth 1800 and a quarter of that
// 450. Tempo and speed in playOrder have to agree with this figure.
constexpr int kFastTick = 450; // samples per step at 4x speed, 400 BPM and 48 kHz

// A track whose every step is on, with the step number as its velocity (10 + step).
void numberSteps (EngineRig& rig, int track, int length, int order)
{
    rig.seq (track).length = (uint8_t) length;
    rig.seq (track).playMode = (uint8_t) order;
    // All 64 steps are on even when the length is shorter, so an order that strays past the length
    // shows as a wrong number, not as a gap. Velocities 10 to 73 are valid in MIDI and avoid 0,
    // which would mean note off.
    for (int s = 0; s < 64; ++s)
        rig.on (track, s, 10 + s);
}

std::vector<int> stepsPlayed (const EngineRig& rig, int track)
{
    auto v = rig.velocities (track);
    for (auto& x : v)
        x -= 10;
    return v;
}

std::vector<int> playOrder (int order, int length, int ticks, int track = 0)
{
    // Each call builds its own rig, so comparing two calls compares two fresh engines, not one
    // engine carrying on.
    EngineRig rig;
    numberSteps (rig, track, length, order);
    rig.seq (track).speed = 8;
    rig.globals[GlobalParam::tempo] = 400.0f;
    rig.engine->playing = true;
    rig.run ((long long) ticks * kFastTick, 512);
    auto steps = stepsPlayed (rig, track);
    // Rendering may yield a step beyond the ticks asked for, which is cut. The minimum keeps
    // resize from padding a short result with zeros, which would pass for step 0.
    steps.resize (std::min<size_t> (steps.size(), (size_t) ticks));
    return steps;
}
} // namespace

TEST (StepOrder, FixedOrdersWalkTheirSequences)
{
    struct Case { const char* name; int order; int length; std::vector<int> steps; };
    // Ping-Pong plays its end steps once per turn, Pendulum twice. Zig-Zag goes in threes, each
    // starting one step later: 0 1 2, 1 2 3, 2 3 4. Odd and even count from one, so step 0 is odd
    // and length 5 splits into three and two.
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
    for (const auto& c : cases)
        EXPECT_EQ (playOrder (c.order, c.length, (int) c.steps.size()), c.steps) << c.name;
}

TEST (StepOrder, LengthOneAlwaysPlaysStepZero)
{
    // Length 1 is the edge for orders that turn around: a ping-pong cycle of 2 * length - 2 ticks
    // would be 0 long.
    for (int order = 0; order < 12; ++order)
        EXPECT_EQ (playOrder (order, 1, 6), std::vector<int> (6, 0)) << "order " << order;
}

TEST (StepOrder, ShuffleIsANewPermutationPerPassAndRepeatable)
{
    const int length = 8, passes = 4;
    const auto a = playOrder (11, length, length * passes, 0);
    const auto b = playOrder (11, length, length * passes, 0);
    const auto other = playOrder (11, length, length * passes, 3);
    // The slices below reach 32 entries into the result, so a shorter one must end the test here.
    ASSERT_EQ (a.size(), (size_t) (length * passes));
    EXPECT_EQ (a, b);
    EXPECT_NE (a, other);

    std::set<std::vector<int>> distinct;
    for (int p = 0; p < passes; ++p)
    {
        std::vector<int> pass (a.begin() + p * length, a.begin() + (p + 1) * length);
        // The pass is stored before sorting, since sorted passes would all look alike.
        distinct.insert (pass);
        std::sort (pass.begin(), pass.end());
        for (int s = 0; s < length; ++s)
            EXPECT_EQ (pass[(size_t) s], s) << "pass " << p;
    }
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
        EXPECT_EQ (seen.size(), (size_t) length) << "order " << order;
        EXPECT_TRUE (std::all_of (a.begin(), a.end(), [] (int s) { return s >= 0 && s < length; }));
    }

    // The walk moves by at most one step (around the ends) from tick to tick.
    const auto walk = playOrder (5, length, ticks, 0);
    for (size_t i = 1; i < walk.size(); ++i)
    {
        // The remainder of a negative number is negative in C++, so length is added first: 6 to 0
        // gives -6, then 1, and 0 to 6 gives 6, which is length - 1.
        const int d = ((walk[i] - walk[i - 1]) % length + length) % length;
        EXPECT_TRUE (d == 0 || d == 1 || d == length - 1) << "tick " << i;
    }
}
} // namespace trv::test
