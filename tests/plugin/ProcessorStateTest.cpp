// The saved state: its round trip, the bytes of its project blob, crafted and damaged states, project
// files, and the state calls on a host's thread while the message thread runs the timer.
#include <gtest/gtest.h>

#include "model/DefaultProject.h"
#include "model/PatternRecord.h"
#include "plugin/EditedProject.h"
#include "plugin/FakeHost.h"
#include "plugin/TempFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

namespace
{
using trv::TrackParam::cutoff;
using trv::TrackParam::decay;
using trv::TrackParam::inst;

// This size holds for records with kNumTrackParams floats per track. The cases that announce 30 or
// 40 floats build records of another length, so it must not be used as a stride there.
constexpr int kKitRecordBytes = trv::kKitNameBytes + trv::kNumTracks * trv::kNumTrackParams * 4;

// Little-endian fields appended to a byte block.
struct Bytes
{
    juce::MemoryOutputStream out;
    // The cast keeps the low eight bits, so 200 is stored as the byte 200 even where char is
    // signed. Each writer returns the object itself, which lets a record be written as one chain
    // in field order.
    Bytes& u8 (int v) { out.writeByte ((char) v); return *this; }
    Bytes& i32 (int32_t v) { out.writeInt (v); return *this; }
    Bytes& f32 (float v) { out.writeFloat (v); return *this; }
    Bytes& append (const juce::MemoryBlock& b) { out.write (b.getData(), b.getSize()); return *this; }
    // Hands out a copy, so a chain that starts from a temporary Bytes can end in block() and the
    // result outlives the temporary.
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }
};

// The blob's sections written one by one, so a case can replace one of them.
struct BlobSections
{
    // The sections carry no length or marker of their own. A section whose size changes moves
    // everything after it, and a reader finds the next one purely by counting.
    juce::MemoryBlock head, patterns, kits, songs, chain;

    // Takes its values straight from the project and goes through trv::writePattern for the
    // patterns only. Header, kits, songs and chain are written by hand here, so comparing joined()
    // with a saved blob checks that layout independently.
    explicit BlobSections (const trv::Project& p)
    {
        // The second field is the number of floats stored per track in the kit section. A case
        // that passes another count to kitsWith has to replace this header with the same count, or
        // the kits no longer line up with it.
        head = Bytes().i32 (trv::kProjectMagic).i32 (36).block();
        juce::MemoryOutputStream records;
        for (const auto& pattern : p.patterns)
            trv::writePattern (pattern, records);
        patterns = records.getMemoryBlock();
        kits = kitsWith (p, 36, [&] (int j, int t, int i) { return p.kits[j].values[t][i]; });
        Bytes s;
        for (const auto& song : p.songs)
        {
            // Only the used slots are written, two bytes each after the count: a song of 3 slots
            // takes 1 + 3 * 2 = 7 bytes and an empty one a single byte.
            s.u8 (song.count);
            for (int i = 0; i < song.count; ++i)
                s.u8 (song.slots[i].pattern).u8 (song.slots[i].repeats);
        }
        songs = s.block();
        Bytes c;
        c.u8 (p.chain.count);
        for (int i = 0; i < p.chain.count; ++i)
            c.u8 (p.chain.patterns[i]);
        chain = c.block();
    }

    // Writes the kit names from the project but asks the callback for each value by kit, track and
    // parameter. With a count above the real one the callback also gets indices past the end of
    // the kit's values, so it must check the index before it reads the project.
    static juce::MemoryBlock kitsWith (const trv::Project& p, int floats,
                                       const std::function<float (int, int, int)>& value)
    {
        Bytes b;
        for (int j = 0; j < trv::kNumKits; ++j)
        {
            b.out.write (p.kits[j].name, trv::kKitNameBytes);
            for (int t = 0; t < trv::kNumTracks; ++t)
                for (int i = 0; i < floats; ++i)
                    b.f32 (value (j, t, i));
        }
        return b.block();
    }

    // The order of the appends is the file format: header, patterns, kits, songs, chain.
    juce::MemoryBlock joined() const { return Bytes().append (head).append (patterns).append (kits).append (songs).append (chain).block(); }
};

// A reader of the little-endian fields, for checking bytes without the code under test.
struct Cursor
{
    // Points into the caller's memory without owning it, so the block has to outlive the cursor.
    const uint8_t* data;
    size_t size, at = 0;

    bool has (size_t n) const { return at + n <= size; }
    // Past the end this gives -1 and stays where it is. No stored byte reads as -1, so a blob that
    // is too short fails the comparison instead of reading foreign memory.
    int u8() { return has (1) ? data[at++] : -1; }
    // Reads the byte as two's complement: 0xFE comes back as -2. Notes and micro timing need this
    // because they can be negative.
    int s8() { return (int8_t) u8(); }
    uint32_t u32()
    {
        uint32_t v = 0;
        // The first byte is the lowest one, so 24 00 00 00 in hex gives 36 whatever the byte order
        // of the machine.
        for (int i = 0; i < 4; ++i)
            v |= (uint32_t) u8() << (8 * i);
        return v;
    }
    float f32()
    {
        const uint32_t bits = u32();
        float v;
        // Copying the bits keeps the float exactly as stored, which the equality checks on kit
        // values and locks rely on.
        std::memcpy (&v, &bits, 4);
        return v;
    }
};

juce::ValueTree treeOf (const juce::MemoryBlock& state) { return juce::ValueTree::readFromData (state.getData(), state.getSize()); }

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Returns a copy of the blob. getBinaryData gives null for a property that is missing or not
// binary, so this may only be used on a tree that still has its blob.
juce::MemoryBlock blobIn (const juce::ValueTree& state) { return *state["project"].getBinaryData(); }

// Compares what a save would write, not the structs in memory. A difference that the blob leaves
// out, such as the velocity of a step that is off and has no locks, does not count.
bool sameProject (const trv::Project& a, const trv::Project& b) { return blobOf (a) == blobOf (b); }

// The id has to exist, since getRawParameterValue returns null for an unknown one.
float plainValue (TarvikProcessor& p, const juce::String& id) { return p.apvts.getRawParameterValue (id)->load(); }

// A state made by a processor that differs from a fresh one everywhere, with two pool files that a target
// processor can load.
struct StateSource
{
    // Members are built in this order and destroyed in reverse. The temporary home therefore
    // exists before the processor and outlives it, and the two files can take their paths from the
    // scratch folder.
    TempHome home;
    ScratchFolder scratch;
    juce::File wav = scratch.file ("hit.wav"), other = scratch.file ("other.wav");
    TarvikProcessor source;
    juce::ValueTree state;

    // Both files are written before the edit because the edit is given one of them as a sample.
    // The tree is made last so that it holds the edited processor; a test that wants to change it
    // must copy it first, because ValueTree handles share their node.
    StateSource()
    {
        writeTestWav (wav);
        writeTestWav (other, 2000, 0.25f);
        editEverything (source, wav);
        state = source.makeState();
    }
};
} // namespace

TEST (ProcessorState, ARestoredProcessorSavesTheSameBytesAndHoldsTheSameEverything)
{
    StateSource s;
    s.source.setPool (2, nullptr); // a factory slot left empty comes back with its factory sample
    const auto saved = stateOf (s.source);

    TarvikProcessor fresh;
    // Makes sure the two projects differ beforehand, otherwise the equality after the restore
    // would prove nothing.
    ASSERT_FALSE (sameProject (*fresh.project, *s.source.project));
    // The counter is compared with its earlier value to show that one restore raises it by exactly
    // one.
    const int generation = fresh.stateGeneration.load();
    restore (fresh, saved);
    EXPECT_EQ (fresh.stateGeneration.load(), generation + 1);
    EXPECT_TRUE (sameProject (*fresh.project, *s.source.project));
    EXPECT_EQ (parameterValues (fresh), parameterValues (s.source));
    // The numbers from here to the selected track are the ones editEverything leaves in the
    // source. They must change together with that helper.
    EXPECT_EQ (fresh.curKit, 9);
    EXPECT_EQ (fresh.engine.kitY.load(), 12);
    EXPECT_EQ (fresh.engine.curPattern.load(), 5);
    EXPECT_EQ (fresh.engine.curSong.load(), 3);
    EXPECT_TRUE (fresh.engine.songMode.load());
    EXPECT_EQ (fresh.engine.selTrack.load(), 6);
    ASSERT_NE (fresh.pool[7], nullptr);
    EXPECT_EQ (fresh.pool[7]->path, s.wav.getFullPathName());
    EXPECT_EQ (fresh.pool[7]->data, s.source.pool[7]->data);
    EXPECT_NE (fresh.pool[2], nullptr) << "factory slots are never cleared by a restore";
    EXPECT_EQ (fresh.engine.knobRecHold.load(), 16);

    // Saved again with the factory slot filled in the same way, the bytes are the same.
    s.source.setPool (2, fresh.pool[2]);
    // Slot 2 was empty in the source but filled in the restored processor, so the two states could
    // not match until the source got the same sample.
    EXPECT_EQ (stateOf (fresh), stateOf (s.source));

    // The live kit went into the blob: the parameters are kit 9's values.
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            ASSERT_EQ (fresh.project->kits[9].values[t][k], fresh.trackRaw[t][k]->load()) << t << " " << k;
}

// A skewed range does not take a value to its normalised position and back exactly; the state must still
// give every value back as it was, or a restored project would save other bytes.
TEST (ProcessorState, EveryParameterValueComesBackExactly)
{
    TempHome home;
    TarvikProcessor source, target;
    // A fixed seed per round makes a failure repeatable from the number in the message. The target
    // is kept for all 40 rounds, so each restore has to replace the values of the round before.
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        std::mt19937 random (seed);
        moveEveryParameter (source, random);
        const auto saved = stateOf (source);
        restore (target, saved);
        // The values are compared first because a mismatch there is easier to read than one in the
        // raw bytes, which follow.
        ASSERT_EQ (parameterValues (target), parameterValues (source)) << "seed " << seed;
        ASSERT_EQ (stateOf (target), saved) << "seed " << seed;
    }
}

TEST (ProcessorState, AQueuedPatternIsSavedAsTheCurrentOneAndNoneIsQueuedAfterARestore)
{
    TempHome home;
    TarvikProcessor p;
    // With pattern 5 playing and 7 queued, the state has to say 7. The queue itself has no
    // property of its own in the state.
    p.engine.curPattern = 5;
    p.engine.queuedPattern = 7;
    const auto saved = stateOf (p);
    EXPECT_EQ ((int) treeOf (saved)["curPattern"], 7);
    TarvikProcessor fresh;
    // Gives the target a queue of its own, so the -1 below shows that the restore emptied it
    // rather than that nothing had been queued.
    fresh.engine.queuedPattern = 30;
    restore (fresh, saved);
    EXPECT_EQ (fresh.engine.curPattern.load(), 7);
    EXPECT_EQ (fresh.engine.queuedPattern.load(), -1);
}

TEST (ProcessorState, GetStateReplacesWhatTheBlockHeldAndForeignBytesChangeNothing)
{
    TempHome home;
    TarvikProcessor p;
    // The block starts with 10000 marked bytes. A save that appended to it, or wrote over its
    // start and left the size alone, would differ from a clean state in length or content.
    juce::MemoryBlock dest (10000, true);
    dest.fillWith (0xAB);
    p.getStateInformation (dest);
    EXPECT_EQ (dest, stateOf (p));
    EXPECT_TRUE (treeOf (dest).hasType ("Tarvik"));

    const auto before = blobOf (*p.project);
    const char garbage[] = "not a Korvane state at all";
    // This is a well-formed tree with a property that a state also has. Only its type is wrong, so
    // curKit staying 0 shows that the type is checked before the properties are read.
    const auto other = bytesOf (juce::ValueTree ("Other", { { "curKit", 5 } }));
    p.setStateInformation (nullptr, 0);
    p.setStateInformation (garbage, (int) sizeof (garbage));
    // The bytes are a valid state but the size is negative, so the size has to be refused before
    // it is used as a length.
    p.setStateInformation (dest.getData(), -5);
    restore (p, other);
    // Zero means that none of the four calls counted as a restore.
    EXPECT_EQ (p.stateGeneration.load(), 0);
    EXPECT_EQ (p.curKit, 0);
    EXPECT_EQ (blobOf (*p.project), before);
}

// The blob read back field by field with a reader of its own, against the project that was saved.
TEST (ProcessorState, TheSavedTreeAndItsBlobHoldEveryFieldInOrderAndNothingAfterTheChain)
{
    StateSource s;
    const auto state = treeOf (stateOf (s.source));
    ASSERT_TRUE (state.hasType ("Tarvik"));
    // The order matters as well as the names, because properties are written to the stream in the
    // order they were added and other tests compare states byte for byte.
    const juce::StringArray properties { "version", "project", "curKit", "kitY", "curPattern", "curSong", "songMode", "selTrack" };
    ASSERT_EQ (state.getNumProperties(), properties.size());
    for (int i = 0; i < properties.size(); ++i)
        EXPECT_EQ (state.getPropertyName (i).toString(), properties[i]);
    EXPECT_EQ ((int) state["version"], 1);
    EXPECT_EQ ((int) state["curKit"], 9);
    ASSERT_EQ (state.getNumChildren(), 2);
    const auto params = state.getChild (0);
    EXPECT_TRUE (params.hasType ("TARVIK"));
    EXPECT_EQ (params.getNumChildren(), 341);
    for (const auto& child : params)
    {
        EXPECT_TRUE (child.hasType ("PARAM"));
        auto* q = s.source.apvts.getParameter (child["id"].toString());
        ASSERT_NE (q, nullptr) << child["id"].toString();
        // The plain value as the parameter holds it, not after a trip through its normalised position.
        const auto* f = dynamic_cast<juce::AudioParameterFloat*> (q);
        EXPECT_EQ ((float) child["value"], f != nullptr ? f->get() : q->convertFrom0to1 (q->getValue())) << child["id"].toString();
    }
    const auto poolTree = state.getChild (1);
    EXPECT_TRUE (poolTree.hasType ("Pool"));
    // The pool list runs in slot order and leaves out empty slots. A factory sample is stored
    // under a factory:N name, a loaded one under its full file path.
    const std::pair<int, juce::String> samples[] = { { 0, "factory:0" }, { 1, "factory:1" }, { 2, "factory:2" },
                                                     { 7, s.wav.getFullPathName() } };
    ASSERT_EQ (poolTree.getNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
    {
        const auto sample = poolTree.getChild (i);
        EXPECT_TRUE (sample.hasType ("Sample"));
        EXPECT_EQ ((int) sample["slot"], samples[i].first);
        EXPECT_EQ (sample["path"].toString(), samples[i].second);
        EXPECT_EQ (sample["name"].toString(), s.source.pool[(size_t) samples[i].first]->name);
    }

    const auto blob = blobIn (state);
    const trv::Project& p = *s.source.project;
    Cursor c { static_cast<const uint8_t*> (blob.getData()), blob.getSize() };
    EXPECT_EQ (std::string (static_cast<const char*> (blob.getData()), 4), "TVP1");
    // Steps over the four magic bytes that were just compared as text. The next field is the
    // number of floats per track.
    c.u32();
    ASSERT_EQ (c.u32(), 36u);
    int storedSteps = 0;
    for (int j = 0; j < trv::kNumPatterns; ++j)
    {
        const auto& pattern = p.patterns[j];
        ASSERT_EQ (c.u8(), pattern.length) << "pattern " << j;
        for (int t = 0; t < trv::kNumTracks; ++t)
        {
            const auto& track = pattern.tracks[t];
            ASSERT_EQ (c.u8(), track.length);
            ASSERT_EQ (c.u8(), track.speed);
            ASSERT_EQ (c.u8(), track.playMode);
            // The entry count comes before the entries, so it is kept and compared once the steps
            // have been walked and counted.
            const int entries = c.u8();
            int expected = 0;
            for (int index = 0; index < trv::kNumSteps; ++index)
            {
                const auto& step = track.steps[index];
                // Steps that are off and have no locks are not stored, which is why each entry
                // starts with its step index. A step that is off but has locks still takes an
                // entry.
                if (step.on == 0 && step.lockCount == 0)
                    continue;
                ++expected;
                ASSERT_EQ (c.u8(), index) << "pattern " << j << " track " << t;
                ASSERT_EQ (c.u8(), step.on);
                ASSERT_EQ (c.u8(), step.vel);
                ASSERT_EQ (c.u8(), step.chance);
                ASSERT_EQ (c.u8(), step.cond);
                ASSERT_EQ (c.u8(), step.repeats);
                ASSERT_EQ (c.u8(), step.curve);
                ASSERT_EQ (c.s8(), step.note);
                ASSERT_EQ (c.s8(), step.micro);
                // The lock count closes the fixed part of an entry, which is ten bytes from the
                // index on. Each lock adds five, one for the parameter and four for the value, so
                // a step with two locks takes 20 bytes.
                ASSERT_EQ (c.u8(), step.lockCount);
                for (int l = 0; l < step.lockCount; ++l)
                {
                    ASSERT_EQ (c.u8(), step.locks[l].param);
                    ASSERT_EQ (c.f32(), step.locks[l].value);
                }
            }
            ASSERT_EQ (entries, expected) << "pattern " << j << " track " << t;
            storedSteps += entries;
        }
    }
    // Without this the loops above would also pass on a project with no steps in it.
    EXPECT_GT (storedSteps, 1000) << "the edited patterns are in the blob";
    for (int j = 0; j < trv::kNumKits; ++j)
    {
        // The name is compared through the raw pointer and not through u8(), so the bounds have to
        // be checked here first.
        ASSERT_TRUE (c.has (kKitRecordBytes));
        EXPECT_EQ (std::memcmp (c.data + c.at, p.kits[j].name, trv::kKitNameBytes), 0) << "kit " << j;
        c.at += trv::kKitNameBytes;
        for (int t = 0; t < trv::kNumTracks; ++t)
            for (int i = 0; i < trv::kNumTrackParams; ++i)
                ASSERT_EQ (c.f32(), p.kits[j].values[t][i]) << "kit " << j << " track " << t << " value " << i;
    }
    // Known values from the edit, here and for song 3 below, show that the sections hold edited
    // content and not just defaults that happen to match.
    EXPECT_STREQ (p.kits[17].name, "Dusty Tape");
    for (int song = 0; song < trv::kNumSongs; ++song)
    {
        ASSERT_EQ (c.u8(), p.songs[song].count) << "song " << song;
        for (int i = 0; i < p.songs[song].count; ++i)
        {
            ASSERT_EQ (c.u8(), p.songs[song].slots[i].pattern);
            ASSERT_EQ (c.u8(), p.songs[song].slots[i].repeats);
        }
    }
    EXPECT_EQ (p.songs[3].count, 5);
    ASSERT_EQ (c.u8(), 6);
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ (c.u8(), p.chain.patterns[i]);
    // The cursor ending exactly at the size proves that the fields read above account for the
    // whole blob.
    EXPECT_EQ (c.at, c.size) << "nothing follows the chain";
}

// Each case changes the saved state, restores it into a processor whose own project and selections
// differ from it, and checks what was applied, clamped or refused.
TEST (ProcessorState, CraftedStatesAreClampedOrRejectedSectionBySection)
{
    StateSource s;
    const trv::Project& saved = *s.source.project;
    const BlobSections sections (saved);
    // The cases below swap single sections, so this has to hold first. Otherwise a rejected blob
    // could be the fault of the builder and not of the change under test.
    ASSERT_EQ (sections.joined(), blobIn (s.state)) << "the sections rebuild the saved blob";
    // These are the kits that unreadable or absent values fall back to. The seed argument 1000 + j
    // must agree with what the loader uses for kit j, or the cases that expect reset values fail.
    trv::Kit reset[trv::kNumKits];
    for (int j = 0; j < trv::kNumKits; ++j)
        trv::initKit (reset[j], 1000 + j);
    // Opening a FIFO for reading blocks until someone opens it for writing. A loader that tried to
    // read this path would hang the test instead of failing it.
    const auto fifo = s.scratch.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Lies directly in the temporary home, so the path ~/home.wav in a pool case leads to it.
    const auto homeWav = s.home.folder().getChildFile ("home.wav");
    writeTestWav (homeWav, 3000);

    using Tree = juce::ValueTree;
    const auto withBlob = [] (Tree& t, const juce::MemoryBlock& blob) { t.setProperty ("project", blob, nullptr); };
    // Starts from the saved project on each call, then applies the change and joins the sections
    // again, so one case cannot carry its damage into another.
    const auto withSections = [&] (Tree& t, const std::function<void (BlobSections&)>& change) {
        BlobSections b (saved);
        change (b);
        withBlob (t, b.joined());
    };
    // Rewrites the whole kit section with one float replaced. The size stays the same, so a value
    // is tested without moving anything behind it.
    const auto withKitValue = [&] (Tree& t, int kit, int track, int param, float value) {
        withSections (t, [&] (BlobSections& b) {
            b.kits = BlobSections::kitsWith (saved, 36, [&] (int j, int tr, int i) {
                return j == kit && tr == track && i == param ? value : saved.kits[j].values[tr][i];
            });
        });
    };
    // Drops the saved entries first. Slots that a case does not list are therefore not named at
    // all, which decides whether their samples are cleared.
    const auto withPool = [] (Tree& t, std::initializer_list<std::pair<int, juce::String>> entries) {
        auto poolTree = t.getChildWithName ("Pool");
        poolTree.removeAllChildren (nullptr);
        for (const auto& [slot, path] : entries)
            poolTree.appendChild (Tree ("Sample", { { "slot", slot }, { "path", path }, { "name", "x" } }), nullptr);
    };
    // The returned tree is a handle on the child inside t, so setting a property on it changes t
    // itself.
    const auto paramOf = [] (Tree& t, const char* id) { return t.getChildWithName ("TARVIK").getChildWithProperty ("id", id); };

    enum class Blob { applied, rejected };
    // A case edits a copy of the saved tree in change. If the blob should be applied, expected
    // turns the saved project into the wanted result; if it should be rejected, expected is not
    // called and the old project must remain. The check then looks at the rest of the processor.
    struct Case
    {
        const char* what;
        std::function<void (Tree&)> change;
        Blob blob;
        std::function<void (trv::Project&)> expected; // applied on top of the saved project
        std::function<void (TarvikProcessor&)> check;
    };
    const auto nothing = [] (trv::Project&) {};
    const auto none = [] (TarvikProcessor&) {};
    const auto selectionsApplied = [] (TarvikProcessor& p) {
        EXPECT_EQ (p.curKit, 9);
        EXPECT_EQ (p.engine.kitY.load(), 12);
        EXPECT_EQ (p.engine.selTrack.load(), 6);
    };
    const auto restOfTreeApplied = [&] (TarvikProcessor& p) {
        EXPECT_EQ (parameterValues (p), parameterValues (s.source));
        // A failed ASSERT leaves just this lambda, which is enough to keep the next line from
        // reading through a null sample.
        ASSERT_NE (p.pool[7], nullptr);
        EXPECT_EQ (p.pool[7]->path, s.wav.getFullPathName());
    };
    // A blob that is refused does not stop the restore: selections, parameters and pool are still
    // taken from the same tree. The unchanged state uses this check too, since the same things
    // must hold there.
    const auto rejectedButRestApplied = [&] (TarvikProcessor& p) {
        selectionsApplied (p);
        restOfTreeApplied (p);
    };

    const Case cases[] = {
        { "as saved", [] (Tree&) {}, Blob::applied, nothing, rejectedButRestApplied },
        { "F = 40: four more floats per track are dropped",
          [&] (Tree& t) {
              withSections (t, [&] (BlobSections& b) {
                  b.head = Bytes().i32 (trv::kProjectMagic).i32 (40).block();
                  // The extra four floats are 1.0e6, far from the real values. A track now takes
                  // 160 bytes instead of 144, so a reader that did not skip the surplus would take
                  // them for the next track's parameters.
                  b.kits = BlobSections::kitsWith (saved, 40, [&] (int j, int tr, int i) { return i < 36 ? saved.kits[j].values[tr][i] : 1.0e6f; });
              });
          },
          Blob::applied, nothing, none },
        { "F = 30: parameters 30 to 35 keep the reset kit's values",
          [&] (Tree& t) {
              withSections (t, [&] (BlobSections& b) {
                  b.head = Bytes().i32 (trv::kProjectMagic).i32 (30).block();
                  // Each track holds 30 floats, or 120 bytes. The reader has to step by the
                  // announced count and not by its own 36.
                  b.kits = BlobSections::kitsWith (saved, 30, [&] (int j, int tr, int i) { return saved.kits[j].values[tr][i]; });
              });
          },
          Blob::applied,
          [&] (trv::Project& p) {
              for (int j = 0; j < trv::kNumKits; ++j)
                  for (int t = 0; t < trv::kNumTracks; ++t)
                      for (int i = 30; i < 36; ++i)
                          p.kits[j].values[t][i] = reset[j].values[t][i];
          },
          none },
        { "F = 0", [&] (Tree& t) { withSections (t, [] (BlobSections& b) { b.head = Bytes().i32 (trv::kProjectMagic).i32 (0).block(); }); },
          Blob::rejected, nothing, rejectedButRestApplied },
        { "F = 257", [&] (Tree& t) { withSections (t, [] (BlobSections& b) { b.head = Bytes().i32 (trv::kProjectMagic).i32 (257).block(); }); },
          Blob::rejected, nothing, rejectedButRestApplied },
        { "wrong magic", [&] (Tree& t) { withSections (t, [] (BlobSections& b) { b.head = Bytes().i32 (0x32505654).i32 (36).block(); }); },
          Blob::rejected, nothing, rejectedButRestApplied },
        { "a track record announcing 65 step entries",
          [&] (Tree& t) {
              withSections (t, [&] (BlobSections& b) {
                  Bytes patterns;
                  // The bytes are the pattern length 16, then for the first track its length 16,
                  // speed 4, play mode 0 and 65 entries.
                  patterns.u8 (16).u8 (16).u8 (4).u8 (0).u8 (65);
                  // Writes as many entries as announced, with steps 0 to 63 and then step 0 a
                  // second time. Every field is in range and no locks follow, so the count of 65
                  // is what is left to refuse.
                  for (int i = 0; i < 65; ++i)
                      patterns.u8 (i < 64 ? i : 0).u8 (1).u8 (100).u8 (100).u8 (0).u8 (1).u8 (0).u8 (0).u8 (0).u8 (0);
                  for (int tr = 1; tr < 8; ++tr)
                      patterns.u8 (16).u8 (4).u8 (0).u8 (0);
                  // The other patterns are written as saved, so the sections behind the altered
                  // one stay intact and aligned.
                  juce::MemoryOutputStream rest;
                  for (int j = 1; j < trv::kNumPatterns; ++j)
                      trv::writePattern (saved.patterns[j], rest);
                  b.patterns = patterns.append (rest.getMemoryBlock()).block();
              });
          },
          Blob::rejected, nothing, rejectedButRestApplied },
        { "a kit value of NaN keeps the reset value", [&] (Tree& t) { withKitValue (t, 4, 2, decay, std::numeric_limits<float>::quiet_NaN()); },
          Blob::applied, [&] (trv::Project& p) { p.kits[4].values[2][decay] = reset[4].values[2][decay]; }, none },
        { "a cutoff far above its maximum", [&] (Tree& t) { withKitValue (t, 4, 3, cutoff, 1.0e9f); },
          Blob::applied, [&] (trv::Project& p) { p.kits[4].values[3][cutoff] = trv::trackDef (cutoff).max; }, none },
        { "an infinite value keeps the reset value", [&] (Tree& t) { withKitValue (t, 4, 5, cutoff, -std::numeric_limits<float>::infinity()); },
          Blob::applied, [&] (trv::Project& p) { p.kits[4].values[5][cutoff] = reset[4].values[5][cutoff]; }, none },
        { "a choice of -3", [&] (Tree& t) { withKitValue (t, 4, 0, inst, -3.0f); },
          Blob::applied, [&] (trv::Project& p) { p.kits[4].values[0][inst] = 0.0f; }, none },
        { "a name without its NUL",
          [&] (Tree& t) {
              // Kit 20 starts after twenty whole records and its name comes first. All its bytes
              // are overwritten, the last one included, so no terminator is left.
              withSections (t, [&] (BlobSections& b) { std::memset (static_cast<char*> (b.kits.getData()) + 20 * kKitRecordBytes, 'x', trv::kKitNameBytes); });
          },
          Blob::applied,
          [&] (trv::Project& p) {
              // The last byte is forced to zero on loading, so the longest name that survives is
              // one shorter than the field.
              std::memset (p.kits[20].name, 'x', trv::kKitNameBytes - 1);
              p.kits[20].name[trv::kKitNameBytes - 1] = 0;
          },
          none },
        { "a song count of 40 keeps 32 slots and the songs after it",
          [&] (Tree& t) {
              withSections (t, [&] (BlobSections& b) {
                  Bytes songs;
                  for (int song = 0; song < trv::kNumSongs; ++song)
                  {
                      const auto& sg = saved.songs[song];
                      // Song 2 really carries 40 pairs. The reader keeps 32 but has to step over
                      // the remaining 8 * 2 = 16 bytes, or the songs after it would be read from
                      // the wrong place.
                      const int count = song == 2 ? 40 : sg.count;
                      songs.u8 (count);
                      // The values stay in range so that only the count is tested: slot 20 gets
                      // pattern 20 and 1 + 20 % 16 = 5 repeats.
                      for (int i = 0; i < count; ++i)
                          song == 2 ? songs.u8 (i).u8 (1 + i % 16) : songs.u8 (sg.slots[i].pattern).u8 (sg.slots[i].repeats);
                  }
                  b.songs = songs.block();
              });
          },
          Blob::applied,
          [] (trv::Project& p) {
              p.songs[2].count = 32;
              for (int i = 0; i < 32; ++i)
                  p.songs[2].slots[i] = { (uint8_t) i, (uint8_t) (1 + i % 16) };
          },
          none },
        { "repeats 0, 17 and a pattern of 200 in a song",
          [&] (Tree& t) {
              withSections (t, [&] (BlobSections& b) {
                  Bytes songs;
                  for (int song = 0; song < trv::kNumSongs; ++song)
                  {
                      const auto& sg = saved.songs[song];
                      songs.u8 (song == 3 ? 3 : sg.count);
                      if (song == 3)
                          songs.u8 (4).u8 (0).u8 (200).u8 (17).u8 (63).u8 (16);
                      else
                          for (int i = 0; i < sg.count; ++i)
                              songs.u8 (sg.slots[i].pattern).u8 (sg.slots[i].repeats);
                  }
                  b.songs = songs.block();
              });
          },
          Blob::applied,
          [] (trv::Project& p) {
              p.songs[3].count = 3;
              // Repeats are held to 1 to 16 and patterns to 0 to 63, so 0 becomes 1, 17 becomes 16
              // and 200 becomes 63. The slots are corrected one by one and none is dropped.
              p.songs[3].slots[0] = { 4, 1 };
              p.songs[3].slots[1] = { 63, 16 };
              p.songs[3].slots[2] = { 63, 16 };
          },
          none },
        { "a chain entry of 200", [&] (Tree& t) { withSections (t, [] (BlobSections& b) { b.chain = Bytes().u8 (3).u8 (1).u8 (200).u8 (2).block(); }); },
          Blob::applied,
          [] (trv::Project& p) {
              p.chain.count = 3;
              p.chain.patterns[0] = 1;
              // The entry of 200 becomes the last pattern, 63, and its neighbours and the count
              // stay as they were.
              p.chain.patterns[1] = 63;
              p.chain.patterns[2] = 2;
          },
          none },
        { "a chain count of 40 keeps 32 entries",
          [&] (Tree& t) {
              withSections (t, [] (BlobSections& b) {
                  Bytes chain;
                  // All 40 entries follow the count, so the blob is complete and the excess count
                  // is cut to 32 rather than treated as damage.
                  chain.u8 (40);
                  for (int i = 0; i < 40; ++i)
                      chain.u8 (i);
                  b.chain = chain.block();
              });
          },
          Blob::applied,
          [] (trv::Project& p) {
              p.chain.count = 32;
              for (int i = 0; i < 32; ++i)
                  p.chain.patterns[i] = (uint8_t) i;
          },
          none },
        { "a blob cut inside the chain", [&] (Tree& t) { auto b = blobIn (t); b.setSize (b.getSize() - 1); withBlob (t, b); },
          Blob::rejected, nothing, rejectedButRestApplied },
        { "a blob cut inside the kits", [&] (Tree& t) { auto b = blobIn (t); b.setSize (b.getSize() - 30000); withBlob (t, b); },
          Blob::rejected, nothing, rejectedButRestApplied },
        { "bytes after the chain are ignored", [&] (Tree& t) { withBlob (t, Bytes().append (blobIn (t)).u8 (7).u8 (7).block()); },
          Blob::applied, nothing, none },
        { "no project property", [] (Tree& t) { t.removeProperty ("project", nullptr); }, Blob::rejected, nothing, rejectedButRestApplied },
        { "a project that is text", [] (Tree& t) { t.setProperty ("project", "TVP1", nullptr); }, Blob::rejected, nothing, rejectedButRestApplied },
        { "curPattern 99, selTrack -2, no kitY, curKit 1e30 and curSong NaN",
          [] (Tree& t) {
              t.setProperty ("curPattern", 99, nullptr);
              t.setProperty ("selTrack", -2, nullptr);
              t.removeProperty ("kitY", nullptr);
              // Converting 1e30 or NaN straight to int is undefined in C++, so these two require
              // the range to be settled while the value is still a double.
              t.setProperty ("curKit", 1.0e30, nullptr);
              t.setProperty ("curSong", std::numeric_limits<double>::quiet_NaN(), nullptr);
          },
          Blob::applied, nothing,
          [] (TarvikProcessor& p) {
              EXPECT_EQ (p.engine.curPattern.load(), 63);
              EXPECT_EQ (p.engine.queuedPattern.load(), -1);
              EXPECT_EQ (p.engine.selTrack.load(), 0);
              // The target had kitY at 30 before the restore. A missing property therefore takes
              // the default 1 and does not leave the old value in place.
              EXPECT_EQ (p.engine.kitY.load(), 1);
              // Too large a number ends at the last kit, while the NaN for the song below ends at
              // 0.
              EXPECT_EQ (p.curKit, 63);
              EXPECT_EQ (p.engine.curSong.load(), 0);
          } },
        { "parameters: NaN and missing take the default, far out of range the limit",
          [&] (Tree& t) {
              paramOf (t, "t1_decay").setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
              paramOf (t, "t2_cutoff").setProperty ("value", 1.0e300, nullptr);
              // Text in place of a number counts as unreadable and gives the default, like NaN.
              paramOf (t, "t3_pan").setProperty ("value", "left", nullptr);
              auto params = t.getChildWithName ("TARVIK");
              // The target's tempo was moved to 97 beforehand, so a parameter missing from an
              // existing list is seen to go back to its default. With the whole list gone, as in
              // the next case, 97 has to stay.
              params.removeChild (paramOf (t, "tempo"), nullptr);
              // An id that no parameter has must not reach the next save, which the count of 341
              // checks.
              params.appendChild (Tree ("PARAM", { { "id", "nonsense" }, { "value", 3 } }), nullptr);
          },
          Blob::applied, nothing,
          [] (TarvikProcessor& p) {
              const auto def = [&] (const char* id) {
                  auto* q = p.apvts.getParameter (id);
                  return q->convertFrom0to1 (q->getDefaultValue());
              };
              EXPECT_EQ (plainValue (p, "t1_decay"), def ("t1_decay"));
              EXPECT_EQ (plainValue (p, "t2_cutoff"), trv::trackDef (cutoff).max);
              EXPECT_EQ (plainValue (p, "t3_pan"), def ("t3_pan"));
              EXPECT_EQ (plainValue (p, "tempo"), def ("tempo"));
              EXPECT_EQ (p.makeState().getChildWithName ("TARVIK").getNumChildren(), 341) << "nothing foreign is kept";
          } },
        { "no parameter state: the parameters keep their values", [] (Tree& t) { t.removeChild (t.getChildWithName ("TARVIK"), nullptr); },
          Blob::applied, nothing,
          [] (TarvikProcessor& p) { EXPECT_NEAR (plainValue (p, "tempo"), 97.0f, 1e-3f); } },
        { "pool: slot 5 names a missing file, slot 6 is not named, slot 1 is not named",
          [&] (Tree& t) { withPool (t, { { 5, s.scratch.file ("gone.wav").getFullPathName() } }); },
          Blob::applied, nothing,
          [&] (TarvikProcessor& p) {
              ASSERT_NE (p.pool[5], nullptr);
              // The target loaded this sample before the restore. A named file that can't be found
              // leaves the slot's old sample, whereas a slot that is not named loses it.
              EXPECT_EQ (p.pool[5]->path, s.other.getFullPathName()) << "slot 5 keeps its sample";
              EXPECT_EQ (p.pool[6], nullptr) << "slot 6 is cleared";
              EXPECT_NE (p.pool[1], nullptr) << "a factory slot is kept";
          } },
        { "pool: a relative path and factory paths load nothing",
          [&] (Tree& t) { withPool (t, { { 8, "hit.wav" }, { 9, "factory:1" }, { 2, "factory:9" }, { 64, s.wav.getFullPathName() }, { -1, s.wav.getFullPathName() } }); },
          Blob::applied, nothing,
          [&] (TarvikProcessor& p) {
              EXPECT_EQ (p.pool[8], nullptr);
              EXPECT_EQ (p.pool[9], nullptr);
              ASSERT_NE (p.pool[2], nullptr);
              // A factory path is not loaded into slots by request: slot 9 stays empty, and slot 2
              // keeps its own sample although the entry asked for another.
              EXPECT_EQ (p.pool[2]->path, "factory:2");
              EXPECT_EQ (p.pool[5], nullptr) << "out-of-range slots name nothing, so slot 5 is cleared";
          } },
        { "pool: a FIFO, a directory and a device load nothing; a ~ path loads",
          [&] (Tree& t) { withPool (t, { { 10, fifo.getFullPathName() }, { 11, s.scratch.folder.getFullPathName() }, { 12, "/dev/zero" }, { 13, "~/home.wav" } }); },
          Blob::applied, nothing,
          [&] (TarvikProcessor& p) {
              EXPECT_EQ (p.pool[10], nullptr);
              EXPECT_EQ (p.pool[11], nullptr);
              EXPECT_EQ (p.pool[12], nullptr);
              ASSERT_NE (p.pool[13], nullptr);
              // The sample stores the expanded path, not the one with the tilde.
              EXPECT_EQ (p.pool[13]->path, homeWav.getFullPathName());
          } },
        { "pool: the last entry naming a slot decides it",
          [&] (Tree& t) { withPool (t, { { 7, s.other.getFullPathName() }, { 7, s.wav.getFullPathName() } }); },
          Blob::applied, nothing,
          [&] (TarvikProcessor& p) {
              ASSERT_NE (p.pool[7], nullptr);
              EXPECT_EQ (p.pool[7]->path, s.wav.getFullPathName());
          } },
    };

    // The relative path would name a real file if it were resolved against the working folder.
    writeTestWav (juce::File::getCurrentWorkingDirectory().getChildFile ("hit.wav"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Copying the tree gives the case its own nodes. A plain assignment would share them, and
        // the damage would pile up from case to case.
        auto tree = s.state.createCopy();
        c.change (tree);
        TarvikProcessor p;
        // Slots 5 and 6 are filled before the restore so that the pool cases can tell a kept
        // sample from a cleared one. An empty string from loadSampleFile means success.
        int slot = -1;
        ASSERT_EQ (p.loadSampleFile (s.other, slot, 5), "");
        ASSERT_EQ (p.loadSampleFile (s.wav, slot, 6), "");
        p.engine.kitY = 30;
        // The value goes through the normalised range on its way in, which is why the case that
        // expects it to survive compares with a small tolerance.
        p.apvts.getParameter ("tempo")->setValueNotifyingHost (p.apvts.getParameter ("tempo")->convertTo0to1 (97.0f));
        const auto before = blobOf (*p.project);
        // Cleared first so that the 16 after the restore has to come from it.
        p.engine.knobRecHold = 0;

        restore (p, bytesOf (tree));

        // Holds for rejected blobs as well, because the rest of the tree was applied.
        EXPECT_EQ (p.stateGeneration.load(), 1);
        EXPECT_EQ (p.engine.knobRecHold.load(), 16);
        if (c.blob == Blob::rejected)
        {
            EXPECT_EQ (blobOf (*p.project), before) << "the live project stays";
        }
        else
        {
            // Starts from the saved project and not from the target's own, so a section that the
            // load left out shows up as a difference.
            auto expected = std::make_unique<trv::Project> (saved);
            c.expected (*expected);
            EXPECT_TRUE (sameProject (*p.project, *expected));
        }
        c.check (p);
    }
    juce::File::getCurrentWorkingDirectory().getChildFile ("hit.wav").deleteFile();
}

TEST (ProcessorState, ATreeOfAnotherTypeChangesNothing)
{
    StateSource s;
    auto other = s.state.createCopy();
    TarvikProcessor p;
    const auto before = stateOf (p);
    // The types are a foreign name, the right name in lower case, and the name of the parameter
    // child. The match has to be exact, including case.
    for (const auto* type : { "Korvane", "tarvik", "TARVIK" })
    {
        juce::ValueTree renamed (type);
        // A tree's type is set when it is built, so the content is copied under the new name.
        // Everything inside is valid and the type is the single reason to refuse it.
        renamed.copyPropertiesAndChildrenFrom (other, nullptr);
        restore (p, bytesOf (renamed));
    }
    EXPECT_EQ (p.stateGeneration.load(), 0);
    EXPECT_EQ (stateOf (p), before);
}

TEST (ProjectFiles, SavingWritesExactlyTheStateBytesAndLoadingBothExtensionsAppliesThem)
{
    StateSource s;
    for (const auto* name : { "My Project.korvane", "Old Song.tarvik" })
    {
        const auto file = s.scratch.file (name);
        ASSERT_TRUE (s.source.saveProject (file)) << name;
        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        EXPECT_EQ (written, stateOf (s.source)) << name;
        EXPECT_TRUE (TarvikProcessor::isProjectFile (file)) << name;

        TarvikProcessor p;
        // The marker text has to survive, because a successful load leaves the reason untouched.
        juce::String why = "unchanged";
        EXPECT_TRUE (p.loadProject (file, &why)) << name;
        EXPECT_EQ (why, "unchanged");
        EXPECT_EQ (p.stateGeneration.load(), 1);
        EXPECT_EQ (stateOf (p), stateOf (s.source)) << name;
    }
    // Saving over a file replaces it as a whole.
    const auto file = s.scratch.file ("My Project.korvane");
    TarvikProcessor other;
    ASSERT_TRUE (other.saveProject (file));
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (written, stateOf (other));
    // The four are the two sample files from the fixture and the two projects saved above.
    EXPECT_EQ (s.scratch.folder.getNumberOfChildFiles (juce::File::findFiles), 4) << "no temporary file is left";

    // None of these files is created here, so the name has to decide. The extension is matched
    // without regard to case.
    for (const auto* name : { "song.KORVANE", "x.tarvik" })
        EXPECT_TRUE (TarvikProcessor::isProjectFile (juce::File ("/tmp").getChildFile (name))) << name;
    // The last extension counts, and a bare name without a dot has none.
    for (const auto* name : { "song.korvane.txt", "song.wav", "korvane" })
        EXPECT_FALSE (TarvikProcessor::isProjectFile (juce::File ("/tmp").getChildFile (name))) << name;
}

TEST (ProjectFiles, AFileThatIsNoProjectChangesNothingAndSaysWhy)
{
    StateSource s;
    auto nearly = s.state.createCopy();
    juce::ValueTree other ("Other");
    other.copyPropertiesAndChildrenFrom (nearly, nullptr);
    const auto state = bytesOf (s.state);
    auto cut = state;
    // A state cut in half is reported as no project at all, not as a damaged one, as the case list
    // below expects.
    cut.setSize (state.getSize() / 2);
    auto badBlob = s.state.createCopy();
    juce::MemoryBlock wrongMagic (blobIn (s.state));
    // Flips one bit of the first magic byte, which turns T (0x54) into t (0x74). The tree around
    // the blob stays valid.
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x20;
    badBlob.setProperty ("project", wrongMagic, nullptr);
    auto noBlob = s.state.createCopy();
    noBlob.removeProperty ("project", nullptr);
    const auto fifo = s.scratch.file ("pipe.korvane");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const juce::String notAProject = "That isn't a Korvane project";
    // This reason is for a tree of the right type whose blob is missing or unreadable. The other
    // one is for content that does not yield such a tree.
    const juce::String damaged = "That project file is damaged: its patterns and kits can't be read";
    struct Case
    {
        const char* name;
        juce::MemoryBlock content;
        juce::String why;
    };
    const Case cases[] = {
        { "other.korvane", bytesOf (other), notAProject },
        { "text.korvane", juce::MemoryBlock ("just some text", 14), notAProject },
        { "empty.tarvik", {}, notAProject },
        { "cut.korvane", cut, notAProject },
        { "bad blob.korvane", bytesOf (badBlob), damaged },
        { "no blob.korvane", bytesOf (noBlob), damaged },
    };
    for (const auto& c : cases)
    {
        // An empty block would delete the file rather than write it.
        ASSERT_TRUE (s.scratch.file (c.name).create());
        ASSERT_TRUE (c.content.isEmpty() || s.scratch.file (c.name).replaceWithData (c.content.getData(), c.content.getSize()));
    }

    // One processor takes all the failed loads in turn. Unlike a host restore, which applies the
    // rest of a tree with a bad blob, loading a file has to refuse it as a whole, so the
    // generation stays 0 and the state stays the same.
    TarvikProcessor p;
    const auto before = stateOf (p);
    for (const auto& c : cases)
    {
        juce::String why;
        EXPECT_FALSE (p.loadProject (s.scratch.file (c.name), &why)) << c.name;
        EXPECT_EQ (why, c.why) << c.name;
    }
    // A missing file, a folder and a FIFO all give the same reason. The FIFO has to be recognised
    // before it is opened for reading, as that would block.
    for (const auto& unreadable : { s.scratch.file ("missing.korvane"), s.scratch.folder, fifo })
    {
        juce::String why;
        EXPECT_FALSE (p.loadProject (unreadable, &why)) << unreadable.getFullPathName();
        EXPECT_EQ (why, "Couldn't read " + unreadable.getFileName());
    }
    EXPECT_FALSE (p.loadProject (s.scratch.file ("missing.korvane"))) << "the reason is optional";
    EXPECT_EQ (p.stateGeneration.load(), 0);
    EXPECT_EQ (stateOf (p), before);

    // The parent folder does not exist, so the save has to report failure.
    EXPECT_FALSE (p.saveProject (s.scratch.file ("no such folder").getChildFile ("x.korvane")));
}

// A real state padded to exactly the limit still loads; one byte more is refused before it is read.
TEST (ProjectFiles, FilesAbove64MegabytesAreRefused)
{
    StateSource s;
    const auto state = stateOf (s.source);
    const auto atLimit = s.scratch.file ("big.korvane");
    ASSERT_TRUE (atLimit.replaceWithData (state.getData(), state.getSize()));
    // Growing a file with truncate fills it with zero bytes. The state still sits at the start,
    // and the zeros after it must not disturb the load.
    ASSERT_EQ (::truncate (atLimit.getFullPathName().toRawUTF8(), TarvikProcessor::kMaxProjectFileBytes), 0);

    TarvikProcessor p;
    juce::String why;
    EXPECT_TRUE (p.loadProject (atLimit, &why)) << why;
    EXPECT_TRUE (sameProject (*p.project, *s.source.project));

    ASSERT_EQ (::truncate (atLimit.getFullPathName().toRawUTF8(), TarvikProcessor::kMaxProjectFileBytes + 1), 0);
    // A second processor is used because the first has already counted a restore, so here the
    // generation can be checked against 0.
    TarvikProcessor q;
    EXPECT_FALSE (q.loadProject (atLimit, &why));
    EXPECT_EQ (why, "That file is too big to be a Korvane project");
    EXPECT_EQ (q.stateGeneration.load(), 0);
}

// A host thread saves and restores without pause while the message thread runs the timer and changes the
// pool and the kit, and an audio thread renders. Run under the sanitizers, this finds a race on the pool,
// the retired samples or curKit.
TEST (ProcessorStateThreads, HostStateCallsRunBesideTheTimerPoolChangesAndRendering)
{
    StateSource s;
    TarvikProcessor p;
    FakeHost host (p, 48000.0, 256);
    host.prepare (256);
    // Both states are taken before the threads start. They differ in project, kit and pool, so
    // switching between them makes each restore change what the other threads are using.
    const auto edited = stateOf (s.source);
    const auto plain = stateOf (p);

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 }, blocks { 0 };
    std::thread hostThread ([&] {
        while (! stop)
        {
            // Even counts restore the edited state and odd ones the plain one. This thread alone
            // raises the counter, so the two strictly alternate.
            restore (p, restores % 2 == 0 ? edited : plain);
            juce::MemoryBlock block;
            p.getStateInformation (block);
            ASSERT_TRUE (treeOf (block).hasType ("Tarvik"));
            ++restores;
        }
    });
    std::thread audioThread ([&] {
        // The buffers belong to this thread and are reused, so they are emptied before each block;
        // otherwise MIDI events would add up from one call to the next.
        juce::AudioBuffer<float> buffer (2 * 9, 256);
        juce::MidiBuffer midi;
        while (! stop)
        {
            buffer.clear();
            midi.clear();
            // Cycles through the notes 36 to 43, so block 0 plays 36, block 7 plays 43 and block 8
            // starts over at 36.
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + blocks % 8, (juce::uint8) 100), 0);
            p.processBlock (buffer, midi);
            ++blocks;
        }
    });

    auto sample = std::make_shared<trv::SampleData>();
    sample->data.assign (512, 0.1f);
    const auto until = juce::Time::getMillisecondCounter() + 3000;
    // Runs for at least three seconds and goes on until 20 restores are done, so a slow run under
    // a sanitizer still gets enough of them.
    for (int round = 0; juce::Time::getMillisecondCounter() < until || restores < 20; ++round)
    {
        int slot = -1;
        // Uses slots 20 to 29 and clears on every third round. Ten and three share no factor, so a
        // slot gets both kinds over time: slot 20 is cleared in round 0 and filled in round 10.
        p.setPool (20 + round % 10, round % 3 == 0 ? nullptr : sample);
        p.loadSampleFile (s.other, slot, 30);
        p.selectKit (round % 5);
        // Passes a time ten seconds ahead of the clock, so samples retired a moment ago look that
        // much older to the clean-up while the audio thread is still rendering.
        p.freeRetiredSamples (juce::Time::getMillisecondCounter() + 10000);
        // Runs the message loop for five milliseconds on this thread, which is what gives the
        // processor's timer a chance to fire between the changes.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    // Both threads have to be finished before the pools are compared, since either could still be
    // using them.
    stop = true;
    hostThread.join();
    audioThread.join();

    EXPECT_GT (restores.load(), 20);
    EXPECT_GT (blocks.load(), 20);
    for (int slot = 0; slot < trv::DrumEngine::kPoolSlots; ++slot)
        EXPECT_EQ (p.engine.pool[slot], p.pool[(size_t) slot].get()) << slot;
}
