// Times the SAMPLES page's poll while it is open, and the waveform view's summary and drawing of a
// ten-minute sample.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

#include "editor/Ctx.h"
#include "editor/pages/SamplesPage.h"
#include "editor/pages/WaveView.h"
#include "plugin/DrumProcessor.h"

namespace
{
trv::SamplePtr tenMinutes()
{
    auto s = std::make_shared<trv::SampleData>();
    s->data.resize (10 * 60 * 48000);
    for (size_t m = 0; m < s->data.size(); ++m)
        s->data[m] = (float) std::sin (0.001 * (double) m) * (float) (m % 48000) / 48000.0f;
    s->rate = 48000.0;
    s->name = "Ten minutes";
    for (int i = 1; i < trv::SampleData::kMaxOnsets; ++i)
        s->onsets.push_back ((int32_t) ((int64_t) s->data.size() * i / trv::SampleData::kMaxOnsets));
    return s;
}
} // namespace

// One 33 ms poll of the open page with nothing changed: every control, the grid and the waveform compare.
static void BM_SamplesPageRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TarvikProcessor proc;
    trvui::Ctx ctx (proc);
    trvui::SamplesPage page (ctx);
    page.setBounds (0, 0, 1340, 346);
    page.refresh();
    for (auto _ : state)
        page.refresh();
}
BENCHMARK (BM_SamplesPageRefresh)->Unit (benchmark::kMicrosecond);

// The summary a waveform view draws from: built once for each new sample, here a ten-minute one.
static void BM_WaveSummaryTenMinutes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto sample = tenMinutes();
    trvui::WaveView view ([&] { return sample; }, {});
    view.setSize ((int) state.range (0), 112);
    view.refresh();
    for (auto _ : state)
    {
        view.build();
        benchmark::DoNotOptimize (view.columnPeaks().data());
    }
}
BENCHMARK (BM_WaveSummaryTenMinutes)->Arg (412)->Arg (318)->Unit (benchmark::kMicrosecond);

// A repaint of the Samples page's waveform view showing a ten-minute sample with 128 onsets.
static void BM_WavePaintTenMinutes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto sample = tenMinutes();
    trvui::WaveView view ([&] { return sample; }, {});
    view.setSize (412, 112);
    view.refresh();
    juce::Image image (juce::Image::ARGB, 412, 112, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_WavePaintTenMinutes)->Unit (benchmark::kMicrosecond);
