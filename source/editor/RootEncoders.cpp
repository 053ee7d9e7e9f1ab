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
// Values from the row's bindings are whole numbers; halves go to the even neighbour.
int whole (float v)
{
    return int (std::nearbyint (v));
}

juce::String kitName (const Ctx& ctx, int kit)
{
    const auto& name = ctx.proc->project->kits[std::clamp (kit, 0, trv::kNumKits - 1)].name;
    return juce::String::fromUTF8 (name, int (strnlen (name, sizeof (name))));
}

// The picked step of the selected track, -1 when none is picked or the track changed since it was picked.
int pickedOnShownTrack (const Ctx& ctx)
{
    return ctx.pickApplies (ctx.selectedTrack()) ? ctx.pickedStep : -1;
}

// Sets one field of the picked step in the project, under the engine's lock, then in the snapshot.
template <typename Edit>
void editPickedStep (Ctx& ctx, Edit edit)
{
    const int step = pickedOnShownTrack (ctx);
    if (step < 0)
        return;
    const int pattern = ctx.currentPattern();
    const int track = ctx.selectedTrack();
    {
        const juce::SpinLock::ScopedLockType hold (ctx.engine->lock);
        edit (ctx.proc->project->patterns[pattern].tracks[track].steps[step]);
    }
    edit (ctx.seq.steps[step]);
}

juce::String stepPrefix (int step)
{
    return "step " + juce::String (step + 1) + "  ";
}

float globalValue (const Ctx& ctx, int g)
{
    return ctx.proc->globalRaw[g]->load();
}

void setGlobal (Ctx& ctx, int g, float v)
{
    trv::gestureWrite (*ctx.proc->globalParams[g], v);
}
} // namespace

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

void Root::buildEncoders()
{
    using namespace trv::GlobalParam;
    const auto kitText = [this] (float v) { return "Kit " + juce::String (whole (v) + 1) + "  " + kitName (ctx, whole (v)); };

    auto& kitX = addEncoder (ctx.custom ("Kit X", "X", 0.0f, 63.0f, 0.0f, true, [this] { return float (ctx.proc->curKit); },
                                         [this] (float v) { ctx.proc->selectKit (whole (v)); }, kitText,
                                         "X: the kit you're playing and editing (64 per project). Drag to change kit; "
                                         "it switches without stopping."),
                             30, "X", {});
    kitX.hideValue = true;
    kitX.centreText = [this] { return juce::String (ctx.proc->curKit + 1); };

    auto& kitY = addEncoder (ctx.custom ("Kit Y", "Y", 0.0f, 63.0f, 1.0f, true, [this] { return float (ctx.engine->kitY.load()); },
                                         [this] (float v) { ctx.engine->kitY = whole (v); }, kitText,
                                         "Y: the kit the fader morphs towards."),
                             104, "Y", {});
    kitY.hideValue = true;
    kitY.centreText = [this] { return juce::String (ctx.engine->kitY.load() + 1); };

    xfader.setBounds (180, 446, 198, 82);

    addEncoder (ctx.globalBind (fillamt), 382, "FILL",
                [this]
                {
                    ctx.engine->fillReq.exchange (1);
                    ctx.toast ("Fill until the end of the pattern");
                })
        .getProperties()
        .set ("help", "FILL: click for a fill that runs to the end of the pattern. Drag to set how busy fills are. "
                      "Fill type is on the SEQUENCER page.");
    addEncoder (ctx.globalBind (fx1ret), 456, "FX1", [this] { togglePage (2); })
        .getProperties()
        .set ("help", "FX1: drag for the return level of send effect 1. Click to open the EFFECTS page.");
    addEncoder (ctx.globalBind (fx2ret), 530, "FX2", [this] { togglePage (2); })
        .getProperties()
        .set ("help", "FX2: drag for the return level of send effect 2. Click to open the EFFECTS page.");
    addEncoder (ctx.globalBind (mfilter), 604, "EQUALIZER", [this] { togglePage (3); })
        .getProperties()
        .set ("help", "EQUALIZER: click to open the MASTER page (8-band EQ). Drag for the one-knob master filter: "
                      "left = low-pass, right = high-pass.");
    addEncoder (ctx.globalBind (compthr), 678, "COMPRESSOR", [this] { togglePage (3); })
        .getProperties()
        .set ("help", "COMPRESSOR: drag for the threshold. Click to open the MASTER page (modes, sidechain).");

    auto& settings = addEncoder (ctx.custom ("Settings", "SETTINGS", 0.0f, 1.0f, 0.0f, true, [] { return 0.0f; }, [] (float) {},
                                             [] (float) { return juce::String(); },
                                             "SETTINGS: click for sync, MIDI, project save/load and a quick guide."),
                                 752, "SETTINGS", [this] { togglePage (6); });
    settings.hideValue = true;
    settings.centreText = [] { return juce::String ("SET"); };

    addEncoder (ctx.globalBind (master), 826, "VOLUME", {});
    sepX = 909;

    addEncoder (ctx.custom (
                    "Chance", "CHANCE", 0.0f, 100.0f, 100.0f, true,
                    [this]
                    {
                        const int step = pickedOnShownTrack (ctx);
                        return step >= 0 ? float (ctx.seq.steps[step].chance) : 100.0f * globalValue (ctx, prob);
                    },
                    [this] (float v)
                    {
                        if (pickedOnShownTrack (ctx) >= 0)
                            editPickedStep (ctx, [v] (trv::Step& s) { s.chance = uint8_t (std::clamp (whole (v), 0, 100)); });
                        else
                            setGlobal (ctx, prob, v / 100.0f);
                    },
                    [this] (float v)
                    {
                        const int step = pickedOnShownTrack (ctx);
                        return (step >= 0 ? stepPrefix (step) : juce::String ("all steps  ")) + juce::String (whole (v)) + "%";
                    },
                    "CHANCE: with a step picked, the probability that it plays. With none picked, scales the chance of "
                    "every step."),
                922, "CHANCE", {});

    addEncoder (ctx.custom (
                    "Repeat", "REPEAT", 0.0f, 7.0f, 0.0f, true,
                    [this]
                    {
                        const int step = pickedOnShownTrack (ctx);
                        return step >= 0 ? float (ctx.seq.steps[step].repeats - 1) : globalValue (ctx, loop);
                    },
                    [this] (float v)
                    {
                        if (pickedOnShownTrack (ctx) >= 0)
                            editPickedStep (ctx, [v] (trv::Step& s) { s.repeats = uint8_t (std::clamp (whole (v), 0, 7) + 1); });
                        else
                            setGlobal (ctx, loop, std::min (v, 6.0f));
                    },
                    [this] (float v)
                    {
                        const int step = pickedOnShownTrack (ctx);
                        if (step >= 0)
                            return stepPrefix (step) + "x" + juce::String (whole (v) + 1);
                        return "step loop  " + trv::Names::loops[std::clamp (whole (v), 0, 6)];
                    },
                    "REPEAT: with a step picked, how many times it retriggers (ratchets). With none picked, the step "
                    "loop: repeats a slice of the pattern live."),
                996, "REPEAT", {});

    addEncoder (ctx.custom (
                    "Micromove", "MICROMOVE", -23.0f, 23.0f, 0.0f, true,
                    [this]
                    {
                        const int step = pickedOnShownTrack (ctx);
                        return step >= 0 ? float (ctx.seq.steps[step].micro) : 0.0f;
                    },
                    [this] (float v)
                    {
                        if (pickedOnShownTrack (ctx) >= 0)
                            editPickedStep (ctx, [v] (trv::Step& s) { s.micro = int8_t (std::clamp (whole (v), -23, 23)); });
                        else
                            ctx.toast ("Pick a step first: right-click a pad");
                    },
                    [this] (float v)
                    {
                        const int step = pickedOnShownTrack (ctx);
                        if (step < 0)
                            return juce::String ("pick a step first");
                        const int micro = whole (v);
                        return stepPrefix (step) + (micro > 0 ? "+" : "") + juce::String (micro) + "/48";
                    },
                    "MICROMOVE: nudges the picked step early or late, in 48ths of a step."),
                1070, "MICROMOVE", {});

    addEncoder (ctx.globalBind (swing), 1144, "SWING", {});
    auto& tempoKnob = addEncoder (ctx.globalBind (tempo), 1218, "TEMPO", {});
    tempoKnob.hideValue = true;
    tempoKnob.centreText = [this] { return juce::String (whole (float (ctx.engine->bpm.load()))); };

    auto& pageKnob = addEncoder (ctx.custom (
                                     "Page", "PAGE", -1.0f, 6.0f, -1.0f, true, [this] { return float (ctx.page); },
                                     [this] (float v) { showPage (whole (v)); },
                                     [] (float v)
                                     {
                                         return v < 0.0f ? juce::String ("closed")
                                                         : juce::String (kPageNames[std::clamp (whole (v), 0, kNumPages - 1)]);
                                     },
                                     "PAGE: click to open or close the editing pages. Drag to flip through them: Track, "
                                     "Sequencer, Effects, Master, Song, Samples, Settings."),
                                 1292, "PAGE",
                                 [this]
                                 {
                                     ctx.page = ctx.page >= 0 ? -1 : (lastPage < kNumPages ? lastPage : -1);
                                     refreshAll();
                                 });
    pageKnob.hideValue = true;
    pageKnob.centreText = [this] { return ctx.page < 0 ? juce::String ("--") : juce::String (kPageShort[ctx.page]); };
}
} // namespace trvui
