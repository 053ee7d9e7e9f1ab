// Loading sample files: every format, the mix to mono, the 120-second limit, short files and bad input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "engine/voices/VoiceProbe.h"
#include "plugin/DrumProcessor.h"
#include "plugin/TempFolders.h"

namespace
{
using Channels = std::vector<std::vector<float>>;

// Expected text of a refused load. The tests compare the whole string, so a change to the loader's
// wording or its list of formats has to be made here too.
juce::String unreadable (const juce::String& fileName)
{
    return "Couldn't read " + fileName + " (use WAV, AIFF, FLAC, OGG or MP3)";
}

// The phase is computed from the index in double for each sample, so no error builds up over long
// signals. `amplitude` is the peak, which makes the RMS amplitude / sqrt(2).
std::vector<float> sine (double hz, double rate, int frames, float amplitude)
{
    std::vector<float> x ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * hz * i / rate);
    return x;
}

// Needs at least one channel, and every channel as long as the first, because channels[0] sets the
// frame count. A failed ASSERT leaves only this helper, so the calling test carries on and then
// fails at its load. The file is complete once the writer is destroyed on return.
void writeAudio (juce::AudioFormat& format, const juce::File& file, const Channels& channels, double rate, int bits,
                 int quality = 0)
{
    // JUCE opens an existing file for appending, so a name used again, such as cancel.wav or
    // long.wav, would otherwise keep its old contents in front of the new ones.
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), bits, {}, quality));
    // A failed createWriterFor leaves the stream with the caller. Ownership is therefore given up
    // only after this check, and the early return still frees the stream.
    ASSERT_NE (writer, nullptr) << format.getFormatName() << " " << bits << " bits";
    stream.release(); // the writer owns it now
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    ASSERT_TRUE (writer->writeFromFloatArrays (pointers.data(), (int) channels.size(), (int) channels[0].size()));
}

// Writes exactly these bytes with no encoder in between, which is how the tests get headers that
// no writer would produce.
void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// A PCM WAV file as a header claims it: any channel count, rate and data size, followed by `actualBytes`
// bytes of data.
juce::MemoryBlock wavBytes (int channels, juce::uint32 rate, int bits, juce::uint32 claimedBytes, size_t actualBytes)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // 36 is what follows this field before the samples: 4 bytes of "WAVE", 24 of the format chunk
    // and 8 of the data chunk's header. The sum is made in 64 bits and capped, because 0xFFFFFFF0
    // + 36 would wrap to 20 in 32 bits.
    out.writeInt ((int) std::min<juce::uint64> (36 + (juce::uint64) claimedBytes, 0xFFFFFFFFu));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    // The format chunk of plain PCM has 16 bytes, and the tag 1 that follows marks the data as
    // PCM.
    out.writeInt (16);
    out.writeShort (1);
    // The cast keeps the low 16 bits, so 65535 channels are stored as 0xFFFF.
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    // Bytes per second, multiplied in 64 bits before the division. For 2000000000 Hz, mono, 16
    // bits the product is 32000000000, too large for 32 bits, while the result of 4000000000 fits
    // the field again.
    out.writeInt ((int) ((juce::uint64) rate * (juce::uint64) channels * (juce::uint64) bits / 8));
    out.writeShort ((short) (channels * bits / 8));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) claimedBytes);
    // Only the low byte of i * 37 is kept. As 37 is odd, the data runs through all 256 byte values
    // before it repeats.
    for (size_t i = 0; i < actualBytes; ++i)
        out.writeByte ((char) (i * 37));
    return out.getMemoryBlock();
}

// The first `keep` bytes of a file.
void truncate (const juce::File& file, juce::int64 keep)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // The header at the front stays as it was and still declares the full length, so the file
    // promises more samples than it holds. `keep` must not exceed the file's size, since setSize
    // would then grow the block instead.
    bytes.setSize ((size_t) keep);
    writeBytes (file, bytes);
}

// What the processor's pool looks like, to show a refused load left it alone.
std::vector<const trv::SampleData*> poolOf (const TarvikProcessor& p)
{
    // Raw pointers compare by identity and hold no reference, so taking this snapshot doesn't keep
    // a sample alive.
    std::vector<const trv::SampleData*> slots;
    for (const auto& s : p.pool)
        slots.push_back (s.get());
    return slots;
}

// A reader that claims whatever a test asks for and delivers channel c as the constant (c + 1) / 128, until
// a read reaches `failAt`, which it reports as failed.
struct FakeClaims
{
    // The test cases fill these fields by position: rate, channels, length, failAt. Reordering
    // them would change what the cases mean.
    double rate = 44100.0;
    unsigned int channels = 2;
    juce::int64 length = 44100;
    juce::int64 failAt = -1; // -1: never
    // This and `framesAsked` are results, written by the reader during a load and read by the test
    // afterwards.
    int largestRead = 0;
    juce::int64 framesAsked = 0;
};

class FakeReader : public juce::AudioFormatReader
{
public:
    // The base class takes the stream and deletes it with the reader. The claims are held by
    // reference, so they must outlive the reader, and what it records lands in the test's own
    // object.
    FakeReader (juce::InputStream* in, FakeClaims& c) : juce::AudioFormatReader (in, "Fake file"), claims (c)
    {
        // The header values are copied here, once per reader, so a test has to set its claims
        // before it starts the load.
        sampleRate = c.rate;
        numChannels = c.channels;
        lengthInSamples = c.length;
        bitsPerSample = 32;
        // Tells JUCE that the int buffers passed to readSamples hold floats, which is why that
        // method casts them.
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int n) override
    {
        // Both counters are updated before the failure check, so a read that fails is counted as
        // well.
        claims.largestRead = std::max (claims.largestRead, n);
        claims.framesAsked += n;
        // A read covers start up to start + n. With failAt 0 any read of at least one frame fails,
        // and with failAt 199999 a read that ends at frame 200000 fails as a whole.
        if (claims.failAt >= 0 && start + n > claims.failAt)
            return false;
        // JUCE may pass a null pointer for a channel the caller doesn't want. Averaging N of these
        // constant channels gives (N + 1) / 256, the value the test cases expect.
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                juce::FloatVectorOperations::fill (reinterpret_cast<float*> (dest[c]) + offset, (float) (c + 1) / 128.0f,
                                                   n);
        return true;
    }

private:
    FakeClaims& claims;
};

class FakeFormat : public juce::AudioFormat
{
public:
    // Every reader this format creates shares the one claims object, so a single registered format
    // serves all cases.
    explicit FakeFormat (FakeClaims& c) : juce::AudioFormat ("Fake file", ".fake"), claims (c) {}
    juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    // The flag for deleting the stream after a failed open can be ignored, because this always
    // returns a reader and the reader takes the stream over.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override { return new FakeReader (in, claims); }
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    FakeClaims& claims;
};
} // namespace

// Encodes the same stereo tone in each format, loads it into slot 10 and compares the result with
// the mean of the two channels. MP3 comes from a fixture file and is judged by length, pitch and
// level only.
TEST (SampleFile, ReadsEveryFormatMixedToMono)
{
    TempHome home;
    ScratchFolder scratch;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Case
    {
        juce::AudioFormat& format;
        const char* name;
        int bits;
        double rate;
        double tolerance; // largest sample error; negative for lossy formats, checked by tone only
    };
    // One step is 1/32768 at 16 bits and 1/8388608 at 24, so the integer formats may be off by two
    // steps, enough for rounding in the encoder and in the mix.
    const Case cases[] = {
        { wav, "wav16.wav", 16, 44100, 2.0 / 32768 },      { wav, "wav24.wav", 24, 48000, 2.0 / 8388608 },
        { wav, "wav32.wav", 32, 44100, 1e-7 },             { aiff, "aiff16.aiff", 16, 44100, 2.0 / 32768 },
        { aiff, "aiff24.aif", 24, 96000, 2.0 / 8388608 },  { flac, "flac16.flac", 16, 44100, 2.0 / 32768 },
        { flac, "flac24.flac", 24, 48000, 2.0 / 8388608 }, { ogg, "vorbis.ogg", 16, 44100, -1.0 },
    };
    TarvikProcessor p;
    for (const auto& c : cases)
    {
        const int frames = (int) (c.rate / 2);
        // Different amplitudes make a wrong mix visible. The mean peaks at 0.4, while the left
        // channel alone would give 0.6 and a plain sum 0.8.
        const auto left = sine (440, c.rate, frames, 0.6f), right = sine (440, c.rate, frames, 0.2f);
        const auto file = scratch.file (c.name);
        writeAudio (c.format, file, { left, right }, c.rate, c.bits, 8);

        int slot = -1;
        ASSERT_EQ (p.loadSampleFile (file, slot, 10), "") << c.name;
        EXPECT_EQ (slot, 10);
        const auto& s = *p.pool[10];
        EXPECT_EQ (s.rate, c.rate) << c.name;
        EXPECT_EQ (s.name, file.getFileNameWithoutExtension());
        EXPECT_EQ (s.path, file.getFullPathName());
        ASSERT_EQ (s.data.size(), (size_t) frames) << c.name;
        // The tolerance is part of the loop condition, so the negative value of the Vorbis case
        // skips the comparison altogether.
        for (size_t i = 0; c.tolerance > 0.0 && i < s.data.size(); ++i)
            ASSERT_NEAR (s.data[i], 0.5f * (left[i] + right[i]), c.tolerance) << c.name << " sample " << i;
        // The window leaves out both ends of the file, where a lossy codec may disturb the tone.
        EXPECT_NEAR (probe::zeroCrossingHz (s.data, 1000, (size_t) frames - 2000, c.rate), 440.0, 0.5) << c.name;
        // A sine with peak 0.4 has an RMS of about 0.283. The left channel alone would give about
        // 0.424, far outside the tolerance.
        EXPECT_NEAR (probe::rms (s.data, 1000, (size_t) frames - 2000), 0.4 / std::sqrt (2.0), 0.01) << c.name;
        // A steady tone has one onset, at its first sample.
        EXPECT_EQ (s.onsets, std::vector<int32_t> { 0 }) << c.name;
    }

    // MP3 through JUCE's own decoder: a quarter second of 440 Hz, mono, at half scale.
    const juce::File mp3 (KORVANE_TEST_FIXTURES "/sine440.mp3");
    // Stops the test here if the fixture is missing, so that it isn't mistaken for a decoding
    // failure.
    ASSERT_TRUE (mp3.existsAsFile());
    int slot = -1;
    ASSERT_EQ (p.loadSampleFile (mp3, slot, 11), "");
    const auto& s = *p.pool[11];
    EXPECT_EQ (s.rate, 44100.0);
    EXPECT_EQ (s.name, "sine440");
    // A quarter second at 44.1 kHz is 11025 samples. An MP3 frame holds 1152, and up to four
    // frames of padding are accepted on top, which allows 15633 samples at most.
    EXPECT_GE (s.data.size(), 11025u);
    EXPECT_LE (s.data.size(), 11025u + 4 * 1152u);
    // Starting at 3000 keeps the window clear of padding and of the decoder's start. The RMS
    // expected below is 16000 / 32768 / sqrt(2), about 0.345.
    EXPECT_NEAR (probe::zeroCrossingHz (s.data, 3000, 7000, 44100), 440.0, 2.0);
    EXPECT_NEAR (probe::rms (s.data, 3000, 7000), (16000.0 / 32768.0) / std::sqrt (2.0), 0.02);
}

// The channels cancel each other, so a mix that drops a channel or weights one differently leaves
// an audible rest instead of zeros.
TEST (SampleFile, ChannelsAreAveraged)
{
    TempHome home;
    ScratchFolder scratch;
    juce::WavAudioFormat wav;
    const auto a = sine (300, 44100, 4410, 0.7f), b = sine (1234, 44100, 4410, 0.25f);
    std::vector<float> minusA (a.size()), minusSum (a.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        minusA[i] = -a[i];
        // a + b is rounded to float here in the same way as in a float mix that adds the channels
        // in order, so the third channel cancels it exactly. The peak stays below 0.7 + 0.25 =
        // 0.95.
        minusSum[i] = -(a[i] + b[i]);
    }
    struct Case
    {
        const char* what;
        Channels channels;
    };
    const Case cases[] = {
        { "stereo of opposite channels", { a, minusA } },
        { "three channels summing to nothing", { a, b, minusSum } },
    };
    TarvikProcessor p;
    for (const auto& c : cases)
    {
        const auto file = scratch.file ("cancel.wav");
        // JUCE writes 32-bit WAV as float, so the samples come back unchanged and the result can
        // be compared with exact zeros.
        writeAudio (wav, file, c.channels, 44100, 32);
        int slot = -1;
        ASSERT_EQ (p.loadSampleFile (file, slot, 20), "") << c.what;
        EXPECT_EQ (p.pool[20]->data, std::vector<float> (a.size(), 0.0f)) << c.what;
    }
}

TEST (SampleFile, KeepsAtMostTheFirst120Seconds)
{
    TempHome home;
    ScratchFolder scratch;
    juce::WavAudioFormat wav;
    struct Case
    {
        const char* what;
        double rate;
        int frames, bits;
        size_t expected;
    };
    // `expected` is 120 times the rate, or all the frames if the file is shorter: 120 * 44100 =
    // 5292000, but 119 * 8000 = 952000. The cases sit on both sides of the limit and on it.
    const Case cases[] = {
        { "three minutes at 44.1 kHz", 44100, 180 * 44100, 8, 5292000 },
        { "one sample past 120 s at 22.05 kHz", 22050, 120 * 22050 + 1, 16, 2646000 },
        { "exactly 120 s at 8 kHz", 8000, 120 * 8000, 16, 960000 },
        { "119 s at 8 kHz", 8000, 119 * 8000, 8, 952000 },
    };
    TarvikProcessor p;
    for (const auto& c : cases)
    {
        // A ramp in 1/128 steps, so every kept position can be told apart by its place in the cycle.
        std::vector<float> ramp ((size_t) c.frames);
        // The values run from -100/128 to 99/128. They are whole steps of an 8-bit file and stay
        // inside full scale, so even the 8-bit cases neither round nor clip them.
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = (float) ((int) (i % 200) - 100) / 128.0f;
        const auto file = scratch.file ("long.wav");
        writeAudio (wav, file, { ramp }, c.rate, c.bits);
        int slot = -1;
        ASSERT_EQ (p.loadSampleFile (file, slot, 30), "") << c.what;
        const auto& data = p.pool[30]->data;
        ASSERT_EQ (data.size(), c.expected) << c.what;
        // The last index is the final frame kept. At 44.1 kHz that is 5291999, place 199 in the
        // cycle, with the value 99/128.
        for (size_t i : { (size_t) 0, (size_t) 1, c.expected / 2, c.expected - 1 })
            EXPECT_NEAR (data[i], ramp[i], 1.0 / 128) << c.what << " at " << i;
    }
}

TEST (SampleFile, FewerThanEightSamplesAreEmpty)
{
    TempHome home;
    ScratchFolder scratch;
    juce::WavAudioFormat wav;
    struct Case
    {
        int frames;
        const char* expected; // empty: loads
    };
    // 7 and 8 frames lie on either side of the limit. The refusal names the file and differs from
    // the text for an unreadable one, because the header itself is valid.
    const Case cases[] = { { 0, "n0.wav is empty" }, { 1, "n1.wav is empty" }, { 7, "n7.wav is empty" },
                           { 8, "" }, { 9, "" } };
    TarvikProcessor p;
    for (const auto& c : cases)
    {
        const auto file = scratch.file ("n" + juce::String (c.frames) + ".wav");
        // The file without samples is a bare header whose data chunk has size 0.
        if (c.frames == 0)
            writeBytes (file, wavBytes (1, 44100, 16, 0, 0));
        else
            writeAudio (wav, file, { std::vector<float> ((size_t) c.frames, 0.5f) }, 44100, 16);
        const auto before = poolOf (p);
        // -7 is no valid slot, so finding it unchanged after a refusal shows that the loader
        // didn't write to its output.
        int slot = -7;
        EXPECT_EQ (p.loadSampleFile (file, slot, -1), c.expected) << c.frames;
        if (*c.expected != 0)
        {
            EXPECT_EQ (slot, -7);
            EXPECT_EQ (poolOf (p), before);
            continue;
        }
        ASSERT_GE (slot, 0);
        EXPECT_EQ (p.pool[(size_t) slot]->data.size(), (size_t) c.frames);
        EXPECT_EQ (p.pool[(size_t) slot]->onsets, std::vector<int32_t> { 0 });
    }
}

// Headers that lie, files that aren't audio and paths that aren't files: a clear text each, nothing loaded,
// nothing allocated from a claimed size.
TEST (SampleFile, RefusesBadInputWithoutLoadingAnything)
{
    TempHome home;
    ScratchFolder scratch;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    const auto second = sine (440, 44100, 44100, 0.5f);
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        const char* expected; // empty: loads
    };
    // nullptr stands for the unreadable text. The pairs mark the limits: 1000000 Hz loads and
    // 1000001 doesn't, 64 channels load and 65 don't. "longer.wav" claims 8000 bytes and holds
    // 4000. The cut files keep 44100 bytes although one second of 16-bit mono needs 88200.
    const Case cases[] = {
        { "rate.wav", [] (auto& f) { writeBytes (f, wavBytes (1, 2000000000u, 16, 1000, 1000)); }, nullptr },
        { "rate1M1.wav", [] (auto& f) { writeBytes (f, wavBytes (1, 1000001u, 16, 1000, 1000)); }, nullptr },
        { "rate1M.wav", [] (auto& f) { writeBytes (f, wavBytes (1, 1000000u, 16, 1000, 1000)); }, "" },
        { "rate0.wav", [] (auto& f) { writeBytes (f, wavBytes (1, 0, 16, 1000, 1000)); }, nullptr },
        { "huge.wav", [] (auto& f) { writeBytes (f, wavBytes (64, 44100, 32, 0xFFFFFFF0u, 1000)); }, nullptr },
        { "longer.wav", [] (auto& f) { writeBytes (f, wavBytes (2, 44100, 16, 8000, 4000)); }, nullptr },
        { "chans65535.wav", [] (auto& f) { writeBytes (f, wavBytes (65535, 44100, 16, 0xFFFFFFF0u, 1000)); }, nullptr },
        { "chans65.wav", [] (auto& f) { writeBytes (f, wavBytes (65, 44100, 8, 65 * 100, 65 * 100)); }, nullptr },
        { "chans64.wav", [] (auto& f) { writeBytes (f, wavBytes (64, 44100, 8, 64 * 100, 64 * 100)); }, "" },
        { "cut.wav", [&] (auto& f) { writeAudio (wav, f, { second }, 44100, 16); truncate (f, 44100); }, nullptr },
        { "cut.aiff", [&] (auto& f) { writeAudio (aiff, f, { second }, 44100, 16); truncate (f, 44100); }, nullptr },
        { "noise.wav", [] (auto& f) { writeBytes (f, juce::MemoryBlock ("not a riff file at all", 22)); }, nullptr },
        { "zero.wav", [] (auto& f) { writeBytes (f, {}); }, nullptr },
        { "notes.txt", [] (auto& f) { f.replaceWithText ("RIFF and WAVE, but text"); }, nullptr },
        { "missing.wav", [] (auto&) {}, nullptr },
        { "folder.wav", [] (auto& f) { f.createDirectory(); }, nullptr },
        { "device.wav", [] (auto& f) { ASSERT_EQ (::symlink ("/dev/zero", f.getFullPathName().toRawUTF8()), 0); },
          nullptr },
        { "link.wav", [&] (auto& f) {
              // A link to a regular file loads while the link to /dev/zero above is refused, so
              // what counts is the target and not the link itself.
              const auto target = f.getSiblingFile ("target.wav");
              writeAudio (wav, target, { second }, 44100, 16);
              ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()), 0);
          },
          "" },
    };
    TarvikProcessor p;
    for (const auto& c : cases)
    {
        const auto file = scratch.file (c.name);
        c.make (file);
        const auto before = poolOf (p);
        // A load that stored a sample and then took it back would leave a trace in this list even
        // if the pool looked the same again.
        const auto retired = p.retiredSamples.size();
        int slot = -7;
        const auto text = p.loadSampleFile (file, slot, -1);
        if (c.expected != nullptr)
        {
            EXPECT_EQ (text, c.expected) << c.name;
            // Slots 0 to 2 hold the factory samples, so a load that picks the first empty slot
            // can't end up below 3.
            EXPECT_GE (slot, 3) << c.name;
            continue;
        }
        EXPECT_EQ (text, unreadable (c.name));
        EXPECT_EQ (slot, -7) << c.name;
        EXPECT_EQ (poolOf (p), before) << c.name;
        EXPECT_EQ (p.retiredSamples.size(), retired) << c.name;
    }
}

TEST (SampleFile, AFifoIsRefusedWithoutOpeningIt)
{
    TempHome home;
    ScratchFolder scratch;
    const auto fifo = scratch.file ("pipe.wav");
    const std::string path = fifo.getFullPathName().toStdString();
    ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0);
    TarvikProcessor p;

    // Opening a FIFO for reading waits for a writer. Should the loader do so, a writer comes after 5 s and
    // the test fails instead of hanging.
    std::atomic<bool> done { false };
    // Only the watchdog writes this, and the test reads it after the join, so it needs no atomic.
    // `done` is read while both threads run and does.
    bool rescued = false;
    std::thread watchdog ([&] {
        // 500 waits of 10 ms make the 5 s, and checking `done` each time ends the thread soon
        // after a normal load.
        for (int i = 0; i < 500 && ! done; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        if (done)
            return;
        // Opening the write end releases a reader blocked in open, and closing it gives that
        // reader end of file, so the load can return and the test can report the failure.
        rescued = true;
        const int fd = ::open (path.c_str(), O_WRONLY);
        if (fd >= 0)
            ::close (fd);
    });
    int slot = -7;
    const auto text = p.loadSampleFile (fifo, slot, -1);
    // Has to come before the join, or the watchdog would sit out its 5 s and then open the FIFO
    // itself.
    done = true;
    watchdog.join();
    EXPECT_FALSE (rescued) << "the loader opened the FIFO";
    EXPECT_EQ (text, unreadable ("pipe.wav"));
    EXPECT_EQ (slot, -7);
}

TEST (SampleFile, NonAsciiNamesLoadAndKeepTheirName)
{
    TempHome home;
    ScratchFolder scratch;
    juce::WavAudioFormat wav;
    TarvikProcessor p;
    for (const char* name : { "Grüße Ωμέγα 音.wav", "café – naïve.flac" })
    {
        // juce::String expects ASCII from a plain char pointer, so the UTF-8 bytes must be marked
        // as such or the file would get a garbled name.
        const auto file = scratch.file (juce::CharPointer_UTF8 (name));
        if (file.hasFileExtension ("flac"))
        {
            juce::FlacAudioFormat flac;
            writeAudio (flac, file, { sine (220, 44100, 4410, 0.5f) }, 44100, 16);
        }
        else
        {
            writeAudio (wav, file, { sine (220, 44100, 4410, 0.5f) }, 44100, 16);
        }
        int slot = -1;
        ASSERT_EQ (p.loadSampleFile (file, slot, -1), "") << name;
        EXPECT_EQ (p.pool[(size_t) slot]->name, file.getFileNameWithoutExtension());
        EXPECT_EQ (p.pool[(size_t) slot]->path, file.getFullPathName());
        EXPECT_EQ (p.pool[(size_t) slot]->data.size(), 4410u);
    }
}

// What a decoder claims in its header is checked for every format; what it delivers is read in bounded
// chunks, and a failed read is an error, not silence.
TEST (SampleFile, ChecksWhatAnyReaderClaimsAndDelivers)
{
    TempHome home;
    ScratchFolder scratch;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // 10^12 frames is beyond 32 bits, so the length has to stay 64 bits wide until it is cut to
    // 120 s.
    constexpr juce::int64 endless = 1000000000000;
    struct Case
    {
        const char* what;
        FakeClaims claims;
        const char* expected; // nullptr: unreadable
        size_t size;
        float value;
    };
    // The values are channel means: (1/128 + 2/128) / 2 = 3/256 for stereo, 65/256 for 64
    // channels. At 1 Hz, 120 s are 120 samples.
    const Case cases[] = {
        { "NaN rate", { nan, 2, 44100 }, nullptr, 0, 0 },
        { "infinite rate", { inf, 2, 44100 }, nullptr, 0, 0 },
        { "negative rate", { -44100, 2, 44100 }, nullptr, 0, 0 },
        { "rate below 1 Hz", { 0.5, 2, 44100 }, nullptr, 0, 0 },
        { "rate above 1 MHz", { 1.0e7, 2, 44100 }, nullptr, 0, 0 },
        { "1 Hz keeps 120 samples", { 1.0, 2, 44100 }, "", 120, 3.0f / 256 },
        { "no channels", { 44100, 0, 44100 }, nullptr, 0, 0 },
        { "65 channels", { 44100, 65, 44100 }, nullptr, 0, 0 },
        { "64 channels", { 44100, 64, 44100 }, "", 44100, 65.0f / 256 },
        { "endless claim stops at 120 s", { 44100, 1, endless }, "", 5292000, 1.0f / 128 },
        { "endless claim failing after 100000 frames", { 44100, 2, endless, 100000 }, nullptr, 0, 0 },
        { "failing at once", { 44100, 2, 44100, 0 }, nullptr, 0, 0 },
        { "failing on the last frame", { 44100, 2, 200000, 199999 }, nullptr, 0, 0 },
        { "seven frames", { 44100, 2, 7 }, "claims.fake is empty", 0, 0 },
    };
    TarvikProcessor p;
    FakeClaims claims;
    // The format manager takes ownership of the format.
    p.formatManager.registerFormat (new FakeFormat (claims), false);
    const auto file = scratch.file ("claims.fake");
    // The content doesn't matter, but the file must exist to get as far as the reader.
    file.replaceWithText ("whatever the fake format says");
    for (const auto& c : cases)
    {
        // Sets the next reader's header and also clears both counters from the case before.
        claims = c.claims;
        const auto before = poolOf (p);
        int slot = -7;
        const auto text = p.loadSampleFile (file, slot, 40);
        EXPECT_LE (claims.largestRead, 65536) << c.what;
        if (c.expected == nullptr || *c.expected != 0)
        {
            EXPECT_EQ (text, c.expected == nullptr ? unreadable ("claims.fake") : juce::String (c.expected)) << c.what;
            EXPECT_EQ (poolOf (p), before) << c.what;
            // Up to `failAt` reading is legitimate, and after that at most one more chunk. With
            // 100000, two reads of 65536 frames ask for 131072, under the bound of 165536. Without
            // a failure point the bound is a single chunk.
            const auto decodable = c.claims.failAt >= 0 ? c.claims.failAt : 0;
            EXPECT_LE (claims.framesAsked, decodable + 65536) << c.what;
            continue;
        }
        ASSERT_EQ (text, "") << c.what;
        const auto& data = p.pool[40]->data;
        EXPECT_EQ (data.size(), c.size) << c.what;
        // The expected values are fractions over powers of two and exact in float, so equality can
        // be used. Counting them checks every sample, including those at the chunk borders.
        EXPECT_EQ (std::count (data.begin(), data.end(), c.value), (long) c.size) << c.what;
    }
}
