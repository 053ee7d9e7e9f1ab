// A send bus renders, switches type and is prepared again at its rate without allocating, locking or waiting.
#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>
#include "engine/sendfx/SendFx.h"
#include "plugin/RealTimeWatch.h"

TEST (SendFxRealTime, ProcessTypeChangesAndRepeatedPrepareStayOffTheHeap)
{
    juce::ScopedNoDenormals noDenormals;
    trv::SendFx fx;
    fx.prepare (48000.0);
    const int n = 2048;
    std::vector<float> inL ((size_t) n), inR ((size_t) n), outL ((size_t) n), outR ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        inL[(size_t) i] = (float) std::sin (i * 0.05);
        inR[(size_t) i] = (float) std::cos (i * 0.031);
    }
    const float extremes[][4] = { { 1.0f, 1.0f, 1.0f, 1.0f }, { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.2f, 0.9f } };

    RealTimeCounts counts;
    {
        RealTimeWatch watch;
        for (const auto& p : extremes)
            for (int type = -1; type <= trv::send::typeCount; ++type)
            {
                fx.process (inL.data(), inR.data(), outL.data(), outR.data(), n, type, p, 124.0);
                fx.process (inL.data(), inR.data(), outL.data(), outR.data(), 31, type, p, 20.0);
            }
        // The engine's guard prepares again on the audio thread after a non-finite return.
        fx.prepare (48000.0);
        fx.process (inL.data(), inR.data(), outL.data(), outR.data(), n, trv::send::shimmer, extremes[0], 124.0);
        counts = watch.counts();
    }
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    EXPECT_EQ (counts.mutexLocks, 0);
    EXPECT_EQ (counts.waits, 0);
}
