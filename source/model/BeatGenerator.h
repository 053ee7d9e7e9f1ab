// The beat generator: a seeded one-bar pattern in one of eight styles, shaped by each track's role.
#pragma once

#include "model/DrumData.h"
#include "model/Instruments.h"

namespace trv
{
constexpr int kNumStyles = 8;
constexpr int kNumRows = 8;

// Step weights per style and row, 16 digit characters each.
extern const char* const styleTab[kNumStyles][kNumRows];

// Overwrites the pattern's length and all eight tracks. cats holds one role per track; style is
// clamped to 0..7; density 0..1 says how busy the beat is. Equal arguments give equal patterns.
void genBeat (Pattern& pattern, const Cat* cats, int style, float density, unsigned seed);

// The generator's first random state for a seed and style (never 0).
uint32_t beatSeedState (unsigned seed, int style);
} // namespace trv
