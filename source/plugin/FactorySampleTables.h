// The hits of the three factory samples: a swung two-bar break, a layered hit and a chord-stab loop.
#pragma once

namespace trv::factory
{
constexpr int kRate = 44100;

// The break: 32 sixteenths at 120 BPM (5512.5 samples, rounded down), the odd ones late by 787 samples.
constexpr int kBreakLength = 176400;
constexpr int kSixteenth = 5512;
constexpr int kSwing = 787;

// One lane of the break: where its pattern shows `mark`, the instrument plays.
struct BreakLane
{
    const char* pattern;
    char mark;
    const char* instrument;
    int mutation;
    float pitch, decay, evenLevel, oddLevel;
};

// Per sixteenth the lanes play in this order: kick, snare, hat.
constexpr BreakLane kBreakLanes[] = {
    // pattern                              mark  instrument     mut  pitch  decay  even   odd
    { "x.....x...x.....x.....x...x..x..", 'x', "Kick Punch",  0,   0.0f,  0.45f, 0.9f,  0.9f },
    { "....x..g....x..g....x..g....x.gx", 'x', "Snare Crisp", 0,   0.0f,  0.5f,  0.8f,  0.8f },
    { "....x..g....x..g....x..g....x.gx", 'g', "Snare Crisp", 2,   2.0f,  0.35f, 0.25f, 0.25f },
    { "x.x.xxx.x.x.x.xxx.x.xxx.x.x.xox.", 'x', "Hat Analog",  0,   0.0f,  0.3f,  0.45f, 0.25f },
    { "x.x.xxx.x.x.x.xxx.x.xxx.x.x.xox.", 'o', "Hat Analog",  11,  0.0f,  0.6f,  0.4f,  0.4f },
};

// A hit at a fixed offset.
struct Hit
{
    int offset;
    const char* instrument;
    int mutation;
    float pitch, decay, level;
};

constexpr int kHitLength = 35280;
constexpr Hit kHitLayers[] = {
    // offset  instrument     mut  pitch  decay  level
    { 0,      "Snare Crisp", 3,   -2.0f, 0.55f, 0.8f },
    { 0,      "Clap Analog", 0,   0.0f,  0.5f,  0.7f },
    { 0,      "Tom Analog",  0,   5.0f,  0.4f,  0.4f },
};

// Half-second steps: one beat apart at 120 BPM.
constexpr int kStabLength = 88200;
constexpr Hit kStabLoop[] = {
    // offset  instrument  mut  pitch   decay  level
    { 0,      "Chords",   0,   0.0f,   0.75f, 0.7f },
    { 22050,  "Chords",   0,   3.0f,   0.7f,  0.6f },
    { 44100,  "Chords",   0,   -2.0f,  0.75f, 0.7f },
    { 66150,  "Pluck",    0,   12.0f,  0.6f,  0.6f },
};
} // namespace trv::factory
