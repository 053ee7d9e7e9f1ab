// The sparse byte record of one pattern inside the project blob: writer and repairing reader.
#pragma once

#include <juce_core/juce_core.h>

#include "model/DrumData.h"

namespace trv
{
// Writes the pattern length, then per track its settings and every step that has a trig or locks.
void writePattern (const Pattern& pattern, juce::OutputStream& out);

// Reads one record into pattern (reset first), clamping every field into its range. Returns false
// when the blob must be rejected: a track announcing more than 64 steps, or data that ends early.
bool readPattern (juce::InputStream& in, Pattern& pattern);
} // namespace trv
