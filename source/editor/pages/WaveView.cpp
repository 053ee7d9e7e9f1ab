// A sample's waveform, one peak per column, with its onsets and an info line; a caption when there is none.
#include "editor/pages/WaveView.h"

#include "editor/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace trvui
{
namespace
{
// Columns start 4 units in from either side.
constexpr int kInset = 4;
}

WaveView::WaveView (SampleFn sample, CaptionFn captionText) : sampleFn (std::move (sample)), captionFn (std::move (captionText)) {}

void WaveView::refresh()
{
    auto sample = sampleFn ? sampleFn() : trv::SamplePtr();
    auto text = sample != nullptr || ! captionFn ? juce::String() : captionFn();
    if (sample == shown && text == caption)
        return;
    shown = std::move (sample);
    caption = std::move (text);
    build();
    repaint();
}

void WaveView::resized()
{
    build();
}

void WaveView::build()
{
    peaks.clear();
    if (shown == nullptr || getWidth() <= 2 * kInset)
        return;

    // Sample positions pass 2^31 in c * i for a few minutes of audio: the bounds are 64-bit.
    const auto& data = shown->data;
    const int64_t c = (int64_t) data.size();
    const int64_t n = getWidth() - 2 * kInset;
    peaks.resize ((size_t) n, 0.0f);
    for (int64_t i = 0; i < n; ++i)
    {
        const int64_t a = c * i / n;
        const int64_t b = std::max (c * (i + 1) / n, a + 1);
        const int64_t end = std::min (b, c);
        // At most 128 reads a column, however long the sample.
        const int64_t step = std::max<int64_t> (1, (b - a) / 64);
        float peak = 0.0f;
        for (int64_t m = a; m < end; m += step)
            peak = std::max (peak, std::abs (data[(size_t) m]));
        peaks[(size_t) i] = peak;
    }
}

juce::String WaveView::infoLine (const trv::SampleData& sample)
{
    const double seconds = sample.rate > 0.0 ? (double) sample.data.size() / sample.rate : 0.0;
    return sample.name + "   " + juce::String (seconds, 2) + " s   " + juce::String ((int) sample.onsets.size()) + " slices";
}

void WaveView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (Col::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    if (shown == nullptr)
    {
        g.setColour (Col::textDim);
        g.setFont (fnt (11.5f, false));
        g.drawFittedText (caption, { 10, 8, std::max (w - 20, 0), std::max (h - 16, 0) }, juce::Justification::topLeft, 10, 1.0f);
        return;
    }

    const float mid = (float) h * 0.5f;
    juce::RectangleList<float> bars;
    for (size_t i = 0; i < peaks.size(); ++i)
    {
        // Silence still leaves a line one unit high.
        const float half = std::max (peaks[i] * 0.42f * (float) h, 0.5f);
        bars.addWithoutMerging ({ (float) i + (float) kInset, mid - half, 1.0f, 2.0f * half });
    }
    g.setColour (Col::orange);
    g.fillRectList (bars);

    const int64_t c = (int64_t) shown->data.size();
    const int64_t span = w - 2 * kInset;
    g.setColour (Col::amber.withAlpha ((juce::uint8) 0xB2));
    for (const auto onset : shown->onsets)
        g.fillRect ((int) ((int64_t) onset * span / std::max<int64_t> (1, c)) + kInset, 2, 1, 7);

    g.setColour (Col::text);
    g.setFont (fnt (10.5f, true));
    g.drawText (infoLine (*shown), juce::Rectangle<int> (8, 3, std::max (w - 16, 0), std::max (h - 6, 0)), juce::Justification::bottomLeft, true);
}
} // namespace trvui
