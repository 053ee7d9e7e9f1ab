// One pool sample: mono audio, its rate, name, source path and slice points.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

namespace trv
{
struct SampleData
{
    static constexpr int kMaxOnsets = 128;

    std::vector<float> data;   // mono samples
    double rate = 44100.0;     // sample rate of data in Hz
    juce::String name;         // display name
    juce::String path;         // source file, or "factory:" and the slot number
    std::vector<int32_t> onsets { 0 }; // slice starts: 0 first, ascending, at most kMaxOnsets

    // Recomputes onsets from data and rate. Run before the sample is shared.
    void findOnsets();
};

// Pool samples are shared (one allocation with the counter, std::make_shared) and never changed
// once shared.
using SamplePtr = std::shared_ptr<const SampleData>;
} // namespace trv
