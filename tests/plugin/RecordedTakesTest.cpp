// The service timer's recorder step: a finished take, handed over through the engine's recorder state,
// becomes a WAV file in the user folder's "Samples" and a pool sample on the selected track.
#include <gtest/gtest.h>

#include "MidiRig.h"
#include "TempFolders.h"
#include "model/Instruments.h"
#include "plugin/DrumProcessor.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <limits>
#include <string>
#include <thread>

namespace
{
// A prepared processor with its status texts collected, in a user folder of its own.
struct TakeRig
{
    // Members are built in this order and destroyed in reverse, so the temporary home is in place
    // before the processor exists and outlives it.
    TempHome home;
    TarvikProcessor p;
    std::vector<juce::String> texts;

    explicit TakeRig (double rate = 48000.0)
    {
        // JUCE's getSampleRate() returns what this call sets; prepareToPlay only receives the rate
        // as an argument.
        p.setRateAndBufferSizeDetails (rate, 512);
        p.prepareToPlay (rate, 512);
        // The handler captures this, so a rig has to stay where it was built.
        p.onStatus = [this] (const juce::String& text) { texts.push_back (text); };
    }

    // What the engine leaves when a take of length samples finishes, then one timer tick.
    void finishTake (int length, int source = 0)
    {
        auto& e = p.engine;
        // Bounded by the buffer, so a test may pass a length beyond its end, zero or a negative
        // one, while recLength still gets the raw value. The signal peaks at about 0.85, below
        // full scale, so writing it as 24-bit does not clip.
        for (int i = 0; i < std::min (length, (int) e.recBuf.size()); ++i)
            e.recBuf[(size_t) i] = 0.8f * (float) std::sin (0.01 * i) + (i % 2 == 0 ? 0.05f : -0.05f);
        e.recSource.store (source);
        e.recLength.store (length);
        // State 3 marks the take as finished, so it is stored after the source and length that
        // belong to it. The timer callback is then called directly, and no message loop has to
        // run.
        e.recState.store (3);
        p.timerCallback();
    }

    juce::File samples() const { return TarvikProcessor::userFolder().getChildFile ("Samples"); }
    juce::String lastText() const { return texts.empty() ? juce::String() : texts.back(); }
    // The parameter stores the instrument index as a float, hence the rounding.
    int instrumentOf (int t) const { return (int) std::lround (p.trackRaw[t][trv::TrackParam::inst]->load()); }
};

// The chunk names of a RIFF WAVE file in order; the framework's writer reserves a JUNK chunk up front.
std::vector<std::string> chunksOf (const juce::File& file)
{
    // A file that cannot be read leaves the block empty, which the size check below turns into an
    // empty list.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* b = static_cast<const char*> (bytes.getData());
    if (bytes.getSize() < 12 || std::string (b, 4) != "RIFF" || std::string (b + 8, 4) != "WAVE")
        return {};
    std::vector<std::string> names;
    // The first 12 bytes are "RIFF", a 4-byte size and "WAVE". The condition makes sure that a
    // whole 8-byte chunk header is left before it is read.
    for (size_t pos = 12; pos + 8 <= bytes.getSize();)
    {
        names.emplace_back (b + pos, 4);
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (b + pos + 4);
        // RIFF chunks start at even offsets, so odd data is followed by a pad byte that its size
        // leaves out. For 4411 mono samples of 3 bytes the size is 13233, and pos moves on by 8 +
        // 13233 + 1 = 13242.
        pos += 8 + size + (size & 1);
    }
    return names;
}

// Looked up by name, so the expectations hold if the instrument table is reordered.
const int kSampler = trv::findInstrument ("Sampler");
const int kSlicer = trv::findInstrument ("Slicer");
const int kStretch = trv::findInstrument ("Stretch");
} // namespace

TEST (RecordedTakes, ATakeOfTwentyMillisecondsOrLessIsDropped)
{
    struct Case { double rate; int length; bool kept; };
    // The limit scales with the rate: 20 ms are 960 samples at 48 kHz and 882 at 44.1 kHz. Exactly
    // that many are still dropped, and one more is kept.
    const Case cases[] = { { 48000.0, 960, false }, { 48000.0, 961, true }, { 44100.0, 882, false },
                           { 44100.0, 883, true },  { 48000.0, 0, false },  { 48000.0, -5, false } };
    for (const auto& c : cases)
    {
        TakeRig rig (c.rate);
        rig.finishTake (c.length);
        const auto name = juce::String (c.rate) + " Hz, " + juce::String (c.length) + " samples";
        // The recorder goes back to 0 whether the take was kept or dropped, so that a new one can
        // be armed.
        EXPECT_EQ (rig.p.engine.recState.load(), 0) << name;
        ASSERT_EQ (rig.texts.size(), 1u) << name;
        EXPECT_EQ (rig.texts[0], c.kept ? "Recording 1 recorded into slot 4 and loaded on track 1" : "Nothing was recorded")
            << name;
        // Pool indices count from 0 and the status text from 1, so pool[3] is "slot 4".
        EXPECT_EQ (rig.p.pool[3] != nullptr, c.kept) << name;
        // recordCount is the number the next take will get; a dropped take leaves it at 1.
        EXPECT_EQ (rig.p.recordCount, c.kept ? 2 : 1) << name;
        EXPECT_EQ (rig.samples().getChildFile ("Recording 1.wav").existsAsFile(), c.kept) << name;
    }
}

TEST (RecordedTakes, TheTakeIsWrittenAsAMono24BitWavAtTheEngineRate)
{
    TakeRig rig (44100.0);
    // A reference into the engine, good only until another prepareToPlay may give it a new buffer.
    auto& buf = rig.p.engine.recBuf;
    const int length = 4411; // odd: 24-bit data of an odd size is padded to an even chunk
    rig.finishTake (length);
    buf[10] = 0.0f; // the pool holds a copy, not the engine's buffer
    const auto& sample = rig.p.pool[3];
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->name, "Recording 1");
    EXPECT_EQ (sample->rate, 44100.0);
    ASSERT_EQ (sample->data.size(), (size_t) length);
    // finishTake wrote about 0.8 x sin (0.1) + 0.05 = 0.13 at this index, so a zero here could
    // only come from sharing the buffer cleared above.
    EXPECT_NE (sample->data[10], 0.0f);
    EXPECT_EQ (sample->onsets.front(), 0);

    const auto file = rig.samples().getChildFile ("Recording 1.wav");
    EXPECT_EQ (sample->path, file.getFullPathName());
    EXPECT_EQ (chunksOf (file), (std::vector<std::string> { "JUNK", "fmt ", "data" })) << "no metadata chunk";
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "WAV file");
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    ASSERT_EQ (reader->lengthInSamples, length);
    juce::AudioBuffer<float> back (1, length);
    // Reads from the start of the file into the start of the buffer; the last two flags ask for
    // the left channel and not the right.
    ASSERT_TRUE (reader->read (&back, 0, length, 0, true, false));
    float worst = 0.0f;
    for (int i = 0; i < length; ++i)
        worst = std::max (worst, std::abs (back.getSample (0, i) - sample->data[(size_t) i]));
    // 8388608 is 2 to the power of 23, so one 24-bit step is 1 / 8388608 of full scale. The round
    // trip may be off by less than two steps.
    EXPECT_LT (worst, 2.0f / 8388608.0f) << "24-bit resolution";
}

TEST (RecordedTakes, AnExistingFileIsNeverOverwritten)
{
    // The framework's numbering puts the number in parentheses straight after the name.
    struct Case { std::vector<const char*> existing; const char* written; };
    const Case cases[] = { { {}, "Recording 1.wav" },
                           { { "Recording 1.wav" }, "Recording 1(2).wav" },
                           { { "Recording 1.wav", "Recording 1(2).wav" }, "Recording 1(3).wav" } };
    for (const auto& c : cases)
    {
        TakeRig rig;
        rig.samples().createDirectory();
        // Each file holds its own name as text, so the check after the take notices both an
        // overwritten file and a swapped one.
        for (const char* name : c.existing)
            ASSERT_TRUE (rig.samples().getChildFile (name).replaceWithText (name));
        rig.finishTake (2000);
        for (const char* name : c.existing)
            EXPECT_EQ (rig.samples().getChildFile (name).loadFileAsString(), name) << "left as it was";
        ASSERT_NE (rig.p.pool[3], nullptr);
        EXPECT_EQ (rig.p.pool[3]->path, rig.samples().getChildFile (c.written).getFullPathName());
        EXPECT_EQ (rig.p.pool[3]->name, "Recording 1") << "the pool name stays plain";
        // The files made above are plain text, so finding a "data" chunk shows that this one holds
        // the take.
        EXPECT_EQ (chunksOf (rig.samples().getChildFile (c.written)).back(), "data");
    }
}

TEST (RecordedTakes, TheTakeGoesToTheFirstFreeSlotAndTheSelectedTrack)
{
    struct Case
    {
        const char* name;
        int selTrack;
        int instrument;
        int source;
        int expectedInstrument;
    };
    // Source 0 is the audio input and 1 a resample. The source picks the instrument only where the
    // track has none that plays samples; the three that do are kept.
    const Case cases[] = {
        { "an input take on an analog track makes it a Sampler", 0, 0, 0, kSampler },
        { "a resample take on an analog track makes it a Stretch", 2, 0, 1, kStretch },
        { "a Slicer track keeps its instrument", 1, kSlicer, 0, kSlicer },
        { "a Stretch track keeps its instrument for an input take", 4, kStretch, 0, kStretch },
        { "a Sampler track keeps its instrument for a resample take", 7, kSampler, 1, kSampler },
        { "the selected track is clamped", 11, 0, 0, kSampler },
    };
    for (const auto& c : cases)
    {
        TakeRig rig;
        // Mirrors the clamping expected of the processor: a selection of 11 ends on track index 7,
        // which the status text calls track 8.
        const int track = std::clamp (c.selTrack, 0, 7);
        rig.p.selectInstrument (track, c.instrument);
        rig.p.engine.selTrack.store (c.selTrack);
        rig.finishTake (3000, c.source);
        EXPECT_EQ (rig.instrumentOf (track), c.expectedInstrument) << c.name;
        // The parameter holds the zero-based pool index, so 3 goes with "slot 4" in the text.
        EXPECT_EQ (rig.p.trackRaw[track][trv::TrackParam::sample]->load(), 3.0f) << c.name;
        const auto expected = juce::String (c.source == 1 ? "Resample 1" : "Recording 1")
                              + " recorded into slot 4 and loaded on track " + juce::String (track + 1);
        EXPECT_EQ (rig.lastText(), expected) << c.name;
    }

    TakeRig rig;
    // Fills indices 3 to 9 except 6. A search that appended after the last used slot would pick 10
    // instead of the hole.
    for (int slot = 3; slot < 10; ++slot)
        if (slot != 6)
            rig.p.setPool (slot, std::make_shared<trv::SampleData>());
    rig.finishTake (3000);
    EXPECT_EQ (rig.p.pool[6]->name, "Recording 1") << "the first hole";
}

TEST (RecordedTakes, InputAndResampleTakesShareOneCounter)
{
    TakeRig rig;
    rig.finishTake (3000, 0);
    rig.finishTake (3000, 1);
    rig.finishTake (100, 1); // too short: no number used
    rig.finishTake (3000, 0);
    // The dropped take used up neither a number nor a slot, so the three kept ones lie side by
    // side and are numbered 1 to 3.
    const std::vector<juce::String> names { rig.p.pool[3]->name, rig.p.pool[4]->name, rig.p.pool[5]->name };
    EXPECT_EQ (names, (std::vector<juce::String> { "Recording 1", "Resample 2", "Recording 3" }));
    EXPECT_TRUE (rig.samples().getChildFile ("Resample 2.wav").existsAsFile());
    EXPECT_EQ (rig.texts[2], "Nothing was recorded");
}

TEST (RecordedTakes, AFullPoolDropsTheSampleButKeepsTheFile)
{
    TakeRig rig;
    // Starts at 3 because that is the first free index in a new processor, as the tests above
    // show.
    for (int slot = 3; slot < trv::DrumEngine::kPoolSlots; ++slot)
        rig.p.setPool (slot, std::make_shared<trv::SampleData>());
    rig.finishTake (3000);
    EXPECT_EQ (rig.lastText(), "The sample pool is full (64 slots). Clear a slot first.");
    EXPECT_TRUE (rig.samples().getChildFile ("Recording 1.wav").existsAsFile());
    // The file already bears the number 1, so the counter moves on although the pool took no
    // sample.
    EXPECT_EQ (rig.p.recordCount, 2);
    EXPECT_EQ (rig.p.engine.recState.load(), 0);
}

TEST (RecordedTakes, AFailedWriteSaysSoAndLeavesNoPartialFile)
{
    {
        // A file where the folder should be: nothing can be opened.
        TakeRig rig;
        // With a plain file under the name "Samples", the folder cannot be created.
        ASSERT_TRUE (rig.samples().replaceWithText ("not a folder"));
        rig.finishTake (3000);
        EXPECT_EQ (rig.lastText(),
                   "Couldn't write Recording 1.wav. Recording 1 recorded into slot 4 and loaded on track 1");
        ASSERT_NE (rig.p.pool[3], nullptr) << "the take is kept in the pool";
        EXPECT_TRUE (rig.p.pool[3]->path.isEmpty()) << "so it is not looked for with a saved state";
        EXPECT_EQ (rig.p.pool[3]->data.size(), 3000u);
    }
    {
        // The disk fills up part way: the file opens, then a write fails.
        TakeRig rig;
        rig.samples().createDirectory();
        struct rlimit old {};
        ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &old), 0);
        // A write past the size limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write returns an error instead, as it would on a full disk.
        const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
        // restored without special rights.
        small.rlim_cur = 5000;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
        // 40000 samples of 3 bytes make 120000 bytes, far over the limit of 5000, so the file can
        // be opened and begun but not completed.
        rig.finishTake (40000);
        // The limit and the signal handler apply to the whole process, so both are put back before
        // the expectations, which may write output of their own.
        setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, oldHandler);

        EXPECT_EQ (rig.lastText(),
                   "Couldn't write Recording 1.wav. Recording 1 recorded into slot 4 and loaded on track 1");
        EXPECT_EQ (rig.samples().getNumberOfChildFiles (juce::File::findFiles), 0) << "no partial file";
        ASSERT_NE (rig.p.pool[3], nullptr);
        EXPECT_TRUE (rig.p.pool[3]->path.isEmpty());
        EXPECT_EQ (rig.p.pool[3]->data.size(), 40000u);
    }
}

TEST (RecordedTakes, TheBufferIsReadOnlyWhenFinishedAndNeverPastItsEnd)
{
    TakeRig rig;
    const int size = (int) rig.p.engine.recBuf.size();
    rig.finishTake (size + 1000);
    ASSERT_NE (rig.p.pool[3], nullptr);
    EXPECT_EQ (rig.p.pool[3]->data.size(), (size_t) size) << "a length past the buffer is cut at its end";

    // The length of 5000 would be enough for a take, so it is the state alone that has to hold the
    // timer back.
    for (const int state : { 0, 1, 2 })
    {
        rig.texts.clear();
        rig.p.engine.recLength.store (5000);
        rig.p.engine.recState.store (state);
        rig.p.timerCallback();
        EXPECT_EQ (rig.p.engine.recState.load(), state) << "the engine's take, state " << state;
        EXPECT_TRUE (rig.texts.empty());
        // Index 3 was taken by the long take above, so a wrongly accepted one would show up at 4.
        EXPECT_EQ (rig.p.pool[4], nullptr);
    }
}

// A host may prepare again on a thread of its own, at another rate, which gives the engine a new take
// buffer while the timer copies the finished take out of the old one.
TEST (RecordedTakes, APreparationOnAnotherThreadWaitsForTheCopyOfATake)
{
    TakeRig rig;
    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int i = 0; ! done.load(); ++i)
        {
            // The rate changes on each pass, so the buffer size changes as well, and a copy that
            // mixed two preparations would have the wrong length for its rate.
            rig.p.prepareToPlay (i % 2 == 0 ? 96000.0 : 44100.0, 512);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    });
    for (int take = 0; take < 12; ++take)
    {
        // The largest possible length asks for all the buffer holds, so the size of the sample
        // tells which buffer it was copied from.
        rig.p.engine.recLength.store (std::numeric_limits<int>::max());
        rig.p.engine.recState.store (3);
        rig.p.timerCallback();
    }
    // The other thread has to be finished before the pool is read and before rig is destroyed,
    // since it uses the processor.
    done.store (true);
    host.join();

    int kept = 0;
    for (const auto& sample : rig.p.pool)
        if (sample != nullptr && sample->name.startsWith ("Recording"))
        {
            ++kept;
            // 48000 is the rate the rig itself was prepared at, in case a take is copied before
            // the other thread's first preparation.
            EXPECT_TRUE (sample->rate == 44100.0 || sample->rate == 48000.0 || sample->rate == 96000.0);
            // The buffer lasts 30 seconds: 1323000 samples at 44.1 kHz, 1440000 at 48 kHz and
            // 2880000 at 96 kHz.
            EXPECT_EQ (sample->data.size(), (size_t) (sample->rate * 30.0)) << "the whole buffer at its rate";
        }
    // Without this the loop above would pass on a pool that holds no recording.
    EXPECT_GT (kept, 1);
}

TEST (RecordedTakes, AnInputTakeFromTheHostsAudioEndsInThePool)
{
    MidiRig rig;
    auto& e = rig.p.engine;
    rig.host.inputLevel = 0.3f;
    // What the editor does to arm the recorder.
    e.recStop.store (false);
    e.recSource.store (0);
    e.recLength.store (0);
    // Stored last, because 1 arms the recorder and the fields above must be ready by then.
    e.recState.store (1);
    for (int block = 0; block < 4; ++block)
        rig.tick();
    // The engine itself has moved the state from 1 to 2 while processing the blocks.
    EXPECT_EQ (e.recState.load(), 2) << "the timer leaves a running take alone";
    // The stop is only a request: the engine sees it in the next block, and the timer can then
    // collect the finished take.
    e.recStop.store (true);
    rig.tick();
    EXPECT_EQ (e.recState.load(), 0);
    ASSERT_NE (rig.p.pool[3], nullptr);
    const auto& data = rig.p.pool[3]->data;
    // Four blocks before the stop and the one in which it is noticed, 5 x 512 = 2560 samples.
    EXPECT_EQ (data.size(), 5u * 512u);
    // The minimum covers the whole take, so even one silent sample between or inside the blocks
    // would fail.
    EXPECT_GT (*std::min_element (data.begin(), data.end()), 0.01f);
    EXPECT_EQ (rig.texts.back(), "Recording 1 recorded into slot 4 and loaded on track 1");
    EXPECT_TRUE (TarvikProcessor::userFolder().getChildFile ("Samples/Recording 1.wav").existsAsFile());
}
