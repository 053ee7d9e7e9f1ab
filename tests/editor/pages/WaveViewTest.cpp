// Checks the waveform view: its columns and onset ticks land where the sample's positions say, for long
// samples too, the info line and caption, and it redraws only for another sample object or caption.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>

#include "editor/EditorFixture.h"
#include "editor/Palette.h"
#include "editor/PollChecks.h"
#include "editor/pages/WaveView.h"

namespace
{
using WaveViewTest = EditorFixture;

// A sample rising linearly from 0 to just below 1, so column i's peak is its end position over the length.
std::shared_ptr<trv::SampleData> ramp (int64_t length, double rate, std::vector<int32_t> onsets)
{
    auto s = std::make_shared<trv::SampleData>();
    s->data.resize ((size_t) length);
    for (int64_t m = 0; m < length; ++m)
        s->data[(size_t) m] = (float) ((double) m / (double) length);
    s->rate = rate;
    s->name = "Ramp";
    s->onsets = std::move (onsets);
    return s;
}

// Half the height of the orange bar in column x, from its coverage above the middle (partly covered rows
// count in part; the info line sits in the lower half).
float barHalf (const juce::Image& image, int x)
{
    float cover = 0.0f;
    for (int y = 9; y < image.getHeight() / 2; ++y)
        cover += juce::jlimit (0.0f, 1.0f, ((float) image.getPixelAt (x, y).getRed() - (float) trvui::Col::black.getRed())
                                             / (float) (trvui::Col::orange.getRed() - trvui::Col::black.getRed()));
    return cover;
}

// The columns holding an onset tick: anything brighter than the body in the tick rows.
std::set<int> tickColumns (const juce::Image& image)
{
    std::set<int> xs;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, 5).getGreen() > 60)
            xs.insert (x);
    return xs;
}

TEST_F (WaveViewTest, ColumnsAndOnsetsFollowTheSamplePositionsAtAnyLength)
{
    constexpr int64_t kElevenMinutes = 11LL * 60 * 48000; // positions times columns pass 2^31
    struct Case
    {
        const char* what;
        int64_t length;
        int width;
    };
    const Case cases[] = { { "fewer samples than columns", 150, 412 },
                           { "a second", 48000, 412 },
                           { "eleven minutes, samples page", kElevenMinutes, 412 },
                           { "eleven minutes, track page", kElevenMinutes, 318 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const std::vector<int32_t> onsets { 0, (int32_t) (c.length / 4), (int32_t) (c.length / 2), (int32_t) (c.length * 3 / 4),
                                            (int32_t) (c.length - 1) };
        trv::SamplePtr sample = ramp (c.length, 48000.0, onsets);
        trvui::WaveView view ([&] { return sample; }, {});
        place (view, { 0, 0, c.width, 112 });
        view.refresh();
        const auto image = render (view);

        const int n = c.width - 8;
        ASSERT_EQ (view.columnPeaks().size(), (size_t) n);
        for (int i = 0; i < n; i += 13)
        {
            // Column i ends at length * (i + 1) / n; the ramp's value there is its peak.
            const double end = std::min ((double) c.length, std::max (std::floor ((double) c.length * (i + 1) / n),
                                                                      std::floor ((double) c.length * i / n) + 1.0));
            const float expected = std::max (0.42f * 112.0f * (float) ((end - 1.0) / (double) c.length), 0.5f);
            EXPECT_NEAR (barHalf (image, i + 4), expected, 1.5f) << "column " << i;
        }

        std::set<int> expectedTicks;
        for (const auto o : onsets)
            expectedTicks.insert ((int) std::floor ((double) o * n / (double) c.length) + 4);
        EXPECT_EQ (tickColumns (image), expectedTicks);
    }
}

TEST_F (WaveViewTest, NoColumnLooksAtMoreThan128Samples)
{
    // Spikes between the sampled positions of a long sample are not seen: each column reads a stride.
    auto s = std::make_shared<trv::SampleData>();
    s->data.assign (64 * 404 * 1000, 0.0f);
    for (size_t m = 1; m < s->data.size(); m += 1000)
        s->data[m] = 1.0f;
    trv::SamplePtr sample = s;
    trvui::WaveView view ([&] { return sample; }, {});
    place (view, { 0, 0, 412, 112 });
    view.refresh();
    for (const float peak : view.columnPeaks())
        ASSERT_EQ (peak, 0.0f);
}

TEST_F (WaveViewTest, RedrawsForAnotherSampleObjectOrCaptionOnly)
{
    auto first = ramp (4800, 48000.0, { 0 });
    auto reload = ramp (4800, 48000.0, { 0 }); // the same file loaded again: same name, another object
    trv::SamplePtr current;
    juce::String caption = "Empty slot.";
    trvui::WaveView view ([&] { return current; }, [&] { return caption; });
    place (view, { 0, 0, 412, 112 });
    view.refresh();
    auto& repaints = countRepaints (view);
    repaints = 0; // installing the counter repaints once
    checkPolls ({ { "a sample", [&] { current = first; }, 1 },
                  { "nothing changed", [&] {}, 0 },
                  { "the caption moves while a sample is shown", [&] { caption = "Other."; }, 0 },
                  { "reloaded into the same slot", [&] { current = reload; }, 1 },
                  { "emptied: the caption", [&] { current = nullptr; }, 1 },
                  { "still empty", [&] {}, 0 },
                  { "caption text changes", [&] { caption = "Empty slot, again."; }, 1 } },
                [&] { view.refresh(); }, repaints);
    stopCounting (view);
    EXPECT_EQ (view.shownCaption(), "Empty slot, again.");
    EXPECT_TRUE (view.columnPeaks().empty());
}

TEST_F (WaveViewTest, KeepsTheShownSampleAliveAfterThePoolDropsIt)
{
    std::weak_ptr<const trv::SampleData> watch;
    trv::SamplePtr current = ramp (4800, 48000.0, { 0 });
    watch = current;
    trvui::WaveView view ([&] { return current; }, {});
    place (view, { 0, 0, 412, 112 });
    view.refresh();
    current.reset();
    EXPECT_FALSE (watch.expired()) << "still drawn until the next refresh";
    view.refresh();
    EXPECT_TRUE (watch.expired());
}

TEST_F (WaveViewTest, ResizingRebuildsTheColumns)
{
    trv::SamplePtr sample = ramp (48000, 48000.0, { 0 });
    trvui::WaveView view ([&] { return sample; }, {});
    const struct
    {
        int width;
        size_t columns;
    } cases[] = { { 412, 404 }, { 318, 310 }, { 9, 1 }, { 8, 0 }, { 0, 0 } };
    place (view, { 0, 0, 412, 112 });
    view.refresh();
    for (const auto& c : cases)
    {
        view.setSize (c.width, 112);
        EXPECT_EQ (view.columnPeaks().size(), c.columns) << c.width;
    }
}

TEST_F (WaveViewTest, InfoLineCountsTheOnsetAtZeroAsASlice)
{
    const struct
    {
        int64_t length;
        double rate;
        std::vector<int32_t> onsets;
        const char* info;
    } cases[] = { { 48000, 48000.0, { 0 }, "Ramp   1.00 s   1 slices" },
                  { 66150, 44100.0, { 0, 100, 30000 }, "Ramp   1.50 s   3 slices" },
                  { 11LL * 60 * 48000, 48000.0, { 0, 5 }, "Ramp   660.00 s   2 slices" } };
    for (const auto& c : cases)
    {
        const auto sample = ramp (c.length, c.rate, c.onsets);
        EXPECT_EQ (trvui::WaveView::infoLine (*sample), c.info);
    }
}
} // namespace
