// What any "Controller.txt" bytes must give: links within the accepted range, and a map whose own text
// reads back to the same map. Shared by the libFuzzer target and the mutation test of the normal suite.
#pragma once

#include "plugin/MidiMap.h"

#include <cstddef>
#include <cstdint>

inline bool controllerTextHolds (const uint8_t* data, size_t size)
{
    trv::MidiMap map;
    juce::MemoryInputStream in (data, size, false);
    map.read (in);
    for (int s = 0; s < trv::MidiMap::kNumSources; ++s)
    {
        const int target = map.entry (s).load();
        if (target < 0 || target >= trv::MidiMap::kTargetLimit)
            return false;
    }
    const auto text = map.toText();
    trv::MidiMap again;
    juce::MemoryInputStream back (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    again.read (back);
    for (int s = 0; s < trv::MidiMap::kNumSources; ++s)
        if (again.entry (s).load() != map.entry (s).load())
            return false;
    return true;
}
