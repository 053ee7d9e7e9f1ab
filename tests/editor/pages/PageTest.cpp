// Checks the page base: the controls it owns and refreshes, its sections and notes, live texts and update.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/EditorFixture.h"
#include "editor/Knob.h"
#include "editor/Palette.h"
#include "editor/pages/Btn.h"
#include "editor/pages/ChoiceBox.h"
#include "editor/pages/CurveView.h"
#include "editor/pages/Page.h"

namespace
{
// Logs its refreshes and its destruction by name.
struct Logged : juce::Component, trvui::Refreshable
{
    Logged (std::vector<juce::String>& l, juce::String n) : log (l), name (std::move (n)) {}
    // This runs while the owning page is being destroyed, so the log must outlive that page.
    ~Logged() override { log.push_back ("~" + name); }
    void refresh() override { log.push_back (name); }
    std::vector<juce::String>& log;
    juce::String name;
};

struct LoggedPage : trvui::Page
{
    LoggedPage (trvui::Ctx& c, std::vector<juce::String>& l) : Page (c), log (l) {}
    void update() override { log.push_back ("update"); }
    std::vector<juce::String>& log;
};

using PageTest = EditorFixture;

TEST_F (PageTest, SectionsAndNotesKeepTheirBoxes)
{
    trvui::Page page (ctx);
    // The numbers go x, width, y, height, unlike a Rectangle: 10, 200, 30, 100 becomes the box
    // (10, 30, 200, 100).
    page.section ("FILTER", 10, 200, 30, 100);
    page.section ("LFO", 0, 1340, 5, 20, [] { return juce::String ("LIVE"); });
    page.note ("Some words", { 40, 50, 300, 60 }, 10.5f, true);

    ASSERT_EQ (page.getSections().size(), 2u);
    EXPECT_EQ (page.getSections()[0].box, juce::Rectangle<int> (10, 30, 200, 100));
    EXPECT_EQ (page.getSections()[0].title, "FILTER");
    EXPECT_EQ (page.getSections()[1].box, juce::Rectangle<int> (0, 5, 1340, 20));
    ASSERT_EQ (page.getNotes().size(), 1u);
    EXPECT_EQ (page.getNotes()[0].box, juce::Rectangle<int> (40, 50, 300, 60));
}

// The rightmost column and the brightest pixel of what a note draws on a black page.
struct Ink
{
    // Stays -1 when nothing is drawn.
    int right = -1;
    juce::Colour brightest;
};

Ink inkOf (trvui::Page& page)
{
    // The page needs its bounds set beforehand, as they size the image.
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    {
        // Scoped so that the Graphics has finished drawing before the pixels are read.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        page.paintEntireComponent (g, false);
    }
    Ink ink;
    float best = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Skips the faintest antialiased edge pixels, which would push the right edge
            // outwards.
            if (c.getPerceivedBrightness() > 0.05f)
                ink.right = std::max (ink.right, x);
            if (c.getPerceivedBrightness() > best)
            {
                best = c.getPerceivedBrightness();
                ink.brightest = c;
            }
        }
    return ink;
}

TEST_F (PageTest, NotesBelowElevenPointsAreBoldAndBrightNotesUseTheBrightText)
{
    const juce::String words ("Wide words make the weight show");
    const struct
    {
        // The limit itself is not bold: 10.9 is, 11.0 is not. Brightness is varied within both
        // weights, so colour and weight cannot be tied together unnoticed.
        float size;
        bool bright, bold;
        juce::Colour colour;
    } cases[] = { { 10.5f, true, true, trvui::Col::text },
                  { 10.9f, false, true, trvui::Col::textDim },
                  { 11.0f, true, false, trvui::Col::text },
                  { 14.0f, false, false, trvui::Col::textDim } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        trvui::Page page (ctx);
        page.setBounds (0, 0, 600, 60);
        page.note (words, { 10, 10, 580, 40 }, c.size, c.bright);
        const auto ink = inkOf (page);

        const float boldWidth = trvui::fnt (c.size, true).getStringWidthFloat (words);
        const float plainWidth = trvui::fnt (c.size, false).getStringWidthFloat (words);
        // Guards the next check: with more than 6 pixels between the two widths, a tolerance of 2
        // cannot accept the wrong weight.
        ASSERT_GT (boldWidth - plainWidth, 6.0f);
        EXPECT_NEAR ((float) (ink.right - 10), c.bold ? boldWidth : plainWidth, 2.0f);
        // Partly covered pixels blend with the black and come out darker, so the brightest one is
        // a fully covered pixel with the note's own colour.
        EXPECT_EQ (ink.brightest, c.colour);
    }
}

TEST_F (PageTest, LongNotesWrapAtWordsWithinTheirBox)
{
    trvui::Page page (ctx);
    page.setBounds (0, 0, 400, 200);
    // On one line these words would run far past 120, and the page is 400 wide, so an overflow
    // would show in the ink.
    page.note ("one two three four five six seven eight nine ten eleven twelve", { 0, 0, 120, 200 }, 12.0f, true);
    const auto ink = inkOf (page);
    EXPECT_LT (ink.right, 120);
    // Rules out a note that is missing or squeezed into a narrow column.
    EXPECT_GT (ink.right, 60);
}

TEST_F (PageTest, LiveTitlesAndTextsRepaintThePageOnceWhenOneChanged)
{
    // The page's lambdas hold these by reference, so assigning to them changes what the next
    // refresh reads.
    juce::String title ("A"), text ("x");
    trvui::Page page (ctx);
    page.setBounds (0, 0, 1340, 346);
    page.section ("made", 0, 100, 0, 50, [&] { return title; });
    page.section ("fixed", 0, 100, 60, 50);
    page.note ("made", { 0, 120, 100, 40 }, 12.0f, true, [&] { return text; });
    place (page, { 30, 86, 1340, 346 });
    auto& repaints = countRepaints (page);

    const struct
    {
        // The first step repaints because "A" and "x" replace the text "made" given at creation.
        // Going from B, x to C, y changes both and still costs one repaint.
        const char *title, *text;
        int repaints;
    } steps[] = { { "A", "x", 1 }, { "A", "x", 0 }, { "B", "x", 1 }, { "C", "y", 1 }, { "C", "y", 0 }, { "C", "z", 1 } };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.title) + s.text);
        title = s.title;
        text = s.text;
        repaints = 0;
        page.refresh();
        EXPECT_EQ (repaints, s.repaints);
        EXPECT_EQ (page.getSections()[0].title, s.title);
        EXPECT_EQ (page.getSections()[1].title, "fixed");
        EXPECT_EQ (page.getNotes()[0].text, s.text);
    }
}

TEST_F (PageTest, OwnsItsControlsRefreshesThemInOrderThenUpdatesAndDeletesThemLastFirst)
{
    std::vector<juce::String> log;
    auto page = std::make_unique<LoggedPage> (ctx, log);
    // add takes the bounds first and passes the rest to the control's constructor; log must get
    // through as a reference, or the control would write to a copy. The page owns the control, so
    // the pointer a dangles after the reset below.
    auto* a = page->add<Logged> ({ 10, 20, 30, 40 }, log, "a");
    page->add<Logged> ({ 0, 0, 5, 5 }, log, "b");
    page->add<Logged> ({ 0, 0, 5, 5 }, log, "c");

    EXPECT_EQ (a->getParentComponent(), page.get());
    EXPECT_TRUE (a->isVisible());
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (10, 20, 30, 40));

    page->refresh();
    EXPECT_EQ (log, (std::vector<juce::String> { "a", "b", "c", "update" }));

    log.clear();
    page.reset();
    // Deletion runs opposite to creation, so a control may rely on one added earlier until its own
    // destructor ends.
    EXPECT_EQ (log, (std::vector<juce::String> { "~c", "~b", "~a" }));
}

TEST_F (PageTest, AddBuildsEachControlFromItsOwnArguments)
{
    trvui::Page page (ctx);
    auto bind = ctx.globalBind (2);
    auto* btn = page.add<trvui::Btn> ({ 10, 10, 80, 24 }, "GO", "Starts it.");
    auto* box = page.add<trvui::ChoiceBox> ({ 100, 10, 120, 40 }, ctx, bind);
    auto* knob = page.add<trvui::Knob> ({ 230, 10, 60, 80 }, ctx, bind, trvui::Knob::OnPage);
    auto* curve = page.add<trvui::CurveView> ({ 300, 10, 200, 80 }, [] (float x) { return x; },
                                              [] { return std::vector<float> {}; }, "SHAPE");

    const struct
    {
        juce::Component* control;
        juce::Rectangle<int> box;
        juce::String help;
    } cases[] = { { btn, { 10, 10, 80, 24 }, "Starts it." },
                  { box, { 100, 10, 120, 40 }, bind.help },
                  { knob, { 230, 10, 60, 80 }, bind.help },
                  { curve, { 300, 10, 200, 80 }, "" } };
    // If the bind had no help, the box and knob cases would compare empty with empty and pass
    // without proving anything.
    ASSERT_FALSE (bind.help.isEmpty());
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.control->getParentComponent(), &page);
        EXPECT_TRUE (c.control->isVisible());
        EXPECT_EQ (c.control->getBounds(), c.box);
        EXPECT_EQ (c.control->getProperties()["help"].toString(), c.help);
    }
    EXPECT_EQ (btn->caption(), "GO");
}
} // namespace
