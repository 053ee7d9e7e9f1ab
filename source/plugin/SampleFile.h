// Decodes an audio file into a mono pool sample of at most 120 seconds, refusing what isn't plausible audio.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

#include "plugin/SampleData.h"

namespace trv
{
// The sample with its onsets, or null with the text to show in message.
std::shared_ptr<SampleData> readSampleFile (juce::AudioFormatManager& formats, const juce::File& file,
                                            juce::String& message);
} // namespace trv
