// The sampling recorder: takes of the audio input from its first sound, or of the main output over one pass.
#include "engine/DrumEngine.h"

#include <algorithm>
#include <cmath>

namespace trv
{
namespace
{
enum RecState { idle, armed, recordingTake, finished };
enum RecSource { audioInput, resample };

constexpr float kInputStartLevel = 0.01f;
} // namespace

// offset is where the new pass begins in this call: n when it begins with the next call.
void DrumEngine::recorderBoundary (int offset)
{
    const int state = recState.load();
    if (state == armed && recWait)
    {
        recStartAt = offset;
        recWait = false;
    }
    else if (recStopAt < 0 && recSource.load() == resample
             && ((state == recordingTake && recToPassEnd) || (state == armed && recStartAt >= 0)))
    {
        // The second case is a pass shorter than the call: the take begins and ends in it.
        recStopAt = offset;
    }
}

void DrumEngine::runRecorder (int n)
{
    int state = recState.load();
    const bool resampling = recSource.load() == resample;
    int from = 0;
    if (state == armed)
    {
        if (recStop.exchange (false))
        {
            recState = idle;
            recWait = false;
            return;
        }
        if (resampling)
        {
            // Running, the take waits for the next pattern start; stopped, it starts at once.
            if (wasRunning && recStartAt < 0)
            {
                recWait = true;
                return;
            }
            from = std::max (recStartAt, 0);
            recWait = false;
            recToPassEnd = wasRunning;
        }
        else
        {
            while (from < n && ! (std::abs (inMono[(size_t) from]) > kInputStartLevel))
                ++from;
            if (from == n)
                return;
            recToPassEnd = false;
        }
        recLength = 0;
        recState = recordingTake;
        state = recordingTake;
    }
    if (state != recordingTake)
        return;

    const bool reachesPassEnd = recStopAt >= 0;
    const int to = reachesPassEnd ? recStopAt : n;
    const int size = (int) recBuf.size();
    int length = std::clamp (recLength.load(), 0, size);
    const int count = std::clamp (to - from, 0, size - length);
    float* dest = recBuf.data() + length;
    if (resampling)
        for (int i = 0; i < count; ++i)
            dest[i] = (mainL[(size_t) (from + i)] + mainR[(size_t) (from + i)]) * 0.5f;
    else
        std::copy_n (inMono.data() + from, count, dest);
    length += count;
    recLength = length;

    if (reachesPassEnd || length >= size || recStop.exchange (false))
        recState = finished;
}
} // namespace trv
