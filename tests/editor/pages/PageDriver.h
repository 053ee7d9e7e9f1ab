// Drives an editing page's controls with the mouse at page coordinates and reads back what they show.
#pragma once

#include <cstdlib>

#include "editor/EditorFixture.h"
#include "editor/Knob.h"
#include "editor/pages/Btn.h"
#include "editor/pages/ChoiceBox.h"
#include "editor/pages/Page.h"

// A mouse gesture on the control under a page point: a click, a double-click, a horizontal drag by
// amount units, or amount wheel notches (positive ones move a choice box to the next entry).
struct Gesture
{
    enum Kind
    {
        Click,
        DoubleClick,
        Drag,
        Wheel
    } kind;
    int amount = 0;
};

class PageDriver : public EditorFixture
{
protected:
    // The page's top-left corner on the faceplate.
    static inline const juce::Point<int> kPageOrigin { 30, 86 };

    // Puts p into the parent at its faceplate rectangle; the driver works on it from then on.
    void show (trvui::Page& p)
    {
        driven = &p;
        place (p, { kPageOrigin.x, kPageOrigin.y, 1340, 346 });
    }

    // The control under a page point, as the type a test expects there.
    template <typename Control = juce::Component>
    Control& at (juce::Point<int> p)
    {
        auto* c = driven->getComponentAt (p);
        EXPECT_NE (c, driven) << "no control at " << p.toString();
        auto* control = dynamic_cast<Control*> (c);
        EXPECT_NE (control, nullptr) << "another kind of control at " << p.toString();
        return *control;
    }

    // The gesture on the control under p, then the page's refresh.
    void perform (juce::Point<int> p, Gesture g)
    {
        auto& c = at (p);
        const auto face = (p + kPageOrigin).toFloat();
        if (g.kind == Gesture::Click)
            click (c, face);
        else if (g.kind == Gesture::DoubleClick)
            doubleClick (c, face);
        else if (g.kind == Gesture::Drag)
        {
            down (c, face);
            drag (c, face + juce::Point<float> ((float) g.amount, 0.0f));
            up (c, face + juce::Point<float> ((float) g.amount, 0.0f));
        }
        else
            for (int i = 0; i < std::abs (g.amount); ++i)
                wheel (c, face, g.amount > 0 ? -1.0f : 1.0f);
        driven->refresh();
    }

    // The value text a knob or choice box shows, or whether a button is lit.
    juce::String shown (juce::Point<int> p)
    {
        auto& c = at (p);
        if (auto* k = dynamic_cast<trvui::Knob*> (&c))
            return k->bind.text (k->bind.get());
        if (auto* box = dynamic_cast<trvui::ChoiceBox*> (&c))
            return box->valueText();
        if (auto* b = dynamic_cast<trvui::Btn*> (&c))
            return b->isLit() ? "lit" : "unlit";
        return {};
    }

    juce::String caption (juce::Point<int> p)
    {
        auto& c = at (p);
        if (auto* k = dynamic_cast<trvui::Knob*> (&c))
            return k->bind.label();
        if (auto* box = dynamic_cast<trvui::ChoiceBox*> (&c))
            return box->caption();
        if (auto* b = dynamic_cast<trvui::Btn*> (&c))
            return b->caption();
        return {};
    }

private:
    trvui::Page* driven = nullptr;
};
