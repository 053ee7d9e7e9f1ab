// The hover help of the display, the fader, the strip and the tiles: found under the pointer, as the
// root's help line looks it up.
#include "EditorFixture.h"

#include "editor/Lcd.h"
#include "editor/TrackColumn.h"
#include "editor/TrackStrip.h"
#include "editor/XFader.h"

namespace
{
using WidgetHelpTest = EditorFixture;

// The help of the component at a point, or of its nearest parent that has one.
juce::String helpAt (juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
        if (c->getProperties().contains ("help"))
            return c->getProperties()["help"].toString();
    return {};
}
} // namespace

TEST_F (WidgetHelpTest, EachWidgetCarriesItsHelp)
{
    trvui::Lcd lcd { ctx };
    trvui::XFader fader { ctx };
    trvui::TrackStrip strip { ctx };
    trvui::TrackColumn column { ctx, 6, {} };
    place (lcd, { 300, 10, 1072, 32 });
    place (fader, { 180, 446, 198, 82 });
    place (strip, { 1040, 536, 332, 108 });
    place (column, { 28 + 168 * 6, 52, 168, 388 });
    const struct
    {
        juce::Point<float> at;
        const char* help;
    } cases[] = {
        { { 800, 20 }, "Display: pattern, kit, tempo and the value of whatever you're turning." },
        { { 270, 480 }, "X/Y fader: morphs every track from kit X (the kit you're editing) to kit Y. Pick Y with the Y "
                        "encoder, or right-click a pad in KIT mode. Double-click to snap back to X." },
        { { 1100, 600 }, "Track buttons: click to select a track and hear it. Right-click (or MUTE + click) mutes it. "
                         "The bars below are each track's level." },
        { { 28 + 168 * 6 + 120, 80 }, "Track display. Click to select the track and open its sound page. Hold ALT "
                                      "(button on the right) and turn MODEL to pick a mutation." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (helpAt (componentAt (c.at)), c.help) << c.at.toString();
}
