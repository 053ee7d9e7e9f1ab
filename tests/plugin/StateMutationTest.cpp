// Damaged host states: every truncation of a real state, bit flips, oversized counts and garbage. None may
// crash, hang, allocate for a count it cannot back with bytes, or leave half of a project applied.
#include <gtest/gtest.h>

#include "plugin/EditedProject.h"
#include "plugin/RealTimeWatch.h"
#include "plugin/StateInvariants.h"
#include "plugin/StateTreeReader.h"
#include "plugin/TempFolders.h"

#include <random>

namespace
{
// An edited project's state and a processor that holds it.
struct RealState
{
    TempHome home;
    ScratchFolder scratch;
    juce::File wav = scratch.file ("hit.wav");
    TarvikProcessor p;
    juce::MemoryBlock state;

    RealState()
    {
        writeTestWav (wav);
        editEverything (p, wav);
        state = stateOf (p);
    }
};

// The project the bytes would give, when they form a state tree with a blob the reader accepts.
std::unique_ptr<trv::Project> projectIn (const juce::MemoryBlock& bytes)
{
    const auto tree = trv::readStateTree (bytes.getData(), bytes.getSize());
    if (! tree.hasType ("Tarvik"))
        return nullptr;
    const auto* blob = tree["project"].getBinaryData();
    return blob != nullptr ? trv::readProjectBlob (blob->getData(), blob->getSize()) : nullptr;
}

// A compressed int of the value stream: size byte, then four little-endian bytes.
void putCount (juce::MemoryOutputStream& out, int value)
{
    out.writeByte (4);
    out.writeInt (value);
}
} // namespace

// The checked reader sees a cut anywhere in the tree, so none of them applies even part of a state.
TEST (StateMutation, EveryTruncationOfARealStateChangesNothing)
{
    RealState r;
    const auto* data = static_cast<const char*> (r.state.getData());
    for (size_t length = 0; length < r.state.getSize(); ++length)
    {
        r.p.setStateInformation (data, (int) length);
        ASSERT_EQ (r.p.stateGeneration.load(), 0) << "cut to " << length << " of " << r.state.getSize();
    }
    EXPECT_EQ (stateOf (r.p), r.state);
}

// Flips, overwrites, inserts and cuts at random places, in the tree and inside the blob. After each
// restore the project is the one held before or the one the damaged bytes hold, as a whole.
TEST (StateMutation, DamagedStatesLeaveTheOldProjectOrTheNewOneWhole)
{
    RealState r;
    TarvikProcessor fresh;
    const auto original = stateOf (fresh);
    const auto blobOffset = [&] {
        const auto* at = std::search (static_cast<const char*> (r.state.getData()), static_cast<const char*> (r.state.getData()) + r.state.getSize(), "TVP1", "TVP1" + 4);
        return (size_t) (at - static_cast<const char*> (r.state.getData()));
    }();
    std::mt19937 random (2024);
    const auto below = [&] (size_t n) { return (size_t) std::uniform_int_distribution<size_t> (0, n - 1) (random); };
    int applied = 0, kept = 0, projectsReplaced = 0;
    for (int round = 0; round < 400; ++round)
    {
        auto bytes = round % 2 == 0 ? r.state : original;
        auto* b = static_cast<uint8_t*> (bytes.getData());
        // Half the damage lands in the blob, which the tree check passes through as a payload.
        const auto place = [&] { return round % 4 < 2 ? blobOffset + below (bytes.getSize() - blobOffset) : below (bytes.getSize()); };
        switch (round % 5)
        {
            case 0:
                for (int i = 0; i < 1 + (int) below (4); ++i)
                    b[place()] ^= (uint8_t) (1u << below (8));
                break;
            case 1:
            {
                const uint8_t values[] = { 0x00, 0xFF, 0x7F, 0x80, 0x41 };
                b[place()] = values[below (5)];
                break;
            }
            case 2:
            {
                const auto at = place();
                if (at + 5 <= bytes.getSize())
                {
                    b[at] = 4;
                    const uint32_t huge = 0x7FFFFFF0u;
                    std::memcpy (b + at + 1, &huge, 4);
                }
                break;
            }
            case 3: bytes.insert ("\x03\x00\xFF", 3, place()); break;
            case 4: bytes.removeSection (place(), 1 + below (40)); break;
        }

        const auto before = blobOf (*r.p.project);
        const int generation = r.p.stateGeneration;
        const auto expected = projectIn (bytes);
        restore (r.p, bytes);
        ASSERT_EQ (brokenInvariant (r.p), "") << "round " << round;
        const auto now = blobOf (*r.p.project);
        if (expected != nullptr)
        {
            ASSERT_EQ (now, blobOf (*expected)) << "round " << round;
            projectsReplaced += now != before;
        }
        else
        {
            ASSERT_EQ (now, before) << "round " << round;
        }
        (r.p.stateGeneration != generation ? applied : kept) += 1;
        if (round % 50 == 49)
            restore (r.p, r.state);
    }
    // The damage must reach every path: refused trees, applied trees, and replaced projects.
    EXPECT_GT (applied, 50);
    EXPECT_GT (kept, 50);
    EXPECT_GT (projectsReplaced, 10);
}

// Counts that announce far more than the bytes hold: the framework's reader would reserve, fill or loop
// on them before noticing the data is gone.
TEST (StateMutation, OversizedCountsAreRefusedBeforeAnythingIsAllocatedForThem)
{
    TempHome home;
    TarvikProcessor p;
    constexpr int huge = 0x7FFFFFF0;
    const auto stream = [] (const std::function<void (juce::MemoryOutputStream&)>& body) {
        juce::MemoryOutputStream out;
        body (out);
        return out.getMemoryBlock();
    };
    const auto root = [] (juce::MemoryOutputStream& out) { out.writeString ("Tarvik"); };
    const auto oneProperty = [] (juce::MemoryOutputStream& out) {
        out.writeByte (1);
        out.writeByte (1);
        out.writeString ("project");
    };
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "property count", stream ([&] (auto& out) { root (out); putCount (out, huge); }) },
        { "child count", stream ([&] (auto& out) { root (out); out.writeByte (0); putCount (out, huge); }) },
        { "binary size", stream ([&] (auto& out) { root (out); oneProperty (out); putCount (out, huge); out.writeByte (8); out.writeString ("TVP1"); }) },
        { "string size", stream ([&] (auto& out) { root (out); oneProperty (out); putCount (out, huge); out.writeByte (5); }) },
        { "array count", stream ([&] (auto& out) { root (out); oneProperty (out); out.writeByte (1); out.writeByte (10); out.writeByte (7); putCount (out, huge); }) },
        { "negative count", stream ([&] (auto& out) { root (out); out.writeByte (0x81); out.writeByte (5); }) },
        { "count of five bytes", stream ([&] (auto& out) { root (out); out.writeByte (5); out.writeInt (1); out.writeByte (0); }) },
        { "children nested 100000 deep", stream ([&] (auto& out) {
              for (int i = 0; i < 100000; ++i)
              {
                  out.writeString (i == 0 ? "Tarvik" : "c");
                  out.writeByte (0);
                  out.writeByte (1);
                  out.writeByte (1);
              }
          }) },
        { "arrays nested 100000 deep", stream ([&] (auto& out) {
              root (out);
              oneProperty (out);
              for (int i = 0; i < 100000; ++i)
              {
                  out.writeByte (1);
                  out.writeByte (10);
                  out.writeByte (7);
                  out.writeByte (1);
                  out.writeByte (1);
              }
          }) },
        { "invalid UTF-8 in a name", stream ([&] (auto& out) { out.write ("Tarvik\xC3", 7); out.writeByte (0); out.writeByte (0); out.writeByte (0); }) },
    };
    for (const auto& c : cases)
    {
        RealTimeWatch watch;
        p.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        const auto counts = watch.counts();
        EXPECT_EQ (p.stateGeneration.load(), 0) << c.what;
        EXPECT_LT (counts.largestAllocation, c.bytes.getSize() + 4096) << c.what;
    }
}

// Random bytes, alone and behind a valid root name, never give more than a state of defaults.
TEST (StateMutation, RandomBytesNeverBreakTheProcessor)
{
    TempHome home;
    TarvikProcessor p;
    const auto before = blobOf (*p.project);
    std::mt19937 random (99);
    std::vector<uint8_t> bytes;
    for (int round = 0; round < 3000; ++round)
    {
        bytes.resize (std::uniform_int_distribution<size_t> (0, 600) (random));
        for (auto& b : bytes)
            b = (uint8_t) random();
        if (round % 2 == 1 && bytes.size() > 7)
            std::memcpy (bytes.data(), "Tarvik", 7);
        // Small counts make deeper trees likelier than 0x00..0xFF alone would.
        if (round % 4 == 3)
            for (auto& b : bytes)
                b = b < 200 ? (uint8_t) (b % 3) : b;
        p.setStateInformation (bytes.data(), (int) bytes.size());
        ASSERT_EQ (brokenInvariant (p), "") << "round " << round;
    }
    EXPECT_EQ (blobOf (*p.project), before);
}
