// A sample's waveform, one peak per column, with its onsets and an info line; a caption when there is none.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

#include "editor/Refreshable.h"
#include "plugin/SampleData.h"

namespace trvui
{
class WaveView : public juce::Component, public Refreshable
{
public:
    // sampleFn names the sample to draw (empty for none); captionFn the text shown without one (may be
    // empty). Both are called on every refresh.
    using SampleFn = std::function<trv::SamplePtr()>;
    using CaptionFn = std::function<juce::String()>;

    WaveView (SampleFn sampleFn, CaptionFn captionFn);

    void paint (juce::Graphics&) override;
    void resized() override;
    // Redraws when the sample is another object than the one shown, or the caption text changed.
    void refresh() override;
    // Reduces the shown sample to one peak per column of the current width.
    void build();

    // The line drawn over a waveform: name, length in seconds and the number of slices.
    static juce::String infoLine (const trv::SampleData& sample);

    // What the view draws now.
    const trv::SamplePtr& shownSample() const { return shown; }
    const juce::String& shownCaption() const { return caption; }
    const std::vector<float>& columnPeaks() const { return peaks; }

private:
    SampleFn sampleFn;
    CaptionFn captionFn;
    // Keeps the sample alive while it is drawn, even after the pool dropped it.
    trv::SamplePtr shown;
    juce::String caption;
    std::vector<float> peaks;
};
} // namespace trvui
