// The page host: the editing pages over the faceplate's upper half, their tab bar, CLOSE and the header.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "editor/Refreshable.h"
#include "editor/pages/Page.h"

namespace trvui
{
class Ctx;

constexpr int kNumPages = 7;

// In page-index order, the order of Ctx::page: the tab labels and the PAGE encoder's short texts.
inline constexpr const char* kPageNames[kNumPages] = { "TRACK", "SEQUENCER", "EFFECTS", "MASTER",
                                                       "SONG",  "SAMPLES",   "SETTINGS" };
inline constexpr const char* kPageShort[kNumPages] = { "TRK", "SEQ", "FX", "MST", "SNG", "SMP", "SET" };

class Overlay : public juce::Component, public Refreshable
{
public:
    // onPage opens page 0..6 or closes with -1; the host itself never writes Ctx::page, it shows it.
    Overlay (Ctx& ctx, std::function<void (int)> onPage);
    ~Overlay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    // Shows the page Ctx::page names, refreshes that page alone and repaints the header when its text changed.
    void refresh() override;

    // A click on the header line: it names the selected track and covers that track's display, so the root
    // lets it do what a click on that display does (toggle the track's TRACK page).
    std::function<void()> onHeader;

    Page& page (int index) const { return *pages[index]; }
    // The header line as last drawn: "TRACK n   INSTRUMENT".
    const juce::String& header() const { return headerText; }

private:
    Ctx& ctx;
    std::function<void (int)> onPage;
    juce::OwnedArray<Page> pages;
    int shownPage = -2;
    juce::String headerText;

    juce::String currentHeader() const;
};
} // namespace trvui
