// Damaged "Controller.txt" files: a fixed-seed mutation loop in the normal suite (the libFuzzer target in
// tests/fuzz goes deeper), and mutated real files read by the processor at construction.
#include <gtest/gtest.h>

#include "TempFolders.h"
#include "fuzz/ControllerFileCheck.h"
#include "plugin/DrumProcessor.h"

#include <string>

namespace
{
std::string seedText()
{
    trv::MidiMap map;
    map.installDefaults();
    map.cc[74].store (1023);
    map.cc[1].store (4306);
    return map.toText().replace ("\n", "\r\n").toStdString() + "cc 7 3001abc\r\nnote 200 1\r\ncc 5 -1\r\n";
}

// One of the damages a file meets: flipped bits, inserted or removed bytes, NULs, line-end mixes, huge
// numbers, very long lines, truncation.
void mutate (std::string& text, juce::Random& random)
{
    const auto at = [&] { return text.empty() ? (size_t) 0 : (size_t) random.nextInt ((int) text.size() + 1); };
    switch (random.nextInt (8))
    {
        case 0:
            if (! text.empty())
                text[std::min (at(), text.size() - 1)] ^= (char) (1 << random.nextInt (8));
            break;
        case 1: text.insert (at(), 1, (char) random.nextInt (256)); break;
        case 2: text.erase (at(), (size_t) random.nextInt (40)); break;
        case 3: text.insert (at(), 1, '\0'); break;
        case 4:
        {
            static const char* const breaks[] = { "\r", "\n", "\r\n", "\n\r", " " };
            text.insert (at(), breaks[random.nextInt (5)]);
            break;
        }
        case 5: text.insert (at(), std::string ((size_t) random.nextInt (60) + 10, (char) ('0' + random.nextInt (10))));
            break;
        case 6: text.insert (at(), std::string ((size_t) random.nextInt (100000), "x9 "[random.nextInt (3)])); break;
        default: text.resize (at()); break;
    }
}
} // namespace

TEST (ControllerFileMutation, DamagedTextNeverGivesALinkOutOfRange)
{
    juce::Random random (20240611);
    const auto seed = seedText();
    for (int run = 0; run < 3000; ++run)
    {
        std::string text = seed;
        for (int m = random.nextInt (6) + 1; m > 0; --m)
            mutate (text, random);
        ASSERT_TRUE (controllerTextHolds (reinterpret_cast<const uint8_t*> (text.data()), text.size()))
            << "run " << run;
    }
}

TEST (ControllerFileMutation, DamagedFilesLoadAtConstruction)
{
    juce::Random random (99);
    const auto seed = seedText();
    for (int run = 0; run < 12; ++run)
    {
        TempHome home;
        std::string text = seed;
        for (int m = 0; m < 4; ++m)
            mutate (text, random);
        const auto file = TarvikProcessor::userFolder().getChildFile ("Controller.txt");
        // The framework deletes a file replaced with no data.
        ASSERT_TRUE (text.empty() ? file.create().wasOk() : file.replaceWithData (text.data(), text.size()));
        TarvikProcessor p;
        trv::MidiMap expected;
        juce::MemoryInputStream in (text.data(), text.size(), false);
        expected.read (in);
        for (int s = 0; s < trv::MidiMap::kNumSources; ++s)
            ASSERT_EQ (p.midiMap.entry (s).load(), expected.entry (s).load()) << "run " << run << ", source " << s;
    }
}
