// Times the editor's 33 ms poll, idle and with everything moving, a whole repaint and the editor's construction.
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
        const int channels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
        buffer.setSize (channels, kBlock);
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

// Every step of every track on at 4x speed, a hit about every poll: steps move, every tile and track LED
// flashes, the meters move. The audio of one tick is rendered between two polls, outside the timing.
void BM_RefreshAllBusy (benchmark::State& state)
{
    EditorSession s;
    auto& root = s.editor->faceplate();
    {
        const juce::SpinLock::ScopedLockType hold (s.processor->engine.lock);
        for (auto& track : s.processor->project->patterns[0].tracks)
        {
            track.speed = 8;
            for (auto& step : track.steps)
                step.on = 1;
        }
    }
    s.processor->engine.playing = true;
    s.play (4);
    root.refreshAll();
    const auto hits = [&s]
    {
        long n = 0;
        for (const auto& h : s.processor->engine.hitCount)
            n += h.load();
        return n;
    };
    const long hitsBefore = hits();
    for (auto _ : state)
    {
        state.PauseTiming();
        s.play (1);
        state.ResumeTiming();
        root.refreshAll();
    }
    state.counters["hits/poll"] = double (hits() - hitsBefore) / double (state.iterations());
}
BENCHMARK (BM_RefreshAllBusy)->Unit (benchmark::kMicrosecond)->Iterations (2000);

// The idle poll with one page open (the argument, in tab order): the open page polls every control.
void BM_RefreshAllPageOpen (benchmark::State& state)
{
    EditorSession s;
    auto& root = s.editor->faceplate();
    root.showPage ((int) state.range (0));
    for (auto _ : state)
        root.refreshAll();
}
BENCHMARK (BM_RefreshAllPageOpen)->DenseRange (0, 6)->Unit (benchmark::kMicrosecond);

// A whole repaint of the faceplate at the starting window size, as after a project load.
void BM_PaintFaceplate (benchmark::State& state)
{
    EditorSession s;
    auto& root = s.editor->faceplate();
    for (auto _ : state)
    {
        auto image = root.createComponentSnapshot (root.getLocalBounds(), true, 1280.0f / 1400.0f);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_PaintFaceplate)->Unit (benchmark::kMillisecond);

// The MASTER page drawn with the equaliser flat (argument 0) and with every band away from 0 dB (1): then
// the response curve evaluates all eight band designs once per unit of its width.
void BM_PaintMasterPage (benchmark::State& state)
{
    EditorSession s;
    if (state.range (0) != 0)
        for (int band = 0; band < 8; ++band)
            s.processor->globalRaw[trv::GlobalParam::eq1 + band]->store (band % 2 == 0 ? 6.0f : -4.0f);
    auto& root = s.editor->faceplate();
    root.showPage (3);
    auto& page = root.overlay.page (3);
    for (auto _ : state)
    {
        auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_PaintMasterPage)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void BM_EditorConstruction (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<TarvikProcessor>();
    for (auto _ : state)
    {
        auto editor = std::make_unique<TarvikEditor> (*processor);
        benchmark::DoNotOptimize (editor.get());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorConstruction)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace
