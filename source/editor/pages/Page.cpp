// The base of the editing pages: the controls a page owns, its boxed sections and notes, live texts.
#include "editor/pages/Page.h"

#include "editor/Palette.h"

#include <algorithm>

namespace trvui
{
namespace
{
// Takes a live text into shown; true when it changed.
bool takeLive (const Page::LiveText& live, juce::String& shown)
{
    // A title or note without a live function keeps its fixed text; calling an empty std::function
    // would throw.
    if (! live)
        return false;
    auto now = live();
    if (now == shown)
        return false;
    shown = std::move (now);
    return true;
}
} // namespace

Page::Page (Ctx& c) : ctx (c) {}

Page::~Page() = default;

void Page::section (juce::String title, int x, int width, int y, int height, LiveText dynTitle)
{
    // The arguments come as x, width, y, height but the box wants x, y, width, height: 608, 402,
    // 0, 346 becomes { 608, 0, 402, 346 }.
    sections.push_back ({ { x, y, width, height }, std::move (title), std::move (dynTitle) });
}

void Page::note (juce::String text, juce::Rectangle<int> box, float size, bool bright, LiveText dynText)
{
    notes.push_back ({ box, std::move (text), size, bright, std::move (dynText) });
}

// control and refreshable are the same object seen through two base classes. kids owns it and
// refreshables only points at it, so a control must not be deleted elsewhere. The order of adding
// is also the order of refreshing.
void Page::adopt (juce::Component* control, Refreshable& refreshable, juce::Rectangle<int> box)
{
    kids.add (control);
    addAndMakeVisible (control);
    control->setBounds (box);
    refreshables.push_back (&refreshable);
}

void Page::refresh()
{
    for (auto* r : refreshables)
        r->refresh();

    bool changed = false;
    // takeLive() stands left of the || on purpose: the other way round, the first change would
    // short-circuit the rest and leave their texts stale.
    for (auto& s : sections)
        changed = takeLive (s.dynTitle, s.title) || changed;
    for (auto& n : notes)
        changed = takeLive (n.dynText, n.text) || changed;
    if (changed)
        repaint();

    update();
}

// Sections go first so that notes lie on top of their panels; the child controls are painted after
// both.
void Page::paint (juce::Graphics& g)
{
    for (const auto& s : sections)
    {
        const auto box = s.box.toFloat();
        g.setColour (Col::panel);
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (Col::orange);
        g.setFont (fnt (10.5f, true));
        g.drawText (s.title, juce::Rectangle<float> (box.getX() + 10.0f, box.getY(), std::max (box.getWidth() - 20.0f, 0.0f), 20.0f),
                    juce::Justification::centredLeft, true);
    }

    for (const auto& n : notes)
    {
        // An AttributedString gives word wrap and adjustable line spacing, here 0.32 of the text
        // size: 3.68 units at size 11.5.
        juce::AttributedString text;
        text.setText (n.text);
        text.setFont (fnt (n.size, n.size < 11.0f));
        text.setColour (n.bright ? Col::text : Col::textDim);
        text.setJustification (juce::Justification::topLeft);
        text.setWordWrap (juce::AttributedString::byWord);
        text.setLineSpacing (n.size * 0.32f);
        text.draw (g, n.box.toFloat());
    }
}
} // namespace trvui
