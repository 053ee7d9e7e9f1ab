// The encoder row: kit X and Y, performance and mixing encoders, the step encoders, tempo and PAGE.
#include "editor/Root.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/Names.h"
#include "plugin/DrumProcessor.h"
#include "plugin/ParamWrite.h"

namespace trvui
{
namespace
{
using namespace trv::GlobalParam;

// Values from the row's bindings are whole numbers; halves go to the even neighbour.
int whole (float v)
{
    // Rounding instead of casting keeps a value such as 2.9999 from falling to 2. It follows the
    // current rounding mode, by default nearest even: 2.5 gives 2 and 3.5 gives 4.
    return int (std::nearbyint (v));
}

juce::String kitText (const Ctx& ctx, float v)
{
    // Binding by reference keeps the array type, so sizeof below is the size of the name field.
    // strnlen stops there even if the name fills it without a terminating zero.
    const auto& name = ctx.proc->project->kits[std::clamp (whole (v), 0, trv::kNumKits - 1)].name;
    const auto shown = juce::String::fromUTF8 (name, int (strnlen (name, sizeof (name))));
    return "Kit " + juce::String (whole (v) + 1) + "  " + shown;
}

// The picked step of the selected track, -1 when none is picked or the track changed since it was picked.
int pickedStep (const Ctx& ctx)
{
    return ctx.pickApplies (ctx.selectedTrack()) ? ctx.pickedStep : -1;
}

juce::String stepPrefix (int step)
{
    return "step " + juce::String (step + 1) + "  ";
}

// Sets one field of the picked step in the project, under the engine's lock, then in the snapshot.
template <typename Edit>
void editPickedStep (Ctx& ctx, Edit edit)
{
    // Does nothing without a pick. The edit runs twice, once on the project and once on the
    // snapshot, so it must give the same result both times and have no other effect.
    const int step = pickedStep (ctx);
    if (step < 0)
        return;
    const int pattern = ctx.currentPattern();
    const int track = ctx.selectedTrack();
    {
        // The audio thread spins on this lock, so the edit should do no more than store a field:
        // no allocation and no calls into the interface.
        const juce::SpinLock::ScopedLockType hold (ctx.engine->lock);
        edit (ctx.proc->project->patterns[pattern].tracks[track].steps[step]);
    }
    // Without this the encoder would read back the old value until the next reload of the
    // snapshot.
    edit (ctx.seq.steps[step]);
}

float globalValue (const Ctx& ctx, int g)
{
    return ctx.proc->globalRaw[g]->load();
}

void setGlobal (Ctx& ctx, int g, float v)
{
    trv::gestureWrite (*ctx.proc->globalParams[g], v);
}

// Kits count from 0 here and from 1 in the text, so 0 to 63 reads as 1 to 64. The lambdas hold the
// context by reference, which works because the root destroys its encoders before it.
Bind kitXBind (Ctx& ctx)
{
    return ctx.custom (
        "Kit X", "X", 0.0f, 63.0f, 0.0f, true, [&ctx] { return float (ctx.proc->curKit); },
        [&ctx] (float v) { ctx.proc->selectKit (whole (v)); }, [&ctx] (float v) { return kitText (ctx, v); },
        "X: the kit you're playing and editing (64 per project). Drag to change kit; it switches without stopping.");
}

Bind kitYBind (Ctx& ctx)
{
    // Unlike X, which goes through the processor's selectKit, Y is stored straight into the
    // engine's atomic.
    return ctx.custom (
        "Kit Y", "Y", 0.0f, 63.0f, 1.0f, true, [&ctx] { return float (ctx.engine->kitY.load()); },
        [&ctx] (float v) { ctx.engine->kitY = whole (v); }, [&ctx] (float v) { return kitText (ctx, v); },
        "Y: the kit the fader morphs towards.");
}

// An encoder that only clicks: dragging it changes nothing.
Bind settingsBind (Ctx& ctx)
{
    // The getter returns a constant and the setter is empty, so nothing is stored. buildEncoders
    // supplies the click and the centre text.
    return ctx.custom (
        "Settings", "SETTINGS", 0.0f, 1.0f, 0.0f, true, [] { return 0.0f; }, [] (float) {},
        [] (float) { return juce::String(); }, "SETTINGS: click for sync, MIDI, project save/load and a quick guide.");
}

// What a step encoder does with a step picked (a field of that step) and without one.
struct StepEncoder
{
    // The step value is read from the snapshot, so no lock is needed for it.
    std::function<float (const trv::Step&)> stepValue;
    // Runs under the engine's lock through editPickedStep and gets the value already rounded.
    std::function<void (trv::Step&, int)> setStep;
    std::function<float()> unpickedValue;
    // Gets the encoder's value unrounded, unlike setStep.
    std::function<void (float)> setUnpicked;
};

Bind stepBind (Ctx& ctx, const char* name, const char* label, float min, float max, float def, StepEncoder e,
               std::function<juce::String (float)> text, const char* help)
{
    // Both lambdas take their own copy of e, since the parameter is gone once this returns. The
    // pick is looked up on every call, so one encoder changes meaning as soon as a step is picked
    // or dropped.
    const auto get = [&ctx, e]
    {
        const int step = pickedStep (ctx);
        return step >= 0 ? e.stepValue (ctx.seq.steps[step]) : e.unpickedValue();
    };
    const auto set = [&ctx, e] (float v)
    {
        if (pickedStep (ctx) >= 0)
            editPickedStep (ctx, [&e, v] (trv::Step& s) { e.setStep (s, whole (v)); });
        else
            e.setUnpicked (v);
    };
    return ctx.custom (name, label, min, max, def, true, get, set, std::move (text), help);
}

// With a step picked, the step's chance; without, the global chance that scales every step.
Bind chanceBind (Ctx& ctx)
{
    // Clamped before the narrowing cast, so an out of range value cannot wrap in the 8-bit field.
    StepEncoder e { [] (const trv::Step& s) { return float (s.chance); },
                    [] (trv::Step& s, int v) { s.chance = uint8_t (std::clamp (v, 0, 100)); },
                    [&ctx] { return 100.0f * globalValue (ctx, prob); },
                    [&ctx] (float v) { setGlobal (ctx, prob, v / 100.0f); } };
    const auto text = [&ctx] (float v)
    {
        const int step = pickedStep (ctx);
        return (step >= 0 ? stepPrefix (step) : juce::String ("all steps  ")) + juce::String (whole (v)) + "%";
    };
    return stepBind (ctx, "Chance", "CHANCE", 0.0f, 100.0f, 100.0f, std::move (e), text,
                     "CHANCE: with a step picked, the probability that it plays. With none picked, scales the "
                     "chance of every step.");
}

// With a step picked, its repeats less one; without, the step loop (positions 0..6; 7 also means 1/32).
Bind repeatBind (Ctx& ctx)
{
    // Stored as 1 to 8 but turned as 0 to 7: position 3 stores 4 and reads "x4". A step therefore
    // cannot be set to zero repeats.
    StepEncoder e { [] (const trv::Step& s) { return float (s.repeats - 1); },
                    [] (trv::Step& s, int v) { s.repeats = uint8_t (std::clamp (v, 0, 7) + 1); },
                    [&ctx] { return globalValue (ctx, loop); },
                    [&ctx] (float v) { setGlobal (ctx, loop, std::min (v, 6.0f)); } };
    const auto text = [&ctx] (float v)
    {
        const int step = pickedStep (ctx);
        if (step >= 0)
            return stepPrefix (step) + "x" + juce::String (whole (v) + 1);
        return "step loop  " + trv::Names::loops[std::clamp (whole (v), 0, 6)];
    };
    return stepBind (ctx, "Repeat", "REPEAT", 0.0f, 7.0f, 0.0f, std::move (e), text,
                     "REPEAT: with a step picked, how many times it retriggers (ratchets). With none picked, the "
                     "step loop: repeats a slice of the pattern live.");
}

// The picked step's micro-timing in 48ths of a step; without a pick it refuses.
Bind micromoveBind (Ctx& ctx)
{
    // The limit of 23 stays just under half a step, which would be 24. A setting of 12 is a
    // quarter of a step late, -12 a quarter early.
    StepEncoder e { [] (const trv::Step& s) { return float (s.micro); },
                    [] (trv::Step& s, int v) { s.micro = int8_t (std::clamp (v, -23, 23)); }, [] { return 0.0f; },
                    [&ctx] (float) { ctx.toast ("Pick a step first: right-click a pad"); } };
    const auto text = [&ctx] (float v)
    {
        const int step = pickedStep (ctx);
        if (step < 0)
            return juce::String ("pick a step first");
        // Only positive values need a sign added, as negative ones carry their own: "+12/48" and
        // "-12/48".
        return stepPrefix (step) + (whole (v) > 0 ? "+" : "") + juce::String (whole (v)) + "/48";
    };
    return stepBind (ctx, "Micromove", "MICROMOVE", -23.0f, 23.0f, 0.0f, std::move (e), text,
                     "MICROMOVE: nudges the picked step early or late, in 48ths of a step.");
}
} // namespace

// A caption replaces the binding's own label, and an empty one leaves it alone. This happens
// before the binding is moved into the knob. The array owns the knob and stores a pointer, so the
// returned reference stays valid as more are added.
Knob& Root::addEncoder (Bind bind, int x, const juce::String& caption, std::function<void()> onClick)
{
    if (caption.isNotEmpty())
        bind.label = [caption] { return caption; };
    auto* knob = encoders.add (new Knob (ctx, std::move (bind), Knob::Encoder));
    addAndMakeVisible (knob);
    knob->setBounds (x, 446, 70, 82);
    knob->onClick = std::move (onClick);
    return *knob;
}

// Dragging PAGE flips through closed and the seven pages; a click reopens the page last opened.
Bind Root::pageBind()
{
    // The range starts at -1 so that closed is a position of its own, one step before page 0.
    // Values go through showPage, which also records the page for the next click.
    return ctx.custom (
        "Page", "PAGE", -1.0f, 6.0f, -1.0f, true, [this] { return float (ctx.page); },
        [this] (float v) { showPage (whole (v)); },
        [] (float v)
        {
            return v < 0.0f ? juce::String ("closed")
                            : juce::String (kPageNames[std::clamp (whole (v), 0, kNumPages - 1)]);
        },
        "PAGE: click to open or close the editing pages. Drag to flip through them: Track, Sequencer, Effects, "
        "Master, Song, Samples, Settings.");
}

// Knobs are 70 wide and mostly 74 apart. The fader takes the space between Y, which ends at 174,
// and FILL at 382.
void Root::buildEncoders()
{
    // Replaces the plain value with a text in the middle of the knob. It is a function, so it can
    // follow changes made elsewhere.
    const auto withCentre = [] (Knob& knob, std::function<juce::String()> centre)
    {
        knob.hideValue = true;
        knob.centreText = std::move (centre);
    };
    const auto withHelp = [] (Knob& knob, const char* help) { knob.getProperties().set ("help", help); };

    withCentre (addEncoder (kitXBind (ctx), 30, "X", {}), [this] { return juce::String (ctx.proc->curKit + 1); });
    withCentre (addEncoder (kitYBind (ctx), 104, "Y", {}),
                [this] { return juce::String (ctx.engine->kitY.load() + 1); });
    xfader.setBounds (180, 446, 198, 82);

    const auto fill = [this]
    {
        // Sets a request flag for the engine. A second click before it is taken leaves it at 1, so
        // requests do not pile up.
        ctx.engine->fillReq.exchange (1);
        ctx.toast ("Fill until the end of the pattern");
    };
    withHelp (addEncoder (ctx.globalBind (fillamt), 382, "FILL", fill),
              "FILL: click for a fill that runs to the end of the pattern. Drag to set how busy fills are. Fill "
              "type is on the SEQUENCER page.");
    withHelp (addEncoder (ctx.globalBind (fx1ret), 456, "FX1", [this] { togglePage (2); }),
              "FX1: drag for the return level of send effect 1. Click to open the EFFECTS page.");
    withHelp (addEncoder (ctx.globalBind (fx2ret), 530, "FX2", [this] { togglePage (2); }),
              "FX2: drag for the return level of send effect 2. Click to open the EFFECTS page.");
    withHelp (addEncoder (ctx.globalBind (mfilter), 604, "EQUALIZER", [this] { togglePage (3); }),
              "EQUALIZER: click to open the MASTER page (8-band EQ). Drag for the one-knob master filter: left = "
              "low-pass, right = high-pass.");
    withHelp (addEncoder (ctx.globalBind (compthr), 678, "COMPRESSOR", [this] { togglePage (3); }),
              "COMPRESSOR: drag for the threshold. Click to open the MASTER page (modes, sidechain).");
    withCentre (addEncoder (settingsBind (ctx), 752, "SETTINGS", [this] { togglePage (6); }),
                [] { return juce::String ("SET"); });
    addEncoder (ctx.globalBind (master), 826, "VOLUME", {});
    // Halfway between the VOLUME knob, which ends at 896, and CHANCE, which starts at 922: (896 +
    // 922) / 2 = 909. Change it when either of them moves.
    sepX = 909;

    addEncoder (chanceBind (ctx), 922, "CHANCE", {});
    addEncoder (repeatBind (ctx), 996, "REPEAT", {});
    addEncoder (micromoveBind (ctx), 1070, "MICROMOVE", {});
    addEncoder (ctx.globalBind (swing), 1144, "SWING", {});
    // The knob turns the tempo parameter, but its centre shows the engine's own bpm, rounded, so
    // the two can differ.
    withCentre (addEncoder (ctx.globalBind (tempo), 1218, "TEMPO", {}),
                [this] { return juce::String (whole (float (ctx.engine->bpm.load()))); });

    const auto pageClick = [this]
    {
        // An open page closes and lastPage stays as it was, so the next click brings the same page
        // back. Before any page has been opened, lastPage is 0 and the click opens the TRACK page.
        ctx.page = ctx.page >= 0 ? -1 : (lastPage < kNumPages ? lastPage : -1);
        refreshAll();
    };
    withCentre (addEncoder (pageBind(), 1292, "PAGE", pageClick),
                [this] { return juce::String (ctx.page < 0 ? "--" : kPageShort[ctx.page]); });
}
} // namespace trvui
