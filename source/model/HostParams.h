// Turns a parameter definition into the matching host parameter object.
#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/ParamDefs.h"

namespace trv
{
// A bool, choice or float host parameter (version hint 1) for def, with the caller's id, name and plain
// default. Float ranges are skewed so that def.centre sits at mid-travel when it lies inside the range.
std::unique_ptr<juce::RangedAudioParameter> makeParam (const PDef& def, const juce::String& id,
                                                       const juce::String& name, float defaultValue);
} // namespace trv
