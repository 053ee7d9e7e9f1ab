// The constant tables of the wavetable generators: vowel formants, modulator ratios and organ registrations.
#pragma once

namespace omb
{
// Formants F1, F2, F3 (Hz) of the five vowels the voice family glides through.
inline constexpr double fm[5][3] = {
    { 800, 1150, 2900 },
    { 400, 1700, 2600 },
    { 300, 2200, 3000 },
    { 450,  800, 2830 },
    { 325,  700, 2530 },
};

// Modulator ratios of the phase-modulation family, by variant.
inline constexpr double ratios[8] = { 2, 3, 4, 5, 6, 7, 9, 11 };

// The harmonics the drawbars sound, and each variant's drawbar levels (0..8) for them.
inline constexpr int drawbarHarmonics[9] = { 1, 2, 3, 4, 6, 8, 10, 12, 16 };

inline constexpr int sets[8][9] = {
    //  h1 h2 h3 h4 h6 h8 h10 h12 h16
    { 8, 8, 8, 0, 0, 0, 0, 0, 0 },
    { 8, 0, 8, 0, 8, 0, 0, 0, 8 },
    { 6, 8, 4, 6, 0, 0, 0, 3, 0 },
    { 8, 8, 8, 8, 8, 8, 8, 8, 8 },
    { 0, 8, 0, 8, 0, 8, 0, 8, 0 },
    { 8, 3, 0, 0, 0, 0, 0, 0, 8 },
    { 4, 8, 8, 4, 0, 4, 0, 0, 0 },
    { 8, 6, 4, 2, 6, 4, 2, 6, 8 },
};
} // namespace omb
