// Parameter writes the program makes itself: inside a change gesture, skipped when nothing would move.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace trv
{
// Sets p to the plain value x as a user would move it: begin a gesture, set, notify, end. A change below
// 1e-7 of the normalised range writes nothing and sends no gesture.
void gestureWrite (juce::RangedAudioParameter& p, float x);
} // namespace trv
