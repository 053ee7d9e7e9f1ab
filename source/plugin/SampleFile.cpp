// Sample files: the reader, checks of what its header claims, decoding in chunks and the mix to mono.
#include "plugin/SampleFile.h"

#include "plugin/RegularFile.h"

#include <algorithm>
#include <cmath>

namespace trv
{
namespace
{
constexpr double kMaxSeconds = 120.0;
constexpr double kMinRate = 1.0, kMaxRate = 1.0e6;
constexpr unsigned int kMaxChannels = 64;
constexpr int kChunkFrames = 65536;

// A header decides how much is allocated, so what it claims must be possible. Uncompressed data takes
// exactly its bits on disk; compressed formats can only be bounded by their rate and channels.
bool isPlausible (const juce::AudioFormatReader& reader, const juce::File& file)
{
    if (! std::isfinite (reader.sampleRate) || reader.sampleRate < kMinRate || reader.sampleRate > kMaxRate)
        return false;
    if (reader.numChannels < 1 || reader.numChannels > kMaxChannels)
        return false;
    const auto format = reader.getFormatName();
    if (format != "WAV file" && format != "AIFF file")
        return true;
    const double dataBytes = (double) reader.lengthInSamples * reader.numChannels * reader.bitsPerSample / 8.0;
    return dataBytes <= (double) file.getSize();
}
} // namespace

std::shared_ptr<SampleData> readSampleFile (juce::AudioFormatManager& formats, const juce::File& file,
                                            juce::String& message)
{
    const auto unreadable = "Couldn't read " + file.getFileName() + " (use WAV, AIFF, FLAC, OGG or MP3)";
    std::unique_ptr<juce::AudioFormatReader> reader (isRegularFile (file) ? formats.createReaderFor (file) : nullptr);
    if (reader == nullptr || ! isPlausible (*reader, file))
    {
        message = unreadable;
        return {};
    }

    const int channels = (int) reader->numChannels;
    const auto frames = std::min (reader->lengthInSamples, (juce::int64) (reader->sampleRate * kMaxSeconds));
    if (frames < 8)
    {
        message = file.getFileName() + " is empty";
        return {};
    }

    // Chunk by chunk, so memory follows what was decoded rather than what the header promised.
    auto sample = std::make_shared<SampleData>();
    auto& data = sample->data;
    juce::AudioBuffer<float> chunk (channels, (int) std::min<juce::int64> (frames, kChunkFrames));
    for (juce::int64 done = 0; done < frames;)
    {
        const int n = (int) std::min<juce::int64> (frames - done, kChunkFrames);
        if (! reader->read (chunk.getArrayOfWritePointers(), channels, done, n))
        {
            message = unreadable;
            return {};
        }
        data.resize (data.size() + (size_t) n);
        float* mono = data.data() + done;
        juce::FloatVectorOperations::copy (mono, chunk.getReadPointer (0), n);
        for (int ch = 1; ch < channels; ++ch)
            juce::FloatVectorOperations::add (mono, chunk.getReadPointer (ch), n);
        if (channels > 1)
            juce::FloatVectorOperations::multiply (mono, 1.0f / (float) channels, n);
        done += n;
    }
    data.shrink_to_fit();

    sample->rate = reader->sampleRate;
    sample->name = file.getFileNameWithoutExtension();
    sample->path = file.getFullPathName();
    sample->findOnsets();
    return sample;
}
} // namespace trv
