// The page host: the editing pages over the faceplate's upper half, their tab bar, CLOSE and the header.
#include "editor/pages/Overlay.h"

#include "editor/Ctx.h"
#include "editor/Palette.h"
#include "editor/pages/InterimPage.h"
#include "model/Instruments.h"
#include "plugin/DrumProcessor.h"

#include <algorithm>
#include <cmath>

namespace trvui
{
namespace
{
constexpr float kTabX = 12.0f, kTabPitch = 118.0f, kTabW = 112.0f, kBarY = 7.0f, kBarH = 26.0f;
constexpr int kCloseFromRight = 96, kCloseW = 84, kHeaderX = 838, kStripH = 40;
const juce::Rectangle<int> kPageArea { 10, 40, 1340, 346 };

juce::Rectangle<float> tabBox (int i)
{
    return { kTabX + kTabPitch * (float) i, kBarY, kTabW, kBarH };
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
    pages.add (new InterimPage (ctx, kPageNames[0]));
    pages.add (new InterimPage (ctx, kPageNames[1]));
    pages.add (new InterimPage (ctx, kPageNames[2]));
    pages.add (new InterimPage (ctx, kPageNames[3]));
    pages.add (new InterimPage (ctx, kPageNames[4]));
    pages.add (new InterimPage (ctx, kPageNames[5]));
    pages.add (new InterimPage (ctx, kPageNames[6]));

    for (auto* p : pages)
    {
        addChildComponent (p);
        p->setBounds (kPageArea);
    }
}

Overlay::~Overlay() = default;

juce::String Overlay::currentHeader() const
{
    const int t = std::clamp (ctx.engine->selTrack.load(), 0, 7);
    const int inst = std::clamp ((int) std::lround (ctx.proc->trackRaw[t][0]->load()), 0, 49);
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

    const juce::Rectangle<float> close ((float) (getWidth() - kCloseFromRight), kBarY, (float) kCloseW, kBarH);
    if (inBar (close, e.position))
    {
        onPage (-1);
        return;
    }

    const juce::Rectangle<float> header ((float) kHeaderX, kBarY, (float) getWidth() - 946.0f, kBarH);
    if (inBar (header, e.position) && onHeader != nullptr)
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

    const juce::Rectangle<float> close (w - (float) kCloseFromRight, kBarY, (float) kCloseW, kBarH);
    g.setColour (Col::panelHi);
    g.fillRoundedRectangle (close, 5.0f);
    g.setColour (Col::text);
    g.drawText ("CLOSE  x", close, juce::Justification::centred, false);

    g.setFont (fnt (12.5f, true));
    g.setColour (Col::orangeHi);
    g.drawText (headerText, juce::Rectangle<float> ((float) kHeaderX, kBarY, w - 946.0f, kBarH),
                juce::Justification::centredRight, true);
}
} // namespace trvui
