// The step loop and fills: one-shot fill timing, fill hold and the five fill types.
#include "engine/EngineFixture.h"
#include "model/Instruments.h"

#include <gtest/gtest.h>

#include <functional>

namespace trv::test
{
namespace
{
constexpr int kTick = 6000;

int firstInstrumentOf (Cat role)
{
    for (int i = 0; i < kNumInstruments; ++i)
        if (instrument (i).cat == role)
            return i;
    return -1;
}

// Hits per tick of one track, over `ticks` ticks from `fromTick`.
std::vector<int> hitsPerTick (const EngineRig& rig, int track, int fromTick, int ticks)
{
    std::vector<int> n ((size_t) ticks, 0);
    for (const auto& h : rig.hits (track))
    {
        const long long k = h.time / kTick - fromTick;
        if (k >= 0 && k < ticks)
            ++n[(size_t) k];
    }
    return n;
}
} // namespace

TEST (StepLoop, RepeatsTheSliceUntilReleased)
{
    // "1/4" engaged at beat 9.7 holds beats 9..10 (steps 4..7) while the transport runs on.
    EngineRig rig;
    for (int s = 0; s < 16; ++s)
        rig.on (0, s, 10 + s);
    rig.followHost (120.0, 9.7);
    rig.globals[GlobalParam::loop] = 3.0f;
    rig.beforeCall = [&] (int call, long long)
    {
        if (call == 40)
            rig.globals[GlobalParam::loop] = 0.0f;
    };
    rig.run (56000, 1000);
    const std::vector<TimedVel> want = {
        { 1200, 17 },  { 7200, 14 },  { 13200, 15 }, { 19200, 16 }, { 25200, 17 }, { 31200, 14 }, { 37200, 15 },
        { 43200, 24 }, { 49200, 25 }, { 55200, 10 }, // released at sample 40000: back to the transport's step
    };
    EXPECT_EQ (rig.timedVels (0), want);
}

TEST (StepLoop, KeepsPlayingThroughAPatternChange)
{
    // Two 15-step patterns of 3.75 beats; the first pass change after beat 9.7 is at beat 11.25
    // (sample 37200), while the loop holds beats 9..10. Whatever changes the pattern, the new one takes
    // over with the loop at the same place in its own pass. (In chain and song mode the 16-step track
    // counts from beat 7.5, where the second pass of the chain or song begins.)
    struct Case { const char* name; std::function<void (EngineRig&)> setUp; std::vector<int> before; };
    const Case cases[] = {
        { "queued pattern", [] (EngineRig& rig) { rig.engine->queuedPattern = 1; }, { 17, 14, 15, 16, 17, 14 } },
        { "chain", [] (EngineRig& rig)
          {
              rig.project->chain.count = 2;
              rig.project->chain.patterns[0] = 0;
              rig.project->chain.patterns[1] = 1;
          },
          { 19, 16, 17, 18, 19, 16 } },
        { "song", [] (EngineRig& rig)
          {
              Song& song = rig.project->songs[0];
              song.count = 2;
              song.slots[0] = { 0, 1 };
              song.slots[1] = { 1, 1 };
              rig.engine->songMode = true;
          },
          { 19, 16, 17, 18, 19, 16 } },
    };
    for (const auto& c : cases)
    {
        std::vector<TimedVel> want;
        for (int i = 0; i < 6; ++i)
            want.push_back ({ 1200 + 6000 * i, c.before[(size_t) i] });
        for (const TimedVel h : { TimedVel { 37200, 47 }, { 43200, 48 }, { 49200, 49 }, { 55200, 46 }, { 61200, 47 } })
            want.push_back (h);
        EngineRig rig;
        for (int p = 0; p < 2; ++p)
        {
            rig.project->patterns[p].length = 15;
            for (int s = 0; s < 16; ++s)
                rig.on (0, s, (p == 0 ? 10 : 40) + s, p);
        }
        rig.followHost (120.0, 9.7);
        rig.globals[GlobalParam::loop] = 3.0f;
        c.setUp (rig);
        rig.run (62000, 1000);
        EXPECT_EQ (rig.timedVels (0), want) << c.name;
        EXPECT_EQ (rig.engine->curPattern.load(), 1) << c.name;
    }
}

TEST (StepLoop, ANewLengthKeepsTheStartOfTheSlice)
{
    // "1/2" engaged at beat 9.7 holds beats 8..10. At sample 20000 (play position 8.53) it changes: a
    // slice that no longer holds the play position starts again from beat 8, a longer one runs on.
    struct Case { const char* name; float newLoop; std::vector<TimedVel> after; };
    const Case cases[] = {
        { "1/8: back to the slice start", 4.0f, { { 20000, 10 }, { 26000, 11 }, { 32000, 10 }, { 38000, 11 } } },
        { "1/4: on to its new end", 3.0f, { { 25200, 13 }, { 31200, 10 }, { 37200, 11 } } },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        for (int s = 0; s < 16; ++s)
            rig.on (0, s, 10 + s);
        rig.followHost (120.0, 9.7);
        rig.globals[GlobalParam::loop] = 2.0f;
        rig.beforeCall = [&] (int call, long long)
        {
            if (call == 20)
                rig.globals[GlobalParam::loop] = c.newLoop;
        };
        rig.run (40000, 1000);
        std::vector<TimedVel> want = { { 1200, 17 }, { 7200, 10 }, { 13200, 11 }, { 19200, 12 } };
        want.insert (want.end(), c.after.begin(), c.after.end());
        EXPECT_EQ (rig.timedVels (0), want) << c.name;
    }
}

TEST (Fill, OneShotFillRunsToTheEndOfThePass)
{
    // Steps 1..15 hold "Fill" steps; a request is taken at the start of the call at `requestAt`.
    struct Case { const char* name; long long requestAt; long long first; long long last; int count; };
    const Case cases[] = {
        { "mid-pass: to the end of this pass", 44800, 48000, 90000, 8 },
        { "0.4 beats before the end: through the next pass", 86400, 90000, 186000, 16 },
        { "exactly half a beat before the end: this pass only", 84000, 90000, 90000, 1 },
        { "in the second pass", 182400, 186000, 282000, 16 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        for (int s = 1; s < 16; ++s)
            rig.on (0, s).cond = 1;
        rig.engine->playing = true;
        bool sawActive = false;
        rig.beforeCall = [&] (int, long long now)
        {
            if (now == c.requestAt)
                rig.engine->fillReq = 1;
        };
        rig.afterCall = [&] (int, long long) { sawActive = sawActive || rig.engine->fillActive.load(); };
        rig.run (300000, 800);
        const auto t = rig.times (0);
        ASSERT_EQ ((int) t.size(), c.count) << c.name;
        EXPECT_EQ (t.front(), c.first) << c.name;
        EXPECT_EQ (t.back(), c.last) << c.name;
        EXPECT_TRUE (sawActive) << c.name;
        EXPECT_EQ (rig.engine->fillReq.load(), 0) << c.name;
    }
}

TEST (Fill, RequestWhileStoppedIsDiscarded)
{
    EngineRig rig;
    rig.on (0, 2).cond = 1;
    rig.engine->fillReq = 1;
    rig.call (1000);
    EXPECT_EQ (rig.engine->fillReq.load(), 0);
    rig.engine->playing = true;
    rig.run (96000, 1000);
    EXPECT_TRUE (rig.hits (0).empty());
    EXPECT_FALSE (rig.engine->fillActive.load());
}

TEST (Fill, FillHoldSelectsFillAndNotFillSteps)
{
    for (const bool hold : { false, true })
    {
        EngineRig rig;
        rig.on (0, 0, 20).cond = 1;
        rig.on (0, 4, 30).cond = 2;
        rig.globals[GlobalParam::fill] = hold ? 1.0f : 0.0f;
        rig.engine->playing = true;
        rig.run (96000, 1000);
        EXPECT_EQ (rig.velocities (0), std::vector<int> { hold ? 20 : 30 }) << "hold " << hold;
        EXPECT_EQ (rig.engine->fillActive.load(), hold);
    }
}

namespace
{
// Tracks 0 (kick) and 1 (snare) play `steps`; the fill is held from the second pass on.
void fillRig (EngineRig& rig, int type, std::initializer_list<int> steps, bool allStepsNamed = false,
              float kickInst = (float) firstInstrumentOf (Cat::Kick))
{
    rig.trackVals[0][TrackParam::inst] = kickInst;
    rig.trackVals[1][TrackParam::inst] = (float) firstInstrumentOf (Cat::Snare);
    for (int t = 0; t < 2; ++t)
    {
        if (allStepsNamed)
            for (int s = 0; s < 16; ++s)
                rig.on (t, s, 10 + s);
        for (int s : steps)
            rig.on (t, s, 10 + s);
    }
    rig.globals[GlobalParam::filltype] = (float) type;
    rig.globals[GlobalParam::fillamt] = 1.0f;
    rig.engine->playing = true;
    // Ticks are looked at up to half a tick ahead: the hold starts well before the pass.
    rig.beforeCall = [&rig] (int, long long now)
    {
        if (now == 90000)
            rig.globals[GlobalParam::fill] = 1.0f;
    };
    rig.run (2 * 96000, 1000);
}
} // namespace

TEST (Fill, RollAndDropAddRepeatsLateInThePass)
{
    // Track 0's instrument is a kick, or a bass, which "Drop" silences too; 2.6 lies between a kick (2) and
    // a snare (3): the fill takes the role of the instrument number truncated.
    struct Case { const char* name; int type; float kickInst; std::vector<int> kick; std::vector<int> snare; };
    const float kick = (float) firstInstrumentOf (Cat::Kick);
    const float bass = (float) firstInstrumentOf (Cat::Bass);
    ASSERT_GE (bass, 0.0f);
    ASSERT_EQ (instrument (2).cat, Cat::Kick);
    ASSERT_EQ (instrument (3).cat, Cat::Snare);
    const Case cases[] = {
        { "Steps Only", 0, kick, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0 }, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0 } },
        { "Roll", 1, kick, { 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 5, 0, 0 }, { 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 5, 0, 0 } },
        { "Drop", 5, kick, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 0, 0 } },
        { "Drop, instrument 2.6", 5, 2.6f, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 0, 0 } },
        { "Drop on a bass", 5, bass, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 0, 0 } },
        { "Roll on a bass", 1, bass, { 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 5, 0, 0 }, { 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 5, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        fillRig (rig, c.type, { 0, 4, 8, 12, 13 }, false, c.kickInst);
        const std::vector<int> plain = { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0 };
        EXPECT_EQ (hitsPerTick (rig, 1, 0, 16), plain) << c.name << ", before the fill";
        EXPECT_EQ (hitsPerTick (rig, 0, 16, 16), c.kick) << c.name << ", kick";
        EXPECT_EQ (hitsPerTick (rig, 1, 16, 16), c.snare) << c.name << ", snare";
    }
}

TEST (Fill, BuildAddsHitsOnlyToSnareLikeTracks)
{
    EngineRig rig;
    fillRig (rig, 2, { 14 });
    const std::vector<int> kick = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0 };
    EXPECT_EQ (hitsPerTick (rig, 0, 16, 16), kick);
    const auto snare = hitsPerTick (rig, 1, 16, 16);
    EXPECT_EQ (snare[14], 2);
    int extra = 0;
    for (int k = 0; k < 16; ++k)
        if (k != 14)
        {
            EXPECT_LE (snare[(size_t) k], 1) << "tick " << k;
            extra += snare[(size_t) k];
        }
    EXPECT_GE (extra, 3);
}

TEST (Fill, StutterLoopsFourThenTwoThenOneTicks)
{
    EngineRig rig;
    fillRig (rig, 3, {}, true);
    std::vector<int> steps;
    for (const auto& h : rig.hits (1))
        if (h.time >= 96000)
            steps.push_back (h.vel - 10);
    EXPECT_EQ (steps, (std::vector<int> { 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 0, 1, 0, 0, 0, 0 }));
}

TEST (Fill, RandomDropsSomeHitsAndAddsOthers)
{
    EngineRig rig;
    rig.on (0, 0); // track 0 plays every step of its one-step loop, track 1 has no steps
    rig.seq (0).length = 1;
    rig.globals[GlobalParam::filltype] = 4.0f;
    rig.globals[GlobalParam::fillamt] = 1.0f;
    rig.globals[GlobalParam::fill] = 1.0f;
    rig.engine->playing = true;
    rig.run (200 * kTick, 1000);
    const auto kept = rig.hits (0).size();
    const auto added = rig.hits (1).size();
    EXPECT_GT (kept, 100u);
    EXPECT_LT (kept, 180u);
    EXPECT_GT (added, 40u);
    EXPECT_LT (added, 120u);
}
} // namespace trv::test
