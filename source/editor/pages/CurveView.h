// A small preview drawing a function across its width (filter and LFO shapes, the equaliser response).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

#include "editor/Refreshable.h"

namespace trvui
{
class CurveView : public juce::Component, public Refreshable
{
public:
    // curve maps a position 0..1 across the view to a value drawn with -1..1 spanning the height.
    // signature returns the values the curve is computed from; the view redraws when any of them moves
    // by more than 1e-6 (the values themselves are compared, so two settings never pass for one).
    using Curve = std::function<float (float)>;
    using Signature = std::function<std::vector<float>()>;

    CurveView (Curve curve, Signature signature, juce::String caption);

    void refresh() override;
    void paint (juce::Graphics&) override;

private:
    Curve curve;
    Signature signature;
    juce::String caption;
    std::optional<std::vector<float>> lastSignature;
};
} // namespace trvui
