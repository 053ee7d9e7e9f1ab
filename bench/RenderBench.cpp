// Renders the processor through processBlock and reports CPU time per second of audio.
#include <benchmark/benchmark.h>
#include "plugin/DrumProcessor.h"

static void BM_DefaultProjectPlaying (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TarvikProcessor processor;
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), block);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["x_realtime"] = benchmark::Counter (double (block) / rate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_DefaultProjectPlaying)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
