// The binding context: editor state, the shown track's sequence, messages, project edits and bindings.
#include "editor/Ctx.h"

#include "model/Instruments.h"
#include "plugin/ParamWrite.h"

#include <cmath>

namespace trvui
{
namespace
{
using EngineLock = juce::SpinLock::ScopedLockType;

// A number past either end lands on the nearest track, so the result can index the per-track
// arrays without a further test: -1 gives 0.
int clampTrack (int t)
{
    return juce::jlimit (0, trv::kNumTracks - 1, t);
}

// Texts round halves to the even neighbour.
int nearest (float v)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The write path in trackBind uses
    // roundAway instead, where 2.5 gives 3.
    return (int) std::nearbyint (v);
}

juce::String utf8 (const char* text)
{
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}

// The first of step's locks on param, or null.
template <typename StepType>
auto findLock (StepType& step, int param) -> decltype (&step.locks[0])
{
    // The count is capped at the array's size, so a larger stored count can't lead past the end.
    // It is a template so that it works on the const copy in seq as well as on a step to be
    // changed.
    for (int i = 0; i < std::min<int> (step.lockCount, trv::kMaxLocks); ++i)
        if (step.locks[i].param == param)
            return &step.locks[i];
    return nullptr;
}

// Sets param's lock on step to value, appending one when the step has none; false when it already
// holds the most locks a step can.
bool writeLock (trv::Step& step, int param, float value)
{
    // Overwriting in place keeps one lock per parameter and also works on a full step; the limit
    // below concerns new parameters only.
    if (auto* lock = findLock (step, param))
    {
        lock->value = value;
        return true;
    }
    if (step.lockCount >= trv::kMaxLocks)
        return false;
    // The parameter number is stored in one byte, so it must fit 0..255. With three locks present,
    // the new one goes to index 3 and the count becomes 4.
    step.locks[step.lockCount++] = { (uint8_t) param, value };
    return true;
}

// Removes param's first lock from step; the later ones move down in order.
void removeLock (trv::Step& step, int param)
{
    auto* lock = findLock (step, param);
    if (lock == nullptr)
        return;
    // With locks A, B, C and B removed, C is copied to index 1 and the count falls to 2. The old C
    // stays at index 2, where findLock no longer looks.
    for (auto* next = lock + 1; next < step.locks + std::min<int> (step.lockCount, trv::kMaxLocks); ++lock, ++next)
        *lock = *next;
    --step.lockCount;
}

// Range, default and names of a definition, as every parameter binding takes them.
Bind fromDef (const trv::PDef& d)
{
    // The callbacks stay empty here; trackBind and globalBind fill in the ones they support.
    Bind b;
    // Bool and Choice values are indexes, so their range comes from the number of states and not
    // from the definition: five choices give 0..4. Without a list the range is 0..0, for which
    // toPos and fromPos both return 0.
    b.min = d.kind == trv::ParamKind::Float ? d.min : 0.0f;
    b.max = d.kind == trv::ParamKind::Float ? d.max
            : d.kind == trv::ParamKind::Bool ? 1.0f
                                             : (float) (d.choices != nullptr ? d.choices->size() - 1 : 0);
    b.def = d.def;
    b.centre = d.centre;
    b.integer = d.kind != trv::ParamKind::Float;
    b.bipolar = d.kind == trv::ParamKind::Float && d.min < 0.0f;
    b.name = utf8 (d.name);
    b.help = utf8 (d.help);
    // The list is borrowed, not copied, so it must outlive the binding.
    b.choices = d.choices;
    return b;
}
} // namespace

Ctx::Ctx (TarvikProcessor& processor) : proc (&processor), engine (&processor.engine)
{
    // Builds one file request per mode. The inner lambda copies mode because it is called long
    // after the constructor has returned.
    const auto chooserIn = [this] (int mode)
    {
        return [this, mode] (const juce::String& title, const juce::File& start, const juce::String& filter, FileAnswer answer)
        {
            // launchAsync returns at once while the dialog still needs its chooser, so a member
            // holds it; a local one would be destroyed before the answer.
            chooser = std::make_unique<juce::FileChooser> (title, start, filter);
            chooser->launchAsync (mode | juce::FileBrowserComponent::canSelectFiles,
                                  [answer = std::move (answer)] (const juce::FileChooser& fc) { answer (fc.getResult()); });
        };
    };
    openFile = chooserIn (juce::FileBrowserComponent::openMode);
    saveFile = chooserIn (juce::FileBrowserComponent::saveMode);
    confirm = [] (const juce::String& title, const juce::String& question, const juce::String& action,
                  std::function<void (bool)> answer)
    {
        // Only the action button gives result 1; Cancel or closing the box gives 0, which answers
        // false.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, question, action, "Cancel",
                                            nullptr,
                                            juce::ModalCallbackFunction::create ([answer = std::move (answer)] (int result)
                                                                                 { answer (result == 1); }));
    };
}

Ctx::~Ctx() = default;

void Ctx::toast (const juce::String& text)
{
    toastText = text;
    // The counter has 32 bits and wraps after about 49.7 days, so an age comes out right only as
    // an unsigned difference of two readings.
    toastTime = juce::Time::getMillisecondCounter();
}

void Ctx::loadProject (const juce::File& file)
{
    juce::String whyNot;
    toast (proc->loadProject (file, &whyNot) ? "Loaded " + file.getFileName() : whyNot);
}

void Ctx::showValue (const juce::String& label, const juce::String& text)
{
    valueLabel = label;
    valueText = text;
    valueTime = juce::Time::getMillisecondCounter();
}

int Ctx::selectedTrack() const
{
    // The engine's value can change between two calls, so code that must stay on one track reads
    // it once and keeps it, as editTrack does.
    return clampTrack (engine->selTrack.load());
}

int Ctx::currentPattern() const
{
    return juce::jlimit (0, trv::kNumPatterns - 1, engine->curPattern.load());
}

bool Ctx::pickApplies (int track) const
{
    const int sel = selectedTrack();
    // shownTrack starts at -1, so no pick applies before a track has been shown. The range test is
    // what lets callers index steps with pickedStep.
    return pickedStep >= 0 && pickedStep < trv::kNumSteps && track == sel && shownTrack == sel;
}

const trv::ParamLock* Ctx::lockOf (int track, int k) const
{
    if (! pickApplies (track))
        return nullptr;
    // The result points into seq and the next reloadSeq overwrites what it points to, so read it
    // at once and don't keep it.
    return findLock (seq.steps[pickedStep], k);
}

float Ctx::shownValue (int track, int k) const
{
    if (const auto* lock = lockOf (track, k))
        return lock->value;
    return proc->trackRaw[clampTrack (track)][juce::jlimit (0, trv::kNumTrackParams - 1, k)]->load();
}

void Ctx::reloadSeq()
{
    const int p = currentPattern();
    const int t = selectedTrack();
    {
        // Steps and length are copied under one hold of the lock, so both come from the same state
        // of the project.
        const EngineLock lock (engine->lock);
        seq = proc->project->patterns[p].tracks[t];
        patLen = proc->project->patterns[p].length;
    }
    if (pickedStep >= trv::kNumSteps)
        pickedStep = -1;
}

void Ctx::selectTrack (int track)
{
    // The pick is dropped before the new sequence is copied, otherwise a step picked on the old
    // track would apply to the new one. selSerial rises even when the same track is selected
    // again.
    const int t = clampTrack (track);
    engine->selTrack.exchange (t);
    shownTrack = t;
    pickedStep = -1;
    ++selSerial;
    reloadSeq();
}

void Ctx::editTrack (const std::function<void (trv::TrackSeq&)>& edit)
{
    const int p = currentPattern();
    const int t = selectedTrack();
    {
        // The edit runs while the lock is held. juce::SpinLock is not re-entrant, so an edit that
        // calls reloadSeq, clearLock or editTrack would hang; the reload here waits until the lock
        // is released for the same reason.
        const EngineLock lock (engine->lock);
        edit (proc->project->patterns[p].tracks[t]);
    }
    reloadSeq();
}

void Ctx::clearLock (int track, int param)
{
    // Passing this test means track equals the clamped selection and pickedStep is in range, so
    // both can be used as indexes below.
    if (! pickApplies (track))
        return;
    const int p = currentPattern();
    {
        const EngineLock lock (engine->lock);
        removeLock (proc->project->patterns[p].tracks[track].steps[pickedStep], param);
    }
    // The copy may be older than a change made to the live track meanwhile: take it again.
    reloadSeq();
}

Bind Ctx::trackBind (std::function<int()> trackOf, int param)
{
    const int k = juce::jlimit (0, trv::kNumTrackParams - 1, param);
    const trv::PDef& d = trv::trackDef (k);
    Bind b = fromDef (d);
    const bool isMacro = k >= trv::TrackParam::a && k <= trv::TrackParam::c;
    // The track is asked for at each use and not when the binding is made, which lets one binding
    // follow the selection.
    auto track = [trackOf] { return clampTrack (trackOf()); };
    // The macro knobs are named by the instrument their track plays, a locked one included.
    auto caption = [this, track, k, isMacro, shortName = utf8 (d.shortName)]
    {
        if (! isMacro)
            return shortName;
        const auto& inst = trv::instrument (nearest (shownValue (track(), trv::TrackParam::inst)));
        return utf8 (inst.macros[k - trv::TrackParam::a].label);
    };
    // These callbacks hold this, so a binding must not be used after its Ctx is gone.
    b.get = [this, track, k] { return shownValue (track(), k); };
    b.isLocked = [this, track, k] { return lockOf (track(), k) != nullptr; };
    b.clearLock = [this, track, k] { clearLock (track(), k); };
    b.text = [this, track, k] (float v) { return trackText (track(), k, v); };
    b.label = caption;
    b.title = [track, caption, isMacro, name = b.name]
    {
        return "T" + juce::String (track() + 1) + " " + (isMacro ? caption() : name);
    };
    b.set = [this, track, k] (float v)
    {
        // Asked once, so that the pick test and the write below mean the same track even if the
        // selection moves meanwhile.
        const int t = track();
        // With a step picked, the value becomes a lock on that step and the parameter itself stays
        // as it was.
        if (pickApplies (t))
        {
            // The result is carried out of the locked block because reloadSeq takes the same lock.
            bool written;
            {
                const EngineLock lock (engine->lock);
                written = writeLock (proc->project->patterns[currentPattern()].tracks[t].steps[pickedStep], k, v);
            }
            if (written)
                reloadSeq();
            else
                toast ("A step can hold 8 locks. Remove one first (right-click a locked knob).");
            return;
        }
        if (k == trv::TrackParam::inst)
        {
            // Selecting resets the macros, so only a real change of instrument selects.
            const auto index = [] (float x)
            { return juce::jlimit (0, trv::kNumInstruments - 1, (int) roundAway (x)); };
            // Both sides are reduced to whole indexes first: a move from 2 to 2.3 does nothing,
            // while 2.5 selects instrument 3.
            if (index (v) != index (proc->trackRaw[t][k]->load()))
                proc->selectInstrument (t, index (v));
            return;
        }
        trv::gestureWrite (*proc->trackParams[t][k], v);
    };
    return b;
}

Bind Ctx::fixedBind (int track, int k)
{
    Bind b = trackBind ([track] { return track; }, k);
    // Each track takes a block of 100 ids: track 2, parameter 5 gives kTrackParam + 205. Ids stay
    // distinct only while parameter numbers are below 100. The second id is the one selBind uses
    // for the same parameter.
    b.linkId = trv::MidiMap::kTrackParam + 100 * track + k;
    b.linkId2 = trv::MidiMap::kSelTrackParam + k;
    return b;
}

Bind Ctx::selBind (int k)
{
    Bind b = trackBind ([this] { return selectedTrack(); }, k);
    b.linkId = trv::MidiMap::kSelTrackParam + k;
    return b;
}

Bind Ctx::globalBind (int param)
{
    const int g = juce::jlimit (0, trv::kNumGlobalParams - 1, param);
    const trv::PDef& d = trv::globalDef (g);
    Bind b = fromDef (d);
    b.get = [this, g] { return proc->globalRaw[g]->load(); };
    b.set = [this, g] (float v) { trv::gestureWrite (*proc->globalParams[g], v); };
    // The definition is captured by reference, so it must outlive the binding. isLocked, clearLock
    // and title stay empty, as a global parameter has no step locks.
    b.text = [&d] (float v) { return fmtValue (d, v); };
    b.label = [shortName = utf8 (d.shortName)] { return shortName; };
    b.linkId = trv::MidiMap::kGlobalParam + g;
    return b;
}

Bind Ctx::custom (const juce::String& name, const juce::String& label, float min, float max, float def,
                  bool integer, std::function<float()> get, std::function<void (float)> set,
                  std::function<juce::String (float)> text, const juce::String& help)
{
    // Callbacks not given here stay empty, and calling an empty std::function throws, so users
    // must test them first. centre keeps its -1, which makes the travel linear.
    Bind b;
    b.get = std::move (get);
    b.set = std::move (set);
    b.text = std::move (text);
    b.label = [label] { return label; };
    b.name = name;
    b.help = help;
    b.min = min;
    b.max = max;
    b.def = def;
    b.integer = integer;
    b.bipolar = min < 0.0f;
    return b;
}

juce::String Ctx::trackText (int track, int k, float v) const
{
    const int t = clampTrack (track);
    const int r = nearest (v);
    // Mutation names are looked up with the clamped m, so a value beyond the last mutation shows
    // the last one.
    const int m = juce::jlimit (0, trv::kNumMutations - 1, r);
    switch (k)
    {
        case trv::TrackParam::inst:
            return utf8 (trv::instrument (r).name);
        case trv::TrackParam::mut:
            // The name depends on the instrument as shown, so a lock on the picked step counts
            // here too.
            return trv::mutationName (trv::instrument (nearest (shownValue (t, trv::TrackParam::inst))).engine, m);
        case trv::TrackParam::pan:
            // A value of 0.002 reads Centre and -0.3 reads L 30.
            if (std::abs (v) < 0.005f)
                return "Centre";
            return (v < 0.0f ? "L " : "R ") + juce::String (nearest (std::abs (v) * 100.0f));
        case trv::TrackParam::sample:
        {
            const auto slot = (size_t) juce::jlimit (0, trv::DrumEngine::kPoolSlots - 1, r);
            const auto sample = proc->pool[slot];
            // Slots count from 0 but are shown from 1 with two digits: value 4 reads 05.
            return juce::String (r + 1).paddedLeft ('0', 2) + " "
                   + (sample != nullptr ? sample->name : juce::String ("(empty)"));
        }
        case trv::TrackParam::layinst:
            // Value 0 is off, so instruments are shifted by one: value 3 shows instrument 2.
            return r < 1 ? juce::String ("Off") : utf8 (trv::instrument (r - 1).name);
        case trv::TrackParam::laymut:
        {
            // Undoes the same shift to find the layer's engine; while the layer is off there is no
            // mutation to name.
            const int layer = nearest (shownValue (t, trv::TrackParam::layinst));
            return layer < 1 ? juce::String ("-") : trv::mutationName (trv::instrument (layer - 1).engine, m);
        }
        default:
            return fmtValue (trv::trackDef (k), v);
    }
}
} // namespace trvui
