/*
 * Finds slice points by walking the audio in short blocks and marking those whose RMS level jumps
 * above both a running average and the preceding block.
 */
#include "plugin/SampleData.h"

#include <algorithm>
#include <cmath>

namespace trv
{
void SampleData::findOnsets()
{
    onsets.clear();
    onsets.reserve (kMaxOnsets);
    onsets.push_back (0);

    // A rate read from a file may be anything; clamping keeps the sizes below defined integers.
    const double safeRate = std::isfinite (rate) ? std::clamp (rate, 0.0, 1.0e8) : 0.0;
    // At 44100 Hz a hop is 176 samples; the floor of 32 keeps the loop advancing at rate 0.
    const int hop = std::max (32, static_cast<int> (0.004 * safeRate));
    const int minGap = static_cast<int> (0.07 * safeRate);
    const size_t size = data.size();
    if (size < 8 * static_cast<size_t> (hop))
        return;

    float average = 0.0f, previous = 0.0f;
    size_t lastOnset = 0;
    for (size_t p = 0; p + static_cast<size_t> (hop) <= size; p += static_cast<size_t> (hop))
    {
        float sumSquares = 0.0f;
        for (int i = 0; i < hop; ++i)
            sumSquares += data[p + static_cast<size_t> (i)] * data[p + static_cast<size_t> (i)];
        const float level = std::sqrt (sumSquares / static_cast<float> (hop));

        // With average and previous both 0.1, level must exceed 0.19; the added 0.02 stops
        // near-silence from triggering.
        if (p != 0 && level > average * 1.7f + 0.02f && level > previous * 1.3f
            && p - lastOnset >= static_cast<size_t> (minGap) && onsets.size() < kMaxOnsets)
        {
            onsets.push_back (static_cast<int32_t> (p));
            lastOnset = p;
        }
        // Updated after the test, so a hit is measured against what preceded it.
        average += (level - average) * 0.12f;
        previous = level;
    }
}
} // namespace trv
