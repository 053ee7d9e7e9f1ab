// The Track page on a real processor, driven by the mouse at page coordinates: where each control sits,
// what it is called and which parameter of the selected track it writes; the menus as item tables and
// their results; the live title, the previews, the waveform view, LOAD... and POOL; and an edit racing
// a change made to the live project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "editor/EditorFixture.h"
#include "editor/Knob.h"
#include "editor/MenuItems.h"
#include "editor/Palette.h"
#include "editor/pages/Btn.h"
#include "editor/pages/ChoiceBox.h"
#include "editor/pages/CurveView.h"
#include "editor/pages/StrokeRow.h"
#include "editor/pages/TrackMenus.h"
#include "editor/pages/TrackPage.h"
#include "editor/pages/TrackPreviews.h"
#include "editor/pages/WaveView.h"
#include "engine/track/DrumLfo.h"
#include "editor/pages/Overlay.h"
#include "model/Instruments.h"
#include "plugin/EditedProject.h"

namespace
{
using P = trv::TrackParam::Id;
using M = juce::ModifierKeys;

// The page's top-left corner on the faceplate.
constexpr float kPageX = 30.0f, kPageY = 86.0f;

// A control's rectangle in page coordinates and the track parameter it is bound to.
struct Spot
{
    // The rectangle is in whole page units, and k is the track parameter's id, which also indexes
    // trackParams and trackRaw.
    int x, y, w, h, k;
    const char* caption;
    // Adds the page's corner, because the mouse helpers take faceplate points. PUNCH at { 10, 64,
    // 64, 74 } gives x = 30 + 10 + 32 = 72 and y = 86 + 64 + 37 = 187.
    juce::Point<float> centre() const { return { kPageX + (float) x + (float) w / 2.0f, kPageY + (float) y + (float) h / 2.0f }; }
};

// Every bound control of the page; the macros carry the captions of Kick Analog.
const Spot kKnobs[] = {
    { 10, 64, 64, 74, P::a, "PUNCH" },          { 74, 64, 64, 74, P::b, "TONE" },
    { 138, 64, 64, 74, P::c, "SWEEP" },         { 202, 64, 64, 74, P::pitch, "PITCH" },
    { 266, 64, 64, 74, P::decay, "DECAY" },     { 358, 106, 64, 74, P::laylevel, "LAY LVL" },
    { 430, 106, 64, 74, P::laypitch, "LAY PITCH" }, { 358, 262, 64, 74, P::insamt, "AMOUNT" },
    { 430, 262, 64, 74, P::insparam, "PARAM" }, { 522, 64, 64, 74, P::cutoff, "CUTOFF" },
    { 522, 146, 64, 74, P::drive, "DRIVE" },    { 586, 64, 64, 74, P::res, "RESO" },
    { 586, 146, 64, 74, P::atk, "ATTACK" },     { 650, 64, 64, 74, P::fltenv, "ENV" },
    { 650, 146, 64, 74, P::hold, "HOLD" },      { 714, 64, 64, 74, P::fltdec, "ENV DEC" },
    { 714, 146, 64, 74, P::velsens, "VELO" },   { 804, 150, 64, 74, P::lfoamt, "LFO" },
    { 868, 150, 64, 74, P::lforate, "RATE" },   { 1080, 22, 64, 74, P::vol, "VOLUME" },
    { 1144, 22, 64, 74, P::pan, "PAN" },        { 1208, 22, 64, 74, P::fx1, "FX1" },
    { 1272, 22, 64, 74, P::fx2, "FX2" },
};
// The tests find a box by its parameter through box(), except for the LFO wave, which one of them
// takes by position as kBoxes[7]; a new entry before it would shift that. kKnobs has the same
// dependence, with cutoff at position 9.
const Spot kBoxes[] = {
    { 10, 22, 190, 36, P::inst, "MODEL" },      { 208, 22, 120, 36, P::mut, "MUTATION" },
    { 10, 144, 190, 36, P::sample, "SAMPLE" },  { 356, 22, 140, 36, P::layinst, "LAYER" },
    { 356, 62, 140, 36, P::laymut, "LAY MUT" }, { 356, 216, 140, 36, P::instype, "INSERT" },
    { 524, 22, 120, 36, P::flttype, "FILTER" }, { 804, 22, 150, 36, P::lfowave, "WAVE" },
    { 962, 22, 94, 36, P::lfodest, "TARGET" },  { 940, 150, 116, 36, P::lfosync, "SYNC" },
    { 940, 190, 116, 36, P::lfomode, "MODE" },  { 1084, 106, 118, 36, P::choke, "CHOKE" },
    { 1212, 106, 118, 36, P::out, "OUTPUT" },
};

// A menu as lines: "id text" for an item, "> text" for a submenu with its items indented below it;
// " *" marks a ticked entry.
juce::StringArray menuTree (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    // Items and submenus stay in menu order, so in a menu without submenus the line number is the
    // item's position.
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // A side check on all menus read through this helper: a disabled entry fails the test that
        // asked for the lines.
        EXPECT_TRUE (item.isEnabled) << item.text;
        const juce::String tick = item.isTicked ? " *" : "";
        if (item.subMenu != nullptr)
        {
            lines.add (indent + "> " + item.text + tick);
            // Items one level down start with two spaces, which is how submenus() and the expected
            // lines tell them from the top level.
            lines.addArray (menuTree (*item.subMenu, indent + "  "));
        }
        else
            lines.add (indent + juce::String (item.itemID) + " " + item.text + tick);
    }
    return lines;
}

// The lines of a menu tree that are submenus, without their items.
juce::StringArray submenus (const juce::StringArray& tree)
{
    // Matches "> " at the very start of a line, so a submenu nested in another would be left out
    // because of its indentation.
    juce::StringArray heads;
    for (const auto& line : tree)
        if (line.startsWith ("> "))
            heads.add (line);
    return heads;
}

} // namespace

// Keeps a TrackPage on track index 2, playing instrument 0, and finds its controls by faceplate
// points as the mouse would. Values are written through the processor's parameters and read back
// from the raw values or from the live pattern's steps.
class TrackPageTest : public EditorFixture
{
protected:
    TrackPageTest()
    {
        place (page, { (int) kPageX, (int) kPageY, 1340, 346 });
        ctx.selectTrack (kTrack);
        // Instrument 0 is Kick Analog, whose macro captions kKnobs expects. The refresh that
        // follows brings the page in line with the track and the instrument before a test looks at
        // it.
        proc.selectInstrument (kTrack, 0);
        page.refresh();
    }

    // Selected in every test unless it says otherwise: not the first, so that a binding of track 1
    // would show.
    static constexpr int kTrack = 2;

    // Takes page coordinates and gives the faceplate point that click, down, up and componentAt
    // work with.
    static juce::Point<float> at (float x, float y) { return { kPageX + x, kPageY + y }; }

    template <typename Control>
    Control& control (juce::Point<float> p)
    {
        // The cast gives null both for a missing component and for one of another type. Either way
        // the throw below fails the test and names the point, where dereferencing would crash the
        // whole run.
        auto* c = dynamic_cast<Control*> (componentAt (p));
        if (c == nullptr)
            throw std::runtime_error ("no such control at " + p.toString().toStdString());
        return *c;
    }
    trvui::Knob& knob (const Spot& s) { return control<trvui::Knob> (s.centre()); }
    trvui::ChoiceBox& box (int k)
    {
        // Searches by parameter, so tests don't depend on the table's order. A parameter bound to
        // a knob isn't found and ends in the throw.
        for (const auto& s : kBoxes)
            if (s.k == k)
                return control<trvui::ChoiceBox> (s.centre());
        throw std::runtime_error ("no box for parameter " + std::to_string (k));
    }
    // The three points are the centres of the views' bounds: for the filter view at { 524, 232,
    // 252, 104 } that is 524 + 126 = 650 and 232 + 52 = 284.
    trvui::CurveView& filterView() { return control<trvui::CurveView> (at (650, 284)); }
    trvui::CurveView& lfoView() { return control<trvui::CurveView> (at (930, 103)); }
    trvui::WaveView& waveView() { return control<trvui::WaveView> (at (169, 263)); }

    // Takes the value in the parameter's own units, such as 800 for the cutoff, and converts it to
    // the 0 to 1 range the host interface works in. It sets the track's parameter and never a step
    // lock, even while a step is picked.
    void setRaw (int t, int k, float v)
    {
        auto& p = *proc.trackParams[t][k];
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    }
    // The track's own value without any lock, which is how the tests tell a locked edit from a
    // plain one.
    float raw (int t, int k) const { return proc.trackRaw[t][k]->load(); }
    // A reference into the live project, not into the copy in ctx.seq. It follows the current
    // pattern but is fixed to kTrack.
    trv::Step& liveStep (int step)
    {
        return proc.project->patterns[ctx.currentPattern()].tracks[kTrack].steps[step];
    }
    // The knob at s dragged up by `units` design units at page coordinates.
    void dragUp (const Spot& s, float units)
    {
        // The knob is looked up once, at the press, and gets all three events even when the
        // pointer has left its rectangle. Screen y grows downwards, so dragging up subtracts.
        auto& k = knob (s);
        down (k, s.centre());
        drag (k, s.centre().translated (0.0f, -units));
        up (k, s.centre().translated (0.0f, -units));
    }

    // Counts c's repaints from zero (handing the counter over repaints once).
    int& repaintsOf (juce::Component& c)
    {
        // The result refers to the running counter, so a test can keep it and watch it grow or set
        // it back to zero.
        auto& n = countRepaints (c);
        n = 0;
        return n;
    }

    // Declared before page because the page's callback writes to it: members are built in this
    // order and destroyed in reverse, so the list outlives the page.
    std::vector<int> opened;
    trvui::TrackPage page { ctx, [this] (int p) { opened.push_back (p); } };
};

TEST_F (TrackPageTest, SectionsAndNotesAreThePagesFrame)
{
    // The heading reads "TRACK 3" for track index 2, and "ANALOG" is the kind of instrument 0,
    // both set by the fixture.
    const struct
    {
        juce::Rectangle<int> box;
        const char* title;
    } sections[] = { { { 0, 0, 338, 346 }, "SOUND  -  TRACK 3  /  ANALOG" },
                     { { 346, 0, 160, 186 }, "LAYER" },
                     { { 346, 194, 160, 152 }, "INSERT FX" },
                     { { 514, 0, 272, 346 }, "FILTER  /  AMP" },
                     { { 794, 0, 272, 346 }, "LFO" },
                     { { 1074, 0, 266, 346 }, "MIX  /  ROUTING" } };
    // Asserted so that the loop below can't index past the page's own list when a section is
    // missing.
    ASSERT_EQ (page.getSections().size(), std::size (sections));
    for (size_t i = 0; i < std::size (sections); ++i)
    {
        EXPECT_EQ (page.getSections()[i].box, sections[i].box) << sections[i].title;
        EXPECT_EQ (page.getSections()[i].title, sections[i].title);
    }

    ASSERT_EQ (page.getNotes().size(), 2u);
    EXPECT_EQ (page.getNotes()[0].box, juce::Rectangle<int> (804, 240, 252, 96));
    EXPECT_EQ (page.getNotes()[0].text, "Each track has its own LFO with 29 shapes. AMOUNT is the LFO knob on the "
                                        "faceplate; turn it left to invert.");
    EXPECT_EQ (page.getNotes()[1].box, juce::Rectangle<int> (1084, 156, 246, 180));
    EXPECT_EQ (page.getNotes()[1].text,
               "LOCKS: right-click a pad to pick a step. Any knob you then turn on this page is locked to that "
               "step only (shown in yellow). Right-click a yellow knob to remove its lock.\n\nRight-click any "
               "knob to reset it. Hold Shift for fine moves.");
    for (const auto& n : page.getNotes())
    {
        EXPECT_EQ (n.size, 11.5f);
        EXPECT_FALSE (n.bright);
    }
}

TEST_F (TrackPageTest, EveryControlSitsInItsPlaceWithItsCaptionHelpAndLink)
{
    // Shared by knobs and boxes. The caption is passed in because the two types offer it through
    // different calls, while bounds and help text are read from the component itself.
    const auto check = [] (juce::Component& c, const Spot& s, const juce::String& caption)
    {
        EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (s.x, s.y, s.w, s.h));
        EXPECT_EQ (caption, s.caption);
        EXPECT_EQ (c.getProperties()["help"].toString(), juce::String (trv::trackDef (s.k).help));
    };
    for (const auto& s : kKnobs)
    {
        SCOPED_TRACE (s.caption);
        auto& k = knob (s);
        EXPECT_EQ (k.style, trvui::Knob::OnPage);
        // The link id is the parameter's id plus 1000, without the track number in it.
        EXPECT_EQ (k.bind.linkId, 1000 + s.k);
        check (k, s, k.bind.label());
    }
    for (const auto& s : kBoxes)
    {
        SCOPED_TRACE (s.caption);
        auto& b = control<trvui::ChoiceBox> (s.centre());
        check (b, s, b.caption());
    }
    // The page binds all 36 parameters once each.
    EXPECT_EQ (std::size (kKnobs) + std::size (kBoxes), (size_t) trv::kNumTrackParams);

    const struct
    {
        juce::Rectangle<int> box;
        const char* caption;
        const char* help;
    } buttons[] = { { { 208, 157, 58, 24 }, "LOAD...", "Load an audio file into the pool and play it on this track." },
                    { { 270, 157, 58, 24 }, "POOL", "Open the sample pool: 64 slots, sampling and resampling." } };
    for (const auto& b : buttons)
    {
        // The centre of the rectangle is used to find the button, for LOAD... that is (237, 169).
        // The later tests click at this same point.
        auto& btn = control<trvui::Btn> (at ((float) b.box.getCentreX(), (float) b.box.getCentreY()));
        EXPECT_EQ (btn.getBounds(), b.box);
        EXPECT_EQ (btn.caption(), b.caption);
        EXPECT_EQ (btn.getProperties()["help"].toString(), b.help);
    }
    EXPECT_EQ (filterView().getBounds(), juce::Rectangle<int> (524, 232, 252, 104));
    EXPECT_EQ (lfoView().getBounds(), juce::Rectangle<int> (804, 66, 252, 74));
    EXPECT_EQ (waveView().getBounds(), juce::Rectangle<int> (10, 190, 318, 146));
    // The casts give the list one element type. These views are pictures without a fixed help
    // text, so the property must be absent and not merely empty.
    for (juce::Component* c : { (juce::Component*) &filterView(), (juce::Component*) &lfoView(), (juce::Component*) &waveView() })
        EXPECT_FALSE (c->getProperties().contains ("help"));
}

TEST_F (TrackPageTest, EveryControlWritesItsOwnParameterOfTheSelectedTrackOnly)
{
    // Every parameter of every track at mid travel, so that each control can move its value up.
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            proc.trackParams[t][k]->setValueNotifyingHost (0.5f);
    page.refresh();

    // What moved since before, as "track:parameter" words.
    const auto moved = [this] (const std::vector<float>& before)
    {
        // Compares all tracks, so a control that wrote to a wrong track shows up as well. The
        // index t * kNumTrackParams + k matches the order in which snapshot() pushes the values.
        juce::StringArray words;
        for (int t = 0; t < trv::kNumTracks; ++t)
            for (int k = 0; k < trv::kNumTrackParams; ++k)
                if (raw (t, k) != before[(size_t) (t * trv::kNumTrackParams + k)])
                    words.add (juce::String (t) + ":" + juce::String (k));
        return words.joinIntoString (" ");
    };
    const auto snapshot = [this]
    {
        std::vector<float> all;
        for (int t = 0; t < trv::kNumTracks; ++t)
            for (int k = 0; k < trv::kNumTrackParams; ++k)
                all.push_back (raw (t, k));
        return all;
    };
    const auto one = [] (int k) { return juce::String (kTrack) + ":" + juce::String (k); };

    for (const auto& s : kKnobs)
    {
        SCOPED_TRACE (s.caption);
        // Taken anew for each control, since the knobs and boxes before it have left their values
        // changed.
        const auto before = snapshot();
        dragUp (s, 30.0f);
        EXPECT_EQ (moved (before), one (s.k));
        EXPECT_GT (raw (kTrack, s.k), before[(size_t) (kTrack * trv::kNumTrackParams + s.k)]);
    }
    for (const auto& s : kBoxes)
    {
        SCOPED_TRACE (s.caption);
        const auto before = snapshot();
        // One wheel step down moves a box to the next choice.
        wheel (control<trvui::ChoiceBox> (s.centre()), s.centre(), -1.0f);
        const float was = before[(size_t) (kTrack * trv::kNumTrackParams + s.k)];
        // Mid travel may fall between two choices. The box steps from the nearest one: a value of
        // 1.5 counts as 2 and becomes 3.
        EXPECT_EQ (raw (kTrack, s.k), std::round (was) + 1.0f);
        // A new instrument also brings its own macro settings.
        auto words = juce::StringArray::fromTokens (moved (before), " ", "");
        // The macros are taken out of the list only for the instrument box, so another box that
        // touched them would still fail.
        if (s.k == P::inst)
            for (int macro : { P::a, P::b, P::c })
                words.removeString (one (macro));
        EXPECT_EQ (words.joinIntoString (" "), one (s.k));
    }
}

TEST_F (TrackPageTest, TheInstrumentMenuHoldsEveryInstrumentUnderItsKind)
{
    // The order matters: a position in this list is compared with the instrument's engine value
    // further down.
    const juce::StringArray kinds { "> Analog", "> Analog FM", "> Virtual Analog", "> Wavetable",
                                    "> FM",     "> Physical",  "> Sample",         "> Input" };
    const struct
    {
        int instrument;
        const char* tickedKind;
        const char* tickedItem;
    } cases[] = { { 0, "> Analog *", "  1 Kick Analog *" },
                  { 12, "> Analog FM *", "  13 Kick FM *" },
                  { 47, "> Sample *", "  48 Slicer *" },
                  { 49, "> Input *", "  50 Audio Input *" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.instrument);
        proc.selectInstrument (kTrack, c.instrument);
        const auto tree = menuTree (box (P::inst).valueMenu());

        auto heads = kinds;
        // Cuts the two characters " *" to find the plain heading, then puts the ticked form in its
        // place. The search compares whole strings, so "> Analog" does not match "> Analog FM".
        heads.set (heads.indexOf (juce::String (c.tickedKind).dropLastCharacters (2)), c.tickedKind);
        EXPECT_EQ (submenus (tree), heads);
        EXPECT_TRUE (tree.contains (c.tickedItem));

        // Each instrument once, as its index + 1, in the submenu of its kind; no submenu is empty.
        int kind = -1, expectedId = 1, ticks = 0;
        std::vector<int> perKind ((size_t) kinds.size(), 0);
        for (const auto& line : tree)
        {
            ticks += line.endsWith (" *") ? 1 : 0;
            if (line.startsWith ("> "))
            {
                // When the heading has no tick the call returns it whole, so ticked and plain
                // headings are found alike.
                kind = kinds.indexOf (line.upToLastOccurrenceOf (" *", false, false));
                continue;
            }
            ++perKind[(size_t) kind];
            const auto& inst = trv::instrument (expectedId - 1);
            // Trimming removes the indentation first; the number before the first space is then
            // the item's id.
            EXPECT_EQ (line.trim().upToFirstOccurrenceOf (" ", false, false).getIntValue(), expectedId);
            EXPECT_TRUE (line.contains (inst.name)) << line;
            EXPECT_EQ (static_cast<int> (inst.engine), kind) << line;
            ++expectedId;
        }
        EXPECT_EQ (expectedId - 1, trv::kNumInstruments);
        EXPECT_EQ (std::count (perKind.begin(), perKind.end(), 0), 0);
        // One tick on the current instrument and one on the submenu that holds it.
        EXPECT_EQ (ticks, 2);
    }
}

TEST_F (TrackPageTest, MutationMenusNameTheMutationsOfTheirInstrumentsKind)
{
    // The field box is the menu under test and instParam the parameter its names depend on. A
    // layer value counts from 1 because 0 means off: 25 is instrument 24, a wavetable. Rows whose
    // mutation differs from the listed line expect that line without a tick.
    const struct
    {
        const char* what;
        int box, instParam, instValue, mutation;
        const char* line;
    } cases[] = {
        { "analog", P::mut, P::inst, 0, 6, "7 7  Cross FM *" },
        { "analog FM shares the analog names", P::mut, P::inst, 12, 0, "7 7  Cross FM" },
        { "virtual analog too", P::mut, P::inst, 17, 6, "7 7  Cross FM *" },
        { "wavetable", P::mut, P::inst, 24, 3, "4 4  Fold *" },
        { "FM", P::mut, P::inst, 30, 0, "6 6  Feedback" },
        { "physical", P::mut, P::inst, 38, 11, "7 7  Next Model" },
        { "sample", P::mut, P::inst, 46, 8, "9 9  Double Speed *" },
        { "input", P::mut, P::inst, 49, 11, "12 12  Gate 2.5s *" },
        { "no layer gives the first instrument's kind", P::laymut, P::layinst, 0, 6, "7 7  Cross FM *" },
        { "the first instrument as a layer", P::laymut, P::layinst, 1, 0, "7 7  Cross FM" },
        { "a wavetable layer", P::laymut, P::layinst, 25, 3, "4 4  Fold *" },
        { "an FM layer", P::laymut, P::layinst, 32, 5, "6 6  Feedback *" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The track's instrument goes through selectInstrument as it would from the menu, while a
        // layer is just a parameter value.
        if (c.instParam == P::inst)
            proc.selectInstrument (kTrack, c.instValue);
        else
            setRaw (kTrack, c.instParam, (float) c.instValue);
        setRaw (kTrack, c.box == P::mut ? P::mut : P::laymut, (float) c.mutation);
        const auto tree = menuTree (box (c.box).valueMenu());
        // Asserted before the mutation is used as an index below.
        ASSERT_EQ (tree.size(), trv::kNumMutations);
        EXPECT_TRUE (tree.contains (c.line)) << tree.joinIntoString (" | ");
        EXPECT_TRUE (tree[c.mutation].endsWith (" *"));
        // The number appears twice because the first is the item's id and the second part of its
        // text, as in "7 7  Cross FM".
        for (int i = 0; i < tree.size(); ++i)
            EXPECT_TRUE (tree[i].startsWith (juce::String (i + 1) + " " + juce::String (i + 1) + "  "));
    }
}

TEST_F (TrackPageTest, TheLayerMenuOffersOffAndEveryInstrumentButTheInput)
{
    // An item's id is the layer value plus 1, and the value itself is the instrument plus 1. Layer
    // 5 is therefore instrument 4 under id 6, and layer 49 is instrument 48 under id 50, the last
    // one offered.
    const struct
    {
        int layer;
        const char* ticked;
    } cases[] = { { 0, "1 Off *" }, { 5, "  6 Snare Crisp *" }, { 49, "  50 Stretch *" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.layer);
        setRaw (kTrack, P::layinst, (float) c.layer);
        const auto tree = menuTree (box (P::layinst).valueMenu());
        EXPECT_EQ (tree[0], c.layer == 0 ? "1 Off *" : "1 Off");
        // The submenus are never ticked, and the input is not among them.
        EXPECT_EQ (submenus (tree), juce::StringArray ({ "> Analog", "> Analog FM", "> Virtual Analog", "> Wavetable",
                                                         "> FM", "> Physical", "> Sample" }));
        EXPECT_TRUE (tree.contains (c.ticked));
        EXPECT_TRUE (tree.contains ("  2 Kick Analog" + juce::String (c.layer == 1 ? " *" : "")));
        EXPECT_FALSE (tree.joinIntoString ("|").contains ("Audio Input"));
        int ticks = 0;
        for (const auto& line : tree)
            ticks += line.endsWith (" *") ? 1 : 0;
        // One tick in total: the ticked item's submenu stays plain, unlike in the instrument menu,
        // where the heading is ticked too.
        EXPECT_EQ (ticks, 1);
        // Lines that aren't headings are "Off" and the instruments, less the one for the input.
        EXPECT_EQ (tree.size() - submenus (tree).size(), 1 + trv::kNumInstruments - 1);
    }
}

TEST_F (TrackPageTest, TheOtherBoxesListTheirParametersChoices)
{
    setRaw (kTrack, P::sample, 9.0f);
    const auto items = menuItems (box (P::sample).valueMenu());
    // Asserted first, because item 63 is read below.
    ASSERT_EQ (items.size(), trv::DrumEngine::kPoolSlots);
    EXPECT_EQ (items[0], "1 Slot 1");
    EXPECT_EQ (items[63], "64 Slot 64");
    EXPECT_EQ (menuTree (box (P::sample).valueMenu())[9], "10 Slot 10 *");

    // The number of choices and the first name of each list; as everywhere in these menus, the
    // first choice has the id 1.
    const struct
    {
        int k;
        int count;
        const char* first;
    } cases[] = { { P::instype, 7, "1 Off" },  { P::flttype, 3, "1 Low-Pass" }, { P::lfowave, 29, "1 Sine" },
                  { P::choke, 5, "1 Off" },  { P::out, 3, "1 Main" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.k);
        const auto list = menuItems (box (c.k).valueMenu());
        EXPECT_EQ (list.size(), c.count);
        EXPECT_EQ (list[0], c.first);
    }
}

TEST_F (TrackPageTest, MenuResultsSelectAnInstrumentOrSetTheValue)
{
    const auto& fmKick = trv::instrument (30);
    // A result is the chosen value plus 1, so 31 selects instrument 30 and 7 sets mutation 6.
    // Result 0 stands for a dismissed menu, so the mutation keeps the 2 it was given before.
    const struct
    {
        const char* what;
        int box, result;
        std::vector<std::pair<int, float>> expected;
    } cases[] = {
        { "an instrument with its macro defaults", P::inst, 31,
          { { P::inst, 30.0f }, { P::a, fmKick.macros[0].def }, { P::b, fmKick.macros[1].def }, { P::c, fmKick.macros[2].def } } },
        { "a sample instrument on an empty slot takes the first slot", P::inst, 48, { { P::inst, 47.0f }, { P::sample, 0.0f } } },
        { "a mutation", P::mut, 7, { { P::mut, 6.0f } } },
        { "no layer", P::layinst, 1, { { P::layinst, 0.0f } } },
        { "a layer", P::layinst, 6, { { P::layinst, 5.0f } } },
        { "a layer's mutation", P::laymut, 12, { { P::laymut, 11.0f } } },
        { "a sample slot", P::sample, 4, { { P::sample, 3.0f } } },
        { "a dismissed menu changes nothing", P::mut, 0, { { P::mut, 2.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from the same values, and they differ from the expected ones: slot 40
        // is the empty slot that the Slicer has to leave for slot 0, and layer 9 must turn to 0 or
        // 5.
        proc.selectInstrument (kTrack, 0);
        setRaw (kTrack, P::mut, 2.0f);
        setRaw (kTrack, P::layinst, 9.0f);
        setRaw (kTrack, P::sample, 40.0f);
        box (c.box).menuResult (c.result);
        for (const auto& [k, v] : c.expected)
            EXPECT_FLOAT_EQ (raw (kTrack, k), v) << k;
    }
}

TEST_F (TrackPageTest, SwitchingTheSelectedTrackRetargetsTheWholePageInOneRefresh)
{
    const int other = 6;
    // The other track gets its sound while track 3 is still shown. The poll below takes these
    // changes in, so that what is counted later comes from the switch alone.
    proc.selectInstrument (other, 30);
    setRaw (other, P::cutoff, 500.0f);
    setRaw (other, P::lfowave, 24.0f);
    setRaw (other, P::pitch, -7.0f);
    page.refresh();

    auto& filterRepaints = repaintsOf (filterView());
    auto& lfoRepaints = repaintsOf (lfoView());
    // The page also counts what its controls repaint.
    auto& pageRepaints = repaintsOf (page);
    // A poll without a change must repaint nothing; otherwise the counts after the switch would
    // mean little.
    page.refresh();
    EXPECT_EQ (filterRepaints + lfoRepaints + pageRepaints, 0) << "nothing changed";

    ctx.selectTrack (other);
    // A single poll has to update title, bindings, captions and previews together. The previews
    // repaint once each although several of their values changed at the same time.
    page.refresh();
    EXPECT_EQ (page.getSections()[0].title, "SOUND  -  TRACK 7  /  FM");
    EXPECT_EQ (box (P::inst).valueText(), "FM Kick");
    EXPECT_EQ (knob (kKnobs[0]).bind.label(), juce::String (trv::instrument (30).macros[0].label));
    EXPECT_EQ (knob (kKnobs[3]).bind.get(), -7.0f);
    EXPECT_EQ (filterRepaints, 1);
    EXPECT_EQ (lfoRepaints, 1);
    // A lower bound only, because the count includes however many child controls had to be
    // redrawn.
    EXPECT_GE (pageRepaints, 1);
}

TEST_F (TrackPageTest, MacroCaptionsFollowTheInstrument)
{
    // The three instruments are all analog kicks of the table's start, so the captions must follow
    // the instrument itself and not just its kind.
    const struct
    {
        int instrument;
        const char* a;
        const char* b;
        const char* c;
    } cases[] = { { 0, "PUNCH", "TONE", "SWEEP" }, { 1, "PUNCH", "BOOM", "SWEEP" }, { 2, "ATTACK", "DRIVE", "SWEEP" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.instrument);
        proc.selectInstrument (kTrack, c.instrument);
        page.refresh();
        EXPECT_EQ (knob (kKnobs[0]).bind.label(), c.a);
        EXPECT_EQ (knob (kKnobs[1]).bind.label(), c.b);
        EXPECT_EQ (knob (kKnobs[2]).bind.label(), c.c);
    }
}

TEST_F (TrackPageTest, APickedStepsLocksDriveControlsMenusAndPreviewsButNotTheTitle)
{
    setRaw (kTrack, P::cutoff, 800.0f);
    // While a step is picked, edits on the page go into that step's locks and the controls show
    // the locked values.
    ctx.pickedStep = 5;

    // A drag on CUTOFF writes a lock into the step; the parameter stays.
    const Spot& cutoff = kKnobs[9];
    // Guards the index 9: if the table is reordered the test stops here instead of dragging
    // another knob.
    ASSERT_EQ (cutoff.k, P::cutoff);
    dragUp (cutoff, 40.0f);
    EXPECT_FLOAT_EQ (raw (kTrack, P::cutoff), 800.0f);
    ASSERT_EQ (liveStep (5).lockCount, 1);
    EXPECT_EQ (liveStep (5).locks[0].param, P::cutoff);
    // A lock stores its value in the parameter's own units, so it can be compared with 800
    // directly and passed to filterResponse below.
    const float locked = liveStep (5).locks[0].value;
    EXPECT_GT (locked, 800.0f);

    // Picking an FM instrument from the menu locks it too.
    box (P::inst).menuResult (31);
    EXPECT_EQ (raw (kTrack, P::inst), 0.0f);
    ASSERT_EQ (liveStep (5).lockCount, 2);
    EXPECT_EQ (liveStep (5).locks[1].param, P::inst);
    // Menu result 31 is instrument 30, added as a second lock behind the cutoff's.
    EXPECT_EQ (liveStep (5).locks[1].value, 30.0f);

    // Counting begins after both edits, so the one repaint expected is that of the poll.
    auto& filterRepaints = repaintsOf (filterView());
    page.refresh();
    EXPECT_EQ (filterRepaints, 1);
    // The mutation menu and the macro captions follow the locked instrument, the title and the
    // waveform view's caption the track's own.
    EXPECT_TRUE (menuTree (box (P::mut).valueMenu()).contains ("6 6  Feedback"));
    EXPECT_EQ (knob (kKnobs[0]).bind.label(), juce::String (trv::instrument (30).macros[0].label));
    EXPECT_EQ (page.getSections()[0].title, "SOUND  -  TRACK 3  /  ANALOG");
    EXPECT_EQ (waveView().shownCaption(), trvui::soundCaption (0));
    EXPECT_TRUE (box (P::inst).isLocked());
    EXPECT_EQ (box (P::inst).valueText(), "FM Kick");

    // The preview draws the locked cutoff.
    stopCounting (filterView());
    const auto image = render (filterView());
    // The curve leaves a margin of 4 on both sides, so 252 units of width give 244 columns.
    const int n = filterView().getWidth() - 8;
    for (int k = 10; k < n; k += 23)
    {
        // Type and resonance aren't locked and come from the track; the cutoff is the locked
        // value. The last argument is the column's position across the curve, from 0 to 1.
        const float v = trvui::filterResponse (0, raw (kTrack, P::res), locked, (float) k / (float) n);
        // The view is 104 high, so 0 dB lies at row 52, and a value of 1 is 46 rows. A value of -1
        // is drawn at 98. strokeRow gives a pixel's index, and the added 0.5 moves it to the
        // pixel's centre.
        EXPECT_NEAR (strokeRow (image, 4 + k) + 0.5f, 52.0f - v * 46.0f, 1.5f) << "column " << 4 + k;
    }
}

TEST_F (TrackPageTest, TheFilterPreviewIsTheResponseOfATwoPoleSection)
{
    // x = log(f / 20) / log(1000) puts frequency f in the view.
    const auto xOf = [] (float f) { return std::log (f / 20.0f) / std::log (1000.0f); };
    // Values are decibels divided by 30, with -1 as the floor. For the band-pass an octave below
    // its centre the frequency ratio is 0.5, and without resonance the gain is 2 * 0.5 / (1 +
    // 0.25) = 0.8, which is -1.94 dB or -0.0646.
    const struct
    {
        const char* what;
        int type;
        float res, cutoff, x, value;
    } cases[] = {
        { "low-pass at its cutoff, no resonance: -6 dB", 0, 0.0f, 1000.0f, xOf (1000.0f), -6.0206f / 30.0f },
        { "low-pass at its cutoff, full resonance: +20 dB", 0, 1.0f, 1000.0f, xOf (1000.0f), 2.0f / 3.0f },
        { "low-pass far below its cutoff: 0 dB", 0, 0.5f, 20000.0f, 0.0f, 0.0f },
        { "high-pass far below its cutoff: the floor, drawn at the bottom", 1, 0.1f, 5000.0f, 0.0f, -1.0f },
        { "high-pass far above its cutoff: 0 dB", 1, 0.1f, 20.0f, 1.0f, 0.0f },
        { "band-pass at its centre: 0 dB", 2, 0.0f, 1000.0f, xOf (1000.0f), 0.0f },
        { "band-pass at full resonance: still 0 dB at its centre", 2, 1.0f, 1000.0f, xOf (1000.0f), 0.0f },
        { "band-pass an octave below, no resonance", 2, 0.0f, 1000.0f, xOf (500.0f), -0.0646f },
        { "any other type is a band-pass", 7, 0.0f, 1000.0f, xOf (1000.0f), 0.0f },
        { "a cutoff of zero draws the floor", 0, 0.1f, 0.0f, 0.5f, -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (trvui::filterResponse (c.type, c.res, c.cutoff, c.x), c.value, 1.0e-4f);
    }
}

TEST_F (TrackPageTest, TheLfoPreviewDrawsTwoCyclesOrAFixedRandomLine)
{
    // Two cycles fill the view, so x = 0.125 is a quarter of the first cycle and 0.3 is phase 0.6.
    // Regular shapes are scaled by 0.9 and random ones by 0.85. For sample & hold x = 0.4 falls in
    // step 0.4 * 8 = 3.2, the fourth; the levels are fixed, so exact numbers can be expected.
    const struct
    {
        const char* what;
        int wave;
        float x, value;
    } cases[] = {
        { "sine peak of the first cycle", 0, 0.125f, 0.9f },
        { "sine peak of the second cycle", 0, 0.625f, 0.9f },
        { "sine trough", 0, 0.875f, -0.9f },
        { "gate pattern through the LFO's own shape", 23, 0.3f, 0.9f * trv::DrumLfo::shape (23, 0.6f) },
        { "sample & hold, first step", 24, 0.01f, 0.85f * 0.910736084f },
        { "sample & hold, fourth step", 24, 0.4f, 0.85f * -0.951171875f },
        { "jitter, sixth of forty steps", 27, 0.13f, 0.85f * 0.0524291992f },
        { "drift glides: at its second segment's start", 26, 1.0f / 3.0f, 0.85f * -0.370574951f },
        { "waves above the last are the last", 40, 0.5f, trvui::lfoPreview (28, 0.5f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (trvui::lfoPreview (c.wave, c.x), c.value, 1.0e-4f);
    }

    // Steps: sample & hold 8 flat ones, jitter 40; drift 3 smooth segments.
    const struct
    {
        int wave, levels;
    } stepped[] = { { 24, 8 }, { 27, 40 } };
    for (const auto& s : stepped)
    {
        std::vector<float> levels;
        // 400 points give 50 per step for sample & hold and 10 for jitter, so no step is missed. A
        // new level is noted where the value differs from the last one.
        for (int i = 0; i < 400; ++i)
        {
            const float v = trvui::lfoPreview (s.wave, (float) i / 400.0f);
            if (levels.empty() || v != levels.back())
                levels.push_back (v);
        }
        EXPECT_EQ ((int) levels.size(), s.levels) << s.wave;
    }
    float biggestJump = 0.0f;
    // Neighbouring points are 1/400 apart, where a smooth line moves little. A line made of steps
    // would show its full jump here, as would a break between two segments.
    for (int i = 1; i <= 400; ++i)
        biggestJump = std::max (biggestJump, std::abs (trvui::lfoPreview (26, (float) i / 400.0f)
                                                        - trvui::lfoPreview (26, (float) (i - 1) / 400.0f)));
    EXPECT_LT (biggestJump, 0.05f);
}

TEST_F (TrackPageTest, TheLfoPreviewRedrawsWhenTheWaveChanges)
{
    // The starting wave is set and polled before the counter is attached, so the first step begins
    // with nothing pending.
    setRaw (kTrack, P::lfowave, 0.0f);
    page.refresh();
    auto& repaints = repaintsOf (lfoView());
    // The rate isn't part of the picture, which shows two cycles whatever the speed. In the last
    // step menu result 25 locks wave 24 on step 2, so the view has to follow the lock as well as
    // the parameter.
    const struct
    {
        const char* what;
        std::function<void()> change;
        int repaints;
    } steps[] = {
        { "nothing", [] {}, 0 },
        { "the rate", [this] { setRaw (kTrack, P::lforate, 9.0f); }, 0 },
        { "the wave", [this] { wheel (box (P::lfowave), kBoxes[7].centre(), -1.0f); }, 1 },
        { "the wave locked on a picked step", [this] { ctx.pickedStep = 2; box (P::lfowave).menuResult (25); }, 1 },
    };
    for (const auto& s : steps)
    {
        s.change();
        page.refresh();
        // Reads the count and sets it back to zero in one go, so each step is charged with its own
        // repaints.
        EXPECT_EQ (std::exchange (repaints, 0), s.repaints) << s.what;
    }
    stopCounting (lfoView());
    // Locked to Sample & Hold: eight flat steps across the view.
    const auto image = render (lfoView());
    // The same margins as in the filter view, which leave 244 columns, or 30.5 for each of the
    // eight steps.
    const int n = lfoView().getWidth() - 8;
    // Starting at 6 and moving by 31 gives one column inside each step, from 6 to 9.5 columns past
    // its left edge, so no sample falls on a jump. The view is 74 high: its middle is row 37 and a
    // value of 1 is 31 rows.
    for (int k = 6; k < n; k += 31)
        EXPECT_NEAR (strokeRow (image, 4 + k) + 0.5f, 37.0f - trvui::lfoPreview (24, (float) k / (float) n) * 31.0f, 1.5f);
}

TEST_F (TrackPageTest, PoolOpensTheSamplesPageThroughThePageHostsCallback)
{
    auto& pool = control<trvui::Btn> (at (299, 169));
    click (pool, at (299, 169));
    // The callback receives the page number 5, which is the samples page.
    EXPECT_EQ (opened, std::vector<int> { 5 });
    // Released outside, nothing.
    down (pool, at (299, 169));
    // The button ends at y = 181, so a release at 240 lies outside it and the press is dropped.
    // The list must still hold the one earlier call.
    up (pool, at (299, 240));
    EXPECT_EQ (opened, std::vector<int> { 5 });

    // In the page host, the Track page is page 0 and POOL reaches the host's callback.
    std::vector<int> hostOpened;
    trvui::Overlay host (ctx, [&] (int p) { hostOpened.push_back (p); });
    // The host lies at { 20, 46 } and its Track page ends up at the same faceplate position as the
    // fixture's, so at() gives valid points for both.
    place (host, { 20, 46, 1360, 394 });
    ctx.page = 0;
    host.refresh();
    ASSERT_NE (dynamic_cast<trvui::TrackPage*> (&host.page (0)), nullptr);
    auto* hostPool = dynamic_cast<trvui::Btn*> (componentAt (at (299, 169)));
    ASSERT_NE (hostPool, nullptr);
    // The fixture's page has a POOL button at the same point. This makes sure the one found
    // belongs to the host, since clicking the other would fill opened and prove nothing.
    EXPECT_EQ (hostPool->findParentComponentOfClass<trvui::Overlay>(), &host);
    click (*hostPool, at (299, 169));
    EXPECT_EQ (hostOpened, std::vector<int> { 5 });
}

TEST_F (TrackPageTest, TheWaveformViewShowsTheSampleOfASampleInstrumentElseTheCaption)
{
    const juce::String analogKick = "ANALOG\nTwo VCOs, analog noise and an extra digital oscillator, into the multimode "
                                    "filter and the VCA. The classic drum-machine circuits live here.\n\nMacros:  "
                                    "PUNCH  /  TONE  /  SWEEP";
    // A locked slot of -1 means that no step is picked. A shown slot of -1 means that the view has
    // no sample and shows the caption; when a sample is shown the caption must be empty.
    const struct
    {
        const char* what;
        int instrument, slot, lockedSlot;
        int shownSlot; // -1 the caption
        juce::String caption;
    } cases[] = {
        { "an analog kick", 0, 0, -1, -1, analogKick },
        { "the input", 49, 0, -1, -1,
          "AUDIO INPUT\nLive audio through this track's filter, insert effect and sends. Mutations 2-12 gate it "
          "rhythmically from the track's steps.\n\nMacros:  GAIN  /  RELEASE  /  -" },
        { "an FM kick", 30, 0, -1, -1,
          "FM\nFour operators, six algorithms, with feedback and a noise layer.\n\nMacros:  "
              + juce::String (trv::instrument (30).macros[0].label) + "  /  " + trv::instrument (30).macros[1].label
              + "  /  " + trv::instrument (30).macros[2].label },
        { "the sampler on a factory sample", 46, 1, -1, 1, {} },
        { "the sampler on an empty slot", 46, 20, -1, -1,
          "SAMPLE\nThis slot is empty. Press LOAD... or drop an audio file on the window.\n\nMacros:  START  /  "
          "LENGTH  /  LO-FI" },
        { "the slicer with a lock on the sample slot", 47, 20, 2, 2, {} },
        { "a lock does not make an analog kick play a sample", 0, 1, 2, -1, analogKick },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Unpicked first, so the lock a previous row left on step 7 isn't in force while this row
        // sets its values.
        ctx.pickedStep = -1;
        proc.selectInstrument (kTrack, c.instrument);
        setRaw (kTrack, P::sample, (float) c.slot);
        if (c.lockedSlot >= 0)
        {
            ctx.pickedStep = 7;
            // Goes through the box with a step picked, so it writes a lock and leaves the track's
            // own slot as set above. Slot 2 is menu result 3.
            box (P::sample).menuResult (c.lockedSlot + 1);
        }
        page.refresh();
        // Compares pointers: the view has to hold the pool's own sample for that slot, not one
        // that merely looks alike.
        EXPECT_EQ (waveView().shownSample(), c.shownSlot >= 0 ? proc.pool[(size_t) c.shownSlot] : nullptr);
        EXPECT_EQ (waveView().shownCaption(), c.caption);
    }

    // A file loaded into the empty slot a sampler plays shows at the next refresh.
    ctx.pickedStep = -1;
    proc.selectInstrument (kTrack, 46);
    setRaw (kTrack, P::sample, 20.0f);
    page.refresh();
    // Makes sure the slot is empty and polled as such, so the sample seen later can only come from
    // the file.
    ASSERT_EQ (waveView().shownSample(), nullptr);
    const auto wav = juce::File::createTempFile (".wav");
    writeTestWav (wav);
    int used = -1;
    // The result is an error text, empty on success. The last argument names slot 20 as the
    // target.
    EXPECT_EQ (proc.loadSampleFile (wav, used, 20), "");
    page.refresh();
    EXPECT_EQ (waveView().shownSample(), proc.pool[20]);
    EXPECT_EQ (waveView().shownCaption(), "");
    wav.deleteFile();
}

TEST_F (TrackPageTest, AnEditFromTheCopyKeepsWhatChangedInTheLiveProjectMeanwhile)
{
    ctx.pickedStep = 5;
    // The copy is taken here, before the live changes, so it is out of date when the page makes
    // its edits.
    ctx.reloadSeq();

    // In the 33 ms since the copy, recording and a controller change the live track.
    {
        // The lock is held just for this block. A SpinLock is not re-entrant, so keeping it while
        // the page edits the project could hang on the same thread.
        const juce::SpinLock::ScopedLockType hold (ctx.engine->lock);
        auto& step = liveStep (5);
        step.on = 1;
        step.vel = 77;
        // The pan lock goes in first and is unknown to the copy. An edit that wrote the copy back
        // would lose it, together with the velocity and the new step 9.
        step.locks[step.lockCount++] = { (uint8_t) P::pan, 0.3f };
        liveStep (9).on = 1;
    }

    // The page then locks the cutoff and the filter type on the picked step.
    dragUp (kKnobs[9], 40.0f);
    // Result 2 sets filter type 1. This is a second edit in a row, so it also shows that the first
    // one didn't leave a stale copy behind.
    box (P::flttype).menuResult (2);

    const auto& step = liveStep (5);
    EXPECT_EQ (step.on, 1);
    EXPECT_EQ (step.vel, 77);
    // The order tells how the edits were made: pan was there already, and the page's two locks
    // were added behind it.
    ASSERT_EQ (step.lockCount, 3);
    EXPECT_EQ (step.locks[0].param, P::pan);
    EXPECT_EQ (step.locks[0].value, 0.3f);
    EXPECT_EQ (step.locks[1].param, P::cutoff);
    EXPECT_EQ (step.locks[2].param, P::flttype);
    EXPECT_EQ (liveStep (9).on, 1);

    // The copy shows the live track as it is now, both changes included.
    const auto& copy = ctx.seq.steps[5];
    // No reload is called here, so the edits themselves must have brought the copy up to date.
    EXPECT_EQ (copy.on, 1);
    EXPECT_EQ (copy.vel, 77);
    ASSERT_EQ (copy.lockCount, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (copy.locks[i].param, step.locks[i].param);
    EXPECT_EQ (ctx.seq.steps[9].on, 1);

    // Removing a lock from the copy removes that lock alone.
    box (P::flttype).menuResult (trvui::ChoiceBox::kRemoveLockId);
    // The filter type was the last of three locks; the two before it must keep their order, which
    // the following lines check.
    ASSERT_EQ (liveStep (5).lockCount, 2);
    EXPECT_EQ (liveStep (5).locks[0].param, P::pan);
    EXPECT_EQ (liveStep (5).locks[1].param, P::cutoff);
}

TEST_F (TrackPageTest, LoadPutsAFileIntoTheFirstEmptySlotAndOnTheTrack)
{
    // A folder of its own allows a fixed file name, which is needed because the sample's name and
    // the toast are taken from it.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("TrackPageLoad");
    folder.createDirectory();
    const auto wav = folder.getChildFile ("Snap.wav");
    writeTestWav (wav);
    // The dialog's answer is captured by reference, so the test can change it later to an empty
    // file, which stands for a cancelled dialog.
    juce::File answer = wav;
    juce::String askedTitle;
    // Answers at once, inside the click, so the results can be checked on the next line without
    // waiting.
    ctx.openFile = [&] (const juce::String& title, const juce::String&, trvui::Ctx::FileAnswer reply)
    {
        askedTitle = title;
        reply (answer);
    };
    auto& load = control<trvui::Btn> (at (237, 169));
    const int firstEmpty = 3;
    // The test relies on slot 3 being the first empty one; if the default pool changes, it stops
    // here.
    ASSERT_EQ (proc.pool[(size_t) firstEmpty], nullptr);

    // An analog kick becomes the Sampler, playing the new slot.
    click (load, at (237, 169));
    EXPECT_EQ (askedTitle, "Load a sample");
    ASSERT_NE (proc.pool[(size_t) firstEmpty], nullptr);
    EXPECT_EQ (proc.pool[(size_t) firstEmpty]->name, "Snap");
    EXPECT_EQ (raw (kTrack, P::inst), (float) trv::findInstrument ("Sampler"));
    EXPECT_EQ (raw (kTrack, P::sample), (float) firstEmpty);
    // Slots are shown from 1, so index 3 reads "slot 4".
    EXPECT_EQ (ctx.toastText, "Snap.wav loaded into slot 4");
    page.refresh();
    EXPECT_EQ (waveView().shownSample(), proc.pool[(size_t) firstEmpty]);

    // A Slicer stays a Slicer; the next file never replaces, it takes the next empty slot.
    proc.selectInstrument (kTrack, trv::findInstrument ("Slicer"));
    click (load, at (237, 169));
    EXPECT_EQ (raw (kTrack, P::inst), (float) trv::findInstrument ("Slicer"));
    // The track already plays slot 3, which is in use now, so the same file goes to slot 4 and
    // slot 3 keeps its sample.
    EXPECT_EQ (raw (kTrack, P::sample), (float) firstEmpty + 1);
    EXPECT_EQ (proc.pool[(size_t) firstEmpty]->name, "Snap");

    // With the pool full, the toast says so and the track stays.
    for (int s = 0; s < trv::DrumEngine::kPoolSlots; ++s)
        if (proc.pool[(size_t) s] == nullptr)
            proc.setPool (s, proc.pool[0]);
    click (load, at (237, 169));
    EXPECT_EQ (ctx.toastText, "The sample pool is full (64 slots). Clear a slot first.");
    EXPECT_EQ (raw (kTrack, P::sample), (float) firstEmpty + 1);

    // A cancelled dialog does nothing.
    ctx.toastText = {};
    answer = juce::File();
    click (load, at (237, 169));
    EXPECT_EQ (ctx.toastText, "");
    folder.deleteRecursively();
}

TEST_F (TrackPageTest, TheSoundTitleNamesTheSelectedTrackAndItsInstrumentsKind)
{
    // Besides ordinary values there are some out of range. Track 9 is limited to index 7 and
    // instrument 70 to the last one, the input; -2 and -4 end at the first track and instrument.
    // The value 38.4 counts as instrument 38.
    const struct
    {
        int selected;
        float instrument;
        const char* title;
    } cases[] = { { 0, 0.0f, "SOUND  -  TRACK 1  /  ANALOG" },      { 3, 14.0f, "SOUND  -  TRACK 4  /  ANALOG FM" },
                  { 7, 21.0f, "SOUND  -  TRACK 8  /  VIRTUAL ANALOG" }, { 5, 29.0f, "SOUND  -  TRACK 6  /  WAVETABLE" },
                  { 1, 38.4f, "SOUND  -  TRACK 2  /  PHYSICAL" },     { 2, 48.0f, "SOUND  -  TRACK 3  /  SAMPLE" },
                  { 9, 70.0f, "SOUND  -  TRACK 8  /  INPUT" },        { -2, -4.0f, "SOUND  -  TRACK 1  /  ANALOG" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        proc.engine.selTrack = c.selected;
        // Stored straight into the raw value, since the parameter's range would limit 70 and -4
        // before the page saw them. The index is limited in the same way as the page limits the
        // selection, so the value lands on the track whose title is shown.
        proc.trackRaw[juce::jlimit (0, 7, c.selected)][P::inst]->store (c.instrument);
        page.refresh();
        EXPECT_EQ (page.getSections()[0].title, c.title);
    }
}
