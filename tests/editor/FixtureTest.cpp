// The editor fixture delivers mouse events at design coordinates.
#include "EditorFixture.h"

namespace
{
// Writes the mouse events it receives into one list as text, each with its position and the
// position of the press in the component's own coordinates. The test sends events at the parent's
// coordinates and compares the joined list, which checks their order, number and content at once.
class Recorder : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent& e) override { log.add ("down " + where (e)); }
    void mouseDrag (const juce::MouseEvent& e) override { log.add ("drag " + where (e)); }
    void mouseUp (const juce::MouseEvent& e) override { log.add ("up " + where (e)); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { log.add ("double " + where (e)); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        log.add ("wheel " + where (e) + " " + juce::String (w.deltaY));
    }
    static juce::String where (const juce::MouseEvent& e)
    {
        return juce::String (e.x) + "," + juce::String (e.y) + (e.mods.isPopupMenu() ? " popup" : "")
               + " from " + juce::String (e.getMouseDownX()) + "," + juce::String (e.getMouseDownY());
    }
    juce::StringArray log;
};
} // namespace

using FixtureTest = EditorFixture;

TEST_F (FixtureTest, SendsEventsInTheTargetsCoordinates)
{
    Recorder r;
    // With the corner at 100,200, the press at 110,210 has to arrive as 10,10.
    place (r, { 100, 200, 50, 40 });
    down (r, { 110, 210 });
    drag (r, { 130, 205 });
    up (r, { 130, 205 });
    // A right-click carries the popup flag on its press and on its release, hence the two popup
    // entries.
    rightClick (r, { 120, 220 });
    // No button is down here, so the wheel event names its own position as its origin.
    wheel (r, { 101, 201 }, -0.3f);
    EXPECT_EQ (r.log.joinIntoString ("|"),
               "down 10,10 from 10,10|drag 30,5 from 10,10|up 30,5 from 10,10"
               "|down 20,20 popup from 20,20|up 20,20 popup from 20,20|wheel 1,1 from 1,1 -0.3");
    EXPECT_EQ (componentAt ({ 120, 220 }), &r);
}
