// Controller links: entry access, default links and source names.
#include "plugin/MidiMap.h"

namespace trv
{
std::atomic<int>& MidiMap::entry (int source)
{
    source = juce::jlimit (0, kNumSources - 1, source);
    return source < kNoteSource ? cc[source] : note[source - kNoteSource];
}

void MidiMap::clear()
{
    for (int s = 0; s < kNumSources; ++s)
        entry (s).store (0);
}

void MidiMap::installDefaults()
{
    clear();
    for (int t = 0; t < 8; ++t)
        note[36 + t].store (kPlayTrack + t);
}

juce::String MidiMap::sourceName (int source)
{
    if (source >= kCcSource && source < kNoteSource)
        return "CC " + juce::String (source);
    if (source >= kNoteSource && source < kNumSources)
    {
        static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        const int n = source - kNoteSource;
        return juce::String ("note ") + names[n % 12] + juce::String (n / 12 - 2);
    }
    return {};
}
} // namespace trv
