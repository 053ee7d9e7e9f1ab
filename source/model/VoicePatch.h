// Turns an instrument, a mutation and the macro values into a voice's control vector; the level table.
#pragma once

#include "model/Instruments.h"

namespace trv
{
// Writes kNumControls values to out and the frequency factor of the mutation to freqMul.
// A mutation of 0 or below leaves the patch as it is, one above 11 acts as 11; nothing is clamped
// otherwise, the voice limits what it reads.
void buildPatch (const InstDef& def, int mutation, float a, float b, float c, float* out, float& freqMul) noexcept;

// Level factor per instrument and mutation; readers clamp both indexes.
extern const float kVarGain[kNumInstruments][kNumMutations];
} // namespace trv
