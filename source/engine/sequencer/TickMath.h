// A track's tick length and step count as the sequencer and live recording read them.
#pragma once

#include "model/DrumData.h"
#include "model/Names.h"

#include <algorithm>

namespace trv
{
// Tick positions are held inside this range before they become ints.
inline constexpr double kMaxTick = 1.0e9;

// Beats per tick: a sixteenth at 1x.
inline double tickLength (const TrackSeq& track)
{
    return 0.25 / Names::speedMul[std::min<int> (track.speed, 8)];
}

// A stored 0 plays one step, anything above 64 plays 64.
inline int trackLength (const TrackSeq& track)
{
    return std::clamp<int> (track.length, 1, 64);
}
} // namespace trv
