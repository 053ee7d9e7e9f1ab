// TarvikProcessor's 20 ms service timer on the message thread.
#include "plugin/DrumProcessor.h"

#include <vector>

namespace
{
constexpr unsigned int kRetireMs = 3000;

// The caller holds the engine's lock, so no render call can start a voice or end one meanwhile.
bool anyVoicePlays (const trv::DrumEngine& engine, const trv::SampleData* sample)
{
    for (const auto& track : engine.tracks)
        for (const auto& voice : track.voices)
            if (voice.active && voice.sample == sample)
                return true;
    return false;
}
} // namespace

void TarvikProcessor::timerCallback()
{
    const juce::ScopedLock service (serviceLock);
    freeRetiredSamples (juce::Time::getMillisecondCounter());
}

void TarvikProcessor::freeRetiredSamples (juce::uint32 now)
{
    if (retiredSamples.empty())
        return;
    // A host that stops calling processBlock never lets the voice stop happen, so age alone is not enough.
    // The samples are freed after the lock is left: the audio thread never waits for a free.
    std::vector<std::shared_ptr<trv::SampleData>> released;
    released.reserve (retiredSamples.size());
    {
        const juce::SpinLock::ScopedLockType guard (engine.lock);
        for (auto& [stamp, sample] : retiredSamples)
            if (now - stamp > kRetireMs && ! anyVoicePlays (engine, sample.get()))
                released.push_back (std::move (sample));
    }
    std::erase_if (retiredSamples, [] (const auto& entry) { return entry.second == nullptr; });
}
