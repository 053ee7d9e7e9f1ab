// TarvikProcessor's saved state: the host state calls, building and applying the state tree, project files.
#include "plugin/DrumProcessor.h"

#include "model/ProjectBlob.h"
#include "plugin/RegularFile.h"
#include "plugin/StateTreeReader.h"

#include <array>
#include <cmath>
#include <map>

namespace
{
const juce::Identifier stateType ("Tarvik"), paramStateType ("TARVIK"), poolType ("Pool"), sampleType ("Sample");
const juce::Identifier versionId ("version"), projectId ("project"), curKitId ("curKit"), kitYId ("kitY"),
    curPatternId ("curPattern"), curSongId ("curSong"), songModeId ("songMode"), selTrackId ("selTrack"),
    slotId ("slot"), pathId ("path"), nameId ("name"), paramId ("id"), valueId ("value");

// The knob-record hold over a restore: the parameter writes to come are the state's, not the user's.
constexpr int kRestoreHold = 16;
constexpr int kFactorySlots = 3;

bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble() || v.isBool(); }

// A number clamped into lo..hi, or fallback when the value is missing, not a number or not finite.
// Clamped before the conversion: a huge or NaN double must not reach an integer cast.
int intIn (const juce::var& v, int fallback, int lo, int hi)
{
    if (! isNumber (v))
        return fallback;
    const double d = v;
    if (! std::isfinite (d))
        return fallback;
    return (int) juce::jlimit ((double) lo, (double) hi, d);
}

// A skewed range does not map a plain value to its normalised position and back exactly, and the
// framework's own tree holds the value after that trip. The state keeps what the parameter holds, and a
// restore looks for the normalised position that gives it back, so a restored state saves the same bytes.
float plainOf (const juce::RangedAudioParameter& q)
{
    if (const auto* f = dynamic_cast<const juce::AudioParameterFloat*> (&q))
        return f->get();
    return q.convertFrom0to1 (q.getValue());
}

float normalisedFor (const juce::RangedAudioParameter& q, float plain)
{
    const float first = q.convertTo0to1 (plain);
    const bool up = q.convertFrom0to1 (first) < plain;
    float n = first;
    for (int step = 0; step < 16; ++step)
    {
        const float at = q.convertFrom0to1 (n);
        if (at == plain)
            return n;
        if ((at < plain) != up)
            break; // stepped over it: no position gives this value exactly
        n = std::nextafter (n, up ? 1.0f : 0.0f);
    }
    return first;
}
} // namespace

void TarvikProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    // Written from the start of dest, which the stream trims to the bytes written when it goes.
    juce::MemoryOutputStream out (dest, false);
    makeState().writeToStream (out);
}

void TarvikProcessor::setStateInformation (const void* data, int size)
{
    restoreState (trv::readStateTree (data, (size_t) juce::jmax (0, size)));
}

juce::ValueTree TarvikProcessor::makeState()
{
    const juce::ScopedLock service (serviceLock);
    storeCurrentKit();
    juce::ValueTree state (stateType);
    state.setProperty (versionId, 1, nullptr);

    // The project is copied under the engine's lock and written outside it: a host saving during playback
    // must not keep a render call waiting for the whole blob.
    juce::MemoryOutputStream blob;
    {
        auto snapshot = std::make_unique<trv::Project>();
        {
            const juce::SpinLock::ScopedLockType guard (engine.lock);
            *snapshot = *project;
        }
        trv::writeProjectBlob (*snapshot, blob);
    }
    state.setProperty (projectId, blob.getMemoryBlock(), nullptr);

    const int queued = engine.queuedPattern.load();
    state.setProperty (curKitId, curKit, nullptr);
    state.setProperty (kitYId, engine.kitY.load(), nullptr);
    state.setProperty (curPatternId, queued >= 0 ? queued : engine.curPattern.load(), nullptr);
    state.setProperty (curSongId, engine.curSong.load(), nullptr);
    state.setProperty (songModeId, engine.songMode.load(), nullptr);
    state.setProperty (selTrackId, engine.selTrack.load(), nullptr);

    auto params = apvts.copyState();
    for (auto child : params)
        if (auto* q = apvts.getParameter (child[paramId].toString()))
            child.setProperty (valueId, plainOf (*q), nullptr);
    state.appendChild (params, nullptr);
    juce::ValueTree poolTree (poolType);
    for (int slot = 0; slot < trv::DrumEngine::kPoolSlots; ++slot)
        if (const auto& sample = pool[(size_t) slot])
            poolTree.appendChild (juce::ValueTree (sampleType, { { slotId, slot },
                                                                 { pathId, sample->path },
                                                                 { nameId, sample->name } }),
                                  nullptr);
    state.appendChild (poolTree, nullptr);
    return state;
}

void TarvikProcessor::restoreState (const juce::ValueTree& state)
{
    if (! state.hasType (stateType))
        return;
    const juce::ScopedLock service (serviceLock);
    engine.knobRecHold.store (kRestoreHold);

    // Parsed without a lock; the render call can only ever wait for the one copy of the finished project.
    if (const auto* blob = state.getProperty (projectId).getBinaryData())
        if (const auto parsed = trv::readProjectBlob (blob->getData(), blob->getSize()))
        {
            const juce::SpinLock::ScopedLockType guard (engine.lock);
            *project = *parsed;
        }

    restoreSelections (state);
    if (const auto saved = state.getChildWithName (paramStateType); saved.isValid())
        restoreParameters (saved);
    if (const auto saved = state.getChildWithName (poolType); saved.isValid())
        restorePool (saved);
    ++stateGeneration;
}

void TarvikProcessor::restoreSelections (const juce::ValueTree& state)
{
    const auto last = [] (int count) { return count - 1; };
    curKit = intIn (state[curKitId], 0, 0, last (trv::kNumKits));
    engine.kitY.store (intIn (state[kitYId], 1, 0, last (trv::kNumKits)));
    engine.curPattern.store (intIn (state[curPatternId], 0, 0, last (trv::kNumPatterns)));
    engine.queuedPattern.store (-1);
    engine.curSong.store (intIn (state[curSongId], 0, 0, last (trv::kNumSongs)));
    engine.songMode.store (intIn (state[songModeId], 0, 0, 1) != 0);
    engine.selTrack.store (intIn (state[selTrackId], 0, 0, last (trv::kNumTracks)));
}

// Every parameter takes its saved value, clamped into its range, or its default when the saved state has
// none or holds something that is not a finite number.
void TarvikProcessor::restoreParameters (const juce::ValueTree& saved)
{
    std::map<juce::String, juce::var> values;
    for (const auto& child : saved)
        if (child.hasProperty (valueId))
            values[child[paramId].toString()] = child[valueId];

    for (auto* p : getParameters())
    {
        auto* q = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (q == nullptr)
            continue;
        const auto& range = q->getNormalisableRange();
        double plain = q->convertFrom0to1 (q->getDefaultValue());
        const auto found = values.find (q->paramID);
        if (found != values.end() && isNumber (found->second) && std::isfinite ((double) found->second))
            plain = juce::jlimit ((double) range.start, (double) range.end, (double) found->second);
        q->setValueNotifyingHost (normalisedFor (*q, (float) plain));
    }
}

void TarvikProcessor::restorePool (const juce::ValueTree& saved)
{
    // The last entry naming a slot decides it, so a state repeating a slot decodes at most 64 files.
    std::array<bool, trv::DrumEngine::kPoolSlots> named {};
    std::array<juce::String, trv::DrumEngine::kPoolSlots> paths;
    for (const auto& child : saved)
    {
        const int slot = intIn (child[slotId], -1, -1, trv::DrumEngine::kPoolSlots);
        if (slot < 0 || slot >= trv::DrumEngine::kPoolSlots)
            continue;
        named[(size_t) slot] = true;
        paths[(size_t) slot] = child[pathId].toString();
    }

    for (int slot = 0; slot < trv::DrumEngine::kPoolSlots; ++slot)
    {
        const auto& held = pool[(size_t) slot];
        if (! named[(size_t) slot])
        {
            // The factory slots keep their renders when a state does not name them.
            if (slot >= kFactorySlots && held != nullptr)
                setPool (slot, nullptr);
            continue;
        }
        const auto& path = paths[(size_t) slot];
        if (held != nullptr && held->path == path)
            continue;
        // A relative path would resolve against whatever the host's working folder is. A file that fails
        // to load leaves the slot as it is; loadSampleFile opens only regular files.
        if (path.startsWith ("factory:") || ! juce::File::isAbsolutePath (path))
            continue;
        int used = slot;
        loadSampleFile (juce::File (path), used, slot);
    }
}

bool TarvikProcessor::isProjectFile (const juce::File& file)
{
    return file.hasFileExtension ("korvane;tarvik");
}

bool TarvikProcessor::loadProject (const juce::File& file, juce::String* whyNot)
{
    const auto fail = [whyNot] (const juce::String& text) {
        if (whyNot != nullptr)
            *whyNot = text;
        return false;
    };
    juce::MemoryBlock bytes;
    switch (trv::readRegularFile (file, kMaxProjectFileBytes, bytes))
    {
        case trv::FileRead::unreadable: return fail ("Couldn't read " + file.getFileName());
        case trv::FileRead::tooBig: return fail ("That file is too big to be a Korvane project");
        case trv::FileRead::ok: break;
    }
    const auto state = trv::readStateTree (bytes.getData(), bytes.getSize());
    if (! state.hasType (stateType))
        return fail ("That isn't a Korvane project");
    // A host's state applies what it can section by section; a file whose patterns and kits can't be read
    // would say "Loaded" over the old ones, so it changes nothing.
    const auto* blob = state.getProperty (projectId).getBinaryData();
    if (blob == nullptr || trv::readProjectBlob (blob->getData(), blob->getSize()) == nullptr)
        return fail ("That project file is damaged: its patterns and kits can't be read");
    const juce::ScopedLock service (serviceLock);
    restoreState (state);
    return true;
}

bool TarvikProcessor::saveProject (const juce::File& file)
{
    const juce::ScopedLock service (serviceLock);
    juce::MemoryBlock bytes;
    getStateInformation (bytes);
    // Written beside the target and moved over it at the end: a failed save leaves the old file whole.
    juce::TemporaryFile temp (file);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (bytes.getData(), bytes.getSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}
