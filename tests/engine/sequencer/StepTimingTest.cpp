// Where hits land: repeats and their velocity curves, swing, micro timing, per-track length and speed.
#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace trv::test
{
namespace
{
constexpr int kTick = 6000; // samples per sixteenth at 120 BPM and 48 kHz

void expectNear (const std::vector<long long>& got, const std::vector<long long>& want, int tolerance,
                 const std::string& what)
{
    // Compare the sizes first, since the loop indexes both lists. A failed assertion leaves only
    // this helper, and the calling test goes on.
    ASSERT_EQ (got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_LE (std::abs (got[i] - want[i]), tolerance) << what << ", hit " << i;
}
} // namespace

TEST (StepTiming, RepeatsAndVelocityCurves)
{
    struct Case { const char* name; int repeats; int curve; int vel; std::vector<long long> at; std::vector<int> vels; };
    // Repeats divide the step evenly, so four are 1500 samples apart; Flam instead uses a fixed
    // 660. Ramp Up runs from 35 % to 100 % and drops fractions: the second of four is 56.67, sent
    // as 56. Scaling comes before the limit of 1 to 127, so a stored 250 starts at 87 and ends at
    // 127. A single hit keeps its full velocity whatever the curve.
    const Case cases[] = {
        { "single hit", 1, 1, 100, { 0 }, { 100 } },
        { "Flat", 2, 0, 100, { 0, 3000 }, { 100, 100 } },
        { "Ramp Up", 4, 1, 100, { 0, 1500, 3000, 4500 }, { 35, 56, 78, 100 } },
        { "Ramp Down", 4, 2, 100, { 0, 1500, 3000, 4500 }, { 100, 78, 56, 35 } },
        { "Peak", 5, 3, 101, { 0, 1200, 2400, 3600, 4800 }, { 40, 70, 101, 70, 40 } },
        { "Alternate", 4, 4, 100, { 0, 1500, 3000, 4500 }, { 100, 50, 100, 50 } },
        { "Flam", 3, 6, 100, { 0, 660, 1320 }, { 45, 45, 100 } },
        { "curve beyond the list", 3, 9, 100, { 0, 2000, 4000 }, { 100, 100, 100 } },
        { "loud Ramp Up stays in range", 2, 1, 250, { 0, 3000 }, { 87, 127 } },
        { "quiet Ramp Up stays at least 1", 2, 1, 1, { 0, 3000 }, { 1, 1 } },
        { "stored repeats 0 plays once", 0, 1, 100, { 0 }, { 100 } },
        { "stored repeats 12 plays 8", 12, 0, 100, { 0, 750, 1500, 2250, 3000, 3750, 4500, 5250 },
          { 100, 100, 100, 100, 100, 100, 100, 100 } },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        auto& st = rig.on (0, 2, c.vel);
        st.repeats = (uint8_t) c.repeats;
        st.curve = (uint8_t) c.curve;
        rig.engine->playing = true;
        // 16 ticks are one pass of the default pattern, so step 2 plays once.
        rig.run (16 * kTick, 512);

        auto at = rig.times (0);
        // Make the times relative to the start of step 2.
        for (auto& t : at)
            t -= 2 * kTick;
        // Flam's gap is not an even division of the step, so its times may be off by one sample.
        // The other curves must match exactly.
        expectNear (at, c.at, c.curve == 6 ? 1 : 0, c.name);
        EXPECT_EQ (rig.velocities (0), c.vels) << c.name;
    }
}

TEST (StepTiming, RandomCurveScalesEachRepeat)
{
    auto velocities = []
    {
        EngineRig rig;
        auto& st = rig.on (0, 0, 100);
        st.repeats = 8;
        st.curve = 5;
        rig.engine->playing = true;
        // Four passes with eight repeats each give the 32 hits checked below.
        rig.run (4 * 16 * kTick, 512);
        return rig.velocities (0);
    };
    const auto v = velocities();
    ASSERT_EQ (v.size(), 32u);
    // A second rig must draw the same velocities, so the random curve is repeatable from a fresh
    // start.
    EXPECT_EQ (v, velocities());
    for (int x : v)
    {
        EXPECT_GE (x, 40);
        EXPECT_LE (x, 100);
    }
    // More than four different values rule out a constant or a simple alternating curve.
    EXPECT_GT (std::set<int> (v.begin(), v.end()).size(), 4u);
}

TEST (StepTiming, SwingAndMicroTimingAtEveryCallSize)
{
    struct Case { const char* name; int step; float swing; int micro; long long at; };
    // Full swing delays odd steps by half a tick, 3000 samples, and one unit of micro is 125
    // samples, so 23 gives 2875. The two add up: step 5 lands at 30000 + 3000 + 1500. An early
    // step 0 would fall before the start of playback, so its first hit comes ahead of tick 16, at
    // 93125.
    const Case cases[] = {
        { "odd step, full swing", 1, 1.0f, 0, 6000 + 3000 },
        { "odd step, half swing", 3, 0.5f, 0, 18000 + 1500 },
        { "even step ignores swing", 2, 1.0f, 0, 12000 },
        { "micro late", 4, 0.0f, 23, 24000 + 2875 },
        { "micro early", 4, 0.0f, -23, 24000 - 2875 },
        { "micro early on step 0 waits for the next pass", 0, 0.0f, -23, 96000 - 2875 },
        { "swing plus micro", 5, 1.0f, 12, 30000 + 3000 + 1500 },
        { "stored micro beyond 23 is held at 23", 4, 0.0f, 100, 24000 + 2875 },
    };
    for (const int callSize : { 1, 64, 333, 2048 })
        for (const auto& c : cases)
        {
            EngineRig rig;
            rig.on (0, c.step).micro = (int8_t) c.micro;
            rig.globals[GlobalParam::swing] = c.swing;
            rig.engine->playing = true;
            // For an early hit the run ends before the step's own tick: 21225 is short of 24000.
            // The engine has to look ahead to send it in time.
            rig.run (c.at + 100, callSize);
            const auto t = rig.times (0);
            // Stop before front() is called on an empty list.
            ASSERT_FALSE (t.empty()) << c.name << ", calls of " << callSize;
            EXPECT_EQ (t.front(), c.at) << c.name << ", calls of " << callSize;
        }
}

TEST (StepTiming, LateRatchetsSurviveEveryCallSize)
{
    // Swing, full micro delay and the last of 8 repeats put the last hit 1.85 ticks after its tick.
    std::vector<long long> want;
    // The first hit is at 6000 + 3000 + 2875 = 11875, and the eighth at 17125.
    for (int i = 0; i < 8; ++i)
        want.push_back (11875 + 750 * i);
    // With calls of 37 samples the last repeat comes some 300 calls after its tick began, so
    // pending hits must outlive many calls without being lost or sent twice.
    for (const int callSize : { 37, 100, 333, 1000, 1024, 2048 })
    {
        EngineRig rig;
        auto& st = rig.on (0, 1);
        st.micro = 23;
        st.repeats = 8;
        rig.globals[GlobalParam::swing] = 1.0f;
        rig.engine->playing = true;
        rig.run (4 * kTick, callSize);
        EXPECT_EQ (rig.times (0), want) << "calls of " << callSize;
    }
}

TEST (StepTiming, TracksKeepTheirOwnLengthAndSpeed)
{
    // Step 0 of each track; the cases play eight at a time, one per track.
    struct Case { int length; int speed; std::vector<long long> at; };
    // The gap between hits is the length times the step time: 5 steps at 3/4x take 5 * 8000 =
    // 40000 samples, and 4 steps at 3/2x take 4 * 4000 = 16000.
    const Case cases[] = {
        { 3, 4, { 0, 18000, 36000, 54000, 72000, 90000, 108000 } },   // 1x, runs on across the pattern end
        { 4, 6, { 0, 12000, 24000, 36000, 48000, 60000, 72000, 84000, 96000, 108000 } }, // 2x
        { 2, 2, { 0, 24000, 48000, 72000, 96000 } },                  // 1/2x
        { 5, 3, { 0, 40000, 80000 } },                                // 3/4x
        { 16, 8, { 0, 24000, 48000, 72000, 96000 } },                 // 4x
        { 3, 7, { 0, 6000, 12000, 18000, 24000, 30000, 36000, 42000, 48000, 54000, 60000, 66000, 72000, 78000,
                  84000, 90000, 96000, 102000, 108000 } },            // 3x
        { 1, 0, { 0, 48000, 96000 } },                                // 1/8x: a step lasts two beats
        { 0, 4, { 0, 6000, 12000, 18000, 24000, 30000, 36000, 42000, 48000, 54000, 60000, 66000, 72000, 78000,
                  84000, 90000, 96000, 102000, 108000 } },            // a stored length 0 counts as 1
        { 3, 1, { 0, 72000 } },                                       // 1/4x: a step lasts a beat
        { 4, 5, { 0, 16000, 32000, 48000, 64000, 80000, 96000 } },    // 3/2x
        { 100, 8, { 0, 96000 } },                                     // a stored length above 64 counts as 64
    };
    const int numCases = (int) std::size (cases);
    // Eleven cases need two rigs, the second with three tracks in use. Sharing a rig also shows
    // that the tracks do not disturb one another's timing.
    for (int first = 0; first < numCases; first += 8)
    {
        EngineRig rig;
        for (int t = 0; t < 8 && first + t < numCases; ++t)
        {
            rig.seq (t).length = (uint8_t) cases[first + t].length;
            rig.seq (t).speed = (uint8_t) cases[first + t].speed;
            rig.on (t, 0, 100);
        }
        rig.engine->playing = true;
        // 110000 samples reach past the pattern end at 96000 and the last expected hit at 108000.
        rig.run (110000, 1000);
        for (int t = 0; t < 8 && first + t < numCases; ++t)
            EXPECT_EQ (rig.times (t), cases[first + t].at) << "case " << first + t;
    }
}

TEST (StepTiming, AtMost512EventsPerSegment)
{
    // 400 BPM, 4x speed, 8 repeats on every step of every track: 73 hits per track in the first call.
    EngineRig rig (48000.0, 4096);
    rig.globals[GlobalParam::tempo] = 400.0f;
    for (int t = 0; t < 8; ++t)
    {
        rig.seq (t).speed = 8;
        rig.seq (t).length = 64;
        for (int s = 0; s < 64; ++s)
            rig.on (t, s).repeats = 8;
    }
    // Make the pattern as long as the tracks.
    rig.project->patterns[0].length = 64;
    rig.engine->playing = true;
    rig.call (4096);

    // A step lasts 450 samples, so 4096 samples hold nine whole steps of 8 hits and the first hit
    // of a tenth: 73. Seven tracks use 511 of the 512 events, and the last track gets the one that
    // remains.
    const int expected[8] = { 73, 73, 73, 73, 73, 73, 73, 1 };
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ ((int) rig.hits (t).size(), expected[t]) << "track " << t;
}
} // namespace trv::test
