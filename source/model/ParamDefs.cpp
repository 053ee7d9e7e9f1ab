// The track and global parameter tables and their clamped look-ups.
#include "model/ParamDefs.h"

#include <algorithm>

#include "model/Names.h"

namespace trv
{
namespace
{
constexpr auto Float = ParamKind::Float;
constexpr auto Choice = ParamKind::Choice;
constexpr auto Bool = ParamKind::Bool;

// Only addresses of the Names lists are taken, so this is constant data.
constexpr PDef globalDefs[] = {
#include "model/GlobalParamTable.inc"
};
static_assert (std::size (globalDefs) == kNumGlobalParams);
} // namespace

const PDef& trackDef (int k)
{
    // Built on first use: the instrument and numbered lists are made by their functions.
    static const PDef trackDefs[] = {
#include "model/TrackParamTable.inc"
    };
    static_assert (std::size (trackDefs) == kNumTrackParams);
    return trackDefs[juce::jlimit (0, kNumTrackParams - 1, k)];
}

const PDef& globalDef (int g)
{
    return globalDefs[juce::jlimit (0, kNumGlobalParams - 1, g)];
}

float clampToTrackRange (int k, float value)
{
    const PDef& def = trackDef (k);
    const float high = def.kind == ParamKind::Choice ? static_cast<float> (def.choices->size() - 1) : def.max;
    return std::clamp (value, def.min, high);
}

juce::String trackParamId (int track, int k)
{
    return "t" + juce::String (track + 1) + "_" + trackDef (k).id;
}
} // namespace trv
