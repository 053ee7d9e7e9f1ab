// The MASTER page's gain-reduction meter: the compressor's reduction as a number and a bar up to 20 dB.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Refreshable.h"

namespace trvui
{
class Ctx;

class GrMeter : public juce::Component, public Refreshable
{
public:
    explicit GrMeter (Ctx& ctx);

    void refresh() override;
    void paint (juce::Graphics&) override;

    // What the meter draws now: its text and its bar fraction 0..1.
    juce::String text() const;
    float fraction() const;

private:
    Ctx& ctx;
    float shown = -1.0f;
};
} // namespace trvui
