// The picked step's parameter locks in two columns of cells; a click on a cell removes that lock.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "editor/Refreshable.h"

namespace trvui
{
class Ctx;

class LockList : public juce::Component, public Refreshable
{
public:
    explicit LockList (Ctx& ctx);
    ~LockList() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    // Repaints when what the list would draw differs from what it drew last.
    void refresh() override;

    // The cell of lock i in a list of the given width.
    static juce::Rectangle<int> cellOf (int i, int width);

    // The hints shown without a picked step and on a step without locks.
    static const char* const noStepHint;
    static const char* const noLocksHint;

private:
    // What the list draws: a hint, or one name and value text per lock.
    struct Shown
    {
        bool picked = false;
        juce::StringArray names, values;

        bool operator== (const Shown& o) const
        {
            return picked == o.picked && names == o.names && values == o.values;
        }
    };

    Shown current() const;

    Ctx& ctx;
    Shown shown;
};
} // namespace trvui
