// Live recording: hits become steps at the nearest tick, knob moves become locks on the step playing.
#include "engine/DrumEngine.h"

#include "engine/sequencer/TickMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trv
{
namespace
{
// The processor's own parameter writes come from the message thread at its pace, whatever the host's
// block size: each count of the hold lasts at least this long, so tiny blocks don't shorten it to nothing.
constexpr double kHoldStepSeconds = 0.01;

Pattern& currentPattern (Project& project, int index)
{
    return project.patterns[std::clamp (index, 0, kNumPatterns - 1)];
}
} // namespace

bool DrumEngine::knobRecordingHeld (int n)
{
    int hold = knobRecHold.load();
    if (hold <= 0)
    {
        knobHoldSpan = 0;
        return false;
    }
    knobHoldSpan += n;
    if (knobHoldSpan >= (int) (sampleRate * kHoldStepSeconds))
    {
        knobHoldSpan = 0;
        // A new hold the processor stores meanwhile makes the exchange fail and is counted from instead.
        while (hold > 0 && ! knobRecHold.compare_exchange_weak (hold, hold - 1))
        {
        }
    }
    return true;
}

void DrumEngine::recordKnobMoves (int n)
{
    if (! knobRecordingHeld (n) && wasRunning && recording.load() && prevValid)
    {
        // The step loop holds the play position; playPos is where it plays.
        const double pos = loopOn ? playPos : transportPos;
        Pattern& pat = currentPattern (*project, curPattern.load());
        for (int t = 0; t < kNumTracks; ++t)
        {
            TrackSeq& seq = pat.tracks[t];
            const double x = std::min ((pos - patOrigin) / tickLength (seq), kMaxTick);
            if (x < 0.0)
                continue;
            Step* step = nullptr;
            for (int k = 0; k < kNumTrackParams; ++k)
            {
                const float value = trackVals[t][k];
                if (value == prevTrackVals[t][k])
                    continue;
                // A value that is not a number would be dropped from the saved project anyway.
                if (! std::isfinite (value))
                    continue;
                if (step == nullptr)
                    step = &seq.steps[evalTick (t, (int) std::floor (x)).step];
                step->addLock (k, value);
            }
        }
    }
    std::memcpy (prevTrackVals, trackVals, sizeof (trackVals));
    prevValid = true;
}

void DrumEngine::recordNoteHit (const NoteHit& hit, int segmentStart)
{
    if (! wasRunning || ! recording.load())
        return;
    TrackSeq& seq = currentPattern (*project, curPattern.load()).tracks[hit.track];
    const double bps = clockBpm / 60.0 / sampleRate;
    const double start = loopOn ? playPos : transportPos;
    // The same slack as the scheduler's: a hit exactly half-way between ticks goes to the later one.
    const double beat = (hit.pos - segmentStart + kSampleSlack) * bps + start;
    const double x = std::min ((beat - patOrigin) / tickLength (seq), kMaxTick);
    if (x < -0.5)
        return;

    const int k = std::max ((int) std::floor (x + 0.5), 0);
    Step& st = seq.steps[playIndex (hit.track, k, seq.playMode, trackLength (seq))];
    st.on = 1;
    st.vel = (uint8_t) std::clamp (hit.vel, 1, 127);
    st.note = (int8_t) std::clamp (hit.note, -48, 48);
    st.micro = (int8_t) std::clamp ((int) std::nearbyint ((x - k) * 48.0), -23, 23);
    st.chance = 100;
    st.cond = 0;
    st.repeats = 1;
    st.curve = 0;
    // The hit has just sounded: the scheduler must not play the tick again.
    tracks[hit.track].recTick = k;
}
} // namespace trv
