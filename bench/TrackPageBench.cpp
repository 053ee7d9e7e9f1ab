// Times one poll of the open Track page: idle, and with the cutoff moving (a control and the filter
// preview repaint each poll).
#include <benchmark/benchmark.h>

#include "editor/Ctx.h"
#include "editor/pages/TrackPage.h"
#include "plugin/DrumProcessor.h"

#include <memory>

namespace
{
// Members are built in this order and destroyed in reverse: JUCE comes first, ctx is made from the
// processor and the page from ctx, so reordering them would use a member before it exists.
struct TrackPageSession
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<TarvikProcessor> processor = std::make_unique<TarvikProcessor>();
    trvui::Ctx ctx { *processor };
    trvui::TrackPage page { ctx, [] (int) {} };

    TrackPageSession()
    {
        page.setBounds (0, 0, 1340, 346);
        page.setVisible (true);
        ctx.selectTrack (0);
        // Takes the first refresh, and whatever it has to set up, out of the timing.
        page.refresh();
    }
};

void BM_TrackPageRefreshIdle (benchmark::State& state)
{
    TrackPageSession s;
    for (auto _ : state)
        s.page.refresh();
}
BENCHMARK (BM_TrackPageRefreshIdle)->Unit (benchmark::kMicrosecond);

void BM_TrackPageRefreshCutoffMoving (benchmark::State& state)
{
    TrackPageSession s;
    auto& cutoff = *s.processor->trackParams[0][trv::TrackParam::cutoff];
    float position = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The normalised position climbs by 0.01 until it passes 0.9, then drops to 0.1, so it
        // differs at each poll. Setting it stays outside the timing.
        position = position > 0.9f ? 0.1f : position + 0.01f;
        cutoff.setValueNotifyingHost (position);
        state.ResumeTiming();
        s.page.refresh();
    }
}
BENCHMARK (BM_TrackPageRefreshCutoffMoving)->Unit (benchmark::kMicrosecond);
} // namespace
