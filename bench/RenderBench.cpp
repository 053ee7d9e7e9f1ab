// Renders the default project through the processor's processBlock and reports CPU time per second of audio.
#include <benchmark/benchmark.h>

#include "plugin/DrumProcessor.h"

#include <ctime>

namespace
{
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

// Internal transport playing, no play head: what the standalone app does with the default project.
void BM_DefaultProjectPlaying (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TarvikProcessor processor;
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    processor.engine.playing = true;

    juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(),
                                                 processor.getTotalNumOutputChannels()),
                                     block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
    {
        // A host hands over silent input and an empty MIDI buffer each block; the processor
        // takes its parameter snapshot and renders through the engine as it would live.
        buffer.clear();
        midi.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    const double cpuSeconds = threadCpuSeconds() - cpuStart;
    const double audioSeconds = (double) state.iterations() * block / rate;
    state.counters["cpu_ms_per_audio_s"] = 1000.0 * cpuSeconds / audioSeconds;
    state.counters["x_realtime"] = audioSeconds / cpuSeconds;
}
} // namespace

BENCHMARK (BM_DefaultProjectPlaying)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
