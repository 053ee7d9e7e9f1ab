// The choice-name lists, numbered lists and the lazily built track choice lists.
#include "model/Names.h"

#include "model/Instruments.h"

namespace trv
{
namespace Names
{
#include "model/NameLists.inc"

// With the extra entry, list index 0 is "Off" and instrument i sits at i + 1; without it, list and
// table indexes are equal.
juce::StringArray instNames (bool withOff)
{
    juce::StringArray names;
    if (withOff)
        names.add ("Off");
    for (int i = 0; i < kNumInstruments; ++i)
        names.add (instrument (i).name);
    return names;
}

// Numbering starts at 1 while list indexes start at 0, so "Slot 1" is index 0. A count of 0 or
// less still gives one entry.
juce::StringArray numbered (const char* prefix, int count, const char* suffix)
{
    juce::StringArray names;
    for (int i = 1; i <= juce::jmax (1, count); ++i)
        names.add (juce::String (prefix) + juce::String (i) + suffix);
    return names;
}
} // namespace Names

// The function-local static is built once, thread-safely, and keeps its address, so a PDef can
// hold a pointer to it.
const juce::StringArray& chInst()
{
    static const juce::StringArray list = Names::instNames (false);
    return list;
}

const juce::StringArray& chMut()
{
    static const juce::StringArray list = Names::numbered ("Mutation ", 12);
    return list;
}

const juce::StringArray& chSample()
{
    static const juce::StringArray list = Names::numbered ("Slot ", 64);
    return list;
}

const juce::StringArray& chLayInst()
{
    static const juce::StringArray list = Names::instNames (true);
    return list;
}
} // namespace trv
