// The lock list: the picked step's locks as cells of name, value and "x"; a click removes one.
#include "editor/pages/LockList.h"

#include "editor/Ctx.h"
#include "editor/Palette.h"

namespace trvui
{
// Turns the locks of the picked step into a two-column grid of texts, or into a hint when there is
// nothing to list. current() builds a snapshot of the texts; refresh() compares it with the stored
// one to decide on a repaint, while paint() takes a fresh snapshot of its own. mouseDown() finds
// the lock under the pointer with the same cellOf() that places the drawing, so the two must keep
// sharing it. Step access goes through stepPicked(), since the picked index can be out of range.
const char* const LockList::noStepHint =
    "No step picked. Right-click a pad (or switch ALT on and click one). Then every knob you turn, on the "
    "faceplate or on these pages, is locked to that step only.";
const char* const LockList::noLocksHint =
    "No locks on this step yet. Turn any of this track's knobs to lock that value to the step: pitch, decay, "
    "sends, filter, even the instrument or sample.";

namespace
{
constexpr int kCellHeight = 22, kRowPitch = 26, kCellGap = 6;

bool stepPicked (const Ctx& ctx)
{
    return ctx.pickedStep >= 0 && ctx.pickedStep < trv::kNumSteps;
}

// Capping the count at kMaxLocks bounds the loops over step.locks whatever count the step holds.
int lockCountOf (const trv::Step& step)
{
    return std::min<int> (step.lockCount, trv::kMaxLocks);
}
} // namespace

LockList::LockList (Ctx& c) : ctx (c)
{
    getProperties().set ("help", "Parameter locks on the picked step. Click one to remove it. Turn any knob "
                                 "while a step is picked to add a lock.");
}

LockList::~LockList() = default;

// Cells fill left to right, then down. In a list 400 wide, lock 3 is in the right column of the
// second row: x 200, y 26, 194 wide, 22 high.
juce::Rectangle<int> LockList::cellOf (int i, int width)
{
    const int half = width / 2;
    return { i % 2 == 1 ? half : 0, kRowPitch * (i / 2), half - kCellGap, kCellHeight };
}

LockList::Shown LockList::current() const
{
    Shown s;
    s.picked = stepPicked (ctx);
    // Returning with empty lists and picked false makes paint() choose the no-step hint.
    if (! s.picked)
        return s;
    const trv::Step& step = ctx.seq.steps[ctx.pickedStep];
    const int track = ctx.selectedTrack();
    for (int i = 0; i < lockCountOf (step); ++i)
    {
        const auto& lock = step.locks[i];
        s.names.add (juce::String::fromUTF8 (trv::trackDef (lock.param).name));
        s.values.add (ctx.trackText (track, lock.param, lock.value));
    }
    return s;
}

void LockList::refresh()
{
    auto now = current();
    // picked is part of the comparison, so going from no step to a step without locks repaints the
    // hint although both lists stay empty.
    if (now == shown)
        return;
    shown = std::move (now);
    repaint();
}

void LockList::paint (juce::Graphics& g)
{
    const auto s = current();
    g.setFont (fnt (11.5f, false));
    if (s.names.isEmpty())
    {
        g.setColour (Col::textDim);
        g.drawFittedText (s.picked ? noLocksHint : noStepHint, getLocalBounds(), juce::Justification::topLeft, 5,
                          1.0f);
        return;
    }
    const int half = getWidth() / 2;
    for (int i = 0; i < s.names.size(); ++i)
    {
        const auto cell = cellOf (i, getWidth());
        g.setColour (Col::black);
        g.fillRoundedRectangle (cell.toFloat(), 4.0f);
        g.setColour (Col::amber);
        // Name and value share the cell, one from the left and one from the right. With half at
        // 200, the name may run to 186 from the cell's left edge, the value ends at 170 and the
        // "x" takes 176 to 194.
        g.drawText (s.names[i], cell.getX() + 8, cell.getY(), std::max (half - 22, 0), kCellHeight,
                    juce::Justification::centredLeft, true);
        g.setColour (Col::text);
        g.drawText (s.values[i], cell.getX() + 8, cell.getY(), std::max (half - 38, 0), kCellHeight,
                    juce::Justification::centredRight, true);
        g.setColour (Col::textDim);
        g.drawText ("x", cell.getX() + half - 24, cell.getY(), 18, kCellHeight, juce::Justification::centred, false);
    }
}

void LockList::mouseDown (const juce::MouseEvent& e)
{
    if (! stepPicked (ctx))
        return;
    // A copy, so the lock entries read here stay as they were while clearLock() changes the
    // sequence.
    const trv::Step step = ctx.seq.steps[ctx.pickedStep];
    for (int i = 0; i < lockCountOf (step); ++i)
    {
        // The whole cell takes the click, not just its "x"; the gaps between cells do nothing.
        if (cellOf (i, getWidth()).toFloat().contains (e.position))
        {
            ctx.clearLock (ctx.selectedTrack(), step.locks[i].param);
            // Brings the list up to date at once; returning then limits a click to one lock.
            refresh();
            return;
        }
    }
}
} // namespace trvui
