// Definitions of the 36 per-track and 53 global parameters, addressed by their table index.
#pragma once

#include <cstdint>

#include <juce_core/juce_core.h>

#include "model/DrumData.h"

namespace trv
{
constexpr int kNumGlobalParams = 53;

enum class ParamKind : int32_t
{
    Float = 0,  // continuous plain value in min..max
    Choice = 1, // index into choices, held as a whole number
    Bool = 2    // 0 or 1; on when above 0.5
};

struct PDef
{
    const char* id;
    const char* name;
    const char* shortName;
    ParamKind kind;
    float min;    // 0 for choice and bool
    float max;    // 1 for bool; 0 for choice, whose range is 0..choices->size() - 1
    float def;
    float centre; // value at mid-travel of the control; -1 or a value outside (min, max) means linear
    const juce::StringArray* choices; // null unless kind is Choice
    const char* unit; // host label and display suffix, leading blank included; never null
    const char* help;
    bool discrete;    // choice and bool: morphs switch half-way instead of blending
};

// Index of a track definition: column of Kit::values and ParamLock::param. The enumerators are
// scoped by the namespace (short ids like a, b, c must not leak into trv) but convert to int.
namespace TrackParam
{
enum Id : int
{
    inst, mut, a, b, c, pitch, decay, lfoamt, fx1, fx2, pan, vol,
    sample, layinst, laymut, laylevel, laypitch,
    lfowave, lforate, lfosync, lfodest, lfomode,
    flttype, cutoff, res, fltenv, fltdec, atk, hold, drive, velsens,
    instype, insamt, insparam, choke, out
};
}
static_assert (TrackParam::out == kNumTrackParams - 1);

// Index of a global definition, scoped like TrackParam.
namespace GlobalParam
{
enum Id : int
{
    xy, master, tempo, swing, sync, prob, filltype, fillamt, fill, loop,
    fx1type, fx1p1, fx1p2, fx1p3, fx1p4, fx1ret, fx1to2,
    fx2type, fx2p1, fx2p2, fx2p3, fx2p4, fx2ret,
    eqon, eq1, eq2, eq3, eq4, eq5, eq6, eq7, eq8,
    compon, compmode, compthr, compratio, compatk, comprel, compgain, compmix, compsc,
    mfilter, mdrive, midiout, ingain,
    mute1, mute2, mute3, mute4, mute5, mute6, mute7, mute8
};
}
static_assert (GlobalParam::mute8 == kNumGlobalParams - 1);

// Track definition k, clamped to 0..35. The first call builds the table (thread-safe).
const PDef& trackDef (int k);

// Global definition g, clamped to 0..52.
const PDef& globalDef (int g);

// value clamped into track parameter k's range: a choice spans its list, anything else min to max.
// value must not be NaN.
float clampToTrackRange (int k, float value);

// Host parameter id of track parameter k on the 0-based track: "t<track+1>_<id>".
juce::String trackParamId (int track, int k);
} // namespace trv
