// The fifty instruments: synthesis kinds, roles, base control vectors, macros and mutation names.
#pragma once

#include <cstdint>

namespace trv
{
constexpr int kNumInstruments = 50;
constexpr int kNumMutations = 12;
constexpr int kNumControls = 32;

enum class Engine : int32_t
{
    Analog,
    AnalogFM,
    VirtualAnalog,
    Wavetable,
    FM,
    Physical,
    Sample,
    Input
};

enum class Cat : int32_t
{
    Kick,
    Snare,
    Hat,
    Cymbal,
    Tom,
    Clap,
    Perc,
    Bass,
    Chord,
    Sample,
    Input
};

struct Macro
{
    const char* label;
    int32_t target;  // control slot, -1 none
    float depth;
    int32_t target2; // second control slot, -1 none
    float depth2;
    bool unipolar;   // false: 0.5 is subtracted first, so the default position leaves the patch as it is
    float def;
};

struct InstDef
{
    const char* name;
    Engine engine;
    Cat cat;
    float freq;  // base frequency in Hz
    float level; // nominal level; the trigger level comes from kVarGain
    float patch[kNumControls];
    Macro macros[3];
};

// The definition for index clamped to 0..49.
const InstDef& instrument (int index) noexcept;

// The index of the first instrument whose name matches byte for byte, or -1.
int findInstrument (const char* name) noexcept;

inline const char* engineName (Engine kind) noexcept
{
    static constexpr const char* names[] = { "Analog", "Analog FM", "Virtual Analog", "Wavetable",
                                             "FM",     "Physical",  "Sample",         "Input" };
    const int k = static_cast<int> (kind);
    return names[k < 0 ? 0 : (k > 7 ? 7 : k)];
}

inline const char* mutationName (Engine kind, int mutation) noexcept
{
    static constexpr const char* names[6][kNumMutations] = {
        { "Base", "Deep", "Tight", "Hard", "Soft", "Dirty", "Cross FM", "Metal", "Noisy", "Hybrid", "Sync", "Long" },
        { "Base", "Deep", "Tight", "Fold", "Soft", "Crush", "Phase", "Metal", "Noisy", "Glitch", "Sync", "Long" },
        { "Base", "Deep", "Tight", "Hard", "Soft", "Feedback", "Algo +1", "Inharmonic", "Noisy", "Glass", "Algo +3",
          "Long" },
        { "Base", "Deep", "Tight", "Stick", "Mallet", "Rattle", "Next Model", "Metallic", "Wires", "Sparse",
          "Edge Hit", "Long" },
        { "Base", "Deep", "Tight", "Hot", "High", "Lo-Fi", "Reverse", "Half Speed", "Double Speed", "Crushed", "Loop",
          "Long" },
        { "Thru", "Gate 30ms", "Gate 60ms", "Gate 100ms", "Gate 150ms", "Gate 220ms", "Gate 300ms", "Gate 450ms",
          "Gate 600ms", "Gate 900ms", "Gate 1.4s", "Gate 2.5s" },
    };
    // Kinds 3..7 have their own families; the analog kinds and anything else share the analog one.
    const int k = static_cast<int> (kind);
    const int family = (k >= 3 && k <= 7) ? k - 2 : 0;
    const int m = mutation < 0 ? 0 : (mutation > kNumMutations - 1 ? kNumMutations - 1 : mutation);
    return names[family][m];
}
} // namespace trv
