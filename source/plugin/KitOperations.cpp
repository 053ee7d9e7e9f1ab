// Kit and instrument operations: moving sound between the track parameters, the project's kits and the
// instrument table.
#include "plugin/DrumProcessor.h"

#include "model/Instruments.h"
#include "plugin/ParamWrite.h"

#include <algorithm>
#include <cmath>

void TarvikProcessor::selectInstrument (int track, int index)
{
    const int i = std::clamp (index, 0, trv::kNumInstruments - 1);
    const trv::InstDef& d = trv::instrument (i);
    // The writes below are the program's own: live recording must not take them for knob moves.
    engine.knobRecHold.exchange (4);
    auto* const* p = trackParams[track];
    trv::gestureWrite (*p[trv::TrackParam::inst], (float) i);
    trv::gestureWrite (*p[trv::TrackParam::a], d.macros[0].def);
    trv::gestureWrite (*p[trv::TrackParam::b], d.macros[1].def);
    trv::gestureWrite (*p[trv::TrackParam::c], d.macros[2].def);
    if (d.engine != trv::Engine::Sample)
        return;
    // A sample instrument on an empty slot gets a factory sample: the break for the Slicer and the
    // Stretch, the one-shot hit for the Sampler.
    const int slot = std::clamp ((int) std::lround (trackRaw[track][trv::TrackParam::sample]->load()), 0,
                                 trv::DrumEngine::kPoolSlots - 1);
    if (pool[(size_t) slot] == nullptr)
        trv::gestureWrite (*p[trv::TrackParam::sample], d.patch[0] > 0.5f ? 0.0f : 1.0f);
}

void TarvikProcessor::storeCurrentKit()
{
    const juce::ScopedLock service (serviceLock);
    trv::Kit kit = project->kits[curKit];
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            kit.values[t][k] = trackRaw[t][k]->load();
    const juce::SpinLock::ScopedLockType lock (engine.lock);
    project->kits[curKit] = kit;
}

void TarvikProcessor::loadKitToParams (const trv::Kit& kit)
{
    engine.knobRecHold.exchange (8);
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
        {
            auto& p = *trackParams[t][k];
            const float n = p.convertTo0to1 (kit.values[t][k]);
            p.setValue (n);
            p.sendValueChangedMessageToListeners (n);
        }
}

void TarvikProcessor::selectKit (int kit)
{
    const int k = std::clamp (kit, 0, trv::kNumKits - 1);
    const juce::ScopedLock service (serviceLock);
    if (k == curKit)
        return;
    storeCurrentKit();
    curKit = k;
    loadKitToParams (project->kits[k]);
}
