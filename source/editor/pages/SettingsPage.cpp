// The SETTINGS page: sync and MIDI, project and kit commands, the knob hand-over and the quick guide.
#include "editor/pages/SettingsPage.h"

#include "editor/Ctx.h"
#include "editor/Knob.h"
#include "editor/Palette.h"
#include "editor/ProjectCopies.h"
#include "editor/pages/Btn.h"
#include "editor/pages/ControllerMenu.h"
#include "model/DefaultProject.h"
#include "plugin/ParamWrite.h"

#include <memory>

namespace trvui
{
namespace
{
using EngineLock = juce::SpinLock::ScopedLockType;

// Includes the dot, as it is appended to "*" for the chooser's filter and given to
// withFileExtension for the file name.
const char* const kProjectExtension = ".korvane";

const char* const kMidiNote =
    "MIDI IN  C1-G1 (36-43) play tracks 1-8. C2 and up play the selected track chromatically. Program change "
    "selects a pattern.\n\n"
    "CONTROLLER  Right-click a knob here and pick Link, then move a knob on your controller. Knobs follow the "
    "selected track. Pads and buttons: use the menu above.\n\n"
    "With REC + PLAY on, notes and knob moves are recorded into the pattern.";
const char* const kKitNote =
    "Kits hold the sound of all 8 tracks. Edits are kept in the kit automatically. The host also saves the whole "
    "project with your session.\n\n"
    "KIT X is the one you edit; the fader morphs every knob towards KIT Y.";
const char* const kLiveNote =
    "In Live: press Configure on the plug-in first, then this. Each track becomes a page of 8 knobs on Push. "
    "Afterwards right-click the plug-in's title bar > Save as Default Configuration.";
const char* const kGuide =
    "PADS  Click = step on/off (drag to paint). Right-click picks the step: the knobs then write parameter locks "
    "into it.\n"
    "KNOBS  Drag to turn, hold Shift for fine steps. Double-click or right-click resets. Yellow marks a locked "
    "value.\n"
    "ENCODERS  X / Y pick the two kits and the fader morphs between them. FILL plays a fill. FX 1, FX 2, "
    "EQUALIZER, COMPRESSOR, SETTINGS and PAGE open their pages.\n"
    "CHANCE / REPEAT / MICRO  Edit the picked step; with none picked, the global chance and the step loop.\n"
    "ALT  Pads pick steps on a plain click; the MODEL knobs choose mutations.\n"
    "PATTERN / KIT / SONG  The pads become selectors; everything switches without stopping.\n"
    "REC  Records pads, MIDI and knob moves. Right-click REC to sample the input or resample the output.\n"
    "Space plays and stops; Esc lets go of the picked step or closes the page. Drop audio files on the window to "
    "load them.";

// A switch parameter flips from what it holds now.
void toggle (Ctx& ctx, int g)
{
    // The parameter is a float holding a switch, so 0.5 is the dividing line; isOn uses the same
    // one, which keeps the light and the next press in agreement.
    trv::gestureWrite (*ctx.proc->globalParams[g], ctx.proc->globalRaw[g]->load() > 0.5f ? 0.0f : 1.0f);
}

bool isOn (const Ctx& ctx, int g)
{
    return ctx.proc->globalRaw[g]->load() > 0.5f;
}

// Keeps a kit number usable as an index into the project's kits, whatever curKit holds.
int clampKit (int k)
{
    return juce::jlimit (0, trv::kNumKits - 1, k);
}
} // namespace

SettingsPage::SettingsPage (Ctx& c) : Page (c)
{
    const auto button = [this] (juce::Rectangle<int> box, const char* label, const char* help, std::function<void()> action)
    {
        auto* b = add<Btn> (box, label, help);
        b->onClick = std::move (action);
        return b;
    };
    const auto knob = [this] (int x, int g) { add<Knob> ({ x, 66, 64, 74 }, ctx, ctx.globalBind (g), Knob::OnPage); };
    const auto switchButton = [this, button] (juce::Rectangle<int> box, const char* label, const char* help, int g)
    {
        button (box, label, help, [this, g] { toggle (ctx, g); })->lit = [this, g] { return isOn (ctx, g); };
    };

    section ("SYNC  /  MIDI", 0, 330, 0, 346);
    switchButton ({ 10, 28, 150, 24 }, "HOST SYNC",
                  "On: follow the host's tempo and transport. Off: run on the internal clock and TEMPO.",
                  trv::GlobalParam::sync);
    switchButton ({ 170, 28, 150, 24 }, "MIDI OUT",
                  "Sends a MIDI note for every hit (C1 upwards, one per track) so Korvane can sequence other "
                  "instruments.",
                  trv::GlobalParam::midiout);
    knob (26, trv::GlobalParam::tempo);
    knob (98, trv::GlobalParam::swing);
    knob (170, trv::GlobalParam::prob);
    knob (242, trv::GlobalParam::ingain);
    button ({ 10, 150, 310, 24 }, "MIDI CONTROLLER...",
            "Link the pads, buttons and faders of a MIDI controller to Korvane. Knobs: right-click any knob on screen "
            "instead.",
            [this] { controllerMenu(); });
    note (kMidiNote, { 12, 182, 306, 156 }, 11.5f, false);

    section ("PROJECT  /  KIT", 338, 330, 0, 346);
    button ({ 348, 28, 100, 24 }, "NEW PROJECT", "Start over with the factory kits and starter patterns.",
            [this] { newProject(); });
    button ({ 454, 28, 100, 24 }, "SAVE...",
            "Save the whole project (64 patterns, 64 kits, 48 songs, settings) to a file.", [this] { saveProject(); });
    button ({ 560, 28, 98, 24 }, "LOAD...", "Load a project file.", [this] { loadProject(); });
    note ("KIT NAME", { 348, 70, 100, 14 }, 10.5f, true);

    nameEditor.setFont (fnt (14.0f, false));
    // The limit counts characters, while the name is stored from UTF-8 text, where one character
    // can take several bytes. Once the editor loses the focus, update shows the name as the kit
    // holds it.
    nameEditor.setInputRestrictions (trv::kKitNameBytes - 2);
    // Giving the focus away triggers onFocusLost and so a second commitName, which returns early
    // when the kit already holds the text. Without that step the editor would keep the focus, and
    // update would go on leaving it alone.
    nameEditor.onReturnKey = [this]
    {
        commitName();
        nameEditor.giveAwayKeyboardFocus();
    };
    nameEditor.onFocusLost = [this] { commitName(); };
    addAndMakeVisible (nameEditor);
    nameEditor.setBounds (348, 88, 310, 26);

    button ({ 348, 124, 98, 24 }, "COPY KIT", "Copy the current kit.", [this] { copyKit(); });
    button ({ 454, 124, 100, 24 }, "PASTE KIT", "Paste the copied kit over the current one.", [this] { pasteKit(); });
    button ({ 560, 124, 98, 24 }, "INIT KIT", "Reset the current kit to a plain starting point.", [this] { initKit(); });
    note (kKitNote, { 350, 164, 306, 90 }, 11.5f, false);
    button ({ 348, 262, 310, 24 }, "SET UP ABLETON PUSH / LIVE KNOBS",
            "Ableton Live and Push only show the knobs you pick. In Live press Configure on the plug-in, then click "
            "this: Korvane hands over 80 knobs in order (a page of 8 per track: MODEL A, B, C, PITCH, DECAY, FX 1, "
            "FX 2, VOLUME; then the main knobs and the mutes).",
            [this]
            {
                ctx.proc->sendMainKnobsToHost();
                ctx.toast ("Sending the knobs to the host...");
            });
    note (kLiveNote, { 350, 292, 306, 46 }, 11.5f, false);

    section ("HOW IT WORKS", 676, 664, 0, 346);
    note (kGuide, { 688, 26, 640, 312 }, 12.0f, true);
}

SettingsPage::~SettingsPage()
{
    // The editor goes before the members it commits through.
    nameEditor.onFocusLost = nullptr;
}

void SettingsPage::update()
{
    // While the user is typing, the text must not be replaced by the stored name, even if the
    // current kit changes.
    if (nameEditor.hasKeyboardFocus (true))
        return;
    // Compared with the text itself: after a blank or trimmed name the editor shows what the kit holds.
    const int k = clampKit (ctx.proc->curKit);
    const auto name = trv::kitName (ctx.proc->project->kits[k]);
    // Both tests are needed. Two kits can have the same name, and then shownKit must still move
    // on, or commitName would rename the previous kit.
    if (k == shownKit && name == nameEditor.getText())
        return;
    shownKit = k;
    // The false suppresses the change notification, as this is a refresh and not an edit by the
    // user.
    nameEditor.setText (name, false);
}

void SettingsPage::commitName()
{
    // The kit whose name is in the editor: the current kit may have changed while the name was typed.
    const int k = shownKit;
    // A negative number stands for no kit shown, so there is nothing to write to.
    if (k < 0)
        return;
    const auto text = nameEditor.getText().trim();
    auto& kit = ctx.proc->project->kits[k];
    // A blank name is dropped and the kit keeps its old one; an unchanged name needs no write and
    // no lock.
    if (text.isEmpty() || text == trv::kitName (kit))
        return;
    const EngineLock lock (ctx.engine->lock);
    trv::setKitName (kit, text.toRawUTF8());
}

void SettingsPage::controllerMenu()
{
    showControllerMenu (ctx, *this);
}

void SettingsPage::newProject()
{
    auto& proc = *ctx.proc;
    auto& engine = *ctx.engine;
    // The new project is built on the heap and filled before any lock is taken, so the engine's
    // lock is held just for the copy.
    auto fresh = std::make_unique<trv::Project>();
    trv::initProject (*fresh);
    {
        // A host saving the state meanwhile must not store the old kit's knobs into the new kit 0.
        const juce::ScopedLock service (proc.serviceLock);
        copyIn (engine.lock, *fresh, *proc.project);
        // Follows the copy because the kit loaded into the parameters below is read from the new
        // project. Kit 0 becomes the current one and kit 1 the morph partner, and -1 clears a
        // queued pattern.
        proc.curKit = 0;
        engine.kitY.store (1);
        engine.curPattern.store (0);
        engine.queuedPattern.store (-1);
        engine.curSong.store (0);
        engine.songMode.store (false);
        proc.loadKitToParams (proc.project->kits[0]);
        // The global parameters go back to their defaults through the host notification, so the
        // host's view of them changes too.
        for (auto* p : proc.globalParams)
            p->setValueNotifyingHost (p->getDefaultValue());
    }
    ++proc.stateGeneration;
    // The pick belonged to the old project; left in place, knob moves would write into a step of
    // the new one.
    ctx.pickedStep = -1;
    ctx.toast ("New project");
}

// The chooser's answer can arrive after the page has been closed, so the callback holds a
// SafePointer, which turns null when the component is deleted. The load and replace callbacks do
// the same.
void SettingsPage::saveProject()
{
    ctx.saveFile ("Save project", TarvikProcessor::userFolder().getChildFile ("My Project.korvane"),
                  juce::String ("*") + kProjectExtension,
                  [safe = SafePointer<SettingsPage> (this)] (const juce::File& chosen)
                  {
                      if (safe != nullptr)
                          safe->saveChosen (chosen);
                  });
}

void SettingsPage::saveChosen (const juce::File& chosen)
{
    // An empty File means that nothing was chosen.
    if (chosen == juce::File())
        return;
    // What is written, and so what may be overwritten, is the chosen name with the project extension.
    const auto target = chosen.withFileExtension (kProjectExtension);
    // "Song" and "Song.txt" both become "Song.korvane", and it is that name which is looked up. A
    // folder of the name also takes this branch, and writeProject then refuses it.
    if (! target.existsAsFile())
    {
        writeProject (target);
        return;
    }
    // target is copied into the callback, so the file written is the one the question named. Any
    // answer but Replace leaves the disk untouched.
    ctx.confirm ("Save project", target.getFileName() + " already exists. Do you want to replace it?", "Replace",
                 [safe = SafePointer<SettingsPage> (this), target] (bool replace)
                 {
                     if (replace && safe != nullptr)
                         safe->writeProject (target);
                 });
}

void SettingsPage::writeProject (const juce::File& target)
{
    // A folder of that name is not replaced.
    const bool written = ! target.isDirectory() && ctx.proc->saveProject (target);
    // One message covers both a folder in the way and a failed write.
    ctx.toast (written ? "Saved " + target.getFileName() : juce::String ("Couldn't write that file"));
}

// The filter accepts two extensions, although saving uses .korvane alone.
void SettingsPage::loadProject()
{
    ctx.openFile ("Load project", TarvikProcessor::userFolder(), "*.korvane;*.tarvik",
                  [safe = SafePointer<SettingsPage> (this)] (const juce::File& file)
                  {
                      if (safe != nullptr)
                          safe->loadChosen (file);
                  });
}

void SettingsPage::loadChosen (const juce::File& file)
{
    // Also covers an empty File, so a dismissed chooser leaves the project and the picked step as
    // they were.
    if (! file.existsAsFile())
        return;
    ctx.pickedStep = -1;
    ctx.loadProject (file);
}

void SettingsPage::copyKit()
{
    auto& proc = *ctx.proc;
    // Runs first because the copy is taken from the project's kit, not from the parameters;
    // without it recent knob moves could be left out.
    proc.storeCurrentKit();
    copyOut (ctx.engine->lock, proc.project->kits[clampKit (proc.curKit)], proc.kitClipboard);
    ctx.toast ("Kit copied");
}

void SettingsPage::pasteKit()
{
    auto& proc = *ctx.proc;
    // An empty clipboard leaves the current kit as it is.
    if (proc.kitClipboard == nullptr)
        return;
    // The kit exists twice, as a record in the project and as parameter values, so both are
    // replaced. With the record alone changed, the knobs would keep the old sound and could be
    // stored back over the pasted kit.
    copyIn (ctx.engine->lock, *proc.kitClipboard, proc.project->kits[clampKit (proc.curKit)]);
    proc.loadKitToParams (*proc.kitClipboard);
}

void SettingsPage::initKit()
{
    auto& proc = *ctx.proc;
    const int k = clampKit (proc.curKit);
    // The plain kit is made in a local first and then copied in under the lock. The parameters are
    // loaded from the same local, so the record and the knobs start out alike.
    trv::Kit kit;
    trv::initKit (kit, k + 1000);
    copyIn (ctx.engine->lock, kit, proc.project->kits[k]);
    proc.loadKitToParams (kit);
}
} // namespace trvui
