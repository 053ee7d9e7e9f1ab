// One send bus per effect type at 48 kHz in 512-sample calls; each iteration renders one second of audio.
#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>
#include "engine/sendfx/SendFx.h"
#include "model/Names.h"

static void BM_SendFxSecondOfAudio (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int type = (int) state.range (0);
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int second = 48000;

    trv::SendFx fx;
    fx.prepare (rate);
    std::vector<float> inL (second), inR (second), outL (block), outR (block);
    uint32_t seed = 1;
    for (int i = 0; i < second; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        inL[(size_t) i] = 0.5f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        inR[(size_t) i] = 0.5f * (float) std::sin (i * 0.01);
    }
    // Every control away from zero so that each type's optional stages (shimmer, dispersion, pitch) run.
    const float p[4] = { 0.5f, 0.5f, 0.5f, 0.5f };

    for (auto _ : state)
    {
        for (int start = 0; start < second; start += block)
        {
            const int n = std::min (block, second - start);
            fx.process (inL.data() + start, inR.data() + start, outL.data(), outR.data(), n, type, p, 124.0);
        }
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel (trv::Names::sendTypes[type].toStdString());
    state.counters["x_realtime"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_SendFxSecondOfAudio)->DenseRange (0, trv::send::typeCount - 1)->Unit (benchmark::kMillisecond);
