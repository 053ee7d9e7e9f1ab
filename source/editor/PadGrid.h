// The 64 step pads: steps of the selected track, patterns, kits or songs, by the context's pad mode.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

#include "editor/Ctx.h"
#include "editor/Refreshable.h"

namespace trvui
{

// What one pad shows: its labels, its LED and the flags that pick its body and outline.
struct PadLook
{
    juce::String label;
    juce::String corner;
    juce::String micro; // ">" or "<" on a step with a micro-timing offset
    juce::Colour led;
    float level = 0.0f; // 0 = dark
    bool lit = false;
    bool playing = false;
    bool dim = false;
    bool dot = false;
    bool picked = false;
};

class PadGrid : public juce::Component, public Refreshable
{
public:
    explicit PadGrid (Ctx& context);
    ~PadGrid() override;

    void refresh() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    // Sets one step's trigger in the selected track of the current pattern.
    void setStep (int step, bool on);

    // The pad under a position in this component, -1 outside it.
    int padAt (juce::Point<int> pos) const;
    // The look pad i has now, from the snapshot, the engine and this widget's scan flags.
    PadLook lookOf (int pad) const;

    // The pattern and kit menus, their result handling, and the result callbacks the opened menus use
    // (they do nothing once the grid is gone).
    juce::PopupMenu patternMenu (int pattern) const;
    void patternChosen (int pattern, int result);
    std::function<void (int)> patternCallback (int pattern);
    juce::PopupMenu kitMenu (int kit) const;
    void kitChosen (int kit, int result);
    std::function<void (int)> kitCallback (int kit);

    Ctx& ctx;
    // Set by the root: called after a step pick, a kit load and a song pick.
    std::function<void()> onChange;

private:
    int32_t stateOf (int pad) const;
    juce::Rectangle<float> padBounds (int pad) const;
    void scanProject();
    void pressStep (int pad, bool pick);
    void pressPattern (int pad);
    void pressKit (int pad);
    void pressSong (int pad);
    void drawPad (juce::Graphics& g, int pad, const PadLook& look) const;
    void addToChain (int pattern);

    int32_t shown[64];
    bool hasContent[64] {};
    bool inChain[64] {};
    int32_t playStep = -1;
    int32_t tick = 0;
    int32_t lastMode = -1;
    bool blink = false;
    bool painting = false;
    bool paintValue = false;
    juce::Point<int> lastPaintAt; // where the last press or drag event of a paint stroke was

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadGrid)
};
} // namespace trvui
