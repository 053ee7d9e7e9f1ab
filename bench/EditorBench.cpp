// Times the editor's 33 ms poll, idle and with everything moving, and the editor's construction.
#include <benchmark/benchmark.h>

#include "editor/TarvikEditor.h"
#include "plugin/DrumProcessor.h"

#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
// One poll's worth of audio: 33 ms at 48 kHz.
constexpr int kBlocksPerTick = 3;

struct EditorSession
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<TarvikProcessor> processor = std::make_unique<TarvikProcessor>();
    std::unique_ptr<TarvikEditor> editor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    EditorSession()
    {
        processor->setRateAndBufferSizeDetails (kRate, kBlock);
        processor->prepareToPlay (kRate, kBlock);
        buffer.setSize (juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()), kBlock);
        midi.ensureSize (4096);
        editor = std::make_unique<TarvikEditor> (*processor);
    }

    void play (int ticks)
    {
        for (int i = 0; i < ticks * kBlocksPerTick; ++i)
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
        }
    }
};

void BM_RefreshAllIdle (benchmark::State& state)
{
    EditorSession s;
    auto& root = s.editor->faceplate();
    root.refreshAll();
    for (auto _ : state)
        root.refreshAll();
}
BENCHMARK (BM_RefreshAllIdle)->Unit (benchmark::kMicrosecond);

// The starter pattern playing on every track: steps move, tiles and track LEDs flash, meters move; the
// audio of one tick is rendered between two polls, outside the timing.
void BM_RefreshAllBusy (benchmark::State& state)
{
    EditorSession s;
    auto& root = s.editor->faceplate();
    s.processor->engine.playing = true;
    s.play (4);
    root.refreshAll();
    for (auto _ : state)
    {
        state.PauseTiming();
        s.play (1);
        state.ResumeTiming();
        root.refreshAll();
    }
}
BENCHMARK (BM_RefreshAllBusy)->Unit (benchmark::kMicrosecond)->Iterations (2000);

void BM_EditorConstruction (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<TarvikProcessor>();
    for (auto _ : state)
    {
        auto editor = std::make_unique<TarvikEditor> (*processor);
        benchmark::DoNotOptimize (editor.get());
    }
}
BENCHMARK (BM_EditorConstruction)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace
