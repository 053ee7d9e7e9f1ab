// Times saving and restoring the state of a full project: every step of every pattern on, with eight locks.
#include <benchmark/benchmark.h>

#include "model/ParamDefs.h"
#include "model/ProjectBlob.h"
#include "plugin/DrumProcessor.h"

namespace
{
void fillEveryStep (TarvikProcessor& p)
{
    // The fill works on a private copy, so the engine's spin lock below is held for one assignment
    // and not for all the loops.
    auto full = std::make_unique<trv::Project> (*p.project);
    for (auto& pattern : full->patterns)
    {
        pattern.length = 64;
        for (auto& track : pattern.tracks)
        {
            track.length = 64;
            for (int s = 0; s < trv::kNumSteps; ++s)
            {
                auto& step = track.steps[s];
                step.on = 1;
                step.vel = (uint8_t) (40 + s);
                // k * 4 keeps the parameters locked by one step distinct, and s % 4 shifts them
                // from step to step: step 5 locks 1, 5, 9 and so on, each with 0.05 clamped to
                // that parameter's range.
                for (int k = 0; k < trv::kMaxLocks; ++k)
                    step.addLock (k * 4 + s % 4, trv::clampToTrackRange (k * 4 + s % 4, 0.01f * (float) s));
            }
        }
    }
    const juce::SpinLock::ScopedLockType guard (p.engine.lock);
    *p.project = *full;
}
} // namespace

static void BM_SaveFullProjectState (benchmark::State& state)
{
    TarvikProcessor p;
    fillEveryStep (p);
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        p.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.counters["state_bytes"] = (double) block.getSize();
}
BENCHMARK (BM_SaveFullProjectState)->Unit (benchmark::kMillisecond)->MinTime (1.0);

// The state is saved once, before the timing. The same target takes it in each iteration, so only
// the first restore can meet a new processor's own project.
static void BM_RestoreFullProjectState (benchmark::State& state)
{
    TarvikProcessor source, target;
    fillEveryStep (source);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    for (auto _ : state)
        target.setStateInformation (block.getData(), (int) block.getSize());
    state.counters["state_bytes"] = (double) block.getSize();
}
BENCHMARK (BM_RestoreFullProjectState)->Unit (benchmark::kMillisecond)->MinTime (1.0);

// What a save holds the engine's lock for: one copy of the project. Writing the blob under the lock
// instead would hold it for the time of the second benchmark.
static void BM_SaveHoldsTheEngineLockFor (benchmark::State& state)
{
    TarvikProcessor p;
    fillEveryStep (p);
    // Allocated before the loop, so that creating the snapshot does not count towards the time the
    // lock is held.
    auto snapshot = std::make_unique<trv::Project>();
    for (auto _ : state)
    {
        // The guard lives for one pass of the loop body, so taking and releasing the lock are both
        // timed with the copy.
        const juce::SpinLock::ScopedLockType guard (p.engine.lock);
        *snapshot = *p.project;
        benchmark::DoNotOptimize (snapshot.get());
    }
}
BENCHMARK (BM_SaveHoldsTheEngineLockFor)->Unit (benchmark::kMicrosecond)->MinTime (1.0);

static void BM_WriteFullProjectBlob (benchmark::State& state)
{
    TarvikProcessor p;
    fillEveryStep (p);
    for (auto _ : state)
    {
        // A new stream for each pass, as a reused one would append to the previous blob; growing
        // its memory is therefore part of the time.
        juce::MemoryOutputStream out;
        trv::writeProjectBlob (*p.project, out);
        benchmark::DoNotOptimize (out.getData());
        // Read inside the loop because the stream is destroyed at the end of each pass.
        state.counters["blob_bytes"] = (double) out.getDataSize();
    }
}
BENCHMARK (BM_WriteFullProjectBlob)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
