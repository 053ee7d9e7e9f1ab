// An editing page under test at its place on the faceplate, with mouse gestures on its controls at page
// coordinates and what the controls there show.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "editor/pages/PageDriver.h"

// A text note as the page should hold it.
struct NoteRow
{
    juce::Rectangle<int> box;
    float size;
    bool bright;
    const char* text;
};

template <typename PageType>
class PageFixture : public PageDriver
{
protected:
    // The page shown on pattern and track, as the first poll after opening it leaves it.
    PageFixture (int pattern, int track)
    {
        show (page);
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

    PageType page { ctx };

private:
    std::vector<std::pair<juce::Component*, int*>> watched;
};
