// Checks the track LFO: its wave shapes, its random and chaotic state, reset and the per-chunk step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>
#include "engine/track/DrumLfo.h"

namespace
{
// The generator's draws as the LFO defines them: xorshift32, scaled to -1..1 in single precision.
std::vector<float> draws (uint32_t x, int count)
{
    // The seed comes in by value and the caller's copy does not move. Entry i is the draw numbered
    // i from that state, which lets the tests name the draw behind a field. A seed of 0 would stay
    // 0 for good.
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The factor is 1 / 2^32. Keep the arithmetic in float and in this order, because the
        // results are compared for exact equality.
        out.push_back ((float) x * 2.3283064365386963e-10f * 2.0f - 1.0f);
    }
    return out;
}

// Waves from 24 up read the LFO's stored state; the lower ones depend on the phase alone.
constexpr int kSine = 0, kSawUp = 2, kSquare = 4, kSampleHold = 24, kSmoothRandom = 25, kDrift = 26,
              kJitter = 27, kChaos = 28;
constexpr int kFree = 0, kRetrigger = 1, kOneShot = 2;
} // namespace

TEST (DrumLfo, ShapesHaveTheirValuesAtKnownPhases)
{
    struct Case { int wave; float phase; float value; };
    // Many phases sit on or beside a jump, where an off-by-one comparison would show. The square
    // is already low at exactly 0.5. Wave 14 climbs in eight levels, so 0.5 is level 4 and gives 2
    // * 4 / 7 - 1 = 1/7. Wave 15 falls in four, so 0.5 is level 2 and gives 1 - 2 * 2 / 3 = -1/3.
    // The last row shows that stateful and unknown wave numbers give 0 here.
    const Case cases[] = {
        { 0, 0.0f, 0.0f }, { 1, 0.0f, 0.0f }, { 2, 0.0f, -1.0f }, { 3, 0.0f, 1.0f }, { 7, 0.0f, -1.0f },
        { 9, 0.0f, -1.0f }, { 11, 0.0f, -1.0f }, { 22, 0.0f, 1.0f }, { 23, 0.0f, 1.0f },
        { 4, 0.5f, -1.0f }, { 17, 0.5f, 1.0f }, { 21, 0.5f, 1.0f }, { 13, 0.5f, 1.0f / 3.0f },
        { 0, 0.25f, 1.0f }, { 1, 0.25f, 1.0f }, { 1, 0.75f, -1.0f }, { 16, 0.125f, 1.0f },
        { 16, 0.5f, 0.0f }, { 5, 0.2f, 1.0f }, { 5, 0.3f, -1.0f }, { 6, 0.09f, 1.0f }, { 6, 0.11f, -1.0f },
        { 8, 0.0f, 1.0f }, { 10, 0.0f, 1.0f }, { 14, 0.99f, 1.0f }, { 15, 0.99f, -1.0f },
        { 12, 0.5f, 0.0f }, { 17, 0.125f, 0.0f }, { 19, 0.25f, 0.85f * 0.67f }, { 20, 0.5f, 0.0f },
        { 23, 0.13f, -1.0f }, { 23, 0.3f, 1.0f }, { 23, 0.4f, 1.0f }, { 23, 0.55f, -1.0f },
        { 23, 0.7f, 1.0f }, { 23, 0.8f, -1.0f }, { 23, 0.999f, -1.0f },
        { 7, 0.5f, -0.75f }, { 8, 0.5f, -0.75f }, { 9, 0.5f, 0.75f }, { 10, 0.5f, 0.75f }, { 11, 0.5f, 1.0f },
        { 12, 1.0f / 6.0f, 2.0f * (5.0f / 6.0f) - 1.0f }, { 14, 0.5f, 1.0f / 7.0f }, { 15, 0.5f, -1.0f / 3.0f },
        { 17, 0.75f, -0.5f }, { 18, 0.125f, 0.56f * (0.70710678f + 1.0f) }, { 20, 0.25f, 0.5f },
        { 21, 0.25f, 0.0f }, { 22, 0.1f, 2.0f * 0.36787944f - 1.0f }, { 3, 0.75f, -0.5f }, { 2, 0.75f, 0.5f },
        { 24, 0.3f, 0.0f }, { -1, 0.3f, 0.0f }, { 1000, 0.3f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (trv::DrumLfo::shape (c.wave, c.phase), c.value, 1e-5f) << "wave " << c.wave << " at "
                                                                           << c.phase;
}

TEST (DrumLfo, EveryShapeStaysWithinPlusMinusOne)
{
    for (int wave = 0; wave < trv::DrumLfo::kFirstStatefulWave; ++wave)
        for (int i = 0; i < 1000; ++i)
        {
            const float v = trv::DrumLfo::shape (wave, (float) i / 1000.0f);
            // Written as a positive range test so that a NaN fails it too.
            EXPECT_TRUE (v >= -1.0f - 1e-5f && v <= 1.0f + 1e-5f) << "wave " << wave << " step " << i << " " << v;
        }
}

TEST (DrumLfo, ChaosStepsThroughTheLogisticMapAndRestartsOutsideItsRange)
{
    struct Case { float start, first, second; };
    // A step is 3.97 * x * (1 - x): 0.5 gives 0.9925, and that gives 0.02955. From 1 the step
    // lands on 0, which is out of range, so the value restarts at 0.37.
    const Case cases[] = {
        { 0.5f, 0.9925f, 0.0295517f },  // both inside 0.001..0.999
        { 0.0f, 0.37f, 0.925407f },     // 0 steps to 0 and restarts at 0.37
        { 1.0f, 0.37f, 0.925407f },
        { 0.37f, 0.925407f, 0.274045f },
    };
    for (const auto& c : cases)
    {
        trv::DrumLfo lfo;
        lfo.chaos = c.start;
        lfo.reset();
        // A reset steps the map twice. The first result ends up in prevChaos and the second in
        // chaos, so both ends of the glide are new.
        EXPECT_NEAR (lfo.prevChaos, c.first, 1e-4f) << c.start;
        EXPECT_NEAR (lfo.chaos, c.second, 1e-4f) << c.start;
    }
}

TEST (DrumLfo, ResetRestartsTheCycleWithFreshRandomValues)
{
    trv::DrumLfo lfo;
    lfo.rng = 0x51ED00u;
    // Give the fields values that a reset must clear, and drift one that it must keep.
    lfo.phase = 0.6;
    lfo.done = true;
    lfo.drift = 0.42f;
    lfo.reset();

    // A reset redraws twice, six draws each time: sh, curRand, then the four stairs. The second
    // round therefore leaves sh at draw 6 and curRand at draw 7, while prevRand keeps draw 1, the
    // curRand of the first round.
    const std::vector<float> r = draws (0x51ED00u, 12);
    EXPECT_EQ (lfo.phase, 0.0);
    EXPECT_FALSE (lfo.done);
    EXPECT_EQ (lfo.sh, r[6]);
    EXPECT_EQ (lfo.prevRand, r[1]);
    EXPECT_EQ (lfo.curRand, r[7]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (lfo.stairs[i], r[8 + i]);
    // Drift carries on through a reset, so a retriggered LFO does not jump on that wave.
    EXPECT_EQ (lfo.drift, 0.42f);

    // The twelfth draw's state is kept: the next reset continues the sequence.
    lfo.reset();
    // The second reset uses draws 12 to 23, and its sh is the seventh of them, index 18.
    EXPECT_EQ (lfo.sh, draws (0x51ED00u, 24)[18]);
}

TEST (DrumLfo, TracksSeededApartDrawApartAndReseedingRepeats)
{
    auto prepared = [] (int track) {
        trv::DrumLfo lfo;
        lfo.rng = 0x51ED00u + 7919u * (uint32_t) track;
        lfo.reset();
        return lfo;
    };
    // Compare neighbouring tracks, whose seeds are closest together, and then each track with
    // itself.
    for (int t = 0; t < 7; ++t)
    {
        EXPECT_NE (prepared (t).sh, prepared (t + 1).sh) << t;
        EXPECT_NE (prepared (t).curRand, prepared (t + 1).curRand) << t;
        EXPECT_EQ (prepared (t).sh, prepared (t).sh) << t;
        EXPECT_EQ (prepared (t).stairs[3], prepared (t).stairs[3]) << t;
    }
}

TEST (DrumLfo, WrapKeepsTheFractionAndRedrawsInOrder)
{
    struct Case { double start, inc, phaseAfter; bool wraps; };
    // All whole cycles are removed at once: 0.5 + 2.75 is 3.25 and leaves 0.25. That step passes
    // three cycle ends but still redraws a single time, as the six draws below show.
    const Case cases[] = {
        { 0.0, 0.25, 0.25, false },
        { 0.75, 0.25, 0.0, true },
        { 0.9, 0.35, 0.25, true },
        { 0.5, 2.75, 0.25, true }, // a step longer than a cycle still lands inside 0..1
    };
    for (const auto& c : cases)
    {
        trv::DrumLfo lfo;
        lfo.rng = 777u;
        lfo.reset();
        // This copy holds the generator state from which the expected draws are worked out.
        const trv::DrumLfo before = lfo;
        lfo.phase = c.start;
        lfo.advance (c.inc, kRetrigger);
        EXPECT_NEAR (lfo.phase, c.phaseAfter, 1e-12) << c.start << " + " << c.inc;
        if (! c.wraps)
        {
            EXPECT_EQ (lfo.sh, before.sh);
            // An unchanged generator state means that a step inside the cycle takes no draws at
            // all.
            EXPECT_EQ (lfo.rng, before.rng);
            continue;
        }
        const std::vector<float> r = draws (before.rng, 6);
        EXPECT_EQ (lfo.sh, r[0]);
        // The old target becomes the new start, so the smooth random wave continues across the
        // wrap without a jump. The chaos pair below is handed on in the same way.
        EXPECT_EQ (lfo.prevRand, before.curRand);
        EXPECT_EQ (lfo.curRand, r[1]);
        EXPECT_EQ (lfo.prevChaos, before.chaos);
        EXPECT_EQ (lfo.chaos, trv::DrumLfo::logistic (before.chaos));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (lfo.stairs[i], r[2 + i]);
    }
}

TEST (DrumLfo, OneShotHoldsTheEndOfItsCycleUntilReset)
{
    trv::DrumLfo lfo;
    lfo.reset();
    const trv::DrumLfo before = lfo;
    // Ten steps of 0.3 would cover three cycles. The phase must stop just short of 1 on the first
    // crossing and stay there.
    for (int chunk = 0; chunk < 10; ++chunk)
        lfo.advance (0.3, kOneShot);
    EXPECT_EQ (lfo.phase, 0.99999);
    EXPECT_TRUE (lfo.done);
    EXPECT_EQ (lfo.rng, before.rng); // nothing drawn
    // Holding just below 1 keeps the saw at its top; a phase of 0 would drop it to -1.
    EXPECT_NEAR (lfo.value (kSawUp, 0.3), 2.0f * 0.99999f - 1.0f, 1e-6f);

    lfo.reset();
    lfo.advance (0.3, kOneShot);
    // The reset must clear the finished flag as well as the phase, or this step would leave the
    // phase held.
    EXPECT_NEAR (lfo.phase, 0.3, 1e-12);
}

TEST (DrumLfo, LeavingOneShotLetsAFinishedCycleRunAgain)
{
    // No hit resets a free LFO, so a cycle that ended in One-Shot mode must not stay frozen.
    for (int mode : { kFree, kRetrigger })
    {
        trv::DrumLfo lfo;
        lfo.reset();
        // One step of 1.5 is enough to finish the cycle and set the flag.
        lfo.advance (1.5, kOneShot);
        ASSERT_TRUE (lfo.done);
        lfo.advance (0.25, mode);
        EXPECT_FALSE (lfo.done) << mode;
        // The phase goes on from where it was held, not from 0: 0.99999 + 0.25 wraps to 0.24999.
        EXPECT_NEAR (lfo.phase, 0.24999, 1e-9) << mode;
    }
}

TEST (DrumLfo, StatefulWavesFollowTheirRandomState)
{
    trv::DrumLfo lfo;
    // Set the state by hand, so the expected values need no draws.
    lfo.sh = 0.3f;
    lfo.prevRand = -0.5f;
    lfo.curRand = 0.5f;
    lfo.prevChaos = 0.2f;
    lfo.chaos = 0.8f;
    lfo.stairs[0] = -0.9f;
    lfo.stairs[1] = -0.3f;
    lfo.stairs[2] = 0.3f;
    lfo.stairs[3] = 0.9f;

    struct Case { int wave; double phase; float value; };
    // Smooth random moves from prevRand to curRand, so half way between -0.5 and 0.5 is 0. Jitter
    // picks one of the four stairs by quarter of the cycle: 0.26 is in the second and gives -0.3.
    // Chaos is stretched from 0..1 to -1..1, which turns 0.2 into -0.6 and 0.8 into 0.6. The last
    // two rows show that stateless waves still work through value().
    const Case cases[] = {
        { kSampleHold, 0.7, 0.3f },
        { kSmoothRandom, 0.0, -0.5f }, { kSmoothRandom, 0.5, 0.0f }, { kSmoothRandom, 0.9999999, 0.5f },
        { kJitter, 0.0, -0.9f }, { kJitter, 0.26, -0.3f }, { kJitter, 0.5, 0.3f }, { kJitter, 0.99, 0.9f },
        { kChaos, 0.0, -0.6f }, { kChaos, 0.5, 0.0f }, { kChaos, 0.9999999, 0.6f },
        { kSine, 0.25, 1.0f }, { kSquare, 0.75, -1.0f },
    };
    for (const auto& c : cases)
    {
        lfo.phase = c.phase;
        EXPECT_NEAR (lfo.value (c.wave, 0.01), c.value, 1e-5f) << "wave " << c.wave << " at " << c.phase;
    }
}

TEST (DrumLfo, DriftGlidesTowardsTheCurrentRandomValue)
{
    struct Case { double inc; int chunks; float expected; };
    // One chunk covers 6 * inc of the remaining distance, at most all of it. At 0.05 that is 30 %:
    // two chunks leave 0.7 * 0.7 = 0.49 and reach 0.51. At 0.2 it would be 1.2 and is held at 1.
    const Case cases[] = {
        { 0.05, 1, 0.3f },                    // 30 % of the way
        { 0.05, 2, 1.0f - 0.7f * 0.7f },
        { 0.2, 1, 1.0f },                     // the step is capped at the whole distance
        { 0.0, 5, 0.0f },
    };
    for (const auto& c : cases)
    {
        trv::DrumLfo lfo;
        lfo.curRand = 1.0f;
        float v = 0.0f;
        // Reading the drift wave also moves it, so value() has to be called once per chunk; a
        // second call would glide twice as fast.
        for (int i = 0; i < c.chunks; ++i)
            v = lfo.value (kDrift, c.inc);
        EXPECT_NEAR (v, c.expected, 1e-5f) << c.inc << " x " << c.chunks;
        EXPECT_EQ (lfo.drift, v);
    }
}
