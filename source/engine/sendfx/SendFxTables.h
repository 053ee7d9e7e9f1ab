// Constant tables of the send effects: line sizes, reverb rows, delay divisions and resonator chords.
#pragma once

namespace trv::sendfx
{
// A line holds trunc(seconds x rate) + margin samples, rounded up to a power of two.
struct LineSize
{
    double seconds;
    int margin;
};

inline constexpr LineSize verbLineSize  { 0.32, 64 };
inline constexpr LineSize diffuserSize  { 0.03, 16 };
inline constexpr LineSize preDelaySize  { 0.3,  16 };
inline constexpr LineSize shifterSize   { 0.2,  16 };
inline constexpr LineSize echoSize      { 4.2,  64 };
inline constexpr LineSize combSize      { 0.06, 16 };

// An input of the reverb row: base + scale x P[control]; control -1 is the fixed base.
struct RowInput
{
    int control;
    float base;
    float scale;
};

struct ReverbRow
{
    RowInput size;          // u
    float sizeMin, sizeMax; // E to I
    RowInput decay;         // v
    float decayScale;       // G
    RowInput damping;       // w
    RowInput preDelayMs;    // H
    float diffusion;        // Cd
    RowInput modulation;    // F
    float lfoHz;
    RowInput dispersion;    // spring allpass coefficient b
    RowInput shimmer;       // octave feedback z
};

inline constexpr RowInput none { -1, 0.0f, 0.0f };

// Spring's damping is 0.35 + 0.5 x (1 - P3), written as 0.85 - 0.5 x P3.
inline constexpr ReverbRow reverbRows[7] = {
    //  u                   E      I      v                   G      w                     H                    Cd     F                    LFO    b                     z
    { { 0, 0.0f, 1.0f },   0.2f,  0.8f, { 1, 0.0f, 1.0f },    2.5f, { 2, 0.0f,  1.0f },  { 3, 0.0f, 80.0f }, 0.55f, { -1, 0.15f, 0.0f }, 0.8f,  none,                 none },                 // Room
    { { 0, 0.0f, 1.0f },   0.7f,  2.0f, { 1, 0.0f, 1.0f },   10.0f, { 2, 0.0f,  1.0f },  { -1, 12.0f, 0.0f }, 0.6f, { 3, 0.0f, 0.6f },   0.8f,  none,                 none },                 // Hall
    { { 0, 0.0f, 1.0f },   0.35f, 1.0f, { 1, 0.0f, 1.0f },    6.0f, { 2, 0.0f,  1.0f },  { -1, 0.0f, 0.0f }, 0.72f,  { 3, 0.0f, 0.5f },   0.8f,  none,                 none },                 // Plate
    { { 0, 0.2f, 0.3f },   0.3f,  0.9f, { 1, 0.0f, 1.0f },    4.0f, { 2, 0.85f, -0.5f }, { -1, 0.0f, 0.0f }, 0.5f,   { -1, 0.15f, 0.0f }, 0.8f,  { 3, 0.3f, 0.55f },   none },                 // Spring
    { { 0, 0.0f, 1.0f },   0.8f,  2.2f, { 1, 0.0f, 1.0f },   14.0f, { 2, 0.0f,  1.0f },  { -1, 0.0f, 0.0f }, 0.6f,   { -1, 0.3f, 0.0f },  0.8f,  none,                 { 3, 0.0f, 0.6f } },    // Shimmer
    { { 0, 0.0f, 1.0f },   0.5f,  1.5f, { -1, 0.75f, 0.0f },  6.0f, { 2, 0.0f,  1.0f },  { -1, 0.0f, 0.0f }, 0.7f,   { -1, 0.15f, 0.0f }, 0.8f,  none,                 none },                 // Gated Verb
    { { 0, 0.0f, 1.0f },   1.2f,  2.4f, { 1, 0.0f, 1.0f },   30.0f, { 2, 0.0f,  1.0f },  { -1, 20.0f, 0.0f }, 0.75f, { 3, 0.3f, 0.7f },   0.35f, none,                 none },                 // Cloud
};

// Feedback lines at size 1, milliseconds.
inline constexpr float verbLineMs[8] = { 29.7f, 37.1f, 41.1f, 43.7f, 53.3f, 59.9f, 67.7f, 73.1f };

// Input allpasses, milliseconds, not scaled by size: left chain 0..3, right chain 4..7.
inline constexpr float diffuserMs[8] = { 4.7f, 3.6f, 12.7f, 9.3f,
                                         5.1f, 3.3f, 11.9f, 8.7f };

// Gated Verb: hold = holdBase + holdScale x P2 seconds; threshold = base + scale x P4^2.
inline constexpr float gateHoldBase = 0.04f, gateHoldScale = 0.6f;
inline constexpr float gateThresholdBase = 0.005f, gateThresholdScale = 0.4f;

// Delay times in beats, indexed by TIME.
inline constexpr double delayBeats[12] = {
    0.125,       // 1/32
    1.0 / 6.0,   // 1/16 triplet
    0.25,        // 1/16
    1.0 / 3.0,   // 1/8 triplet
    0.375,       // dotted 1/16
    0.5,         // 1/8
    2.0 / 3.0,   // 1/4 triplet
    0.75,        // dotted 1/8
    1.0,         // 1/4
    1.5,         // dotted 1/4
    2.0,         // 1/2
    4.0,         // one 4/4 bar
};

// Chorus and flanger: feedback scale, sweep depth and base delay in seconds.
struct ModDelay
{
    float feedbackScale, sweepSeconds, baseSeconds;
};
inline constexpr ModDelay chorusDelay  { 0.6f,  0.008f, 0.012f };
inline constexpr ModDelay flangerDelay { 0.92f, 0.006f, 0.0004f };

// Resonator frequency ratios of combs 0..3; combs 0 and 2 ring on the left, 1 and 3 on the right.
inline constexpr float resonatorChords[6][4] = {
    { 1.0f, 1.005f, 2.0f,   2.01f  },  // unison and octave, the right side slightly sharp
    { 1.0f, 2.0f,   3.0f,   4.0f   },  // first four harmonics
    { 1.0f, 1.5f,   2.0f,   3.0f   },  // root, fifth, octave, twelfth
    { 1.0f, 1.189f, 1.498f, 2.0f   },  // minor triad and octave
    { 1.0f, 1.26f,  1.498f, 2.0f   },  // major triad and octave
    { 1.0f, 1.335f, 1.498f, 1.782f },  // root, fourth, fifth, minor seventh
};
} // namespace trv::sendfx
