// Field-by-field equality of steps, track sequences and patterns (padding bytes play no part).
#pragma once

#include "model/DrumData.h"

// Compares two patterns from the top down: samePattern checks the pattern length and then calls
// sameTrack for each track, which checks its own fields and calls sameStep for each step, and the
// first difference ends the search.
inline bool sameStep (const trv::Step& a, const trv::Step& b)
{
    if (a.on != b.on || a.vel != b.vel || a.chance != b.chance || a.cond != b.cond || a.repeats != b.repeats
        || a.curve != b.curve || a.lockCount != b.lockCount || a.note != b.note || a.micro != b.micro)
        return false;
    // All kMaxLocks entries count, not just the first lockCount, so leftovers in unused entries
    // make two steps differ.
    for (int i = 0; i < trv::kMaxLocks; ++i)
        if (a.locks[i].param != b.locks[i].param || a.locks[i].value != b.locks[i].value)
            return false;
    return true;
}

inline bool sameTrack (const trv::TrackSeq& a, const trv::TrackSeq& b)
{
    if (a.length != b.length || a.speed != b.speed || a.playMode != b.playMode)
        return false;
    for (int i = 0; i < trv::kNumSteps; ++i)
        if (! sameStep (a.steps[i], b.steps[i]))
            return false;
    return true;
}

inline bool samePattern (const trv::Pattern& a, const trv::Pattern& b)
{
    if (a.length != b.length)
        return false;
    for (int t = 0; t < trv::kNumTracks; ++t)
        if (! sameTrack (a.tracks[t], b.tracks[t]))
            return false;
    return true;
}
