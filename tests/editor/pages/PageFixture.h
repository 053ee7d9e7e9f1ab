// An editing page under test at its place on the faceplate, with mouse gestures on its controls at page
// coordinates and what the controls there show.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "editor/EditorFixture.h"
#include "editor/Knob.h"
#include "editor/pages/Btn.h"
#include "editor/pages/ChoiceBox.h"

// A mouse gesture on the control under a page point: a click, a horizontal drag by amount units, or
// amount wheel notches (positive ones move a choice box to the next entry).
struct Gesture
{
    enum Kind
    {
        Click,
        Drag,
        Wheel
    } kind;
    int amount = 0;
};

// A text note as the page should hold it.
struct NoteRow
{
    juce::Rectangle<int> box;
    float size;
    bool bright;
    const char* text;
};

template <typename PageType>
class PageFixture : public EditorFixture
{
protected:
    static constexpr juce::Point<int> kPageOrigin { 30, 86 };

    // The page shown on pattern and track, as the first poll after opening it leaves it.
    PageFixture (int pattern, int track)
    {
        place (page, { kPageOrigin.x, kPageOrigin.y, 1340, 346 });
        proc.engine.curPattern.store (pattern);
        ctx.selectTrack (track);
        page.refresh();
    }

    ~PageFixture() override
    {
        for (auto& [c, n] : watched)
            stopCounting (*c);
    }

    // Counts the repaints of the page and of each of its controls from now on.
    void watchRepaints()
    {
        watched.push_back ({ &page, &countRepaints (page) });
        for (auto* c : page.getChildren())
            watched.push_back ({ c, &countRepaints (*c) });
    }

    // The watched components asked to repaint since the last call.
    juce::Array<juce::Component*> repainted()
    {
        juce::Array<juce::Component*> list;
        for (auto& [c, n] : watched)
            if (std::exchange (*n, 0) > 0)
                list.add (c);
        return list;
    }

    // The page's notes, in order of creation, against rows.
    void expectNotes (std::initializer_list<NoteRow> rows)
    {
        const auto& notes = page.getNotes();
        ASSERT_EQ (notes.size(), rows.size());
        auto note = notes.begin();
        for (const auto& r : rows)
        {
            SCOPED_TRACE (r.text);
            EXPECT_EQ (note->box, r.box);
            EXPECT_EQ (note->size, r.size);
            EXPECT_EQ (note->bright, r.bright);
            EXPECT_EQ (note->text, r.text);
            ++note;
        }
    }

    juce::Component& at (juce::Point<int> p)
    {
        auto* c = page.getComponentAt (p);
        EXPECT_NE (c, &page) << "no control at " << p.toString();
        return *c;
    }

    // Performs the gesture, then polls the page.
    void perform (juce::Point<int> p, Gesture g)
    {
        auto& c = at (p);
        const auto face = (p + kPageOrigin).toFloat();
        if (g.kind == Gesture::Click)
            click (c, face);
        else if (g.kind == Gesture::Drag)
        {
            const auto to = face + juce::Point<float> ((float) g.amount, 0.0f);
            down (c, face);
            drag (c, to);
            up (c, to);
        }
        else
            for (int i = 0; i < std::abs (g.amount); ++i)
                wheel (c, face, g.amount > 0 ? -1.0f : 1.0f);
        page.refresh();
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

    PageType page { ctx };

private:
    std::vector<std::pair<juce::Component*, int*>> watched;
};
