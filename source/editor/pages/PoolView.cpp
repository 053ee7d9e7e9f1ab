// The sample pool as an 8 x 8 grid of slots: number and name of each, the selected and the playing slot.
#include "editor/pages/PoolView.h"

#include "editor/Ctx.h"
#include "editor/Palette.h"
#include "editor/pages/Btn.h"
#include "editor/pages/SampleDialog.h"

#include <algorithm>
#include <cmath>

namespace trvui
{
namespace
{
// Draws the sample pool as a grid and lets the mouse select a slot or load a file into it. The
// selection lives in ctx.poolSlot, shared with the sample dialog, so a change made there shows up
// here at the next refresh. refresh() takes a snapshot through current() and stores it in shown,
// and paint() draws from that snapshot, so new state stays undrawn until refresh() has run.
// Drawing and hit testing both use slotBox().
constexpr int kSide = 8;

// Slot i's box: its cell less 2 units on every side (slots 1 to 8 across the top row).
juce::Rectangle<int> slotBox (int width, int height, int i)
{
    // Whole-number cells: a remainder of the division stays unused at the right and bottom. At 640
    // x 320 a cell is 80 x 40, so index 10 (column 2, row 1) gets x 162, y 42, 76 wide, 36 high.
    const int cw = width / kSide, ch = height / kSide;
    return { cw * (i % kSide) + 2, ch * (i / kSide) + 2, std::max (cw, 4) - 4, std::max (ch, 4) - 4 };
}
} // namespace

PoolView::PoolView (Ctx& c) : ctx (c)
{
    getProperties().set ("help", "Sample pool: 64 slots shared by every track. Click to select a slot, double-click to load a "
                                 "file into it. The slot a track plays can be locked per step.");
}

PoolView::Shown PoolView::current() const
{
    Shown s;
    for (size_t i = 0; i < s.names.size(); ++i)
    {
        const auto sample = ctx.proc->pool[i];
        // Kept apart from the name, so a loaded sample with an empty name still counts as
        // occupied.
        s.occupied[i] = sample != nullptr;
        if (sample != nullptr)
            s.names[i] = sample->name;
    }
    s.selected = ctx.poolSlot;
    const int t = ctx.selectedTrack();
    // The parameter is a float and is rounded to a slot index. -1 matches no slot, so nothing is
    // marked when the selected track's instrument does not play samples.
    s.playing = playsSampleKind (ctx, t) ? (int) roundAway (ctx.shownValue (t, trv::TrackParam::sample)) : -1;
    return s;
}

void PoolView::refresh()
{
    auto now = current();
    // drawnOnce lets the first refresh through even if the snapshot equals a default Shown.
    if (drawnOnce && now == shown)
        return;
    shown = std::move (now);
    drawnOnce = true;
    repaint();
}

int PoolView::slotAt (juce::Point<int> p) const
{
    for (int i = 0; i < kSide * kSide; ++i)
        if (slotBox (getWidth(), getHeight(), i).contains (p))
            return i;
    return -1;
}

void PoolView::mouseDown (const juce::MouseEvent& e)
{
    // Rounding down matches the whole-unit boxes: with a box covering x 2 to 78, a press at 77.9
    // is still inside and one at 78.0 is not.
    const int slot = slotAt ({ (int) std::floor (e.position.x), (int) std::floor (e.position.y) });
    if (slot < 0)
        return;
    // A press in a gap has returned above and keeps the old selection. The refresh shows the new
    // outline at once.
    ctx.poolSlot = slot;
    refresh();
}

// The slot comes from ctx.poolSlot, which the press before the double-click has set, not from the
// event. Passing false loads the file without putting it on the track.
void PoolView::mouseDoubleClick (const juce::MouseEvent&)
{
    loadSampleDialog (ctx, ctx.poolSlot, false);
}

void PoolView::paint (juce::Graphics& g)
{
    const auto freeName = brighten (Col::panelHi, 0.3f);
    for (int i = 0; i < kSide * kSide; ++i)
    {
        const auto box = slotBox (getWidth(), getHeight(), i);
        // Shifted by half a unit and one unit smaller, so a stroke 1 wide covers whole units
        // inside the box.
        const auto outline = juce::Rectangle<float> ((float) box.getX() + 0.5f, (float) box.getY() + 0.5f,
                                                     (float) std::max (box.getWidth() - 1, 0), (float) std::max (box.getHeight() - 1, 0));
        const bool selected = i == shown.selected;
        g.setColour (Col::black);
        g.fillRoundedRectangle (box.toFloat(), 4.0f);
        g.setColour (selected ? Col::orange : Col::panelHi);
        g.drawRoundedRectangle (outline, 4.0f, selected ? 1.6f : 1.0f);

        g.setFont (fnt (10.0f, true));
        // Playing colours the number and selected colours the outline, so one slot can show both.
        g.setColour (i == shown.playing ? Col::amber : Col::textDim);
        g.drawText (juce::String (i + 1).paddedLeft ('0', 2), juce::Rectangle<int> (box.getX() + 6, box.getY(), 18, box.getHeight()),
                    juce::Justification::centredLeft, false);

        const bool occupied = shown.occupied[(size_t) i];
        g.setFont (fnt (11.0f, false));
        g.setColour (occupied ? Col::text : freeName);
        // The name starts 26 units in, past the number, and ends 6 before the right edge: 44 wide
        // in a box of 76.
        g.drawText (occupied ? shown.names[(size_t) i] : juce::String ("-"),
                    juce::Rectangle<int> (box.getX() + 26, box.getY(), std::max (std::max (box.getWidth() - 12, 0) - 20, 0), box.getHeight()),
                    juce::Justification::centredLeft, true);
    }
}
} // namespace trvui
