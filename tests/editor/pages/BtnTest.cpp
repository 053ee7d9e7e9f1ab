// Checks the page button through mouse events: clicks in and out, any button, latches, live captions, shading.
#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/Palette.h"
#include "editor/pages/Btn.h"

namespace
{
// Points are in the button's own coordinates.
struct BtnTest : EditorFixture
{
    trvui::Btn btn { "PLAY", "Plays it." };
    int clicks = 0;

    BtnTest()
    {
        // With design set to the button, the mouse helpers take points relative to it; its area is
        // x 0 to 80 and y 0 to 24.
        place (btn, { 100, 100, 80, 24 });
        design = &btn;
        btn.onClick = [this] { ++clicks; };
    }

    // The pointer entering or leaving, which the framework sends without a button.
    juce::MouseEvent hoverAt (juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &btn, &btn, now, p, now, 0, false };
    }

    // One pixel near the top left corner stands for the whole body, so it has to stay clear of the
    // outline and the caption.
    juce::Colour bodyColour() { return render (btn).getPixelAt (6, 4); }
};

TEST_F (BtnTest, RunsOnClickOnlyWhenReleasedInsideWithAnyButton)
{
    // The left and top edges belong to the button, the right and bottom ones don't: 79.5 still
    // clicks in a width of 80, but 80 itself doesn't, nor does y = 24.
    const juce::ModifierKeys left, right (juce::ModifierKeys::rightButtonModifier), ctrl (juce::ModifierKeys::ctrlModifier);
    const struct
    {
        juce::ModifierKeys mods;
        float x, y;
        int clicks;
    } cases[] = { { left, 40, 12, 1 },  { left, 0, 0, 1 },    { left, 79.5f, 23.5f, 1 }, { left, 80, 12, 0 },
                  { left, 40, 24, 0 },  { left, -1, 12, 0 },  { left, 40, -0.5f, 0 },    { right, 40, 12, 1 },
                  { right, 200, 12, 0 }, { ctrl, 10, 10, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        clicks = 0;
        // The press is inside in all cases, so only the release point decides whether onClick
        // runs.
        down (btn, { 40, 12 }, c.mods);
        up (btn, { c.x, c.y }, c.mods);
        EXPECT_EQ (clicks, c.clicks);
    }
}

TEST_F (BtnTest, ShadesWhileHoveredAndHeldAndNotAfterARelease)
{
    const auto panelHi = trvui::Col::panelHi;
    // Brightening leaves the alpha at 80 while the channels rise from 00 to 80, and an amount of 0
    // changes nothing.
    EXPECT_EQ (trvui::brighten (juce::Colour (0x80000000), 1.0f), juce::Colour (0x80808080));
    EXPECT_EQ (trvui::brighten (juce::Colour (0xff00ff40), 0.0f), juce::Colour (0xff00ff40));

    // The order matters, as each step starts from the state the one before left. A release outside
    // falls back to the hover shade, not to idle, because the exit event hasn't come yet.
    const struct
    {
        const char* what;
        std::function<void()> act;
        juce::Colour body;
    } steps[] = {
        { "idle", [] {}, panelHi },
        { "enter", [this] { btn.mouseEnter (hoverAt ({ 5, 5 })); }, trvui::brighten (panelHi, 0.1f) },
        { "press", [this] { down (btn, { 5, 5 }); }, trvui::brighten (panelHi, 0.25f) },
        { "release outside", [this] { up (btn, { 500, 5 }); }, trvui::brighten (panelHi, 0.1f) },
        { "exit", [this] { btn.mouseExit (hoverAt ({ 500, 5 })); }, panelHi },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        s.act();
        EXPECT_EQ (bodyColour(), s.body);
    }
    EXPECT_EQ (clicks, 0);
}

TEST_F (BtnTest, LatchesThroughItsLitFunction)
{
    bool latched = false;
    // This replaces the fixture's counting handler. No refresh follows the clicks below, so the
    // button has to read lit again by itself once onClick has run.
    btn.onClick = [&] { latched = ! latched; };
    btn.lit = [&] { return latched; };
    btn.refresh();
    for (bool lit : { true, false, true })
    {
        click (btn, { 5, 5 });
        EXPECT_EQ (btn.isLit(), lit);
        EXPECT_EQ (bodyColour(), lit ? trvui::Col::orange : trvui::Col::panelHi);
    }
}

TEST_F (BtnTest, RefreshTakesTheLiveCaptionAndLitStateAndRepaintsOnlyOnAChange)
{
    EXPECT_EQ (btn.caption(), "PLAY");
    juce::String live ("STOP");
    bool lit = false;
    btn.dynLabel = [&] { return live; };
    btn.lit = [&] { return lit; };
    auto& repaints = countRepaints (btn);

    // The first step repaints because the caption was still "PLAY" from the constructor. The last
    // shows that an empty live caption is taken as it is, without falling back to "PLAY".
    const struct
    {
        const char* live;
        bool lit, repaint;
    } steps[] = { { "STOP", false, true }, { "STOP", false, false }, { "STOP", true, true },
                  { "PLAY", true, true },  { "PLAY", true, false },   { "", false, true } };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.live) + (s.lit ? " lit" : ""));
        live = s.live;
        lit = s.lit;
        // Cleared before the refresh so that repaints from earlier steps don't count.
        repaints = 0;
        btn.refresh();
        EXPECT_EQ (btn.caption(), s.live);
        EXPECT_EQ (btn.isLit(), s.lit);
        EXPECT_EQ (repaints > 0, s.repaint);
    }
}

TEST_F (BtnTest, PutsItsHelpIntoTheHelpProperty)
{
    // The key has to be exactly "help", the one a lookup through the parents asks for.
    EXPECT_EQ (btn.getProperties()["help"].toString(), "Plays it.");
}
} // namespace
