// Live recording: note and pad hits written as steps at the nearest tick, knob moves as locks, the holds.
#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace trv::test
{
namespace
{
// At 120 BPM and 48 kHz a beat is 24000 samples, a tick at 1x 6000.
constexpr long long kTick = 6000;

// Sets the flags before anything is rendered, so the transport starts with the next call. Clearing
// knobRecHold lets knob moves be recorded at once; while it is above 0 they are kept out. Callers
// that need another state change the flags afterwards.
void recordFromStart (EngineRig& rig)
{
    rig.engine->playing = true;
    rig.engine->recording = true;
    rig.engine->knobRecHold = 0;
}

// Runs calls of callSize up to the one holding sample `at`, and plays the note there in that call.
void playNoteAt (EngineRig& rig, long long at, int note, int vel, int callSize)
{
    // Stops at the call with now <= at < now + callSize, which makes the event's offset valid in
    // it. For sample 23520 and calls of 512, 45 calls reach 23040 and the offset is 480. The rig
    // must not be past `at` already.
    while (rig.now + callSize <= at)
        rig.call (callSize);
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) vel), (int) (at - rig.now));
    rig.call (callSize);
}

// Steps of a track that are on or hold locks.
std::vector<int> usedSteps (EngineRig& rig, int track, int pattern = 0)
{
    // Looks at all kNumSteps steps, also those beyond the track's length, so a write outside the
    // playing range is found too.
    std::vector<int> used;
    for (int s = 0; s < kNumSteps; ++s)
        if (! rig.step (track, s, pattern).isEmpty())
            used.push_back (s);
    return used;
}

// Covers patterns 0 and 1, the two that these tests play. Hits and lock-only steps both count as a
// change.
bool patternUntouched (EngineRig& rig)
{
    for (int t = 0; t < kNumTracks; ++t)
        if (! usedSteps (rig, t, 0).empty() || ! usedSteps (rig, t, 1).empty())
            return false;
    return true;
}
} // namespace

// A hit goes to the nearest tick, and the distance is kept in micro as 48ths of a tick, limited to
// 23 either way. 480 samples before a 6000-sample tick give -3.84, stored as -4. The tick is then
// turned into a step through the track's length, speed and play mode.
TEST (LiveRecording, HitsBecomeStepsAtTheNearestTick)
{
    struct Case
    {
        const char* name;
        double hostPpq;   // NaN: the internal transport from beat 0
        long long at;     // sample of the hit from the start; -1 a pad hit at the start of call `padCall`
        int midiNote;
        int vel;
        int length, speed, playMode;
        int wantStep;     // -1: nothing recorded
        int wantMicro, wantNote, wantVel;
    };
    const double internal = std::nan ("");
    const int padCall = 50; // calls of 480 samples: call 50 starts on tick 4
    // Half-way, 3000 samples, would be -24 from tick 5 and is held at -23. Beat -0.05 is 0.2 ticks
    // early, micro -9.6, stored as -10; beat -0.15 is 0.6 early, nearest to tick -1, which has no
    // step. Reverse plays step 15 - 4 = 11 on tick 4. At 4x, sample 23520 is nearest to tick 16,
    // step 0, 480 / 1500 of a tick early: -15. Note 36 is the track's own; chromatic notes count
    // from 60, so 72 gives 12.
    const Case cases[] = {
        { "10 ms before step 4", internal, 4 * kTick - 480, 36, 90, 16, 4, 0, 4, -4, 0, 90 },
        { "10 ms after step 4", internal, 4 * kTick + 480, 36, 90, 16, 4, 0, 4, 4, 0, 90 },
        { "half-way goes to the later tick", internal, 4 * kTick + kTick / 2, 36, 90, 16, 4, 0, 5, -23, 0, 90 },
        { "just before half-way stays", internal, 4 * kTick + kTick / 2 - 1, 36, 90, 16, 4, 0, 4, 23, 0, 90 },
        { "a moment before the pattern start", -0.05, 0, 36, 90, 16, 4, 0, 0, -10, 0, 90 },
        { "over half a tick before the pattern start", -0.15, 0, 36, 90, 16, 4, 0, -1, 0, 0, 0 },
        { "a Reverse track writes the step the tick plays", internal, 4 * kTick - 480, 36, 90, 16, 4, 1, 11, -4, 0, 90 },
        { "the second pass of a 12-step track", internal, 18 * kTick, 36, 90, 12, 4, 0, 6, 0, 0, 90 },
        { "4x speed: 1500-sample ticks", internal, 4 * kTick - 480, 36, 90, 16, 8, 0, 0, -15, 0, 90 },
        { "a chromatic note transposes the step", internal, 2 * kTick, 72, 64, 16, 4, 0, 2, 0, 12, 64 },
        { "note 127 is held at 48 semitones", internal, 2 * kTick, 127, 64, 16, 4, 0, 2, 0, 48, 64 },
        { "a pad hit at velocity 100", internal, -1, 0, 0, 16, 4, 0, 4, 0, 0, 100 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        if (! std::isnan (c.hostPpq))
            rig.followHost (120.0, c.hostPpq);
        recordFromStart (rig);
        TrackSeq& seq = rig.seq (0);
        seq.length = (uint8_t) c.length;
        seq.speed = (uint8_t) c.speed;
        seq.playMode = (uint8_t) c.playMode;
        // Everything a step holds but its locks is replaced by the hit.
        for (auto& st : seq.steps)
        {
            st.chance = 50;
            st.cond = 3;
            st.repeats = 4;
            st.curve = 2;
            st.addLock (TrackParam::pitch, 3.0f);
        }

        if (c.at < 0)
        {
            // A pad hit carries no sample offset and counts from the start of its call. 50 * 480 =
            // 24000 puts that start exactly on tick 4, hence micro 0.
            rig.run (padCall * 480, 480);
            rig.engine->playMask = 1;
            rig.call (480);
        }
        else
        {
            playNoteAt (rig, c.at, c.midiNote, c.vel, 512);
        }

        // usedSteps would not do here: the lock given to each step above makes them all count as
        // used.
        std::vector<int> on;
        for (int s = 0; s < kNumSteps; ++s)
            if (seq.steps[s].on != 0)
                on.push_back (s);
        if (c.wantStep < 0)
        {
            EXPECT_TRUE (on.empty()) << c.name;
            continue;
        }
        ASSERT_EQ (on, std::vector<int> { c.wantStep }) << c.name;
        const Step& st = seq.steps[c.wantStep];
        EXPECT_EQ ((int) st.micro, c.wantMicro) << c.name;
        EXPECT_EQ ((int) st.note, c.wantNote) << c.name;
        EXPECT_EQ ((int) st.vel, c.wantVel) << c.name;
        // Chance, condition, repeats and curve return to their plain values, while the lock set
        // before must survive the hit.
        EXPECT_EQ (std::vector<int> ({ st.chance, st.cond, st.repeats, st.curve }), std::vector<int> ({ 100, 0, 1, 0 }))
            << c.name;
        EXPECT_EQ ((int) st.lockCount, 1) << c.name;
        EXPECT_EQ (st.locks[0].value, 3.0f) << c.name;
    }
}

// The live note has already sounded 480 samples before tick 4, so playing the freshly written step
// in the same pass would double it. Its micro of -4 is 4 / 48 * 6000 = 500 samples, so the next
// pass plays it at 119500. Without recording both sound, and the step keeps its place at 24000 and
// 120000.
TEST (LiveRecording, ARecordedTickIsNotPlayedAgainUntilTheNextPass)
{
    // Step 4 plays at velocity 50; a note of velocity 90 comes 10 ms before it.
    struct Case { const char* name; bool recording; std::vector<TimedVel> want; };
    const Case cases[] = {
        { "recording: the hit replaces the step, which the next pass plays 4/48 of a tick early", true,
          { { 23520, 90 }, { 16 * kTick + 4 * kTick - 500, 90 } } },
        { "not recording: the step plays as it was", false,
          { { 23520, 90 }, { 4 * kTick, 50 }, { 20 * kTick, 50 } } },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        recordFromStart (rig);
        rig.engine->recording = c.recording;
        rig.on (0, 4, 50);
        playNoteAt (rig, 4 * kTick - 480, 36, 90, 512);
        rig.run (2 * 16 * kTick - rig.now, 512);
        EXPECT_EQ (rig.timedVels (0), c.want) << c.name;
    }
}

// A knob move is written as a lock on the step heard during that call, not on the nearest tick as
// a note is. Fills, step loops and play modes can make that step differ from the transport's own.
TEST (LiveRecording, KnobMovesLockTheStepPlaying)
{
    // Calls of 500 samples: twelve to a tick at 1x. The knob moves just before call `moveCall`.
    struct Case
    {
        const char* name;
        int track, length, speed, playMode;
        double hostPpq;   // NaN: internal transport
        bool stutterFill; // a held "Stutter" fill
        int loopFromCall; // the "1/4" step loop from this call on, -1 never
        bool chain;       // the chain plays patterns 0 and 1
        int moveCall;
        int wantPattern, wantStep; // step -1: nothing recorded
    };
    const double internal = std::nan ("");
    // Call 50 starts at sample 25000, inside tick 4 at 1x and tick 16 at 4x, which is step 0
    // again. Tick 18 of a 12-step track is step 6. With the loop, call 100 is at sample 50000,
    // tick 8 of the transport, but the loop over ticks 4 to 7 is back on step 4.
    const Case cases[] = {
        { "Forward", 0, 16, 4, 0, internal, false, -1, false, 50, 0, 4 },
        { "Reverse writes the step the tick plays", 0, 16, 4, 1, internal, false, -1, false, 50, 0, 11 },
        { "a held Stutter fill: tick 6 replays tick 2", 0, 16, 4, 0, internal, true, -1, false, 6 * 12 + 1, 0, 2 },
        { "the second pass of a 12-step track", 2, 12, 4, 0, internal, false, -1, false, 18 * 12 + 1, 0, 6 },
        { "4x speed", 5, 16, 8, 0, internal, false, -1, false, 50, 0, 0 },
        { "the step loop's play position, not the transport's", 0, 16, 4, 0, internal, false, 50, false, 100, 0, 4 },
        // The loop over beat 1..2 moves with the chain to beat 5..6; the transport is at 4.5, the loop at 5.5.
        { "a step loop held into the next pattern of the chain", 0, 16, 4, 0, internal, false, 50, true, 18 * 12 + 1,
          1, 6 },
        { "before the pattern start", 0, 16, 4, 0, -2.0, false, -1, false, 10, 0, -1 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        if (! std::isnan (c.hostPpq))
            rig.followHost (120.0, c.hostPpq);
        recordFromStart (rig);
        // Both patterns get the same shape, so the chain case reads the same settings after the
        // switch to pattern 1.
        for (int p : { 0, 1 })
        {
            TrackSeq& seq = rig.seq (c.track, p);
            seq.length = (uint8_t) c.length;
            seq.speed = (uint8_t) c.speed;
            seq.playMode = (uint8_t) c.playMode;
        }
        if (c.stutterFill)
        {
            rig.globals[GlobalParam::fill] = 1.0f;
            rig.globals[GlobalParam::filltype] = 3.0f;
        }
        if (c.chain)
            rig.project->chain = { { 0, 1 }, 2 };
        rig.beforeCall = [&] (int call, long long)
        {
            if (call == c.loopFromCall)
                rig.globals[GlobalParam::loop] = 3.0f;
            if (call == c.moveCall)
                rig.trackVals[c.track][TrackParam::cutoff] = 0.25f;
        };
        // Ends with the very call that first sees the new value, so one step at most can hold the
        // lock.
        rig.run ((c.moveCall + 1) * 500LL, 500);

        if (c.wantStep < 0)
        {
            EXPECT_TRUE (patternUntouched (rig)) << c.name;
            continue;
        }
        ASSERT_EQ (usedSteps (rig, c.track, c.wantPattern), std::vector<int> { c.wantStep }) << c.name;
        const Step& st = rig.step (c.track, c.wantStep, c.wantPattern);
        // A knob move must not switch a step on.
        EXPECT_EQ ((int) st.on, 0) << c.name << ": a lock-only step";
        ASSERT_EQ ((int) st.lockCount, 1) << c.name;
        EXPECT_EQ ((int) st.locks[0].param, (int) TrackParam::cutoff) << c.name;
        EXPECT_EQ (st.locks[0].value, 0.25f) << c.name;
    }
}

TEST (LiveRecording, AStepTakesAtMostEightLocks)
{
    struct Case { const char* name; int existing; int moved; int wantCount; int wantSlot; };
    // Existing locks are on parameters 0, 1, 2 ... in slots 0, 1, 2 ...
    const Case cases[] = {
        { "8 locks: the moved parameter's lock is updated", 8, 3, 8, 3 },
        { "8 locks: a ninth parameter is dropped", 8, TrackParam::cutoff, 8, -1 },
        { "7 locks: a new parameter is appended", 7, TrackParam::cutoff, 8, 7 },
        { "no locks", 0, TrackParam::cutoff, 1, 0 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        recordFromStart (rig);
        Step& st = rig.step (1, 4);
        for (int k = 0; k < c.existing; ++k)
            st.addLock (k, 1.0f);
        // Stops at sample 25000, so the call with the knob move falls in tick 4 and writes to step
        // 4.
        rig.run (50 * 500, 500);
        rig.trackVals[1][c.moved] = 0.75f;
        rig.call (500);

        ASSERT_EQ ((int) st.lockCount, c.wantCount) << c.name;
        for (int i = 0; i < c.wantCount; ++i)
        {
            // With wantSlot -1 no slot matches, so the loop demands that each of the eight old
            // locks keeps its parameter and its value 1.
            const bool moved = i == c.wantSlot;
            EXPECT_EQ ((int) st.locks[i].param, moved ? c.moved : i) << c.name << ", slot " << i;
            EXPECT_EQ (st.locks[i].value, moved ? 0.75f : 1.0f) << c.name << ", slot " << i;
        }
    }
}

// The processor holds knob recording for a number of calls around its own parameter writes; each count
// lasts at least 10 ms of audio, so that a host calling in tiny blocks doesn't shrink the hold to nothing.
TEST (LiveRecording, HoldsKeepTheProcessorsOwnWritesOut)
{
    struct Case { const char* name; int block; int hold; int raisedAgainAfter; int wantQuietCalls; };
    // 10 ms are 480 samples. Calls of 512 or 4096 are longer, so each uses up one count. At 16
    // samples a count takes 480 / 16 = 30 calls: 8 counts make 240 and 4 make 120. Setting the
    // hold again after 3 calls starts a full 8 from there, 11 in total.
    const Case cases[] = {
        { "kit load, 512-sample calls: 8 calls", 512, 8, -1, 8 },
        { "kit load, 4096-sample calls: 8 calls", 4096, 8, -1, 8 },
        { "state restore, 4096-sample calls: 16 calls", 4096, 16, -1, 16 },
        { "kit load, 16-sample calls: 80 ms, not 8 calls", 16, 8, -1, 240 },
        { "instrument choice, 16-sample calls: 40 ms", 16, 4, -1, 120 },
        { "a hold set again counts from there", 512, 8, 3, 3 + 8 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig (48000.0, 4096);
        recordFromStart (rig);
        rig.call (c.block);
        rig.engine->knobRecHold = c.hold;
        // Taken after the opening call, so that counting begins with the first call under the
        // hold.
        const int start = rig.calls;

        // The knob moves before every call; the first call that records it ends the hold.
        int firstRecorded = -1;
        // 400 calls leave room beyond the longest hold of 240, and a recording that never comes
        // ends the loop with -1.
        for (int i = 0; i < 400 && firstRecorded < 0; ++i)
        {
            if (i == c.raisedAgainAfter)
                rig.engine->knobRecHold = c.hold;
            // The value differs in each call, so the first call without a hold has a move to
            // record. It stays below 0.5 over the whole loop.
            rig.trackVals[0][TrackParam::cutoff] = 0.1f + 0.001f * (float) i;
            rig.call (c.block);
            // rig.calls already includes the call just made. Subtracting it gives the number of
            // quiet calls before this one: 8 if calls 0 to 7 recorded nothing.
            if (! patternUntouched (rig))
                firstRecorded = rig.calls - 1 - start;
        }
        EXPECT_EQ (firstRecorded, c.wantQuietCalls) << c.name;
        EXPECT_EQ (rig.engine->knobRecHold.load(), 0) << c.name;
    }
}

TEST (LiveRecording, NothingIsRecordedOutsideARunningRecording)
{
    struct Case { const char* name; std::function<void (EngineRig&)> play; bool wantRecorded; };
    // Offers a note, a pad hit and a knob move in one call, on tracks 1, 2 and 3. One of them
    // getting through is enough to fail a case that expects nothing.
    auto playAll = [] (EngineRig& rig)
    {
        rig.run (20 * 500, 500);
        rig.midi.addEvent (juce::MidiMessage::noteOn (1, 37, (juce::uint8) 80), 100);
        rig.engine->playMask = 1 << 2;
        rig.trackVals[3][TrackParam::pan] = 0.5f;
        rig.call (500);
    };
    // Each play function runs after recordFromStart but before the first call, so a flag cleared
    // there is off from the start. The cases that wrap playAll hold it by reference and must run
    // while it is in scope.
    const Case cases[] = {
        { "recording and running: the control case", playAll, true },
        { "recording off", [&] (EngineRig& rig) { rig.engine->recording = false; playAll (rig); }, false },
        { "transport stopped", [&] (EngineRig& rig) { rig.engine->playing = false; playAll (rig); }, false },
        { "a knob moved while not recording is not recorded later",
          [] (EngineRig& rig)
          {
              // The call with recording off takes in the new pan value. When recording comes on
              // the knob stands still, so there is no move to write.
              rig.engine->recording = false;
              rig.run (20 * 500, 500);
              rig.trackVals[3][TrackParam::pan] = 0.5f;
              rig.call (500);
              rig.engine->recording = true;
              rig.run (20 * 500, 500);
          },
          false },
        { "a knob moved across a preparation",
          [] (EngineRig& rig)
          {
              rig.run (20 * 500, 500);
              rig.trackVals[3][TrackParam::pan] = 0.5f;
              // The knob differs from what the last call saw, but the first call after a
              // preparation must not take that difference for a move.
              rig.prepare (48000.0, 2048);
              rig.call (500);
          },
          false },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        recordFromStart (rig);
        c.play (rig);
        EXPECT_EQ (! patternUntouched (rig), c.wantRecorded) << c.name;
    }
}
} // namespace trv::test
