// The fixed vocabulary of settings: choice-name lists, their numeric tables and the track choice lists.
#pragma once

#include <juce_core/juce_core.h>

namespace trv
{
namespace Names
{
// Built during static initialisation; stored indexes point into them, so their order is data format.
extern const juce::StringArray speeds;
extern const juce::StringArray playModes;
extern const juce::StringArray conditions;
extern const juce::StringArray curves;
extern const juce::StringArray lfoWaves;
extern const juce::StringArray lfoSyncs;
extern const juce::StringArray lfoDests;
extern const juce::StringArray lfoModes;
extern const juce::StringArray filterTypes;
extern const juce::StringArray insertTypes;
extern const juce::StringArray chokes;
extern const juce::StringArray outs;
extern const juce::StringArray fillTypes;
extern const juce::StringArray loops;
extern const juce::StringArray sendTypes;
extern const juce::StringArray compModes;
extern const juce::StringArray compSources;
extern const juce::StringArray beatStyles;

// Step-rate factor per speeds index: a track step lasts 0.25 / factor beats.
inline constexpr float speedMul[9] = { 0.125f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f };

// LFO period in beats per lfoSyncs index; 0 runs free at the LFO rate.
inline constexpr float lfoSyncBeats[15] = { 0.0f, 32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f,
                                            2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 6.0f, 1.5f, 0.75f };

// Looped slice length in beats per loops index; 0 is no loop.
inline constexpr float loopBeats[7] = { 0.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f };

// Centre or corner frequency in Hz of master equaliser bands 1 to 8.
inline constexpr float eqFreqs[8] = { 50.0f, 110.0f, 250.0f, 630.0f, 1600.0f, 4000.0f, 8000.0f, 13000.0f };

// Captions of the four send parameters, by sendTypes index and parameter 0 to 3.
extern const char* const sendParamLabels[22][4];

// "Off" first when withOff, then the 50 instrument names in table order.
juce::StringArray instNames (bool withOff);

// prefix + i + suffix for i = 1 to count; at least one entry.
juce::StringArray numbered (const char* prefix, int count, const char* suffix = "");
} // namespace Names

// Choice lists of the track definitions, each built on its first call.
const juce::StringArray& chInst();
const juce::StringArray& chMut();
const juce::StringArray& chSample();
const juce::StringArray& chLayInst();
} // namespace trv
