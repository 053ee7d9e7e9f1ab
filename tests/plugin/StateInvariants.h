// What a processor must hold after any restore, whatever bytes it was given: the live project, the
// parameters and the selections inside their ranges, and the engine's pool table matching the pool.
#pragma once

#include "model/ParamDefs.h"
#include "plugin/DrumProcessor.h"

#include <cmath>

// Empty when everything holds, else what does not.
inline juce::String brokenInvariant (TarvikProcessor& p)
{
    const trv::Project& project = *p.project;
    // A value is in range when clamping leaves it unchanged. NaN and infinities are refused first,
    // so they never reach the clamp.
    const auto inTrackRange = [] (int k, float v) { return std::isfinite (v) && trv::clampToTrackRange (k, v) == v; };
    for (int j = 0; j < trv::kNumPatterns; ++j)
    {
        const auto& pattern = project.patterns[j];
        if (pattern.length < 1 || pattern.length > 64)
            return "pattern length " + juce::String (j);
        for (const auto& track : pattern.tracks)
        {
            if (track.length < 1 || track.length > 64 || track.speed > 8 || track.playMode > 11)
                return "track settings in pattern " + juce::String (j);
            for (const auto& step : track.steps)
            {
                // lockCount is checked here, before the loop below uses it as the bound for
                // reading locks.
                if (step.cond > 17 || step.repeats < 1 || step.repeats > 8 || step.curve > 6 || step.micro < -23
                    || step.micro > 23 || step.lockCount > trv::kMaxLocks)
                    return "a step in pattern " + juce::String (j);
                // Only the locks in use are checked. param is tested first, so inTrackRange is
                // never asked about a parameter number past the end.
                for (int l = 0; l < step.lockCount; ++l)
                    if (step.locks[l].param >= trv::kNumTrackParams || ! inTrackRange (step.locks[l].param, step.locks[l].value))
                        return "a lock in pattern " + juce::String (j);
            }
        }
    }
    for (int j = 0; j < trv::kNumKits; ++j)
    {
        const auto& kit = project.kits[j];
        // A zero in the last byte guarantees that the name ends inside its array, whatever the
        // other bytes hold.
        if (kit.name[trv::kKitNameBytes - 1] != 0)
            return "kit name " + juce::String (j);
        for (int t = 0; t < trv::kNumTracks; ++t)
            for (int k = 0; k < trv::kNumTrackParams; ++k)
                if (! inTrackRange (k, kit.values[t][k]))
                    return "kit " + juce::String (j) + " value " + juce::String (k);
    }
    for (const auto& song : project.songs)
    {
        // Must come before the slot loop, which would otherwise read past the array on an
        // oversized count. Slots beyond count are not checked.
        if (song.count > trv::kSongSlots)
            return "song count";
        for (int i = 0; i < song.count; ++i)
            if (song.slots[i].pattern > 63 || song.slots[i].repeats < 1 || song.slots[i].repeats > 16)
                return "song slot";
    }
    if (project.chain.count > trv::kChainSlots)
        return "chain count";
    for (int i = 0; i < project.chain.count; ++i)
        if (project.chain.patterns[i] > 63)
            return "chain entry";

    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // reported too.
    for (auto* q : p.getParameters())
        if (! (q->getValue() >= 0.0f && q->getValue() <= 1.0f))
            return "parameter " + q->getName (100);
    // The check above covers normalised values; these are the plain ones, held to each parameter's
    // own range.
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            if (! inTrackRange (k, p.trackRaw[t][k]->load()))
                return "raw value of " + trv::trackParamId (t, k);
    const auto& e = p.engine;
    // queuedPattern must be exactly -1, so a pattern queued before the restore does not survive
    // it.
    if (p.curKit < 0 || p.curKit > 63 || e.kitY < 0 || e.kitY > 63 || e.curPattern < 0 || e.curPattern > 63
        || e.queuedPattern != -1 || e.curSong < 0 || e.curSong > 47 || e.selTrack < 0 || e.selTrack > 7)
        return "selections";
    // The engine's table holds plain pointers to what the processor's pool owns. Both must agree
    // in every slot, empty ones included, or the engine could keep using a sample that was
    // replaced.
    for (int slot = 0; slot < trv::DrumEngine::kPoolSlots; ++slot)
        if (e.pool[slot] != p.pool[(size_t) slot].get())
            return "pool slot " + juce::String (slot);
    return {};
}
