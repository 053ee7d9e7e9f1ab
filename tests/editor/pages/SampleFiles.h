// Audio files written for the sample page tests, and a file chooser that answers with a given file.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

#include "editor/Ctx.h"

// A folder of its own under the (temporary) home folder.
inline juce::File sampleFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("sample-files");
    folder.createDirectory();
    return folder;
}

// A mono 16-bit WAV file of length samples of a quiet sine.
inline juce::File writeWav (const juce::String& name, int length, double rate = 48000.0)
{
    auto file = sampleFolder().getChildFile (name);
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
    juce::AudioBuffer<float> buffer (1, std::max (length, 1));
    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, 0.3f * (float) std::sin (0.05 * i));
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
    return file;
}

// Replaces the context's chooser: every request is answered at once with `answer` and remembered.
struct ChooserStub
{
    explicit ChooserStub (trvui::Ctx& ctx)
    {
        ctx.openFile = [this] (const juce::String& t, const juce::String& f, trvui::Ctx::FileAnswer done)
        {
            ++requests;
            title = t;
            filter = f;
            done (answer);
        };
    }

    juce::File answer;
    int requests = 0;
    juce::String title, filter;
};
