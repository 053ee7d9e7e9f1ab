// TarvikProcessor's sample pool: slot changes under the engine's lock, file loading and the user folder.
#include "plugin/DrumProcessor.h"

#include "plugin/SampleFile.h"

#include <algorithm>

void TarvikProcessor::setPool (int slot, std::shared_ptr<trv::SampleData> sample)
{
    if (slot < 0 || slot >= trv::DrumEngine::kPoolSlots)
        return;
    const juce::ScopedLock service (serviceLock);
    auto old = pool[(size_t) slot];
    {
        const juce::SpinLock::ScopedLockType guard (engine.lock);
        engine.pool[slot] = sample.get();
    }
    pool[(size_t) slot] = std::move (sample);
    if (old == nullptr)
        return;
    // A voice may still read the old sample: it is released at the next render call and freed only later.
    engine.stopVoices.exchange (true);
    retiredSamples.emplace_back (juce::Time::getMillisecondCounter(), std::move (old));
}

juce::String TarvikProcessor::loadSampleFile (const juce::File& file, int& slotOut, int slot)
{
    juce::String message;
    auto sample = trv::readSampleFile (formatManager, file, message);
    if (sample == nullptr)
        return message;
    const juce::ScopedLock service (serviceLock);
    if (slot < 0)
    {
        const auto empty = std::find (pool.begin(), pool.end(), nullptr);
        if (empty == pool.end())
            return "The sample pool is full (64 slots). Clear a slot first.";
        slot = (int) (empty - pool.begin());
    }
    setPool (slot, std::move (sample));
    slotOut = slot;
    return {};
}

juce::File TarvikProcessor::userFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Korvane");
    folder.createDirectory();
    return folder;
}
