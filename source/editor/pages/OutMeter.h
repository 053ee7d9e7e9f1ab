// The MASTER page's stereo output meter: two bars from -48 to 0 dBFS fed by the engine's output peaks.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Refreshable.h"

namespace trvui
{
class Ctx;

class OutMeter : public juce::Component, public Refreshable
{
public:
    explicit OutMeter (Ctx& ctx);

    void refresh() override;
    void paint (juce::Graphics&) override;

    // The bar fraction 0..1 that a linear peak fills.
    static float fraction (float peak);

    // The left and right fractions drawn now.
    float left() const { return shownL; }
    float right() const { return shownR; }

private:
    Ctx& ctx;
    float shownL = -1.0f;
    float shownR = -1.0f;
};
} // namespace trvui
