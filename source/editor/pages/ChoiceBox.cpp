// A page's value selector: caption, value box and a menu of the binding's choices or whole numbers.
#include "editor/pages/ChoiceBox.h"

#include "editor/Ctx.h"
#include "editor/Palette.h"
#include "editor/pages/Btn.h"

#include <algorithm>

namespace trvui
{
// Lets the user pick a whole value of a binding through a menu or the wheel. A press opens
// valueMenu or lockMenu, and menuResult decodes the chosen id into bind.set or bind.clearLock.
// Both that path and the wheel finish with announce, which shows the new value, and refresh, which
// copies text, caption and lock state into the shown fields that paint uses.
ChoiceBox::ChoiceBox (Ctx& c, Bind b) : ctx (c), bind (std::move (b))
{
    getProperties().set ("help", bind.help);
}

int ChoiceBox::current() const
{
    return (int) roundAway (bind.get());
}

juce::PopupMenu ChoiceBox::lockMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (kResetId, "Reset to default");
    if (bind.isLocked && bind.isLocked())
        menu.addItem (kRemoveLockId, "Remove this lock from the step");
    return menu;
}

juce::PopupMenu ChoiceBox::valueMenu() const
{
    juce::PopupMenu menu;
    const int cur = current();
    if (fillMenu)
    {
        fillMenu (menu, cur);
    }
    else if (bind.choices != nullptr)
    {
        // Ids start at 1 because JUCE reports 0 for a dismissed menu. The tick compares the index
        // with the value while menuResult adds bind.min, so the two agree for a binding whose min
        // is 0.
        for (int i = 0; i < bind.choices->size(); ++i)
            menu.addItem (i + 1, (*bind.choices)[i], true, i == cur);
    }
    else
    {
        const int lo = (int) bind.min, hi = (int) bind.max;
        // With a min of -12 the value -12 gets id 1 and the value 0 gets id 13; menuResult turns
        // 13 back into 13 - 1 - 12 = 0.
        for (int i = lo; i <= hi; ++i)
            menu.addItem (i - lo + 1, bind.text ? bind.text ((float) i) : juce::String (i), true, i == cur);
    }
    return menu;
}

void ChoiceBox::menuResult (int result)
{
    if (result < 1)
        return;
    // Value ids share one number space with the lock menu, so they have to stay below kResetId,
    // which leaves room for 10000 values.
    if (result == kRemoveLockId)
    {
        if (bind.clearLock)
            bind.clearLock();
    }
    else
    {
        // A menu built by fillMenu is decoded here too, so its ids must be value - min + 1 as
        // well.
        bind.set (result == kResetId ? bind.def : (float) (result - 1 + (int) bind.min));
    }
    announce();
    refresh();
}

void ChoiceBox::announce()
{
    ctx.showValue (bind.title ? bind.title() : bind.name, bind.text && bind.get ? bind.text (bind.get()) : juce::String());
}

void ChoiceBox::mouseDown (const juce::MouseEvent& e)
{
    auto menu = e.mods.isPopupMenu() ? lockMenu() : valueMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMaximumNumColumns (4),
                        [safe = juce::Component::SafePointer<ChoiceBox> (this)] (int result) {
                            // The menu is asynchronous, and the page may delete this box before an
                            // item is picked.
                            if (safe != nullptr)
                                safe->menuResult (result);
                        });
}

void ChoiceBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;
    // Scrolling down moves to the next value, the same direction as down the menu. One wheel event
    // is one step, however large its delta.
    const int step = wheel.deltaY < 0.0f ? 1 : -1;
    bind.set (std::clamp ((float) (current() + step), bind.min, bind.max));
    announce();
    refresh();
}

void ChoiceBox::refresh()
{
    auto text = bind.text && bind.get ? bind.text (bind.get()) : juce::String();
    const bool locked = bind.isLocked ? bind.isLocked() : false;
    auto caption = bind.label ? bind.label() : juce::String();
    if (text != shownText || locked != shownLocked || caption != shownCaption)
    {
        shownText = std::move (text);
        shownLocked = locked;
        shownCaption = std::move (caption);
        repaint();
    }
}

void ChoiceBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int ch = std::min (h, 13);
    // At height 36 the caption takes 13, leaving 21 for the box, which runs from y 14 to 35.
    const int bh = std::max (h - ch - 2, 0);

    g.setColour (Col::textDim);
    g.setFont (fnt (9.6f, true));
    g.drawText (shownCaption, 0, 0, w, ch, juce::Justification::centredLeft, false);

    const juce::Rectangle<float> box (0.0f, (float) (ch + 1), (float) w, (float) bh);
    g.setColour (Col::black);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (shownLocked ? Col::amber : brighten (Col::panelHi, 0.2f));
    // The half-pixel inset centres the 1-pixel outline on whole pixels, which keeps it sharp and
    // inside the box.
    g.drawRoundedRectangle (0.5f, (float) ch + 1.5f, (float) std::max (w - 1, 0), (float) std::max (bh - 1, 0), 4.0f, 1.0f);

    const float cy = box.getCentreY();
    juce::Path arrow;
    arrow.addTriangle ((float) w - 16.0f, cy - 2.5f, (float) w - 8.0f, cy - 2.5f, (float) w - 12.0f, cy + 3.5f);
    g.setColour (Col::orange);
    g.fillPath (arrow);

    g.setColour (shownLocked ? Col::amber : Col::text);
    g.setFont (fnt (12.0f, false));
    // The text starts at 7 and is w - 28 wide, so it ends at w - 21, 5 pixels before the arrow.
    g.drawText (shownText, 7, ch + 1, std::max (std::max (w - 14, 0) - 14, 0), bh, juce::Justification::centredLeft, true);
}
} // namespace trvui
