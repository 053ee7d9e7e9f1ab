// The faceplate: owns the context, every widget and the page host, paints the metal and polls every 33 ms.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "editor/Bind.h"
#include "editor/Ctx.h"
#include "editor/FuncButtons.h"
#include "editor/Knob.h"
#include "editor/Lcd.h"
#include "editor/PadGrid.h"
#include "editor/Palette.h"
#include "editor/Refreshable.h"
#include "editor/TrackColumn.h"
#include "editor/TrackStrip.h"
#include "editor/XFader.h"
#include "editor/pages/Overlay.h"

class TarvikProcessor;

namespace trvui
{
class Root : public juce::Component, private juce::Timer
{
public:
    explicit Root (TarvikProcessor& processor);
    ~Root() override;

    void paint (juce::Graphics& g) override;

    // One poll of everything; widgets repaint what changed.
    void refreshAll();

    // The callbacks handed to the widgets. showPage opens page 0..6 (anything else closes); pickTrack is a
    // click on a track's display: it selects the track and toggles its TRACK page.
    void showPage (int page);
    void pickTrack (int track);

    // The hover help of a component under the mouse: its own or its nearest parent's "help" property below
    // this root, else the default text.
    juce::String helpFor (juce::Component* under) const;

    static constexpr int kWidth = 1400;
    static constexpr int kHeight = 820;
    static constexpr int kTickMs = 33;
    static const char* const kDefaultHelp;

    Ctx ctx;
    PopupLook look;
    Lcd lcd;
    juce::OwnedArray<TrackColumn> columns;
    juce::OwnedArray<Knob> encoders;
    XFader xfader;
    PadGrid pads;
    TrackStrip strip;
    FuncButtons buttons;
    Overlay overlay;
    juce::String helpText;
    int lastPage = 0;
    int lastGeneration = 0;
    int sepX = 910;

private:
    void timerCallback() override;
    void buildEncoders();
    Knob& addEncoder (Bind bind, int x, const juce::String& caption, std::function<void()> onClick);
    Bind pageBind();
    void togglePage (int page);
    void paintMetal (juce::Graphics& g) const;
    void paintLogo (juce::Graphics& g) const;
    void paintDividers (juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Root)
};
} // namespace trvui
