// Checks the page host on a real processor: tabs and CLOSE at host coordinates, which page it shows and
// refreshes, the lit tab and the header line.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "editor/EditorFixture.h"
#include "editor/Palette.h"
#include "editor/pages/FxPage.h"
#include "editor/pages/MasterPage.h"
#include "editor/pages/Overlay.h"
#include "editor/pages/SamplesPage.h"
#include "editor/pages/SeqPage.h"
#include "editor/pages/SettingsPage.h"
#include "editor/pages/SongPage.h"
#include "editor/pages/TrackPage.h"

namespace
{
// Records the areas a component asks to repaint (hidden components ask for nothing).
struct RepaintProbe : juce::CachedComponentImage
{
    juce::RectangleList<int> areas;
    int wholeRepaints = 0;

    void paint (juce::Graphics&) override {}
    // The comma expression records the request and returns false, which tells JUCE to stop there,
    // so the request is not passed on to the parent.
    bool invalidateAll() override { return ++wholeRepaints, false; }
    bool invalidate (const juce::Rectangle<int>& area) override { return areas.add (area), false; }
    void releaseResources() override {}

    bool repainted() const { return wholeRepaints > 0 || ! areas.isEmpty(); }
    void reset() { areas.clear(), wholeRepaints = 0; }
};

// Counts the refreshes of the page it sits on.
struct RefreshCounter : juce::Component, trvui::Refreshable
{
    explicit RefreshCounter (int& n) : count (n) {}
    void refresh() override { ++count; }
    int& count;
};

struct OverlayTest : EditorFixture
{
    // The root's side of the page callback: set the page, poll at once.
    trvui::Overlay host { ctx, [this] (int index) {
                             // Logs the index as the host sent it, before the next line turns an
                             // index past the last page into -1 (closed); -1 itself stays -1.
                             calls.push_back (index);
                             ctx.page = index < trvui::kNumPages ? index : -1;
                             host.refresh();
                         } };
    std::vector<int> calls;

    OverlayTest()
    {
        parent.addChildComponent (host);
        host.setBounds (20, 46, 1360, 394);
        design = &host;
    }

    void press (float x, float y) { click (host, { x, y }); }

    RepaintProbe& probe()
    {
        // The host takes ownership and deletes the probe when another one replaces it, so the
        // returned reference holds only until the next call. Installing it makes a visible host
        // repaint, hence the reset before returning.
        auto* p = new RepaintProbe();
        host.setCachedComponentImage (p);
        p->reset();
        return *p;
    }

    std::vector<bool> visiblePages() const
    {
        // Reads each page's own flag, not whether it shows on screen, so a page left visible
        // inside a closed host is still caught.
        std::vector<bool> v;
        for (int i = 0; i < trvui::kNumPages; ++i)
            v.push_back (host.page (i).isVisible());
        return v;
    }

    static std::vector<bool> only (int page)
    {
        // -1 gives all false, the expectation for a closed host; 2 gives true at index 2 alone.
        // The page must be below kNumPages, as the index is unchecked.
        std::vector<bool> v (trvui::kNumPages, false);
        if (page >= 0)
            v[(size_t) page] = true;
        return v;
    }
};

TEST_F (OverlayTest, NamesItsPagesInTabOrderAndHoldsEachPage)
{
    const char* names[] = { "TRACK", "SEQUENCER", "EFFECTS", "MASTER", "SONG", "SAMPLES", "SETTINGS" };
    const char* shorts[] = { "TRK", "SEQ", "FX", "MST", "SNG", "SMP", "SET" };
    for (int i = 0; i < trvui::kNumPages; ++i)
    {
        EXPECT_STREQ (trvui::kPageNames[i], names[i]);
        EXPECT_STREQ (trvui::kPageShort[i], shorts[i]);
        EXPECT_EQ (host.page (i).getBounds(), juce::Rectangle<int> (10, 40, 1340, 346));
    }
    EXPECT_NE (dynamic_cast<trvui::TrackPage*> (&host.page (0)), nullptr);
    EXPECT_NE (dynamic_cast<trvui::SeqPage*> (&host.page (1)), nullptr);
    EXPECT_NE (dynamic_cast<trvui::FxPage*> (&host.page (2)), nullptr);
    EXPECT_NE (dynamic_cast<trvui::MasterPage*> (&host.page (3)), nullptr);
    EXPECT_NE (dynamic_cast<trvui::SongPage*> (&host.page (4)), nullptr);
    EXPECT_NE (dynamic_cast<trvui::SamplesPage*> (&host.page (5)), nullptr);
    EXPECT_NE (dynamic_cast<trvui::SettingsPage*> (&host.page (6)), nullptr);
}

TEST_F (OverlayTest, ShowsOnlyThePageTheContextNames)
{
    EXPECT_FALSE (host.isVisible());
    EXPECT_EQ (visiblePages(), only (-1));

    // A closed host repaints nothing; every page change repaints the whole host.
    const struct
    {
        // The steps share one host, so each starts from the state the one before left: the second
        // 2 is a poll without a change, and 0 to -1 closes the host.
        int page;
        bool wholeRepaint;
    } steps[] = { { -1, false }, { 2, true }, { 2, false }, { 5, true }, { 0, true }, { -1, false }, { 6, true } };
    auto& probe = this->probe();
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.page);
        probe.reset();
        ctx.page = s.page;
        host.refresh();
        EXPECT_EQ (host.isVisible(), s.page >= 0);
        EXPECT_EQ (visiblePages(), only (s.page));
        // Going from 2 to 5 the host is already visible, and toggling the pages alone would reach
        // the probe only as an area, so the whole repaint must come from the host itself.
        EXPECT_EQ (probe.wholeRepaints > 0, s.wholeRepaint);
    }
}

TEST_F (OverlayTest, RefreshesOnlyTheVisiblePage)
{
    int counts[trvui::kNumPages] = {};
    for (int i = 0; i < trvui::kNumPages; ++i)
        host.page (i).add<RefreshCounter> ({ 0, 0, 1, 1 }, counts[i]);

    const struct
    {
        // The counts add up over the steps: 4 polls on page 3, then 2 on page 1, leave 4 and 2.
        // The poll that opens a page already refreshes it, or page 3 would end at 3.
        int page, ticks;
        std::vector<int> expected;
    } steps[] = { { -1, 3, { 0, 0, 0, 0, 0, 0, 0 } },
                  { 3, 4, { 0, 0, 0, 4, 0, 0, 0 } },
                  { 1, 2, { 0, 2, 0, 4, 0, 0, 0 } },
                  { -1, 5, { 0, 2, 0, 4, 0, 0, 0 } } };
    for (const auto& s : steps)
    {
        ctx.page = s.page;
        for (int t = 0; t < s.ticks; ++t)
            host.refresh();
        EXPECT_EQ (std::vector<int> (std::begin (counts), std::end (counts)), s.expected) << "page " << s.page;
    }
}

TEST_F (OverlayTest, TabsAndCloseCallThePageCallback)
{
    // Tabs take x from their left edge to before their right edge and y 7..32; CLOSE the same from 1264.
    const struct
    {
        // Tab i starts at 12 + 118 * i and is 112 wide: tab 0 covers 12 up to 124, tab 1 starts at
        // 130, and tab 6 runs from 720 up to 832. An empty call means no callback, while -1 is
        // what CLOSE sends.
        float x, y;
        std::optional<int> call;
    } presses[] = { { 12, 7, 0 },          { 123.5f, 20, 0 },  { 124, 20, {} },  { 129, 20, {} },    { 130, 7, 1 },
                    { 20, 32, 0 },         { 20, 33, {} },     { 20, 6, {} },    { 500, 20, 4 },     { 831, 32, 6 },
                    { 832, 20, {} },       { 1000, 20, {} },   { 1263, 20, {} }, { 1264, 7, -1 },    { 1347, 32, -1 },
                    { 1348, 20, {} },      { 600, 200, {} } };
    for (const auto& p : presses)
    {
        SCOPED_TRACE (juce::String (p.x) + ", " + juce::String (p.y));
        calls.clear();
        press (p.x, p.y);
        EXPECT_EQ (calls, p.call ? std::vector<int> { *p.call } : std::vector<int> {});
    }
}

TEST_F (OverlayTest, TabsOpenPagesAndCloseClosesThem)
{
    host.refresh();
    const struct
    {
        // 610 lies in tab 5 (602 up to 714). Pressing it again leaves the page open, so a tab is
        // no toggle, and a second CLOSE leaves the host closed.
        float x;
        int page;
    } clicks[] = { { 250, 2 }, { 610, 5 }, { 610, 5 }, { 1300, -1 }, { 1300, -1 }, { 20, 0 }, { 730, 6 } };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.x);
        press (c.x, 20);
        EXPECT_EQ (ctx.page, c.page);
        EXPECT_EQ (host.isVisible(), c.page >= 0);
        EXPECT_EQ (visiblePages(), only (c.page));
    }
}

TEST_F (OverlayTest, LightsTheTabOfTheShownPage)
{
    for (int shown : { 0, 3, 6 })
    {
        ctx.page = shown;
        host.refresh();
        const auto image = render (host);
        for (int i = 0; i < trvui::kNumPages; ++i)
        {
            // 4 pixels inside the tab's left edge: tab 3 is read at x = 12 + 354 + 4 = 370.
            const auto px = image.getPixelAt (12 + 118 * i + 4, 20);
            EXPECT_EQ (px, i == shown ? trvui::Col::orange : trvui::Col::panel) << "tab " << i << " with " << shown;
        }
    }
}

TEST_F (OverlayTest, HeaderFollowsTheSelectedTrackAndItsInstrument)
{
    ctx.page = 0;
    host.refresh();
    auto& probe = this->probe();
    const juce::Rectangle<int> strip (0, 0, 1360, 40);

    // Each step changes the engine or the parameters, refreshes, and reads what the header draws and
    // whether the strip was repainted. An instrument change on the same track must show at once.
    const struct
    {
        // The steps build on each other. Tracks and instruments count from 0, so selTrack 4 reads
        // TRACK 5; -3 and 12 are held to 0 and 7. The last two write the stored value directly: 70
        // reads as 49 and -4 as 0, still on track 8.
        const char* what;
        std::function<void (TarvikProcessor&)> change;
        const char* header;
        bool repaint;
    } steps[] = {
        { "track 5", [] (TarvikProcessor& p) { p.engine.selTrack = 4; p.selectInstrument (4, 10); }, "TRACK 5   COWBELL", true },
        { "nothing", [] (TarvikProcessor&) {}, "TRACK 5   COWBELL", false },
        { "instrument", [] (TarvikProcessor& p) { p.selectInstrument (4, 49); }, "TRACK 5   AUDIO INPUT", true },
        { "another track's instrument", [] (TarvikProcessor& p) { p.selectInstrument (2, 3); }, "TRACK 5   AUDIO INPUT", false },
        { "below 0", [] (TarvikProcessor& p) { p.engine.selTrack = -3; p.selectInstrument (0, 0); }, "TRACK 1   KICK ANALOG", true },
        { "above 7", [] (TarvikProcessor& p) { p.engine.selTrack = 12; p.selectInstrument (7, 46); }, "TRACK 8   SAMPLER", true },
        { "raw above 49", [] (TarvikProcessor& p) { p.trackRaw[7][0]->store (70.0f); }, "TRACK 8   AUDIO INPUT", true },
        { "raw below 0", [] (TarvikProcessor& p) { p.trackRaw[7][0]->store (-4.0f); }, "TRACK 8   KICK ANALOG", true },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        s.change (proc);
        probe.reset();
        host.refresh();
        EXPECT_EQ (host.header(), s.header);
        // The open page repaints what it shows of the track below the strip.
        auto inStrip = probe.areas;
        inStrip.clipTo (strip);
        // After clipping, bounds equal to the strip show that the repaints reached its full
        // extent; an empty list gives the empty rectangle.
        EXPECT_EQ (inStrip.getBounds(), s.repaint ? strip : juce::Rectangle<int>());
        // A whole repaint would not appear in areas, so without this check it would slip past the
        // strip test.
        EXPECT_EQ (probe.wholeRepaints, 0);
    }
}
} // namespace
