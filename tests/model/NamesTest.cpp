// Checks the choice-name lists, their numeric tables and the numbered and instrument lists.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/Instruments.h"
#include "model/Names.h"

using namespace trv;

namespace
{
// The lists and tables are compared with literal copies, entry by entry and in order. Most list
// checks go through expectList, which compares lengths first and then the text of each entry.
// Other tests tie related data together: numeric tables must be as long as the list they belong
// to, effect labels must have one row per effect type, and the instrument lists must follow the
// instrument table. The tests only read this data, so their order does not matter.
void expectList (const juce::StringArray& list, const std::vector<std::string>& entries)
{
    // A fatal check returns only from this helper, so the calling test goes on to its next list.
    // It also stops the loop below from reading past a shorter vector.
    ASSERT_EQ (list.size(), (int) entries.size());
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i].toStdString(), entries[(size_t) i]) << "entry " << i;
}
} // namespace

// Order counts as much as spelling, because a choice parameter holds an index into its list.
// Swapping two entries would give an existing index a different meaning.
TEST (Names, ListsHoldTheirEntriesInOrder)
{
    struct Case { const char* name; const juce::StringArray* list; std::vector<std::string> entries; };
    const std::vector<Case> cases {
        { "speeds", &Names::speeds,
          { "1/8x", "1/4x", "1/2x", "3/4x", "1x", "3/2x", "2x", "3x", "4x" } },
        { "playModes", &Names::playModes,
          { "Forward", "Reverse", "Ping-Pong", "Pendulum", "Random", "Drunk Walk", "Converge", "Diverge", "Stutter x2", "Odd then Even", "Zig-Zag", "Shuffle" } },
        { "conditions", &Names::conditions,
          { "Always", "Fill", "Not Fill", "First", "Not First", "Prev", "Not Prev", "1:2", "2:2", "1:3", "2:3", "3:3", "1:4", "2:4", "3:4", "4:4", "1:8", "8:8" } },
        { "curves", &Names::curves,
          { "Flat", "Ramp Up", "Ramp Down", "Peak", "Alternate", "Random", "Flam" } },
        { "lfoWaves", &Names::lfoWaves,
          { "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "Pulse 25%", "Pulse 10%", "Exp Up", "Exp Down", "Log Up", "Log Down", "Half Sine", "Bounce", "Stairs 4 Up", "Stairs 8 Up", "Stairs 4 Down", "Trapezoid", "Shark Fin", "Double Sine", "Sine + 3rd", "Wobble", "Ramp & Hold", "Spike", "Gate Pattern", "Sample & Hold", "Smooth Random", "Drift", "Jitter", "Chaos" } },
        { "lfoSyncs", &Names::lfoSyncs,
          { "Free (Hz)", "8 bars", "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4 T", "1/8 T", "1/16 T", "1/4 D", "1/8 D" } },
        { "lfoDests", &Names::lfoDests,
          { "Off", "Pitch", "A", "B", "C", "Decay", "Cutoff", "Resonance", "Volume", "Pan", "FX1 Send", "FX2 Send", "Insert Amount", "Insert Param" } },
        { "lfoModes", &Names::lfoModes,
          { "Free", "Retrigger", "One-Shot" } },
        { "filterTypes", &Names::filterTypes,
          { "Low-Pass", "High-Pass", "Band-Pass" } },
        { "insertTypes", &Names::insertTypes,
          { "Off", "Drive", "Crush", "Fold", "Ring", "Comb", "Punch" } },
        { "chokes", &Names::chokes,
          { "Off", "Group 1", "Group 2", "Group 3", "Group 4" } },
        { "outs", &Names::outs,
          { "Main", "Individual", "Main + Individual" } },
        { "fillTypes", &Names::fillTypes,
          { "Steps Only", "Roll", "Build", "Stutter", "Random", "Drop" } },
        { "loops", &Names::loops,
          { "Off", "1 Bar", "1/2", "1/4", "1/8", "1/16", "1/32" } },
        { "sendTypes", &Names::sendTypes,
          { "Room", "Hall", "Plate", "Spring", "Shimmer", "Gated Verb", "Cloud", "Stereo Delay", "Ping-Pong", "Tape Echo", "Dub Echo", "Multi-Tap", "Reverse Delay", "Pitch Delay", "Chorus", "Flanger", "Phaser", "Ring Mod", "Overdrive", "Wavefolder", "Bitcrusher", "Resonator" } },
        { "compModes", &Names::compModes,
          { "Clean", "Punch", "Glue", "Pump", "Crush" } },
        { "compSources", &Names::compSources,
          { "Self", "Track 1", "Track 2", "Track 3", "Track 4", "Track 5", "Track 6", "Track 7", "Track 8", "Audio Input" } },
        { "beatStyles", &Names::beatStyles,
          { "Techno", "House", "Electro", "Breakbeat", "Drum & Bass", "Hip-Hop", "Trap", "IDM" } },
    };

    // The count guards this test itself: dropping a case by accident fails here. A newly covered
    // list needs the number raised.
    ASSERT_EQ (cases.size(), 18u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectList (*c.list, c.entries);
    }
    EXPECT_EQ (Names::conditions[17], "8:8");
}

TEST (Names, NumericTablesMatchTheirLists)
{
    // A bare pointer does not know its length, so the size is taken with std::size where the array
    // type is still visible and carried along.
    struct Case { const char* name; const float* table; int size; int listSize; std::vector<float> values; };
    // An index means the same thing in a list and its table. Entry 4 of lfoSyncs is "1 bar" and
    // its period is 4 beats, while entry 13, "1/4 D", is 1.5 beats. The entries "Free (Hz)" and
    // "Off" hold 0. eqFreqs has no list of names here, so its expected length of 8 is written by
    // hand.
    const std::vector<Case> cases {
        { "speedMul", Names::speedMul, (int) std::size (Names::speedMul), Names::speeds.size(),
          { 0.125f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f } },
        { "lfoSyncBeats", Names::lfoSyncBeats, (int) std::size (Names::lfoSyncBeats), Names::lfoSyncs.size(),
          { 0.0f, 32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f,
            (float) (2.0 / 3.0), (float) (1.0 / 3.0), (float) (1.0 / 6.0), 1.5f, 0.75f } },
        { "loopBeats", Names::loopBeats, (int) std::size (Names::loopBeats), Names::loops.size(),
          { 0.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f } },
        { "eqFreqs", Names::eqFreqs, (int) std::size (Names::eqFreqs), 8,
          { 50.0f, 110.0f, 250.0f, 630.0f, 1600.0f, 4000.0f, 8000.0f, 13000.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // This must be fatal, because the loop below uses one index for both the table and the
        // expected values.
        ASSERT_EQ (c.size, (int) c.values.size());
        EXPECT_EQ (c.size, c.listSize);
        for (int i = 0; i < c.size; ++i)
            EXPECT_EQ (c.table[i], c.values[(size_t) i]) << "entry " << i;
    }

    // The triplet periods are the floats nearest to 2/3, 1/3 and 1/6.
    struct Nearest { int index; double exact; };
    for (const auto& n : { Nearest { 10, 2.0 / 3.0 }, Nearest { 11, 1.0 / 3.0 }, Nearest { 12, 1.0 / 6.0 } })
    {
        const float f = Names::lfoSyncBeats[n.index];
        // The error is measured in double, since a float subtraction could round away the small
        // difference being tested.
        const double err = std::abs ((double) f - n.exact);
        // nextafter gives the adjacent float, upward here and downward in the next check. If
        // neither neighbour is closer to the exact value, f is the nearest float.
        EXPECT_LE (err, std::abs ((double) std::nextafter (f, 1.0f) - n.exact)) << n.index;
        EXPECT_LE (err, std::abs ((double) std::nextafter (f, 0.0f) - n.exact)) << n.index;
    }
}

TEST (Names, SendParamLabelsPerEffectType)
{
    // Rows follow the order of Names::sendTypes, so the row number is the effect type: type 3 is
    // "Spring", whose four labels start with "TENSION".
    const std::vector<std::vector<std::string>> expected {
        { "SIZE", "DECAY", "DAMP", "PRE-DLY" }, // 0 "Room"
        { "SIZE", "DECAY", "DAMP", "MOD" }, // 1 "Hall"
        { "SIZE", "DECAY", "DAMP", "MOD" }, // 2 "Plate"
        { "TENSION", "DECAY", "TONE", "BOING" }, // 3 "Spring"
        { "SIZE", "DECAY", "DAMP", "SHIMMER" }, // 4 "Shimmer"
        { "SIZE", "GATE", "DAMP", "THRESH" }, // 5 "Gated Verb"
        { "SIZE", "DECAY", "DAMP", "MOD" }, // 6 "Cloud"
        { "TIME", "FEEDBACK", "TONE", "OFFSET" }, // 7 "Stereo Delay"
        { "TIME", "FEEDBACK", "TONE", "WIDTH" }, // 8 "Ping-Pong"
        { "TIME", "FEEDBACK", "TONE", "WOW" }, // 9 "Tape Echo"
        { "TIME", "FEEDBACK", "FILTER", "DIRT" }, // 10 "Dub Echo"
        { "TIME", "FEEDBACK", "TONE", "TILT" }, // 11 "Multi-Tap"
        { "TIME", "FEEDBACK", "TONE", "WIDTH" }, // 12 "Reverse Delay"
        { "TIME", "FEEDBACK", "TONE", "PITCH" }, // 13 "Pitch Delay"
        { "RATE", "DEPTH", "FEEDBACK", "WIDTH" }, // 14 "Chorus"
        { "RATE", "DEPTH", "FEEDBACK", "WIDTH" }, // 15 "Flanger"
        { "RATE", "DEPTH", "FEEDBACK", "WIDTH" }, // 16 "Phaser"
        { "FREQ", "LFO", "TONE", "STEREO" }, // 17 "Ring Mod"
        { "DRIVE", "TONE", "BIAS", "LOW CUT" }, // 18 "Overdrive"
        { "FOLD", "TONE", "SYMMETRY", "LOW CUT" }, // 19 "Wavefolder"
        { "RATE", "BITS", "TONE", "JITTER" }, // 20 "Bitcrusher"
        { "PITCH", "DECAY", "CHORD", "DAMP" }, // 21 "Resonator"
    };

    // Checked first because the row number is also used to index sendTypes for the failure
    // message.
    ASSERT_EQ ((int) expected.size(), Names::sendTypes.size());
    for (size_t type = 0; type < expected.size(); ++type)
        for (size_t p = 0; p < 4; ++p)
            EXPECT_EQ (Names::sendParamLabels[type][p], expected[type][p]) << Names::sendTypes[(int) type];
}

// The number in the text is always one more than the index. A count of 0 or below still gives one
// entry, so the list is never empty.
TEST (Names, NumberedListsCountFromOne)
{
    struct Case { const char* prefix; int count; const char* suffix; std::vector<std::string> entries; };
    const std::vector<Case> cases {
        { "Slot ", 3, "", { "Slot 1", "Slot 2", "Slot 3" } },
        { "Bar ", 2, "!", { "Bar 1!", "Bar 2!" } },
        { "x", 1, "", { "x1" } },
        { "x", 0, "", { "x1" } },
        { "x", -4, "", { "x1" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prefix + std::to_string (c.count));
        expectList (Names::numbered (c.prefix, c.count, c.suffix), c.entries);
    }

    const auto slots = Names::numbered ("Slot ", 64, "");
    ASSERT_EQ (slots.size(), 64);
    EXPECT_EQ (slots[63], "Slot 64");
    // Only the last entry is read here: index 11 carries the number 12.
    EXPECT_EQ (Names::numbered ("Mutation ", 12, "")[11], "Mutation 12");
}

TEST (Names, TrackChoiceListsFollowTheirSources)
{
    EXPECT_EQ (chMut(), Names::numbered ("Mutation ", 12, ""));
    EXPECT_EQ (chSample(), Names::numbered ("Slot ", 64, ""));
    EXPECT_EQ (chInst(), Names::instNames (false));
    // Passing true puts "Off" in front of the instruments, which makes this list one entry longer
    // than the plain one.
    EXPECT_EQ (chLayInst(), Names::instNames (true));
    // Equal addresses show that both calls return a reference to the same list and not a fresh
    // copy.
    EXPECT_EQ (&chInst(), &chInst()) << "built once";

    ASSERT_EQ (chInst().size(), kNumInstruments);
    ASSERT_EQ (chLayInst().size(), kNumInstruments + 1);
    EXPECT_EQ (chLayInst()[0], "Off");
    EXPECT_EQ (chLayInst()[1], "Kick Analog");
    EXPECT_EQ (chInst()[0], "Kick Analog");
    EXPECT_EQ (chInst()[48], "Stretch");
    EXPECT_EQ (chInst()[49], "Audio Input");
    // The extra "Off" shifts the second list by one: Kick Analog is 0 in chInst() but 1 in
    // chLayInst(). An index from the second list needs 1 subtracted before it can be used with
    // instrument(), and 0 there selects no instrument.
    for (int n = 0; n < kNumInstruments; ++n)
    {
        EXPECT_EQ (chInst()[n], juce::String (instrument (n).name)) << n;
        EXPECT_EQ (chLayInst()[n + 1], chInst()[n]) << n;
    }
}
