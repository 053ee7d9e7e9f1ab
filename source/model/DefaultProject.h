// The factory content: the eight factory kits, kit initialisation and the default project.
#pragma once

#include "model/DrumData.h"

namespace trv
{
constexpr int kNumFactoryKits = 8;

struct FactoryTrack
{
    const char* instrument; // looked up by name in the instrument table
    int mutation;
    float pitch, decay, vol, pan, fx1, fx2;
};

struct FactoryKit
{
    const char* name;
    FactoryTrack tracks[kNumTracks];
};

extern const FactoryKit factoryKits[kNumFactoryKits];

// Fills every value and the name. Index 0 to 7 gives that factory kit with its extras; any other index
// gives factory kit 0's tracks without extras, named "Kit " and index + 1.
void initKit (Kit& kit, int index);

// Resets a constructed project to the factory content: kits, generated starter patterns with a few
// hand edits, and a demo song.
void initProject (Project& project);
} // namespace trv
