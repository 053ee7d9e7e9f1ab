// The service timer's recorder step: a finished take becomes a WAV file in the user folder and a pool
// sample on the selected track.
#include "plugin/DrumProcessor.h"

#include "model/Instruments.h"
#include "plugin/ParamWrite.h"

#include <algorithm>
#include <cmath>

namespace
{
// Mono 24-bit WAV at rate, no metadata. False when the file could not be opened or any write failed,
// the last flush included; the partial file is then gone.
bool writeWav (const juce::File& file, const std::vector<float>& data, double rate)
{
    auto stream = file.createOutputStream (32768);
    if (stream == nullptr)
        return false;
    auto* const fileStream = stream.get();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (fileStream, rate, 1, 24, {}, 0));
    bool ok = writer != nullptr;
    if (ok)
    {
        stream.release(); // the writer owns the stream now
        const float* channel = data.data();
        ok = writer->writeFromFloatArrays (&channel, 1, (int) data.size()) && writer->flush();
        // The writer's flush only rewrites the header; the file's own buffer still has to reach the disk.
        fileStream->flush();
        ok = ok && fileStream->getStatus().wasOk();
    }
    writer.reset();
    stream.reset();
    if (! ok)
        file.deleteFile();
    return ok;
}
} // namespace

void TarvikProcessor::takeFinishedRecording()
{
    std::shared_ptr<trv::SampleData> sample;
    bool resample = false;
    {
        const juce::ScopedLock takeGuard (takeBufferLock);
        // The buffer is the engine's except while the take is finished.
        if (engine.recState.load() != 3)
            return;
        // Never trust the length past the buffer, whoever wrote it.
        const int length = std::clamp (engine.recLength.load(), 0, (int) engine.recBuf.size());
        if (length > (int) std::floor (0.02 * engine.sampleRate))
        {
            sample = std::make_shared<trv::SampleData>();
            sample->data.assign (engine.recBuf.begin(), engine.recBuf.begin() + length);
            sample->rate = engine.sampleRate;
            resample = engine.recSource.load() == 1;
        }
        engine.recState.store (0);
    }
    report (sample == nullptr ? juce::String ("Nothing was recorded") : keepTake (std::move (sample), resample));
}

juce::String TarvikProcessor::keepTake (std::shared_ptr<trv::SampleData> sample, bool resample)
{
    sample->name = (resample ? "Resample " : "Recording ") + juce::String (recordCount++);
    const auto name = sample->name;

    const auto folder = userFolder().getChildFile ("Samples");
    folder.createDirectory();
    const auto file = folder.getNonexistentChildFile (name, ".wav", true);
    juce::String failure;
    if (writeWav (file, sample->data, sample->rate))
        sample->path = file.getFullPathName();
    else
        failure = "Couldn't write " + file.getFileName() + ". ";
    sample->findOnsets();

    const auto empty = std::find (pool.begin(), pool.end(), nullptr);
    if (empty == pool.end())
        return failure + "The sample pool is full (64 slots). Clear a slot first.";
    const int slot = (int) (empty - pool.begin());
    setPool (slot, std::move (sample));

    const int s = std::clamp (engine.selTrack.load(), 0, trv::kNumTracks - 1);
    const int inst = (int) std::lround (trackRaw[s][trv::TrackParam::inst]->load());
    if (trv::instrument (inst).engine != trv::Engine::Sample)
        selectInstrument (s, trv::findInstrument (resample ? "Stretch" : "Sampler"));
    trv::gestureWrite (*trackParams[s][trv::TrackParam::sample], (float) slot);
    return failure + name + " recorded into slot " + juce::String (slot + 1) + " and loaded on track "
           + juce::String (s + 1);
}
