// Checks the SEQUENCER page through its real controls: mouse events at page coordinates, results read
// back from the project, the processor, the engine and the context.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "editor/Knob.h"
#include "editor/MenuItems.h"
#include "editor/pages/Btn.h"
#include "editor/pages/ChoiceBox.h"
#include "editor/pages/LockList.h"
#include "editor/pages/Overlay.h"
#include "editor/pages/PageFixture.h"
#include "editor/pages/SameRecords.h"
#include "editor/pages/SeqPage.h"
#include "model/Instruments.h"
#include "model/Names.h"

namespace
{
// Turns, drags and clicks the sequencer page's controls and checks both where the value ends up
// and what the control then shows. Edits go to the live project, to parameters or to the context,
// while the page displays the shown track from a copy, ctx.seq and ctx.patLen. A test that writes
// the project directly therefore calls ctx.reloadSeq() and then page.refresh() before it relies on
// the display. Many tests are tables whose rows run in order, some of them building on the row
// before. The three indices are zero-based: titles call them pattern 6, track 3 and step 5.
constexpr int kPattern = 5, kTrack = 2, kStep = 4;

// The live accessors return references straight into proc.project and bypass the page's copy.
// Writing through them imitates a change from elsewhere, and reading through them shows what an
// edit really stored.
class SeqPageTest : public PageFixture<trvui::SeqPage>
{
protected:
    SeqPageTest() : PageFixture (kPattern, kTrack) {}

    trv::DrumEngine& engine() { return proc.engine; }
    trv::Pattern& livePattern() { return proc.project->patterns[kPattern]; }
    trv::TrackSeq& liveTrack() { return livePattern().tracks[kTrack]; }
    // Takes a zero-based index and defaults to the step that the tests usually pick.
    trv::Step& liveStep (int i = kStep) { return liveTrack().steps[i]; }
};

// Page points of the controls.
const juce::Point<int> kTrig { 38, 46 }, kCond { 134, 40 }, kCurve { 258, 40 }, kClearLocks { 368, 46 },
    kVel { 42, 103 }, kChance { 106, 103 }, kRepeats { 170, 103 }, kNote { 234, 103 }, kMicro { 298, 103 },
    kLocks { 210, 243 }, kTrackLen { 470, 59 }, kSpeed { 564, 44 }, kPlayMode { 684, 44 }, kRotEarlier { 551, 82 },
    kRotLater { 629, 82 }, kTrackCopy { 700, 82 }, kTrackPaste { 756, 82 }, kTrackClear { 812, 82 },
    kDensity { 470, 165 }, kRandomGo { 553, 172 }, kPulses { 660, 165 }, kEucRotate { 724, 165 },
    kEuclidGo { 799, 172 }, kPatLen { 898, 59 }, kBeatStyle { 1002, 44 }, kComplexity { 1102, 59 },
    kBeatGo { 1198, 50 }, kPatCopy { 968, 82 }, kPatPaste { 1024, 82 }, kPatClear { 1295, 50 }, kFillType { 926, 146 },
    kFillAmt { 1026, 161 }, kFillNow { 926, 182 }, kLoop { 1141, 146 }, kProb { 1236, 161 }, kSwing { 1300, 161 };

TEST_F (SeqPageTest, EveryFieldIsEditedThroughItsControlAndReadBackWhereItLives)
{
    // From a default pattern, so every row starts from the default step.
    livePattern() = trv::Pattern();
    // The order matters: the copy is reloaded from the fresh pattern, the step is picked, and only
    // then does the refresh show both.
    ctx.reloadSeq();
    ctx.pickedStep = kStep;
    page.refresh();
    // Taken after the pattern was reset, so the checks at the end compare with the defaults that
    // the rows started from.
    const auto initial = std::make_unique<trv::Project> (*proc.project);
    // Makes a reader for one parameter. The index is captured by value because the reader is
    // stored in the table and called long after this lambda has returned.
    const auto global = [this] (int g) { return [this, g] { return proc.globalRaw[g]->load(); }; };
    // Rows run from top to bottom on the same step and continue from each other's values. "note
    // up" drags 35 pixels from 0 to +7, then "note down" drags 60 pixels back, 12 semitones at 5
    // pixels each, to -5. "micro back" likewise starts from the -23 of the row before, and "trig
    // off" undoes the first row. Inserting or moving a row changes the values expected after it.
    const struct
    {
        const char* field;
        juce::Point<int> control;
        Gesture gesture;
        std::function<float()> read;
        float expected;
        const char* text;
    } rows[] = {
        { "on", kTrig, { Gesture::Click }, [this] { return (float) liveStep().on; }, 1, "lit" },
        { "cond", kCond, { Gesture::Wheel, 3 }, [this] { return (float) liveStep().cond; }, 3, "First" },
        { "curve", kCurve, { Gesture::Wheel, 2 }, [this] { return (float) liveStep().curve; }, 2, "Ramp Down" },
        { "vel", kVel, { Gesture::Drag, -40 }, [this] { return (float) liveStep().vel; }, 90, "90" },
        { "chance", kChance, { Gesture::Drag, -60 }, [this] { return (float) liveStep().chance; }, 85, "85%" },
        { "repeats", kRepeats, { Gesture::Drag, 44 }, [this] { return (float) liveStep().repeats; }, 3, "x3" },
        { "note up", kNote, { Gesture::Drag, 35 }, [this] { return (float) liveStep().note; }, 7, "+7 st" },
        { "note down", kNote, { Gesture::Drag, -60 }, [this] { return (float) liveStep().note; }, -5, "-5 st" },
        { "micro", kMicro, { Gesture::Drag, -120 }, [this] { return (float) liveStep().micro; }, -23, "-23/48" },
        { "micro back", kMicro, { Gesture::Drag, 156 }, [this] { return (float) liveStep().micro; }, 7, "+7/48" },
        { "trig off", kTrig, { Gesture::Click }, [this] { return (float) liveStep().on; }, 0, "unlit" },
        { "track length", kTrackLen, { Gesture::Drag, -16 }, [this] { return (float) liveTrack().length; }, 12, "12 steps" },
        { "track speed", kSpeed, { Gesture::Wheel, 2 }, [this] { return (float) liveTrack().speed; }, 6, "2x" },
        { "play mode", kPlayMode, { Gesture::Wheel, 3 }, [this] { return (float) liveTrack().playMode; }, 3, "Pendulum" },
        { "pattern length", kPatLen, { Gesture::Drag, -16 }, [this] { return (float) livePattern().length; }, 12, "12 x 1/16" },
        { "density", kDensity, { Gesture::Drag, -22 }, [this] { return ctx.randDensity; }, 0.3f, "30%" },
        { "pulses", kPulses, { Gesture::Drag, 12 }, [this] { return ctx.eucHits; }, 8, "8" },
        { "euclid rotate", kEucRotate, { Gesture::Drag, 8 }, [this] { return ctx.eucRotate; }, 2, "2" },
        { "beat style", kBeatStyle, { Gesture::Wheel, 3 }, [this] { return ctx.beatStyle; }, 3, "Breakbeat" },
        { "complexity", kComplexity, { Gesture::Drag, 44 }, [this] { return ctx.beatComplexity; }, 0.7f, "70%" },
        { "fill type", kFillType, { Gesture::Wheel, 1 }, global (trv::GlobalParam::filltype), 2,
          trv::Names::fillTypes[2].toRawUTF8() },
        { "fill amount", kFillAmt, { Gesture::Drag, 22 }, global (trv::GlobalParam::fillamt), 0.6f, "60%" },
        { "fill now", kFillNow, { Gesture::Click }, [this] { return (float) engine().fillReq.load(); }, 1, "unlit" },
        { "loop", kLoop, { Gesture::Wheel, 2 }, global (trv::GlobalParam::loop), 2, "1/2" },
        { "global chance", kProb, { Gesture::Drag, -55 }, global (trv::GlobalParam::prob), 0.75f, "75%" },
        { "swing", kSwing, { Gesture::Drag, 44 }, global (trv::GlobalParam::swing), 0.2f, "20%" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.field);
        perform (r.control, r.gesture);
        // The tolerance is for fractions such as 0.3, which a float can't hold exactly;
        // whole-number fields would pass an exact test too.
        EXPECT_NEAR (r.read(), r.expected, 1.0e-4f);
        EXPECT_EQ (shown (r.control), r.text);
        // After each edit the page's copy must equal the live track, or the next edit would start
        // from an old value.
        EXPECT_TRUE (sameTrack (ctx.seq, liveTrack()));
        EXPECT_EQ (ctx.patLen, livePattern().length);
    }

    // Only the picked step, the track's own fields and the pattern length moved.
    for (int i = 0; i < trv::kNumSteps; ++i)
        EXPECT_TRUE (i == kStep || sameStep (liveStep (i), initial->patterns[kPattern].tracks[kTrack].steps[i])) << i;
    // The other tracks of the pattern are compared whole, which catches an edit that went to a
    // wrong track.
    for (int t = 0; t < trv::kNumTracks; ++t)
        EXPECT_TRUE (t == kTrack || sameTrack (livePattern().tracks[t], initial->patterns[kPattern].tracks[t])) << t;
    // The same track one pattern further on stands in for the remaining patterns.
    EXPECT_TRUE (sameTrack (proc.project->patterns[kPattern + 1].tracks[kTrack], initial->patterns[kPattern + 1].tracks[kTrack]));
}

TEST_F (SeqPageTest, WithoutAPickedStepTheStepControlsShowDefaultsAndChangeNothing)
{
    // Gives a step values unlike the defaults, so a page that showed this step without a pick
    // would read 40 and lit where 100 and unlit are expected.
    liveStep().on = 1;
    liveStep().vel = 40;
    ctx.reloadSeq();
    page.refresh();
    EXPECT_EQ (page.getSections()[0].title, "STEP  -  none picked (right-click a pad)");

    const struct
    {
        juce::Point<int> control;
        const char* text;
    } defaults[] = { { kTrig, "unlit" }, { kCond, "Always" }, { kCurve, "Flat" }, { kVel, "100" }, { kChance, "100%" },
                     { kRepeats, "x1" }, { kNote, "0 st" }, { kMicro, "0/48" } };
    for (const auto& d : defaults)
    {
        SCOPED_TRACE (d.text);
        EXPECT_EQ (shown (d.control), d.text);
        // The cast gives null for buttons and choice boxes, so just the knobs are asked whether
        // their binding is disabled.
        if (auto* k = dynamic_cast<trvui::Knob*> (&at (d.control)))
        {
            EXPECT_FALSE (k->bind.enabled());
        }
    }

    const auto before = liveTrack();
    // Without a pick the knob and the choice box post a hint, while the two buttons do nothing and
    // stay silent. The empty toast texts check that silence.
    const struct
    {
        juce::Point<int> control;
        Gesture gesture;
        const char* toast;
    } edits[] = { { kVel, { Gesture::Drag, -40 }, "Pick a step first: right-click a pad" },
                  { kCond, { Gesture::Wheel, 1 }, "Pick a step first: right-click a pad" },
                  { kTrig, { Gesture::Click }, "" },
                  { kClearLocks, { Gesture::Click }, "" } };
    for (const auto& e : edits)
    {
        SCOPED_TRACE (caption (e.control));
        // Emptied before each edit, so a hint from the previous row can't satisfy this one.
        ctx.toastText = {};
        perform (e.control, e.gesture);
        EXPECT_EQ (ctx.toastText, e.toast);
        EXPECT_TRUE (sameTrack (liveTrack(), before));
    }
}

TEST_F (SeqPageTest, StepKnobsAreDimmedOnlyWhileNoStepIsPicked)
{
    // Starts and ends with no pick to cover both directions, dimmed to enabled and back. Steps 0
    // and 63 are the two ends of the range; 0 in particular must count as picked.
    for (const int picked : { -1, 0, 63, -1 })
    {
        ctx.pickedStep = picked;
        page.refresh();
        for (const auto p : { kVel, kChance, kRepeats, kNote, kMicro })
            EXPECT_EQ (dynamic_cast<trvui::Knob&> (at (p)).bind.enabled(), picked >= 0) << picked;
    }
}

TEST_F (SeqPageTest, SectionTitlesFollowThePickTheTrackItsInstrumentAndThePattern)
{
    // The last two rows store indices out of range and expect them clamped: track 9 shows as TRACK
    // 8, pattern 70 as PATTERN 64, and -3 and -1 as the first of each. The fractional instruments
    // check rounding to the nearest entry: 0.4 gives entry 0, Kick Analog, and 1.6 gives entry 2.
    const struct
    {
        int picked, track, pattern;
        float inst;
        const char *step, *track_, *pattern_;
    } cases[] = {
        { -1, 0, 0, 0, "STEP  -  none picked (right-click a pad)", "TRACK 1  -  KICK ANALOG", "PATTERN 1  /  PERFORM" },
        { 4, 2, 5, 0.4f, "STEP 5  -  TRACK 3", "TRACK 3  -  KICK ANALOG", "PATTERN 6  /  PERFORM" },
        { 63, 7, 63, 49, "STEP 64  -  TRACK 8", "TRACK 8  -  ", "PATTERN 64  /  PERFORM" },
        { 0, 9, 70, 60, "STEP 1  -  TRACK 8", "TRACK 8  -  ", "PATTERN 64  /  PERFORM" },
        { 9, -3, -1, 1.6f, "STEP 10  -  TRACK 1", "TRACK 1  -  ", "PATTERN 1  /  PERFORM" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        // Clamped the same way as the title is expected to be, so that the instrument is stored on
        // the track that will be shown.
        const int t = juce::jlimit (0, 7, c.track);
        proc.trackRaw[t][trv::TrackParam::inst]->store (c.inst);
        // Stored unclamped, because the page has to cope with the raw value.
        engine().selTrack.store (c.track);
        engine().curPattern.store (c.pattern);
        ctx.pickedStep = c.picked;
        page.refresh();
        juce::String trackTitle (c.track_);
        // A title that ends in the separator is a template: the instrument's name is looked up and
        // appended, so the table needn't repeat names from the instrument list.
        if (trackTitle.endsWith ("  -  "))
            trackTitle << juce::String (trv::instrument (juce::roundToInt (c.inst)).name).toUpperCase();
        EXPECT_EQ (page.getSections()[0].title, c.step);
        EXPECT_EQ (page.getSections()[1].title, trackTitle);
        EXPECT_EQ (page.getSections()[2].title, c.pattern_);
    }
}

TEST_F (SeqPageTest, ControlsCarryTheirCaptionsAndHoverTexts)
{
    const struct
    {
        juce::Point<int> control;
        const char *caption, *help;
    } rows[] = {
        { kTrig, "TRIG", "Whether the step plays a hit. A step that's off but has locks still applies them (a trigless lock)." },
        { kCond, "CONDITION", "When the step plays: always, only during fills, on the first pass, after the previous conditional step, or on given cycles (1:4 = first of every four passes)." },
        { kCurve, "REPEAT CURVE", "Velocity shape of the step's repeats: ramps, peaks, alternating, random, or a flam (grace notes packed before the hit)." },
        { kClearLocks, "CLEAR LOCKS", "Remove every lock from the picked step." },
        { kVel, "VELOCITY", "How hard the step hits." },
        { kChance, "CHANCE", "Probability that the step plays. The CHANCE encoder scales every step at once when no step is picked." },
        { kRepeats, "REPEATS", "Plays the step up to 8 times inside its slot (ratchets / sub-steps)." },
        { kNote, "NOTE", "Transposes this step, for basslines and melodies." },
        { kMicro, "MICRO", "Nudges the step early or late, in 48ths of a step." },
        { kLocks, "", "Parameter locks on the picked step. Click one to remove it. Turn any knob while a step is picked to add a lock." },
        { kTrackLen, "LENGTH", "Steps in this track, 1 to 64. Give tracks different lengths for polyrhythms." },
        { kSpeed, "SPEED", "How fast this track steps compared with the tempo." },
        { kPlayMode, "PLAY MODE", "The order the track runs through its steps." },
        { kRotEarlier, "< ROTATE", "Shift every step one place earlier." },
        { kRotLater, "ROTATE >", "Shift every step one place later." },
        { kTrackCopy, "COPY", "Copy this track's steps." },
        { kTrackPaste, "PASTE", "Paste the copied steps onto this track." },
        { kTrackClear, "CLEAR", "Erase this track's steps." },
        { kDensity, "DENSITY", "How many steps the random generator fills." },
        { kRandomGo, "GENERATE", "Fill this track with a random rhythm (within its length)." },
        { kPulses, "PULSES", "Hits spread as evenly as possible across the track's length." },
        { kEucRotate, "ROTATE", "Shifts the Euclidean pattern." },
        { kEuclidGo, "GENERATE", "Write a Euclidean rhythm onto this track." },
        { kPatLen, "LENGTH", "How long the pattern lasts (in 16th notes) before a chain, song or queued pattern moves on. Tracks loop on their own lengths inside it." },
        { kBeatStyle, "BEAT GENERATOR", "Style for the beat generator." },
        { kComplexity, "COMPLEXITY", "How busy the generated beat is." },
        { kBeatGo, "GENERATE BEAT", "Writes a whole new beat into this pattern, matched to the instruments on each track." },
        { kPatCopy, "COPY", "Copy this pattern." },
        { kPatPaste, "PASTE", "Paste the copied pattern here." },
        { kPatClear, "CLEAR", "Erase this pattern." },
        { kFillType, "FILL TYPE", "What a fill does on top of steps that have the Fill condition." },
        { kFillAmt, "FILL AMT", "How busy fills are." },
        { kFillNow, "FILL NOW", "Plays a fill until the end of the pattern. Same as clicking the FILL encoder." },
        { kLoop, "LOOP", "Loops a slice of the pattern while the pattern keeps running underneath." },
        { kProb, "CHANCE", "Scales the chance of every step." },
        { kSwing, "SWING", "Delays every second step for a shuffled groove." },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.help);
        // The lock list has no caption, so its row expects an empty one; its type and place are
        // checked after the loop.
        EXPECT_EQ (caption (r.control), r.caption);
        EXPECT_EQ (at (r.control).getProperties()["help"].toString(), r.help);
    }
    EXPECT_NE (dynamic_cast<trvui::LockList*> (&at (kLocks)), nullptr);
    // These bounds have their centre at (210, 243), the point kLocks clicks on.
    EXPECT_EQ (at (kLocks).getBounds(), juce::Rectangle<int> (10, 150, 400, 186));
}

TEST_F (SeqPageTest, ValueTextsOfTheOwnControls)
{
    // Values halfway between two whole numbers show the even one: 12.5 percent reads 12%, 2.5
    // pulses reads 2 and a rotation of 3.5 reads 4.
    const struct
    {
        juce::Point<int> control;
        float v;
        const char* text;
    } rows[] = {
        { kNote, 3, "+3 st" },        { kNote, 0, "0 st" },          { kNote, -5, "-5 st" },
        { kMicro, 7, "+7/48" },       { kMicro, 0, "0/48" },         { kMicro, -23, "-23/48" },
        { kRepeats, 3, "x3" },        { kChance, 50, "50%" },        { kVel, 127, "127" },
        { kCond, 17, "8:8" },         { kCurve, 6, "Flam" },         { kTrackLen, 64, "64 steps" },
        { kSpeed, 0, "1/8x" },        { kSpeed, 8, "4x" },           { kPlayMode, 11, "Shuffle" },
        { kDensity, 0.4f, "40%" },    { kDensity, 0.125f, "12%" },   { kComplexity, 0.5f, "50%" },
        { kPulses, 2.5f, "2" },       { kEucRotate, 3.5f, "4" },     { kPatLen, 12, "12 x 1/16" },
        { kBeatStyle, 7, "IDM" },     { kBeatStyle, 4, "Drum & Bass" },
    };
    // The condition and curve boxes change nothing without a picked step, so choosing their
    // entries below needs one.
    ctx.pickedStep = kStep;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text);
        // A knob's binding can format any value directly, so the knob itself isn't moved.
        if (const auto* k = dynamic_cast<trvui::Knob*> (&at (r.control)))
        {
            EXPECT_EQ (k->bind.text (r.v), r.text);
            continue;
        }
        // A choice box draws the text of its binding's value: choose the entry, then read the box.
        auto& box = dynamic_cast<trvui::ChoiceBox&> (at (r.control));
        // Menu ids are the index plus one, because JUCE reports 0 for a menu closed without a
        // choice. Condition 17 is therefore chosen with id 18.
        box.menuResult ((int) r.v + 1);
        // The new choice is in the project or the context by now, but the box shows it only after
        // a refresh.
        page.refresh();
        EXPECT_EQ (box.valueText(), r.text);
    }
}

TEST_F (SeqPageTest, ButtonsRunTheirOperationsOnTheSelectedTrackAndPattern)
{
    // Lists the steps that are on, numbered from 1 as on the pads, so step index 0 appears as 1.
    const auto onSteps = [this] {
        juce::Array<int> on;
        for (int i = 0; i < trv::kNumSteps; ++i)
            if (liveStep (i).on != 0)
                on.add (i + 1);
        return on;
    };
    // Takes numbers from 1 as well, so that setup and expectation in a row read alike.
    const auto setOn = [this] (std::initializer_list<int> steps) {
        for (const int s : steps)
            liveStep (s - 1).on = 1;
    };
    // The clip's length, speed and play mode all differ from the defaults, so a paste that copied
    // just the steps would fail.
    trv::TrackSeq clipTrack;
    clipTrack.length = 7;
    clipTrack.speed = 2;
    clipTrack.playMode = 5;
    clipTrack.steps[6].on = 1;
    trv::Pattern clipPattern;
    clipPattern.length = 9;
    clipPattern.tracks[kTrack].steps[0].on = 1;

    // Rotation wraps within the track length: with 4 steps and hits on 1 and 2, one place earlier
    // gives 1 and 4, one place later 2 and 3. Random with density 0 clears steps 1 to 16 and
    // leaves 17, which lies beyond the length. Euclid spreads 5 hits over 16 steps as 1, 5, 8, 11,
    // 14, and rotation 1 moves them to 2, 6, 9, 12, 15.
    const struct
    {
        const char* button;
        juce::Point<int> control;
        std::function<void()> setup;
        std::function<void()> check;
    } rows[] = {
        { "< ROTATE", kRotEarlier, [&] { liveTrack().length = 4; setOn ({ 1, 2 }); },
          [&] { EXPECT_EQ (onSteps(), juce::Array<int> ({ 1, 4 })); } },
        { "ROTATE >", kRotLater, [&] { liveTrack().length = 4; setOn ({ 1, 2 }); },
          [&] { EXPECT_EQ (onSteps(), juce::Array<int> ({ 2, 3 })); } },
        { "track COPY", kTrackCopy, [&] { liveTrack().length = 12; setOn ({ 3 }); },
          [&] {
              // The loop emptied the clipboard before the click, so a clip found here was made by
              // it. The assertion guards the dereference that follows.
              ASSERT_NE (proc.trackClipboard, nullptr);
              EXPECT_TRUE (sameTrack (*proc.trackClipboard, liveTrack()));
              EXPECT_EQ (ctx.toastText, "Track copied");
          } },
        { "track PASTE", kTrackPaste, [&] { proc.trackClipboard = std::make_unique<trv::TrackSeq> (clipTrack); },
          [&] { EXPECT_TRUE (sameTrack (liveTrack(), clipTrack)); } },
        { "track CLEAR", kTrackClear, [&] { liveTrack().length = 12; liveStep (2).vel = 3; setOn ({ 3 }); },
          [&] {
              EXPECT_EQ (onSteps(), juce::Array<int>());
              // Clearing puts whole steps back to their defaults, not just their triggers: the
              // velocity of 3 returns to 100.
              EXPECT_EQ (liveStep (2).vel, 100);
              // A track's length is kept when its steps are cleared, unlike that of a cleared
              // pattern further down.
              EXPECT_EQ (liveTrack().length, 12);
          } },
        { "random GENERATE", kRandomGo, [&] { ctx.randDensity = 0.0f; setOn ({ 1, 5, 16, 17 }); },
          [&] { EXPECT_EQ (onSteps(), juce::Array<int> ({ 17 })); } },
        { "euclid GENERATE", kEuclidGo, [&] { ctx.eucHits = 5.0f; ctx.eucRotate = 1.0f; },
          [&] { EXPECT_EQ (onSteps(), juce::Array<int> ({ 2, 6, 9, 12, 15 })); } },
        { "GENERATE BEAT", kBeatGo, [&] { livePattern().length = 12; liveTrack().length = 12; liveTrack().speed = 6; },
          [&] {
              // The generator writes a 16-step beat at normal speed, so the lengths of 12 and the
              // speed set up here must both be replaced. Speed 4 is the default entry.
              EXPECT_EQ (livePattern().length, 16);
              EXPECT_EQ (liveTrack().length, 16);
              EXPECT_EQ (liveTrack().speed, 4);
          } },
        { "pattern COPY", kPatCopy, [&] { livePattern().length = 11; setOn ({ 8 }); },
          [&] {
              ASSERT_NE (proc.patternClipboard, nullptr);
              EXPECT_EQ (proc.patternClipboard->length, 11);
              EXPECT_TRUE (sameTrack (proc.patternClipboard->tracks[kTrack], liveTrack()));
              EXPECT_EQ (ctx.toastText, "Pattern copied");
          } },
        { "pattern PASTE", kPatPaste, [&] { proc.patternClipboard = std::make_unique<trv::Pattern> (clipPattern); },
          [&] {
              // The length and the hit on step 1 both come from the clip, showing that the paste
              // takes the pattern's own fields along with its tracks.
              EXPECT_EQ (livePattern().length, 9);
              EXPECT_EQ (onSteps(), juce::Array<int> ({ 1 }));
          } },
        { "pattern CLEAR", kPatClear, [&] { livePattern().length = 12; liveTrack().playMode = 2; setOn ({ 4 }); },
          [&] {
              // Clearing a pattern resets its length and the settings of its tracks too; the play
              // mode returns to 0.
              EXPECT_EQ (livePattern().length, 16);
              EXPECT_EQ (liveTrack().playMode, 0);
              EXPECT_EQ (onSteps(), juce::Array<int>());
          } },
        { "CLEAR LOCKS", kClearLocks,
          [&] {
              // The pick is part of this row's setup because the loop removes it for all rows.
              ctx.pickedStep = kStep;
              for (const int k : { 5, 23, 11 })
                  liveStep().addLock (k, 0.5f);
          },
          [&] {
              EXPECT_EQ (liveStep().lockCount, 0);
              // Clearing sets just the count to zero and leaves the entries in place: 11 was the
              // third lock added, so it is still at index 2. As sameStep compares all entries,
              // such a step isn't equal to a fresh one.
              EXPECT_EQ (liveStep().locks[2].param, 11);
          } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.button);
        // Each row starts from a default pattern, empty clipboards and no pick, so rows don't
        // depend on each other. This reset must come before setup(), which may change any of
        // these.
        livePattern() = trv::Pattern();
        proc.trackClipboard.reset();
        proc.patternClipboard.reset();
        ctx.toastText = {};
        ctx.pickedStep = -1;
        r.setup();
        // setup() wrote to the live project, so the copy and then the page are brought up to date
        // before the click.
        ctx.reloadSeq();
        page.refresh();
        perform (r.control, { Gesture::Click });
        r.check();
        EXPECT_TRUE (sameTrack (ctx.seq, liveTrack()));
        EXPECT_EQ (ctx.patLen, livePattern().length);
    }

    // Two requests before the engine's next block leave one.
    engine().fillReq.store (0);
    perform (kFillNow, { Gesture::Click });
    perform (kFillNow, { Gesture::Click });
    EXPECT_EQ (engine().fillReq.load(), 1);
}

// An edit made from the page's copy of the shown track keeps what reached the live project since the
// copy was taken (recording, a faceplate knob, a controller), and the copy shows both at once.
TEST_F (SeqPageTest, EditsApplyToTheLiveProjectAndReloadTheCopy)
{
    // In each row, behind() changes the live project after the copy was taken, so the page still
    // shows the old state when the control is used. The TRIG row with a recorded hit shows the
    // consequence: the button appears off, so the click means on, and the live step, already on,
    // stays at 1. Flipping the live value instead would erase the hit just recorded.
    const struct
    {
        const char* name;
        std::function<void()> behind;
        juce::Point<int> control;
        Gesture gesture;
        std::function<void()> check;
    } rows[] = {
        { "recorded hit, then velocity", [this] { liveStep (9).on = 1; }, kVel, { Gesture::Drag, -40 },
          [this] {
              EXPECT_EQ (liveStep (9).on, 1);
              EXPECT_EQ (liveStep().vel, 90);
          } },
        { "recorded velocity, then condition", [this] { liveStep().vel = 50; }, kCond, { Gesture::Wheel, 1 },
          [this] {
              // The condition edit must write its own field alone; writing back the whole stale
              // step would restore the velocity to 100.
              EXPECT_EQ (liveStep().vel, 50);
              EXPECT_EQ (liveStep().cond, 1);
          } },
        { "knob lock, then TRIG", [this] { liveStep().addLock (trv::TrackParam::cutoff, 900.0f); }, kTrig,
          { Gesture::Click },
          [this] {
              // The lock isn't in the page's copy yet, so it survives only if TRIG leaves the rest
              // of the live step alone.
              EXPECT_EQ (liveStep().lockCount, 1);
              EXPECT_EQ (liveStep().on, 1);
          } },
        { "recorded hit on the picked step, then TRIG", [this] { liveStep().on = 1; }, kTrig, { Gesture::Click },
          [this] { EXPECT_EQ (liveStep().on, 1); } },
        { "knob lock, then CLEAR LOCKS keeps the trigger", [this] { liveStep().on = 1; liveStep().addLock (5, 2.0f); },
          kClearLocks, { Gesture::Click },
          [this] {
              EXPECT_EQ (liveStep().on, 1);
              EXPECT_EQ (liveStep().lockCount, 0);
          } },
        { "track length, then speed", [this] { liveTrack().length = 12; }, kSpeed, { Gesture::Wheel, 1 },
          [this] {
              // Length and speed are fields of the same track record, so this catches a speed edit
              // that stores the whole copied record.
              EXPECT_EQ (liveTrack().length, 12);
              EXPECT_EQ (liveTrack().speed, 5);
          } },
        { "pattern length, then track length", [this] { livePattern().length = 9; }, kTrackLen, { Gesture::Drag, 8 },
          [this] {
              EXPECT_EQ (livePattern().length, 9);
              // Dragging 8 pixels adds 2 steps to the default of 16, while the pattern's own
              // length stays at the 9 set behind the page.
              EXPECT_EQ (liveTrack().length, 18);
          } },
        { "recorded hit, then pattern length", [this] { liveStep (9).on = 1; }, kPatLen, { Gesture::Drag, -16 },
          [this] {
              EXPECT_EQ (liveStep (9).on, 1);
              EXPECT_EQ (livePattern().length, 12);
          } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        livePattern() = trv::Pattern();
        ctx.pickedStep = kStep;
        ctx.reloadSeq();
        page.refresh();
        // Runs after the reload and refresh above and before the gesture; earlier, the change
        // would already be in the copy and the row would prove nothing.
        r.behind();
        perform (r.control, r.gesture);
        r.check();
        // The edit reloads the copy, so it now holds the change from behind as well as the edit
        // itself.
        EXPECT_TRUE (sameTrack (ctx.seq, liveTrack()));
        EXPECT_EQ (ctx.patLen, livePattern().length);
    }
}

// A controller that selects another track between two polls leaves the pick on the track it was made
// on: a step edit in that moment writes no step of either track, and the next poll drops the pick.
TEST_F (SeqPageTest, AStepEditAfterAnotherTrackWasSelectedBehindThePickWritesNothing)
{
    ctx.pickedStep = kStep;
    page.refresh();
    // A copy of the whole pattern, because both the track of the pick and the newly selected one
    // are compared with it.
    const auto before = livePattern();
    // No page.refresh() follows, since that would be the poll that drops the pick and the moment
    // under test would be gone.
    engine().selTrack.store (6);
    const struct
    {
        juce::Point<int> control;
        Gesture gesture;
    } edits[] = { { kVel, { Gesture::Drag, -40 } }, { kCond, { Gesture::Wheel, 2 } }, { kTrig, { Gesture::Click } },
                  { kClearLocks, { Gesture::Click } } };
    for (const auto& e : edits)
    {
        SCOPED_TRACE (caption (e.control));
        perform (e.control, e.gesture);
        // Checks both candidates: the track on which the step was picked, and track 6, which the
        // selection now points to.
        for (const int t : { kTrack, 6 })
            EXPECT_TRUE (sameTrack (livePattern().tracks[t], before.tracks[t])) << t;
    }
}

TEST_F (SeqPageTest, AStepBeyondTheTrackLengthIsEditedAsPicked)
{
    livePattern() = trv::Pattern();
    liveTrack().length = 12;
    ctx.reloadSeq();
    // Indices are zero-based, so with a length of 12 the first step beyond the track is 12, and 63
    // is the last step there is.
    for (const int picked : { 12, 63 })
    {
        ctx.pickedStep = picked;
        perform (kTrig, { Gesture::Click });
        perform (kVel, { Gesture::Drag, -40 });
        // Both edits must land on the picked step itself; an index wrapped or clamped to the
        // length would change a step among the first 12.
        EXPECT_EQ (liveStep (picked).on, 1) << picked;
        EXPECT_EQ (liveStep (picked).vel, 90) << picked;
    }
}

TEST_F (SeqPageTest, NotesSayWhatTheGeneratorsAndPerformanceControlsDo)
{
    expectNotes ({
        { { 438, 112, 100, 14 }, 10.5f, true, "RANDOM" },
        { { 628, 112, 100, 14 }, 10.5f, true, "EUCLIDEAN" },
        { { 438, 214, 400, 122 }, 11.5f, false,
          "Every track has its own length, speed and play mode. The pads show the selected track: 64 steps, left to "
          "right, top to bottom.\n\nREC + PLAY records pads, MIDI notes and knob moves into the pattern." },
        { { 866, 112, 100, 14 }, 10.5f, true, "FILL" },
        { { 1086, 112, 100, 14 }, 10.5f, true, "STEP LOOP" },
        { { 866, 214, 464, 122 }, 11.5f, false,
          "FILL plays steps whose condition is Fill, plus rolls, builds, stutters, random hits or a drop.\nSTEP LOOP "
          "repeats a slice of the pattern while the pattern keeps running underneath, so it drops back in on time.\n"
          "CHANCE scales the probability of every step at once." },
    });
    // The three sections are 8 pixels apart and together span 1340 pixels: 428 follows 420, 856
    // follows 848, and 856 plus 484 ends at 1340.
    const juce::Rectangle<int> boxes[] = { { 0, 0, 420, 346 }, { 428, 0, 420, 346 }, { 856, 0, 484, 346 } };
    // Asserted before the loop, which indexes the page's sections by the number of boxes.
    ASSERT_EQ (page.getSections().size(), std::size (boxes));
    for (size_t i = 0; i < std::size (boxes); ++i)
        EXPECT_EQ (page.getSections()[i].box, boxes[i]);
}

// A poll with nothing changed repaints nothing; picking a step repaints what shows the step.
TEST_F (SeqPageTest, APollRepaintsOnlyWhatChanged)
{
    // Brings the page up to date first, so the poll measured below really has nothing new to show.
    page.refresh();
    watchRepaints();

    // Reading the list also empties it, so this call throws away whatever was noted before the
    // quiet poll.
    repainted();
    page.refresh();
    EXPECT_TRUE (repainted().isEmpty());

    liveStep().on = 1;
    liveStep().vel = 64;
    ctx.reloadSeq();
    // Picking the step also enables the step knobs, which is why all five are expected in the list
    // and not just VELOCITY, whose value was set above.
    ctx.pickedStep = kStep;
    page.refresh();
    const auto list = repainted();
    for (const auto p : { kTrig, kVel, kChance, kRepeats, kNote, kMicro })
        EXPECT_TRUE (list.contains (&at (p))) << caption (p);
    // The page draws the section titles itself, and the STEP title now names the picked step.
    EXPECT_TRUE (list.contains (&page));
    // Track length and swing don't depend on the pick, so repainting them would be wasted work on
    // each change.
    EXPECT_FALSE (list.contains (&at (kTrackLen)));
    EXPECT_FALSE (list.contains (&at (kSwing)));
}

// Each choice box offers its whole list, the current entry ticked; choosing an entry sets that index.
TEST_F (SeqPageTest, ChoiceMenusListTheirNamesAndTickTheCurrentEntry)
{
    // The entries set from here on match the "current" column of the table, and are written past
    // the controls so that the menus have to read them back.
    livePattern() = trv::Pattern();
    liveStep().cond = 7;
    liveStep().curve = 6;
    liveTrack().speed = 0;
    liveTrack().playMode = 11;
    ctx.reloadSeq();
    // Needed for the condition and curve boxes, which have no step to read or write otherwise.
    ctx.pickedStep = kStep;
    ctx.beatStyle = 5;
    proc.globalRaw[trv::GlobalParam::loop]->store (6);
    const struct
    {
        juce::Point<int> control;
        const juce::StringArray& names;
        // The two differ in each row, so a choice that had no effect would be noticed.
        int current, chosen;
        std::function<int()> read;
    } boxes[] = {
        { kCond, trv::Names::conditions, 7, 17, [this] { return (int) liveStep().cond; } },
        { kCurve, trv::Names::curves, 6, 0, [this] { return (int) liveStep().curve; } },
        { kSpeed, trv::Names::speeds, 0, 8, [this] { return (int) liveTrack().speed; } },
        { kPlayMode, trv::Names::playModes, 11, 1, [this] { return (int) liveTrack().playMode; } },
        { kBeatStyle, trv::Names::beatStyles, 5, 7, [this] { return (int) ctx.beatStyle; } },
        { kFillType, trv::Names::fillTypes, 1, 0,
          [this] { return (int) proc.globalRaw[trv::GlobalParam::filltype]->load(); } },
        { kLoop, trv::Names::loops, 6, 3, [this] { return (int) proc.globalRaw[trv::GlobalParam::loop]->load(); } },
    };
    for (const auto& b : boxes)
    {
        SCOPED_TRACE (b.names[b.current]);
        auto& box = dynamic_cast<trvui::ChoiceBox&> (at (b.control));
        const auto menu = box.valueMenu();
        EXPECT_EQ (menuItems (menu).size(), b.names.size());
        // Counts along with the iterator, so the same number checks the id, the name and the tick
        // of an entry.
        int i = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++i)
        {
            EXPECT_EQ (it.getItem().itemID, i + 1);
            EXPECT_EQ (it.getItem().text, b.names[i]);
            // Compared for each entry, so exactly one may be ticked and it has to be the current
            // one.
            EXPECT_EQ (it.getItem().isTicked, i == b.current) << i;
        }
        // Passes the id that the menu would report, the index plus one: the last condition, 17,
        // goes in as 18 and must be stored as 17.
        box.menuResult (b.chosen + 1);
        EXPECT_EQ (b.read(), b.chosen);
    }
}
} // namespace
