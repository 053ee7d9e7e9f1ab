// The faceplate pictures: a fresh editor's faceplate in each pad mode and with each page open.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TarvikEditor.h"
#include "plugin/DrumProcessor.h"

namespace faceplate
{
struct Shot
{
    const char* name;
    int padMode;
    int page;
};

inline constexpr Shot kShots[] = {
    { "steps", 0, -1 },         { "patterns", 1, -1 },    { "kits", 2, -1 },
    { "songs", 3, -1 },         { "page-track", 0, 0 },   { "page-sequencer", 0, 1 },
    { "page-effects", 0, 2 },   { "page-master", 0, 3 },  { "page-song", 0, 4 },
    { "page-samples", 0, 5 },   { "page-settings", 0, 6 },
};

// A processor that has run one stopped block, so the display shows the tempo in use.
inline void settle (TarvikProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    const int channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);
}

// The faceplate as it looks in that shot, at scale times its design size. The pointer is nowhere, so the
// help line shows its default text.
inline juce::Image render (TarvikEditor& editor, const Shot& shot, float scale)
{
    auto& root = editor.faceplate();
    root.ctx.padMode = shot.padMode;
    root.showPage (shot.page);
    return root.createComponentSnapshot (root.getLocalBounds(), true, scale);
}
} // namespace faceplate
