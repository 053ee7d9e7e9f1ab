// The page host: the editing pages over the faceplate's upper half, their tab bar, CLOSE and the header.
#include "editor/pages/Overlay.h"

#include "editor/Ctx.h"
#include "editor/Palette.h"
#include "editor/pages/FxPage.h"
#include "editor/pages/MasterPage.h"
#include "editor/pages/SamplesPage.h"
#include "editor/pages/SeqPage.h"
#include "editor/pages/SettingsPage.h"
#include "editor/pages/SongPage.h"
#include "editor/pages/TrackPage.h"
#include "model/Instruments.h"
#include "plugin/DrumProcessor.h"

namespace trvui
{
namespace
{
constexpr float kBarY = 7.0f, kBarH = 26.0f;
constexpr int kStripH = 40;
const juce::Rectangle<int> kPageArea { 10, 40, 1340, 346 };

juce::Rectangle<float> tabBox (int i)
{
    return { 12.0f + 118.0f * (float) i, kBarY, 112.0f, kBarH };
}

// CLOSE and the header line sit at the right end of a host w wide.
juce::Rectangle<float> closeBox (float w)
{
    return { w - 96.0f, kBarY, 84.0f, kBarH };
}

juce::Rectangle<float> headerBox (float w)
{
    return { 838.0f, kBarY, w - 946.0f, kBarH };
}

// Tabs and CLOSE take a press from their left edge up to, not including, their right edge, and over the
// whole bar height including its last row.
bool inBar (juce::Rectangle<float> box, juce::Point<float> p)
{
    return box.getX() <= p.x && p.x < box.getRight() && box.getY() <= p.y && p.y <= box.getBottom() - 1.0f;
}
} // namespace

Overlay::Overlay (Ctx& c, std::function<void (int)> pageCallback) : ctx (c), onPage (std::move (pageCallback))
{
    // In page-index order.
    pages.add (new TrackPage (ctx, onPage));
    pages.add (new SeqPage (ctx));
    pages.add (new FxPage (ctx));
    pages.add (new MasterPage (ctx));
    pages.add (new SongPage (ctx));
    pages.add (new SamplesPage (ctx));
    pages.add (new SettingsPage (ctx));

    for (auto* p : pages)
    {
        addChildComponent (p);
        p->setBounds (kPageArea);
    }
}

Overlay::~Overlay() = default;

juce::String Overlay::currentHeader() const
{
    const int t = ctx.selectedTrack();
    const int inst = juce::jlimit (0, trv::kNumInstruments - 1, (int) roundAway (ctx.proc->trackRaw[t][0]->load()));
    return "TRACK " + juce::String (t + 1) + "   " + juce::String (trv::instrument (inst).name).toUpperCase();
}

void Overlay::refresh()
{
    const int p = ctx.page;
    if (p != shownPage)
    {
        shownPage = p;
        for (int i = 0; i < pages.size(); ++i)
            pages[i]->setVisible (i == p);
        setVisible (p >= 0);
        repaint();
    }

    if (shownPage >= 0)
        pages[shownPage]->refresh();

    // The header is compared as the text it draws: an instrument change on the same track shows at once.
    auto header = currentHeader();
    if (header != headerText)
    {
        headerText = std::move (header);
        repaint (0, 0, getWidth(), kStripH);
    }
}

void Overlay::mouseDown (const juce::MouseEvent& e)
{
    for (int i = 0; i < kNumPages; ++i)
    {
        if (inBar (tabBox (i), e.position))
        {
            onPage (i);
            return;
        }
    }

    if (inBar (closeBox ((float) getWidth()), e.position))
    {
        onPage (-1);
        return;
    }

    if (inBar (headerBox ((float) getWidth()), e.position) && onHeader != nullptr)
        onHeader();
}

void Overlay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x70));
    g.fillRoundedRectangle (0.0f, 3.0f, w, h, 10.0f);
    g.setColour (Col::screen);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
    g.setColour (Col::orange);
    g.drawRoundedRectangle (0.75f, 0.75f, w - 1.5f, h - 1.5f, 10.0f, 1.5f);

    g.setFont (fnt (11.5f, true));
    for (int i = 0; i < kNumPages; ++i)
    {
        const bool lit = shownPage == i;
        g.setColour (lit ? Col::orange : Col::panel);
        g.fillRoundedRectangle (tabBox (i), 5.0f);
        g.setColour (lit ? juce::Colour (0xff000000) : Col::text);
        g.drawText (kPageNames[i], tabBox (i), juce::Justification::centred, false);
    }

    g.setColour (Col::panelHi);
    g.fillRoundedRectangle (closeBox (w), 5.0f);
    g.setColour (Col::text);
    g.drawText ("CLOSE  x", closeBox (w), juce::Justification::centred, false);

    g.setFont (fnt (12.5f, true));
    g.setColour (Col::orangeHi);
    g.drawText (headerText, headerBox (w), juce::Justification::centredRight, true);
}
} // namespace trvui
