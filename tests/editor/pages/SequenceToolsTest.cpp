// The sequencer page's track and pattern operations through the real context, read back from the project.
#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/pages/SameRecords.h"
#include "editor/pages/SequenceTools.h"
#include "model/BeatGenerator.h"
#include "model/Instruments.h"

#include <functional>
#include <vector>

namespace
{
// A step with every field away from its default and two locks.
trv::Step busyStep (int mark)
{
    trv::Step s;
    s.on = 1;
    // Marks 0 to 63 give velocities 40 to 103, and the first lock's value shifts with the mark
    // too. No two steps of a busy track are equal, so a step that lands in the wrong place fails
    // the whole-step comparison.
    s.vel = (uint8_t) (40 + mark);
    s.chance = 40;
    s.cond = 3;
    s.repeats = 4;
    s.curve = 2;
    s.note = 5;
    s.micro = -7;
    s.lockCount = 2;
    s.locks[0] = { 5, 0.25f + (float) mark };
    s.locks[1] = { 23, 800.0f };
    return s;
}

// The steps that are on among the first count, counted from 1.
std::vector<int> onSteps (const trv::TrackSeq& track, int count)
{
    // The bound comes from the caller, not from track.length, because the euclid and rotate tests
    // check one step even when the length is 0. It must not exceed trv::kNumSteps.
    std::vector<int> on;
    for (int i = 0; i < count; ++i)
        if (track.steps[i].on != 0)
            on.push_back (i + 1);
    return on;
}

// The helpers write straight into the project, while the page's operations run through ctx. That
// lets a test compare the live track with ctx.seq, the copy the page shows. The usual order is
// show, then busyTrack, then the operation, then expectReloaded.
struct SequenceToolsTest : EditorFixture
{
    // Returns a reference into the project, so writes through it reach the live data without
    // passing through ctx. The index is not checked here; out-of-range values may go into the
    // engine's selection but not into this call.
    trv::Pattern& pattern (int p) { return proc.project->patterns[p]; }
    trv::TrackSeq& track (int p, int t) { return pattern (p).tracks[t]; }

    void erasePatterns()
    {
        for (auto& p : proc.project->patterns)
            p = trv::Pattern {};
    }

    void show (int p, int t)
    {
        // The pattern is set before the track is selected, so that the copy selectTrack loads
        // belongs to the new pattern. Swapped, ctx.seq would hold the track of the pattern shown
        // before.
        proc.engine.curPattern = p;
        ctx.selectTrack (t);
    }

    // A track of the given length whose 64 steps are all busy.
    trv::TrackSeq& busyTrack (int p, int t, int length)
    {
        // All three settings differ from a default track's 16, 4 and 0, so a track that was reset
        // by mistake shows up. The context's copy is not refreshed here and stays stale until an
        // operation reloads it. The reference returned is the live track; callers that need a
        // snapshot must store it by value.
        auto& seq = track (p, t);
        seq.length = (uint8_t) length;
        seq.speed = 2;
        seq.playMode = 3;
        for (int i = 0; i < trv::kNumSteps; ++i)
            seq.steps[i] = busyStep (i);
        return seq;
    }

    // A fill kept the track's shape and its steps from index `from` on, and the copy shows the result.
    void expectKeptPast (int from, const trv::TrackSeq& before, int p, int t)
    {
        // With from equal to trv::kNumSteps the loop checks nothing, and the track settings and
        // the reload are still compared.
        const auto& after = track (p, t);
        for (int i = from; i < trv::kNumSteps; ++i)
            EXPECT_TRUE (sameStep (after.steps[i], before.steps[i])) << "step " << i + 1 << " stays";
        EXPECT_EQ (after.length, before.length);
        EXPECT_EQ (after.speed, before.speed);
        EXPECT_EQ (after.playMode, before.playMode);
        expectReloaded (p, t);
    }

    // The shown copy matches the live track.
    void expectReloaded (int p, int t)
    {
        // Compares the contents with the project, so it holds after an operation that reloads
        // ctx.seq and ctx.patLen, and fails if the operation changed the project alone.
        EXPECT_TRUE (sameTrack (ctx.seq, track (p, t))) << "the context's copy is reloaded";
        EXPECT_EQ (ctx.patLen, pattern (p).length);
    }
};

TEST_F (SequenceToolsTest, EuclidSpreadsPulsesOverTheLengthAndRotatesLater)
{
    // The lists fit the rule that index i is on when i * hits % length is below hits, moved later
    // by rotate and wrapped at the length. For 8 and 3, i = 0, 3 and 6 give 0, 1 and 2, hence
    // steps 1, 4 and 7. For 12 and 5 the plain rhythm is 1, 4, 6, 9, 11; rotating by 3 gives 4, 7,
    // 9, 12 and 14, which wraps to 2. Hits below 0 count as none and hits above the length fill
    // it.
    const struct
    {
        int length;
        float hits, rotate;
        std::vector<int> on;
    } cases[] = {
        { 16, 5, 0, { 1, 5, 8, 11, 14 } },
        { 16, 5, 1, { 2, 6, 9, 12, 15 } },
        { 16, 4.6f, 0.6f, { 2, 6, 9, 12, 15 } }, // settings round to the nearest whole number
        { 16, 5, -1, { 4, 7, 10, 13, 16 } },
        { 16, 5, 16, { 1, 5, 8, 11, 14 } },
        { 12, 5, 3, { 2, 4, 7, 9, 12 } },
        { 8, 3, 0, { 1, 4, 7 } },
        { 16, 0, 0, {} },
        { 16, -3, 0, {} },
        { 16, 16, 0, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
        { 6, 40, 2, { 1, 2, 3, 4, 5, 6 } },
        { 1, 5, 0, { 1 } },
        { 0, 5, 0, { 1 } }, // a zero length counts as 1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("length " + juce::String (c.length) + " hits " + juce::String (c.hits) + " rotate "
                      + juce::String (c.rotate));
        show (4, 2);
        // Stored by value, so the fill cannot alter the snapshot it is compared with.
        const trv::TrackSeq before = busyTrack (4, 2, c.length);
        ctx.eucHits = c.hits;
        ctx.eucRotate = c.rotate;
        trvui::euclidFill (ctx);

        const auto& after = track (4, 2);
        // For length 0 the fill writes one step, so the check past the fill starts at index 1,
        // while the stored length is still expected to be 0.
        const int within = std::max (1, c.length);
        EXPECT_EQ (onSteps (after, within), c.on);
        for (int i = 0; i < within; ++i)
        {
            // The on flag is taken from the result because the list above has already checked it.
            // What is left to compare is the other fields, which must have lost the busy values.
            trv::Step expected;
            expected.on = after.steps[i].on;
            EXPECT_TRUE (sameStep (after.steps[i], expected)) << "step " << i + 1 << " is a default step";
        }
        expectKeptPast (within, before, 4, 2);
    }
}

TEST_F (SequenceToolsTest, RandomFillWritesTheSeededRhythmWithinTheLength)
{
    // The order of the fields matters, since the rows below are plain brace lists: { 1, 91, 1, 51
    // } is a hit with velocity 91, one repeat and a chance of 51.
    struct Hit
    {
        int on, vel, repeats, chance;
    };
    // A step without a hit is rewritten as well: the busy velocity, repeats, chance and locks must
    // be gone, not just the on flag.
    const Hit off { 0, 100, 1, 100 };
    // Worked out from the rhythm's rules by hand (in single precision), outside this code.
    const struct
    {
        float density;
        uint32_t seed;
        int length;
        std::vector<Hit> steps;
    } cases[] = {
        { 0.4f, 12345, 16, { off, off, { 1, 92, 1, 60 }, off, { 1, 89, 1, 100 }, off, off, off, { 1, 91, 1, 51 }, off,
                             off, off, { 1, 98, 1, 100 }, off, off, off } },
        { 1.0f, 77, 16, { { 1, 102, 1, 100 }, { 1, 99, 1, 100 }, { 1, 80, 1, 100 }, { 1, 82, 2, 100 }, { 1, 121, 1, 100 },
                          off, { 1, 73, 1, 62 }, { 1, 69, 1, 100 }, { 1, 108, 3, 100 }, { 1, 75, 3, 100 }, { 1, 86, 1, 100 },
                          { 1, 64, 3, 86 }, { 1, 95, 1, 100 }, { 1, 87, 1, 100 }, { 1, 63, 1, 100 }, { 1, 81, 1, 100 } } },
        { 0.7f, 0, 16, { { 1, 120, 1, 85 }, off, off, off, { 1, 113, 3, 100 }, { 1, 61, 1, 68 }, { 1, 98, 1, 100 }, off,
                         { 1, 113, 1, 100 }, { 1, 98, 1, 100 }, { 1, 89, 1, 100 }, { 1, 64, 1, 100 }, { 1, 89, 1, 69 }, off,
                         off, off } },
        // A shorter track takes the start of the same rhythm.
        { 0.7f, 0, 12, { { 1, 120, 1, 85 }, off, off, off, { 1, 113, 3, 100 }, { 1, 61, 1, 68 }, { 1, 98, 1, 100 }, off,
                         { 1, 113, 1, 100 }, { 1, 98, 1, 100 }, { 1, 89, 1, 100 }, { 1, 64, 1, 100 } } },
        { 0.0f, 12345, 16, std::vector<Hit> (16, off) },
        { 1.0f, 77, 0, {} }, // a zero length writes nothing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("density " + juce::String (c.density) + " seed " + juce::String (c.seed) + " length "
                      + juce::String (c.length));
        // A fixed seed makes the rhythm repeatable, so exact values can be expected. Changing the
        // order or number of random draws in the fill would change these rows.
        show (9, 5);
        const trv::TrackSeq before = busyTrack (9, 5, c.length);
        ctx.randDensity = c.density;
        trvui::randomFill (ctx, c.seed);

        const auto& after = track (9, 5);
        // Guards the loop below, which indexes the expected list by the track's length. A row with
        // too few steps stops the test here instead of reading past the vector.
        ASSERT_EQ ((int) c.steps.size(), c.length);
        for (int i = 0; i < c.length; ++i)
        {
            trv::Step expected;
            expected.on = (uint8_t) c.steps[(size_t) i].on;
            expected.vel = (uint8_t) c.steps[(size_t) i].vel;
            expected.repeats = (uint8_t) c.steps[(size_t) i].repeats;
            expected.chance = (uint8_t) c.steps[(size_t) i].chance;
            EXPECT_TRUE (sameStep (after.steps[i], expected)) << "step " << i + 1;
        }
        // For length 0 this starts at index 0 and covers all the steps. The random fill leaves
        // such a track alone, whereas the euclid fill and the rotation treat it as one step long.
        expectKeptPast (c.length, before, 9, 5);
    }
}

TEST_F (SequenceToolsTest, RandomFillDrawsAFreshSeedEachTime)
{
    show (0, 0);
    // A long track at medium density makes it very unlikely that separate seeds give the same
    // rhythm by chance.
    track (0, 0).length = 64;
    ctx.randDensity = 0.5f;
    std::vector<std::vector<int>> rhythms;
    for (int i = 0; i < 4; ++i)
    {
        trvui::randomFill (ctx);
        rhythms.push_back (onSteps (track (0, 0), 64));
    }
    // Fails only if all four rhythms are the same, so one chance repeat between neighbours does
    // not break the test.
    EXPECT_FALSE (rhythms[0] == rhythms[1] && rhythms[1] == rhythms[2] && rhythms[2] == rhythms[3]);
}

TEST_F (SequenceToolsTest, RotateMovesWholeStepsWithinTheLength)
{
    // With length 4 and direction -1, step 1 wraps round to 4 and step 2 moves to 1, so { 1, 2 }
    // becomes { 1, 4 }. Only the sign of the direction counts: -7 gives the same result as -1.
    const struct
    {
        int length, direction;
        std::vector<int> onBefore, onAfter;
        int stepOneGoesTo; // counted from 1
    } cases[] = {
        { 4, -1, { 1, 2 }, { 1, 4 }, 4 },
        { 4, +1, { 1, 2 }, { 2, 3 }, 2 },
        { 4, -7, { 1, 2 }, { 1, 4 }, 4 }, // any earlier direction is one step earlier
        { 16, +1, { 1, 16 }, { 1, 2 }, 2 },
        { 64, -1, { 1, 64 }, { 63, 64 }, 64 },
        { 1, -1, { 1 }, { 1 }, 1 },
        { 1, +1, { 1 }, { 1 }, 1 },
        { 0, +1, { 1 }, { 1 }, 1 }, // a zero length counts as 1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("length " + juce::String (c.length) + " direction " + juce::String (c.direction));
        show (2, 6);
        auto& seq = busyTrack (2, 6, c.length);
        const int within = std::max (1, c.length);
        // Busy steps are all on, so the steps within the length are switched off first and the
        // listed ones back on. Their velocities and locks stay different from each other, which is
        // what lets the check below follow step 1.
        for (int i = 0; i < within; ++i)
            seq.steps[i].on = 0;
        for (int s : c.onBefore)
            seq.steps[s - 1].on = 1;
        // Taken after the on flags are set, because seq is a reference to the live track that the
        // rotation is about to change.
        const trv::TrackSeq before = seq;

        trvui::shiftSteps (ctx, c.direction);

        const auto& after = track (2, 6);
        EXPECT_EQ (onSteps (after, within), c.onAfter);
        EXPECT_TRUE (sameStep (after.steps[c.stepOneGoesTo - 1], before.steps[0]))
            << "velocity, condition and locks travel with the step";
        for (int i = within; i < trv::kNumSteps; ++i)
            EXPECT_TRUE (sameStep (after.steps[i], before.steps[i])) << "step " << i + 1 << " stays";
        EXPECT_EQ (after.length, before.length);
        expectReloaded (2, 6);
    }
}

TEST_F (SequenceToolsTest, ErasingResetsStepsOrTheWholePattern)
{
    const struct
    {
        const char* what;
        std::function<void (trvui::Ctx&)> erase;
        // The values expected after the erase. Erasing a track keeps the length, speed and play
        // mode given by busyTrack and the pattern length of 40; erasing a pattern returns all of
        // them to the defaults.
        int patternLength, trackLength, speed, playMode;
    } cases[] = {
        { "track", trvui::clearTrack, 40, 12, 2, 3 },
        { "pattern", [] (trvui::Ctx& c) { trvui::clearPattern (c); }, 16, 16, 4, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        show (7, 3);
        for (int t = 0; t < trv::kNumTracks; ++t)
            busyTrack (7, t, 12);
        // Must differ from the default of 16, or the two kinds of erase could not be told apart by
        // the pattern length.
        pattern (7).length = 40;
        const trv::TrackSeq neighbour = track (7, 4);

        c.erase (ctx);

        const auto& after = track (7, 3);
        EXPECT_EQ (pattern (7).length, c.patternLength);
        EXPECT_EQ (after.length, c.trackLength);
        EXPECT_EQ (after.speed, c.speed);
        EXPECT_EQ (after.playMode, c.playMode);
        for (int i = 0; i < trv::kNumSteps; ++i)
            EXPECT_TRUE (sameStep (after.steps[i], trv::Step {})) << "step " << i + 1;
        // An expected pattern length of 40 marks the track erase, so changing that number in the
        // table or the setup means changing it here too.
        if (c.patternLength == 40)
            EXPECT_TRUE (sameTrack (track (7, 4), neighbour)) << "the other tracks stay";
        else
            EXPECT_TRUE (samePattern (pattern (7), trv::Pattern {}));
        expectReloaded (7, 3);
    }
}

TEST_F (SequenceToolsTest, CopyAndPasteGoThroughTheProcessorsClipboards)
{
    const struct
    {
        const char* what;
        std::function<void (trvui::Ctx&)> copy, paste;
        const char* message;
        // Pattern 70 and track 9 are expected to land on 63 and 7, and pattern -4 on 0.
        int fromPattern, fromTrack, toPattern, toTrack; // engine values as set, unclamped
        int livePattern, liveTrack;                     // where the paste lands
    } cases[] = {
        { "track", trvui::copyTrack, trvui::pasteTrack, "Track copied", 3, 1, 3, 5, 3, 5 },
        { "track, clamped", trvui::copyTrack, trvui::pasteTrack, "Track copied", 3, 1, 70, 9, 63, 7 },
        { "pattern", trvui::copyPattern, trvui::pastePattern, "Pattern copied", 3, 1, 20, 0, 20, 0 },
        { "pattern, clamped", trvui::copyPattern, trvui::pastePattern, "Pattern copied", 3, 1, -4, 2, 0, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Derived from the label, so a new pattern case must have a name that starts with
        // "pattern".
        const bool wholePattern = juce::String (c.what).startsWith ("pattern");
        // One step is off so that the pasted track must reproduce a mixed rhythm, not just a fully
        // lit one.
        busyTrack (3, 1, 12).steps[5].on = 0;
        pattern (3).length = 33;
        show (c.fromPattern, c.fromTrack);
        ctx.toastText = {};
        c.copy (ctx);
        EXPECT_EQ (ctx.toastText, c.message);

        // The clipboard is a copy: a later change to the source does not reach it.
        track (3, 1).steps[0].vel = 1;
        // Set directly instead of through show, so the raw values reach the paste and ctx.seq
        // still holds the source track. The reload check at the end therefore depends on the paste
        // itself.
        proc.engine.curPattern = c.toPattern;
        proc.engine.selTrack = c.toTrack;
        // Reads the pattern where the paste lands. The raw target can be 70 or -4, which would
        // index outside the project's patterns.
        const int lengthBefore = pattern (c.livePattern).length;
        ctx.toastText = {};
        c.paste (ctx);
        EXPECT_EQ (ctx.toastText, "") << "a paste posts nothing";

        // A pasted pattern brings the copied track along in its own place.
        const auto& pasted = track (c.livePattern, wholePattern ? 1 : c.liveTrack);
        const auto& source = track (3, 1);
        // Step 1 was copied with velocity 40 + 0 and the source was then set to 1, so 40 shows
        // that the clipboard kept its own data. The loop below starts at index 1 because the
        // source's first step no longer matches.
        EXPECT_EQ (pasted.steps[0].vel, 40);
        EXPECT_EQ (pasted.length, 12);
        EXPECT_EQ (pasted.speed, 2);
        EXPECT_EQ (pasted.playMode, 3);
        for (int i = 1; i < trv::kNumSteps; ++i)
            EXPECT_TRUE (sameStep (pasted.steps[i], source.steps[i])) << "step " << i + 1;
        EXPECT_EQ (pattern (c.livePattern).length, wholePattern ? 33 : lengthBefore);
        expectReloaded (c.livePattern, c.liveTrack);
        // Clears the pasted tracks so that the next case cannot pass on data left by this one.
        erasePatterns();
    }
}

TEST_F (SequenceToolsTest, PastingAnEmptyClipboardChangesNothingAndClipboardsOutliveTheEditor)
{
    show (8, 4);
    busyTrack (8, 4, 20);
    const trv::Pattern before = pattern (8);
    // Nothing has been copied yet in this test, so both pastes meet empty clipboards. They must
    // come before the copies further down.
    for (auto paste : { trvui::pasteTrack, trvui::pastePattern })
    {
        ctx.toastText = {};
        paste (ctx);
        EXPECT_TRUE (samePattern (pattern (8), before));
        EXPECT_EQ (ctx.toastText, "");
    }

    // Another editor of the same processor pastes what this one copied.
    trvui::copyTrack (ctx);
    trvui::copyPattern (ctx);
    {
        // A second context on the same processor, with its own shown copy. What it pastes can only
        // have come through the processor, since nothing is handed from ctx to it.
        trvui::Ctx other { proc };
        proc.engine.curPattern = 9;
        other.selectTrack (1);
        trvui::pasteTrack (other);
        // Track 4 was the selected one when the copy was made, so it is the one that arrives in
        // track 1.
        EXPECT_TRUE (sameTrack (track (9, 1), before.tracks[4]));
        proc.engine.curPattern = 10;
        trvui::pastePattern (other);
        EXPECT_TRUE (samePattern (pattern (10), before));
    }
}

TEST_F (SequenceToolsTest, GenerateBeatReplacesThePatternWithOneForTheTracksInstruments)
{
    const struct
    {
        float style, complexity;
        unsigned seed;
        // The style index the generator should receive: the setting is rounded to the nearest
        // whole number, so 2.6 becomes 3.
        int style_used;
        std::vector<int> instruments; // per track
    } cases[] = {
        { 0, 0.5f, 1, 0, { 0, 5, 10, 15, 20, 25, 30, 35 } },
        { 2.6f, 0.9f, 99, 3, { 45, 44, 43, 42, 41, 40, 39, 38 } },
        { 7, 0.1f, 0xFFFFFFFFu, 7, { 12, 12, 12, 12, 3, 3, 3, 3 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("style " + juce::String (c.style) + " seed " + juce::String (c.seed));
        trv::Cat roles[trv::kNumTracks];
        for (int t = 0; t < trv::kNumTracks; ++t)
        {
            // The instruments must be in place before the beat is generated, because each track's
            // role is the category of its instrument. The same roles go into the expected beat.
            proc.selectInstrument (t, c.instruments[(size_t) t]);
            roles[t] = trv::instrument (c.instruments[(size_t) t]).cat;
        }
        show (11, 2);
        for (int t = 0; t < trv::kNumTracks; ++t)
            busyTrack (11, t, 12);
        pattern (11).length = 48;
        ctx.beatStyle = c.style;
        ctx.beatComplexity = c.complexity;

        trvui::generateBeat (ctx, c.seed);

        // Starts from a default pattern, so anything the operation left over from the busy tracks
        // or the length of 48 makes the comparison fail.
        trv::Pattern expected;
        trv::genBeat (expected, roles, c.style_used, c.complexity, c.seed);
        EXPECT_TRUE (samePattern (pattern (11), expected)) << "nothing of the old pattern survives";
        EXPECT_EQ (pattern (11).tracks[0].length, expected.tracks[0].length);
        expectReloaded (11, 2);
    }

    // Each click draws a new seed.
    std::vector<trv::Pattern> beats (3);
    for (auto& beat : beats)
    {
        trvui::generateBeat (ctx);
        beat = pattern (11);
    }
    // Style and complexity stay as the last case set them, so a difference between the beats comes
    // from the seed. The test fails only if all three are equal.
    EXPECT_FALSE (samePattern (beats[0], beats[1]) && samePattern (beats[1], beats[2]));
}

// Between two ticks the shown copy can be 33 ms old: each operation works from the live track, so a
// change made meanwhile by another path (recording, a controller, the pads) is not undone.
TEST_F (SequenceToolsTest, OperationsWorkOnTheLiveTrackNotTheShownCopy)
{
    const struct
    {
        const char* what;
        std::function<void (trvui::Ctx&)> operate;
        std::function<void (const trv::TrackSeq&)> check;
    } cases[] = {
        { "euclid",
          [] (trvui::Ctx& c)
          {
              c.eucHits = 3;
              trvui::euclidFill (c);
          },
          [] (const trv::TrackSeq& t)
          {
              // Three hits over the live 12 steps fall on 1, 5 and 9. Over the 16 steps of the
              // stale copy they would fall on 1, 7 and 12.
              EXPECT_EQ (onSteps (t, 12), (std::vector<int> { 1, 5, 9 })) << "spread over the live length";
              EXPECT_EQ (t.steps[12].lockCount, 1) << "the new lock past the live length stays";
          } },
        { "random",
          [] (trvui::Ctx& c)
          {
              c.randDensity = 0;
              trvui::randomFill (c, 5);
          },
          [] (const trv::TrackSeq& t)
          {
              EXPECT_EQ (onSteps (t, 12), std::vector<int> {});
              EXPECT_EQ (t.steps[12].lockCount, 1);
              // Index 12 is the first step past the live length. A fill that used the shown length
              // of 16 would have cleared it.
              EXPECT_EQ (t.steps[12].on, 1);
          } },
        { "rotate", [] (trvui::Ctx& c) { trvui::shiftSteps (c, -1); },
          [] (const trv::TrackSeq& t)
          {
              // The step recorded at 3 moves one earlier to 2. The shown copy has no step on, so
              // rotating that copy and writing it back would lose the recording.
              EXPECT_EQ (onSteps (t, 12), (std::vector<int> { 2 })) << "the step recorded meanwhile moves";
              EXPECT_EQ (t.steps[12].lockCount, 1);
          } },
        { "erase", trvui::clearTrack, [] (const trv::TrackSeq& t) { EXPECT_EQ (t.length, 12) << "the live length stays"; } },
        { "copy and paste",
          [] (trvui::Ctx& c)
          {
              trvui::copyTrack (c);
              // The live track is emptied between copy and paste, so what the check finds must
              // have come from the clipboard, filled from the live track.
              c.proc->project->patterns[6].tracks[3] = {};
              trvui::pasteTrack (c);
          },
          [] (const trv::TrackSeq& t)
          {
              EXPECT_EQ (t.length, 12);
              EXPECT_EQ (onSteps (t, 12), (std::vector<int> { 3 }));
              EXPECT_EQ (t.steps[12].lockCount, 1);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Erasing comes before show, so the context loads a default track of length 16 and knows
        // nothing of the changes made next.
        erasePatterns();
        show (6, 3);
        // Meanwhile: the track gets shorter, a step is recorded, a lock lands past the new length.
        auto& live = track (6, 3);
        live.length = 12;
        live.steps[2].on = 1;
        live.steps[12].on = 1;
        live.steps[12].addLock (23, 500.0f);
        // Confirms that the copy is out of date before the operation runs. If it already matched
        // the live track, the case would prove nothing.
        ASSERT_EQ (ctx.seq.length, 16);

        c.operate (ctx);

        c.check (track (6, 3));
        expectReloaded (6, 3);
    }
}
} // namespace
