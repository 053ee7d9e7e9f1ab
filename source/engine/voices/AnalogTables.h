// The analog voices' chord rows and the partial ratios of their six-square metal source.
#pragma once

namespace trv
{
// Semitone offsets per chord row; -1 marks an unused entry. Row 0 is unison and is not read.
inline constexpr int kChordTab[8][4] = {
    { 0, -1, -1, -1 },
    { 0,  7, -1, -1 },
    { 0,  3,  7, -1 },
    { 0,  4,  7, -1 },
    { 0,  5,  7, -1 },
    { 0,  3,  7, 10 },
    { 0,  4,  7, 11 },
    { 0,  3, 10, 14 },
};

// Frequencies of the six squares as multiples of half the played frequency.
inline constexpr float kMetalRatios[6] = { 1.0f, 1.483f, 1.8f, 2.546f, 2.63f, 3.897f };
} // namespace trv
