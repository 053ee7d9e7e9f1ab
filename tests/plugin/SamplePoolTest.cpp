// The sample pool: slot changes and the engine's copy, slot choice, a full pool, retirement and the user folder.
#include <gtest/gtest.h>

#include "model/Instruments.h"
#include "plugin/FakeHost.h"
#include "plugin/TempFolders.h"

namespace
{
// The caller gets the only reference, so once it is moved into the pool a weak_ptr shows when the
// pool and the retired list have let go.
std::shared_ptr<trv::SampleData> sampleNamed (const char* name)
{
    auto s = std::make_shared<trv::SampleData>();
    s->name = name;
    s->data.assign (64, 0.25f);
    return s;
}

// A function of its own because gtest's ASSERT macros need a void function and can't be used
// directly in the fixture's constructor. The writer completes the file when it is destroyed on
// return.
void writeShortWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100, 1,
                                                                          16, {}, 0));
    ASSERT_NE (writer, nullptr);
    const std::vector<float> data (441, 0.5f);
    const float* channels[] = { data.data() };
    ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, (int) data.size()));
}

// A short WAV file to load, with HOME kept away from the musician's own.
class SamplePoolLoad : public ::testing::Test
{
protected:
    // The members are initialised before this body runs, so the path is ready when the file is
    // written.
    SamplePoolLoad() { writeShortWav (file); }

    // Members are initialised in this order, and `file` asks `scratch` for its path, so it has to
    // stay below it.
    TempHome home;
    ScratchFolder scratch;
    const juce::File file = scratch.file ("hit.wav");
};

// The engine's pointer table holds exactly the pool's samples.
void expectEngineMatchesPool (const TarvikProcessor& p, const char* what)
{
    // The engine holds raw pointers while the pool owns the samples. A slot missed in an update
    // would leave the engine with a pointer to a sample that can be freed.
    for (int s = 0; s < trv::DrumEngine::kPoolSlots; ++s)
        EXPECT_EQ (p.engine.pool[s], p.pool[(size_t) s].get()) << what << ", slot " << s;
}
} // namespace

TEST (SamplePool, SetPoolSwapsUnderTheEngineAndRetiresWhatItReplaced)
{
    TempHome home;
    struct Case
    {
        const char* what;
        int slot;
        bool occupied;  // slot holds a sample before
        bool clear;     // put an empty pointer
        bool retires;   // the old sample waits for the timer, and voices are told to stop
        bool stored;    // the new sample is in the slot afterwards
    };
    const Case cases[] = {
        { "clear an occupied slot", 5, true, true, true, false },
        { "clear an empty slot", 5, false, true, false, false },
        { "fill an empty slot", 63, false, false, false, true },
        { "replace a sample", 0, true, false, true, true },
        { "slot 64", 64, false, false, false, false },
        { "slot -1", -1, false, false, false, false },
    };
    for (const auto& c : cases)
    {
        TarvikProcessor p;
        const bool inRange = c.slot >= 0 && c.slot < 64;
        std::weak_ptr<trv::SampleData> old;
        if (inRange)
        {
            // Out-of-range slots skip this, since the direct access to the pool below would leave
            // the array. Putting nullptr first also empties a slot that holds a factory sample.
            p.setPool (c.slot, c.occupied ? sampleNamed ("old") : nullptr);
            old = p.pool[(size_t) c.slot];
        }
        // The setup above may itself have retired a factory sample and asked voices to stop, as in
        // slot 0. Both are reset so that only the call under test counts.
        p.retiredSamples.clear();
        p.engine.stopVoices = false;
        // The copy shares ownership, so the old sample stays alive and old.lock() below can't turn
        // into a null pointer.
        const auto before = p.pool;

        auto fresh = c.clear ? nullptr : sampleNamed ("new");
        std::weak_ptr<trv::SampleData> freshRef = fresh;
        // Moving gives away the test's only reference, which the check of `freshRef` at the end
        // relies on.
        p.setPool (c.slot, std::move (fresh));

        EXPECT_EQ (p.engine.stopVoices.load(), c.retires) << c.what;
        // An ASSERT, because the next check reads the first entry.
        ASSERT_EQ (p.retiredSamples.size(), c.retires ? 1u : 0u) << c.what;
        if (c.retires)
        {
            EXPECT_EQ (p.retiredSamples[0].second, old.lock()) << c.what;
        }
        if (c.stored)
            EXPECT_EQ (p.pool[(size_t) c.slot], freshRef.lock()) << c.what;
        else if (! inRange)
            EXPECT_EQ (p.pool, before) << c.what;
        else
            EXPECT_EQ (p.pool[(size_t) c.slot], nullptr) << c.what;
        // A sample handed to an ignored slot is simply let go.
        EXPECT_EQ (freshRef.expired(), ! c.stored) << c.what;
        expectEngineMatchesPool (p, c.what);
    }
}

TEST_F (SamplePoolLoad, LoadTakesTheGivenSlotOrTheFirstEmptyOne)
{
    struct Case
    {
        const char* what;
        std::vector<int> filled; // extra slots filled before, beyond the factory samples in 0..2
        int slot;
        int expected;
    };
    // With 3, 4 and 6 filled on top of the factory samples in 0 to 2, the first gap is 5. Slot 1
    // is the one case that replaces something, so it alone leaves a retired sample.
    const Case cases[] = {
        { "first empty after the factory samples", {}, -1, 3 },
        { "any negative slot means the first empty", {}, -40, 3 },
        { "a gap is filled first", { 3, 4, 6 }, -1, 5 },
        { "the last slot", {}, 63, 63 },
        { "an occupied slot is replaced", {}, 1, 1 },
    };
    for (const auto& c : cases)
    {
        TarvikProcessor p;
        for (int s : c.filled)
            p.setPool (s, sampleNamed ("filler"));
        p.retiredSamples.clear();
        int slot = -7;
        ASSERT_EQ (p.loadSampleFile (file, slot, c.slot), "") << c.what;
        EXPECT_EQ (slot, c.expected) << c.what;
        EXPECT_EQ (p.pool[(size_t) c.expected]->name, "hit") << c.what;
        EXPECT_EQ (p.retiredSamples.size(), c.expected == 1 ? 1u : 0u) << c.what;
        expectEngineMatchesPool (p, c.what);
    }
}

TEST_F (SamplePoolLoad, AFullPoolRefusesALoadWithoutASlot)
{
    TarvikProcessor p;
    // With the factory samples in 0 to 2 this fills all 64 slots.
    for (int s = 3; s < 64; ++s)
        p.setPool (s, sampleNamed ("filler"));
    // The list is compared after the refusal to show that no slot was given up to make room.
    const auto before = p.pool;

    int slot = -7;
    EXPECT_EQ (p.loadSampleFile (file, slot, -1), "The sample pool is full (64 slots). Clear a slot first.");
    EXPECT_EQ (slot, -7);
    EXPECT_EQ (p.pool, before);
    // A slot given explicitly is still replaced.
    EXPECT_EQ (p.loadSampleFile (file, slot, 17), "");
    EXPECT_EQ (slot, 17);
}

TEST (SamplePool, RetiredSamplesAreFreedAfterThreeSeconds)
{
    TempHome home;
    struct Case
    {
        const char* what;
        juce::uint32 stamp, now;
        bool freed;
    };
    // The limit is exclusive: a sample 3000 ms old stays and one of 3001 ms goes.
    const Case cases[] = {
        { "at once", 1000, 1000, false },
        { "after 2999 ms", 1000, 3999, false },
        { "after exactly 3000 ms", 1000, 4000, false },
        { "after 3001 ms", 1000, 4001, true },
        { "a minute later", 1000, 61000, true },
        { "across the counter's wrap, 3001 ms", 0xFFFFF000u, 0xFFFFF000u + 3001u, true },
        { "across the counter's wrap, 2000 ms", 0xFFFFF000u, 0xFFFFF000u + 2000u, false },
    };
    for (const auto& c : cases)
    {
        TarvikProcessor p;
        p.setPool (8, sampleNamed ("first"));
        // Replacing the first sample is what puts it on the retired list.
        p.setPool (8, sampleNamed ("second"));
        ASSERT_EQ (p.retiredSamples.size(), 1u);
        std::weak_ptr<trv::SampleData> first = p.retiredSamples[0].second;
        // Overwriting the stamp and passing `now` by hand tests the age without any waiting.
        p.retiredSamples[0].first = c.stamp;
        p.freeRetiredSamples (c.now);
        EXPECT_EQ (first.expired(), c.freed) << c.what;
        EXPECT_EQ (p.retiredSamples.size(), c.freed ? 0u : 1u) << c.what;
        EXPECT_EQ (p.pool[8]->name, "second") << c.what;
    }
}

// A host that stops calling processBlock never lets the voice stop happen: the sample lives until no
// voice plays it, however long that takes.
TEST (SamplePool, ARetiredSampleLivesWhileAVoicePlaysIt)
{
    TempHome home;
    TarvikProcessor p;
    p.setPool (4, sampleNamed ("playing"));
    p.setPool (6, sampleNamed ("idle"));
    auto* playing = p.pool[4].get();
    std::weak_ptr<trv::SampleData> playingRef = p.pool[4], idleRef = p.pool[6];
    auto& voice = p.engine.tracks[5].voices[3];
    // The voice is set up by hand and no block is processed, so nothing but this test can end it.
    voice.active = true;
    voice.sample = playing;
    // Another voice that once played it and is idle now holds nothing.
    p.engine.tracks[1].voices[0].sample = playing;
    // Both samples leave the pool and get the same stamp below, so the voice is the only
    // difference between them.
    p.setPool (4, nullptr);
    p.setPool (6, nullptr);
    const juce::uint32 stamp = 1000;
    for (auto& entry : p.retiredSamples)
        entry.first = stamp;

    p.freeRetiredSamples (stamp + 3001);
    EXPECT_FALSE (playingRef.expired());
    EXPECT_TRUE (idleRef.expired()) << "a sample no voice plays goes on time";

    p.freeRetiredSamples (stamp + 600000);
    EXPECT_FALSE (playingRef.expired()) << "ten minutes later the voice still plays it";
    // `active` stays true during the release, so the sample still counts as in use.
    voice.releasing = true;
    p.freeRetiredSamples (stamp + 600020);
    EXPECT_FALSE (playingRef.expired()) << "a releasing voice still reads it";

    // The test leaves voice.sample set, so clearing `active` alone is what lets the sample go.
    voice.active = false;
    p.freeRetiredSamples (stamp + 600040);
    EXPECT_TRUE (playingRef.expired());
    EXPECT_TRUE (p.retiredSamples.empty());
}

// The same through the engine: a Sampler hit still sounds when its sample is replaced and the host stops
// calling; the sample goes once blocks run again and the voice stop has faded it out.
TEST (SamplePool, ASampleReplacedWhileTheHostPausesWaitsForItsVoice)
{
    TempHome home;
    TarvikProcessor p;
    FakeHost host (p, 48000.0, 480);
    host.head.playing = false;
    const int sampler = trv::findInstrument ("Sampler");
    // setValueNotifyingHost takes a value from 0 to 1, so the plain value is converted through the
    // parameter's own range first.
    auto set = [] (juce::RangedAudioParameter* param, float plain) {
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    };
    set (p.trackParams[2][trv::TrackParam::inst], (float) sampler);
    for (int m = 0; m < 3; ++m)
        set (p.trackParams[2][trv::TrackParam::a + m], trv::instrument (sampler).macros[m].def);
    // Sample 0 is pool slot 0, the one replaced below while the voice plays it.
    set (p.trackParams[2][trv::TrackParam::sample], 0.0f);
    host.prepare (480);

    // Bit 2 triggers track 2, the track whose parameters were set above. The ten blocks that
    // follow last 100 ms at 48 kHz, so the voice is sounding when its sample is replaced.
    p.engine.playMask = 1 << 2;
    for (int b = 0; b < 10; ++b)
        host.block (480);
    // A weak reference, so the test itself doesn't keep the sample alive.
    std::weak_ptr<trv::SampleData> breakRef = p.pool[0];
    p.setPool (0, sampleNamed ("replacement"));
    ASSERT_EQ (p.retiredSamples.size(), 1u);
    // The real stamp serves as the base for the times passed below, which makes the minute's wait
    // a matter of arithmetic.
    const auto stamp = p.retiredSamples[0].first;

    p.freeRetiredSamples (stamp + 60000);
    EXPECT_FALSE (breakRef.expired()) << "a minute without blocks: the voice still holds the break";

    // Another 200 ms of audio lets the engine act on the stop request and finish the fade before
    // the next attempt to free the sample.
    for (int b = 0; b < 20; ++b)
        host.block (480);
    p.freeRetiredSamples (stamp + 60020);
    EXPECT_TRUE (breakRef.expired()) << "the voice stop has ended the voice";
}

TEST (SamplePool, TheTimerFreesOldRetiredSamples)
{
    TempHome home;
    TarvikProcessor p;
    p.setPool (9, sampleNamed ("old"));
    p.setPool (9, nullptr);
    p.setPool (10, sampleNamed ("recent"));
    p.setPool (10, nullptr);
    // Entries are in the order of retirement, so index 0 came from slot 9 and index 1 from slot
    // 10.
    std::weak_ptr<trv::SampleData> old = p.retiredSamples[0].second, recent = p.retiredSamples[1].second;
    // Puts the first entry 4000 ms in the past, beyond the limit of 3000, while the second keeps
    // its fresh stamp.
    p.retiredSamples[0].first = juce::Time::getMillisecondCounter() - 4000;
    // Called directly, so the test needs no running message loop.
    p.timerCallback();
    EXPECT_TRUE (old.expired());
    EXPECT_FALSE (recent.expired());
    ASSERT_EQ (p.retiredSamples.size(), 1u);
    EXPECT_EQ (p.retiredSamples[0].second, recent.lock());
}

TEST (SamplePool, TheUserFolderIsKorvaneInMusicAndComesBackWhenDeleted)
{
    TempHome home;
    const auto expected = home.folder().getChildFile ("Music").getChildFile ("Korvane");
    // The folder must be missing at first, or the first pass wouldn't show that the call creates
    // it.
    ASSERT_FALSE (expected.exists());
    for (const char* what : { "first call creates it", "a deleted folder comes back" })
    {
        const auto folder = TarvikProcessor::userFolder();
        EXPECT_EQ (folder, expected) << what;
        EXPECT_TRUE (folder.isDirectory()) << what;
        // Deleting the folder at the end of the first pass sets up the second, which has to create
        // it again.
        ASSERT_TRUE (folder.deleteRecursively());
    }
    // The loop has left no folder behind, so it is made by hand here, with a file whose survival
    // shows that userFolder doesn't replace an existing folder.
    expected.createDirectory();
    expected.getChildFile ("keep.txt").replaceWithText ("kept");
    EXPECT_TRUE (TarvikProcessor::userFolder().getChildFile ("keep.txt").existsAsFile()) << "an existing folder stays";
}
