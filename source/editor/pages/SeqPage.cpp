// The SEQUENCER page: step, track and pattern sections with their controls, tools and live titles.
#include "editor/pages/SeqPage.h"

#include "editor/Ctx.h"
#include "editor/Knob.h"
#include "editor/pages/Btn.h"
#include "editor/pages/ChoiceBox.h"
#include "editor/pages/LockList.h"
#include "editor/pages/SequenceTools.h"
#include "model/Instruments.h"
#include "model/Names.h"

#include <cmath>

namespace trvui
{
namespace
{
using EngineLock = juce::SpinLock::ScopedLockType;

// Shown integers round halves to the even neighbour.
int nearest (float v)
{
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (v);
}

// The entry of a list at v rounded, clamped to the list.
juce::String entry (const juce::StringArray& list, float v)
{
    // Rounding comes before the clamp: 2.6 picks entry 3, and a value below 0 shows the first
    // entry rather than an empty text.
    return list[juce::jlimit (0, list.size() - 1, nearest (v))];
}

// Only the plus has to be added, as a negative number brings its own sign: 3 with " st" gives "+3
// st", -3 gives "-3 st" and 0 gives "0 st".
juce::String signedText (float v, const char* unit)
{
    return (v > 0.0f ? "+" : "") + juce::String (nearest (v)) + unit;
}

// Takes a fraction, not a percentage: 0.4 is shown as "40%".
juce::String percent (float v)
{
    return juce::String (nearest (100.0f * v)) + "%";
}

// Adds no unit, so callers can append their own, as in "16 steps" or "x2".
juce::String whole (float v)
{
    return juce::String (nearest (v));
}

// The record and the byte type of a field pointer.
template <typename Pointer>
struct FieldOf;

// Matches a pointer to a data member and takes it apart, so readField and writeField need just the
// field as their template argument: &trv::Step::vel gives trv::Step as Record and the type of vel
// as Byte.
template <typename R, typename B>
struct FieldOf<B R::*>
{
    using Record = R;
    using Byte = B;
};

// A field of a step or sequence is read as its integer and written as v truncated towards zero, kept in
// the field's byte.
template <auto Field>
float readField (const typename FieldOf<decltype (Field)>::Record& r)
{
    return (float) (r.*Field);
}

// The value passes through int because converting a negative float straight to an unsigned type is
// undefined, while int to a byte type is not. So a Note of -24 is converted in a defined way
// whatever the signedness of the field.
template <auto Field>
void writeField (typename FieldOf<decltype (Field)>::Record& r, float v)
{
    r.*Field = (typename FieldOf<decltype (Field)>::Byte) (int) v;
}

const char* const kTrackNote = "Every track has its own length, speed and play mode. The pads show the selected "
                               "track: 64 steps, left to right, top to bottom.\n\n"
                               "REC + PLAY records pads, MIDI notes and knob moves into the pattern.";
const char* const kPerformNote =
    "FILL plays steps whose condition is Fill, plus rolls, builds, stutters, random hits or a drop.\n"
    "STEP LOOP repeats a slice of the pattern while the pattern keeps running underneath, so it drops back in "
    "on time.\n"
    "CHANCE scales the probability of every step at once.";
} // namespace

// Lays out the three sections with a few local helpers. Controls are bound to functions rather
// than values: step and track fields are read from ctx.seq, the shown copy, and written to the
// live project, after which the copy is reloaded. Generator settings live in ctx and global
// parameters come through ctx.globalBind. The helpers are used during construction alone, but the
// functions they hand to the controls run later and may hold nothing local by reference.
SeqPage::SeqPage (Ctx& c) : Page (c)
{
    const auto knob = [this] (juce::Rectangle<int> box, Bind b) { return add<Knob> (box, ctx, std::move (b), Knob::OnPage); };
    const auto choice = [this] (juce::Rectangle<int> box, Bind b, const juce::StringArray& list)
    {
        // The binding keeps a pointer to the list, so the list must outlive the control. The lists
        // in trv::Names are passed here; a temporary would leave the pointer dangling.
        b.choices = &list;
        return add<ChoiceBox> (box, ctx, std::move (b));
    };
    // Returns the button so that the caller can add more to it, as TRIG does with its lit test.
    const auto button = [this] (juce::Rectangle<int> box, const char* label, const char* help, std::function<void()> action)
    {
        auto* b = add<Btn> (box, label, help);
        b->onClick = std::move (action);
        return b;
    };
    // Binds a generator setting held in ctx. Capturing member by reference reaches the ctx field
    // itself, not the parameter of this helper, so the functions stay valid for as long as ctx
    // does. Turning such a control stores a number; no step changes until a GENERATE button is
    // pressed.
    const auto setting = [this] (const char* name, const char* caption, float min, float max, float def, bool integer,
                                 float& member, std::function<juce::String (float)> text, const char* help)
    {
        return ctx.custom (name, caption, min, max, def, integer, [&member] { return member; },
                           [&member] (float v) { member = v; }, std::move (text), help);
    };
    // Binds a field of the selected track. Reading uses the copy in ctx.seq while writing goes
    // through ctx.editTrack. Plain function pointers are enough for read and write because the
    // readField and writeField instances carry no state, and they are captured by value since the
    // parameters end with the call.
    const auto seqField = [this] (const char* name, const char* caption, float min, float max, float def,
                                  float (*read) (const trv::TrackSeq&), void (*write) (trv::TrackSeq&, float),
                                  std::function<juce::String (float)> text,
                                  const char* help)
    {
        return ctx.custom (name, caption, min, max, def, true, [this, read] { return read (ctx.seq); },
                           [this, write] (float v) { ctx.editTrack ([write, v] (trv::TrackSeq& s) { write (s, v); }); },
                           std::move (text), help);
    };

    // STEP
    section ("STEP", 0, 420, 0, 346, [this]
             {
                 if (ctx.pickedStep < 0)
                     return juce::String ("STEP  -  none picked (right-click a pad)");
                 return "STEP " + juce::String (ctx.pickedStep + 1) + "  -  TRACK " + juce::String (ctx.selectedTrack() + 1);
             });
    auto* trig = button ({ 10, 34, 56, 24 }, "TRIG",
                         "Whether the step plays a hit. A step that's off but has locks still applies them (a trigless lock).",
                         [this]
                         {
                             // Switches what the button shows, so a hit recorded since the last poll stays.
                             const uint8_t on = pickedOn() ? 0 : 1;
                             editPickedStep ([on] (trv::Step& s) { s.on = on; });
                         });
    // Reads the copy, the same source the press uses to choose the new value, so what lights up
    // and what gets flipped agree.
    trig->lit = [this] { return pickedOn(); };
    // The value is an index into trv::Names::conditions, so the range 0 to 17 and the order of
    // that list belong together. The other choices on this page work the same way with their own
    // lists.
    choice ({ 76, 22, 116, 36 },
            stepBind ("Condition", "CONDITION", 0, 17, 0, readField<&trv::Step::cond>, writeField<&trv::Step::cond>,
                      [] (float v) { return entry (trv::Names::conditions, v); },
                      "When the step plays: always, only during fills, on the first pass, after the previous conditional "
                      "step, or on given cycles (1:4 = first of every four passes)."),
            trv::Names::conditions);
    choice ({ 200, 22, 116, 36 },
            stepBind ("Repeat Curve", "REPEAT CURVE", 0, 6, 0, readField<&trv::Step::curve>,
                      writeField<&trv::Step::curve>, [] (float v) { return entry (trv::Names::curves, v); },
                      "Velocity shape of the step's repeats: ramps, peaks, alternating, random, or a flam (grace notes "
                      "packed before the hit)."),
            trv::Names::curves);
    // Zeroes the count and leaves the other fields of the step alone, so its trigger, velocity and
    // timing survive.
    button ({ 324, 34, 88, 24 }, "CLEAR LOCKS", "Remove every lock from the picked step.",
            [this] { editPickedStep ([] (trv::Step& s) { s.lockCount = 0; }); });
    // The range starts at 1, so the knob cannot give a step velocity 0; switching a step off is
    // left to TRIG.
    knob ({ 10, 66, 64, 74 }, stepBind ("Velocity", "VELOCITY", 1, 127, 100, readField<&trv::Step::vel>,
                                        writeField<&trv::Step::vel>, whole, "How hard the step hits."));
    knob ({ 74, 66, 64, 74 },
          stepBind ("Step Chance", "CHANCE", 0, 100, 100, readField<&trv::Step::chance>,
                    writeField<&trv::Step::chance>, [] (float v) { return whole (v) + "%"; },
                    "Probability that the step plays. The CHANCE encoder scales every step at once when no step is picked."));
    knob ({ 138, 66, 64, 74 },
          stepBind ("Repeats", "REPEATS", 1, 8, 1, readField<&trv::Step::repeats>, writeField<&trv::Step::repeats>,
                    [] (float v) { return "x" + whole (v); }, "Plays the step up to 8 times inside its slot (ratchets / sub-steps)."));
    knob ({ 202, 66, 64, 74 },
          stepBind ("Note", "NOTE", -24, 24, 0, readField<&trv::Step::note>, writeField<&trv::Step::note>,
                    [] (float v) { return signedText (v, " st"); }, "Transposes this step, for basslines and melodies."));
    // At most 23/48 either way keeps the nudge under half a step. A value of 12 shows as "+12/48",
    // a quarter of a step late.
    knob ({ 266, 66, 64, 74 },
          stepBind ("Micro Timing", "MICRO", -23, 23, 0, readField<&trv::Step::micro>, writeField<&trv::Step::micro>,
                    [] (float v) { return signedText (v, "/48"); }, "Nudges the step early or late, in 48ths of a step."));
    add<LockList> ({ 10, 150, 400, 186 }, ctx);

    // TRACK
    section ("TRACK", 428, 420, 0, 346, [this]
             {
                 const int t = ctx.selectedTrack();
                 // The parameter holds the instrument number as a float, so it is rounded before
                 // the look-up. The title is worked out anew when asked for and follows the
                 // track's own instrument, not a lock on a step.
                 const auto& inst = trv::instrument ((int) roundAway (ctx.proc->trackRaw[t][trv::TrackParam::inst]->load()));
                 // The name is decoded as UTF-8 explicitly, because the plain juce::String
                 // constructor for char pointers expects ASCII.
                 return "TRACK " + juce::String (t + 1) + "  -  " + juce::String::fromUTF8 (inst.name).toUpperCase();
             });
    // The lower limit of 1 keeps this knob from producing an empty track, which the wrap-around
    // sums in the step tools could not divide by.
    knob ({ 438, 22, 64, 74 },
          seqField ("Track Length", "LENGTH", 1, 64, 16, readField<&trv::TrackSeq::length>,
                    writeField<&trv::TrackSeq::length>, [] (float v) { return whole (v) + " steps"; },
                    "Steps in this track, 1 to 64. Give tracks different lengths for polyrhythms."));
    choice ({ 514, 26, 100, 36 },
            seqField ("Track Speed", "SPEED", 0, 8, 4, readField<&trv::TrackSeq::speed>,
                      writeField<&trv::TrackSeq::speed>, [] (float v) { return entry (trv::Names::speeds, v); },
                      "How fast this track steps compared with the tempo."),
            trv::Names::speeds);
    choice ({ 624, 26, 120, 36 },
            seqField ("Play Mode", "PLAY MODE", 0, 11, 0, readField<&trv::TrackSeq::playMode>,
                      writeField<&trv::TrackSeq::playMode>, [] (float v) { return entry (trv::Names::playModes, v); },
                      "The order the track runs through its steps."),
            trv::Names::playModes);
    button ({ 514, 70, 74, 24 }, "< ROTATE", "Shift every step one place earlier.", [this] { shiftSteps (ctx, -1); });
    button ({ 592, 70, 74, 24 }, "ROTATE >", "Shift every step one place later.", [this] { shiftSteps (ctx, 1); });
    button ({ 674, 70, 52, 24 }, "COPY", "Copy this track's steps.", [this] { copyTrack (ctx); });
    button ({ 730, 70, 52, 24 }, "PASTE", "Paste the copied steps onto this track.", [this] { pasteTrack (ctx); });
    button ({ 786, 70, 52, 24 }, "CLEAR", "Erase this track's steps.", [this] { clearTrack (ctx); });
    note ("RANDOM", { 438, 112, 100, 14 }, 10.5f, true);
    // The setting is a fraction from 0 to 1 and is shown as a percentage, so the default 0.4 reads
    // "40%". randomFill passes it on as the density.
    knob ({ 438, 128, 64, 74 }, setting ("Random Density", "DENSITY", 0, 1, 0.4f, false, ctx.randDensity, percent,
                                         "How many steps the random generator fills."));
    button ({ 508, 160, 90, 24 }, "GENERATE", "Fill this track with a random rhythm (within its length).",
            [this] { randomFill (ctx); });
    note ("EUCLIDEAN", { 628, 112, 100, 14 }, 10.5f, true);
    // The range covers the longest track. euclidFill limits the number to the track's length, so
    // 64 pulses on a 16-step track fill its 16 steps.
    knob ({ 628, 128, 64, 74 }, setting ("Euclid Pulses", "PULSES", 0, 64, 5, true, ctx.eucHits, whole,
                                         "Hits spread as evenly as possible across the track's length."));
    // A rotation beyond the track's length wraps round: 20 on a 16-step track is the same as 4.
    knob ({ 692, 128, 64, 74 }, setting ("Euclid Rotate", "ROTATE", 0, 63, 0, true, ctx.eucRotate, whole,
                                         "Shifts the Euclidean pattern."));
    button ({ 760, 160, 78, 24 }, "GENERATE", "Write a Euclidean rhythm onto this track.", [this] { euclidFill (ctx); });
    note (kTrackNote, { 438, 214, 400, 122 }, 11.5f, false);

    // PATTERN / PERFORM
    section ("PATTERN  /  PERFORM", 856, 484, 0, 346,
             [this] { return "PATTERN " + juce::String (ctx.currentPattern() + 1) + "  /  PERFORM"; });
    // Shows ctx.patLen, which setPatternLength does not write itself; it changes the live pattern
    // and then calls ctx.reloadSeq. A length of 16 is sixteen 16th notes, one bar of 4/4.
    knob ({ 866, 22, 64, 74 },
          ctx.custom ("Pattern Length", "LENGTH", 1, 64, 16, true, [this] { return (float) ctx.patLen; },
                      [this] (float v) { setPatternLength (v); }, [] (float v) { return whole (v) + " x 1/16"; },
                      "How long the pattern lasts (in 16th notes) before a chain, song or queued pattern moves on. Tracks "
                      "loop on their own lengths inside it."));
    choice ({ 942, 26, 120, 36 },
            setting ("Beat Style", "BEAT GENERATOR", 0, 7, 0, true, ctx.beatStyle,
                     [] (float v) { return entry (trv::Names::beatStyles, v); }, "Style for the beat generator."),
            trv::Names::beatStyles);
    knob ({ 1070, 22, 64, 74 }, setting ("Beat Complexity", "COMPLEXITY", 0, 1, 0.5f, false, ctx.beatComplexity, percent,
                                         "How busy the generated beat is."));
    button ({ 1142, 38, 112, 24 }, "GENERATE BEAT",
            "Writes a whole new beat into this pattern, matched to the instruments on each track.",
            [this] { generateBeat (ctx); });
    button ({ 942, 70, 52, 24 }, "COPY", "Copy this pattern.", [this] { copyPattern (ctx); });
    button ({ 998, 70, 52, 24 }, "PASTE", "Paste the copied pattern here.", [this] { pastePattern (ctx); });
    button ({ 1262, 38, 66, 24 }, "CLEAR", "Erase this pattern.", [this] { clearPattern (ctx); });
    note ("FILL", { 866, 112, 100, 14 }, 10.5f, true);
    // The choice helper is bypassed here because it would set the list; this binding is used just
    // as ctx.globalBind returns it.
    add<ChoiceBox> (juce::Rectangle<int> { 866, 128, 120, 36 }, ctx, ctx.globalBind (trv::GlobalParam::filltype));
    knob ({ 994, 124, 64, 74 }, ctx.globalBind (trv::GlobalParam::fillamt));
    // The request is a flag, not a counter: pressing again before the engine has taken it leaves
    // it at 1 and asks for no second fill.
    button ({ 866, 170, 120, 24 }, "FILL NOW", "Plays a fill until the end of the pattern. Same as clicking the FILL encoder.",
            [this] { ctx.engine->fillReq.exchange (1); });
    note ("STEP LOOP", { 1086, 112, 100, 14 }, 10.5f, true);
    add<ChoiceBox> (juce::Rectangle<int> { 1086, 128, 110, 36 }, ctx, ctx.globalBind (trv::GlobalParam::loop));
    knob ({ 1204, 124, 64, 74 }, ctx.globalBind (trv::GlobalParam::prob));
    knob ({ 1268, 124, 64, 74 }, ctx.globalBind (trv::GlobalParam::swing));
    note (kPerformNote, { 866, 214, 464, 122 }, 11.5f, false);
}

// Wraps the two callbacks in a custom integer binding. With no step picked, or an index past the
// last step, reading gives def, so the velocity knob rests at 100 and CONDITION at its first
// entry. read and write are copied into the binding, which is used long after this call has
// returned.
Bind SeqPage::stepBind (const juce::String& name, const juce::String& caption, float min, float max, float def,
                        std::function<float (const trv::Step&)> read, std::function<void (trv::Step&, float)> write,
                        std::function<juce::String (float)> text, const juce::String& help)
{
    auto b = ctx.custom (
        name, caption, min, max, def, true,
        [this, read, def] { return ctx.pickedStep >= 0 && ctx.pickedStep < trv::kNumSteps ? read (ctx.seq.steps[ctx.pickedStep]) : def; },
        [this, write] (float v)
        {
            // Without a pick nothing is written and the toast tells the user what to do. In the
            // other branch write can be captured by reference, because editPickedStep calls the
            // edit before it returns and does not keep it.
            if (ctx.pickedStep < 0)
                ctx.toast ("Pick a step first: right-click a pad");
            else
                editPickedStep ([&write, v] (trv::Step& s) { write (s, v); });
        },
        std::move (text), help);
    // Asked for when needed, so the control follows the pick without the page having to tell it.
    b.enabled = [this] { return ctx.pickedStep >= 0; };
    return b;
}

// The range checks come first and cut the expression short, so the steps are not indexed with -1.
// No lock is needed, as this reads the copy and not the live project.
bool SeqPage::pickedOn() const
{
    return ctx.pickedStep >= 0 && ctx.pickedStep < trv::kNumSteps && ctx.seq.steps[ctx.pickedStep].on != 0;
}

void SeqPage::editPickedStep (const std::function<void (trv::Step&)>& edit)
{
    // The track is read once, so the one checked against the pick is also the one edited, even if
    // the selection changes in between.
    const int t = ctx.selectedTrack();
    if (! ctx.pickApplies (t))
        return;
    const int p = ctx.currentPattern();
    {
        // The inner block releases the lock before the copy is reloaded. juce::SpinLock is not
        // re-entrant, so an edit passed in must not take it again, and it should be short because
        // the lock is held while it runs.
        const EngineLock lock (ctx.engine->lock);
        edit (ctx.proc->project->patterns[p].tracks[t].steps[ctx.pickedStep]);
    }
    ctx.reloadSeq();
}

// v is truncated through int into the length byte. The knob's range of 1 to 64 fits; nothing is
// clamped here, so another caller would have to keep to that range itself.
void SeqPage::setPatternLength (float v)
{
    const int p = ctx.currentPattern();
    {
        const EngineLock lock (ctx.engine->lock);
        ctx.proc->project->patterns[p].length = (uint8_t) (int) v;
    }
    ctx.reloadSeq();
}
} // namespace trvui
