// Controller map: default links, source addressing and source names.
#include "plugin/MidiMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST (MidiMap, DefaultLinksPlayTracksFromNote36Only)
{
    trv::MidiMap map;
    // Two links from before, one on a controller and one on note 60, which installDefaults has to
    // clear besides adding its own.
    map.entry (74).store (1023);
    map.entry (128 + 60).store (4300);
    map.installDefaults();

    for (int source = 0; source < trv::MidiMap::kNumSources; ++source)
    {
        // n is the note number and is negative for controllers, which therefore expect 0. Note 36
        // expects kPlayTrack + 0 and note 43 kPlayTrack + 7.
        const int n = source - trv::MidiMap::kNoteSource;
        const int expected = (n >= 36 && n <= 43) ? trv::MidiMap::kPlayTrack + n - 36 : 0;
        EXPECT_EQ (map.entry (source).load(), expected) << "source " << source;
    }
}

TEST (MidiMap, SourceCodesAddressControllersThenNotes)
{
    trv::MidiMap map;
    struct Case { int source; bool isNote; int number; };
    const Case cases[] = { { 0, false, 0 }, { 127, false, 127 }, { 128, true, 0 }, { 255, true, 127 },
                           { -5, false, 0 }, { 400, true, 127 } };
    for (const auto& c : cases)
    {
        // Rows 0 and -5 both reach controller 0, and 255 and 400 both reach note 127, so the map
        // is emptied to keep an earlier row's 4242 from passing for the current one.
        map.clear();
        map.entry (c.source).store (4242);
        EXPECT_EQ ((c.isNote ? map.note : map.cc)[c.number].load(), 4242) << "source " << c.source;
    }
}

TEST (MidiMap, FirstSourceIsTheLowestControllerThenTheLowestNote)
{
    struct Case { std::vector<int> sources; int linked, asked, first; };
    // Notes come after the 128 controllers in the source codes, so controller 127 wins over note
    // 0. The order of linking does not matter.
    const Case cases[] = {
        { {}, 4301, 4301, -1 },
        { { 20 }, 4301, 4301, 20 },
        { { 128 + 40, 20 }, 4301, 4301, 20 },
        { { 128 + 0, 127 }, 4301, 4301, 127 },
        { { 128 + 50, 128 + 40 }, 4301, 4301, 128 + 40 },
        { { 90, 7 }, 4301, 4301, 7 },
        { { 20 }, 4301, 4302, -1 },
    };
    for (const auto& c : cases)
    {
        trv::MidiMap map;
        for (const int s : c.sources)
            map.entry (s).store (c.linked);
        EXPECT_EQ (map.firstSource (c.asked), c.first) << c.asked << " " << c.sources.size();
    }
}

TEST (MidiMap, SourceNames)
{
    struct Case { int source; const char* name; };
    // The note number is the source less 128, and octaves start at -2: 188 is note 60, and 60 / 12
    // - 2 gives 3, hence C3.
    const Case cases[] = { { 0, "CC 0" }, { 74, "CC 74" }, { 127, "CC 127" }, { 128, "note C-2" },
                           { 188, "note C3" }, { 189, "note C#3" }, { 139, "note B-2" }, { 140, "note C-1" },
                           { 255, "note G8" }, { 256, "" }, { -1, "" } };
    for (const auto& c : cases)
        EXPECT_EQ (trv::MidiMap::sourceName (c.source), juce::String (c.name)) << "source " << c.source;
}
} // namespace
