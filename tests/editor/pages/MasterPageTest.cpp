// The MASTER page on a real processor, driven by the mouse at page coordinates: which global parameter
// each control writes, where it sits and what it says; the choice menus as item tables; the equaliser
// curve against the engine's own band filters, and when it redraws; the meters fed by the engine.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "editor/Knob.h"
#include "editor/MenuItems.h"
#include "editor/pages/Btn.h"
#include "editor/pages/ChoiceBox.h"
#include "editor/pages/CurveView.h"
#include "editor/pages/EqResponse.h"
#include "editor/pages/GrMeter.h"
#include "editor/pages/MasterPage.h"
#include "editor/pages/OutMeter.h"
#include "editor/pages/PageDriver.h"
#include "editor/pages/StrokeRow.h"
#include "engine/MonoSignals.h"
#include "engine/dsp/Biquad.h"

namespace
{
using G = trv::GlobalParam::Id;

// Page points of the controls.
const juce::Point<int> kEqOn { 563, 13 }, kCurve { 300, 101 }, kCompOn { 973, 13 }, kMode { 678, 44 },
    kSidechain { 818, 44 }, kGr { 809, 181 }, kFilter { 1060, 63 }, kDrive { 1124, 63 }, kMaster { 1208, 63 },
    kOut { 1179, 137 };

// Centre of equaliser band i's knob, i from 0 to 7. The knobs are 64 wide and side by side, the
// first box being { 44, 188, 64, 74 }, so its centre is 44 + 32 = 76 across and 188 + 37 = 225
// down; band 2 lies at x = 204. Moving the knobs in the page means moving these numbers too, or
// the gestures land elsewhere.
juce::Point<int> band (int i)
{
    return { 76 + 64 * i, 225 };
}

juce::Point<int> compKnob (int i)
{
    // Centre of compressor knob i, 0 to 5 in the order threshold, ratio, attack, release, makeup,
    // mix. The first box starts at { 616, 76 }, which gives 648 and 113.
    return { 648 + 64 * i, 113 };
}

// The row of the curve view 150 high that the stroke takes for a curve value v.
float rowOf (float v)
{
    // 0 dB lies on row 75 and full deflection is 69 rows either way, so v = 1 (18 dB) gives row 6,
    // v = -1 gives row 144, and 9 dB (v = 0.5) gives 40.5. Values past the ends are held there, as
    // the drawing does.
    return 75.0f - juce::jlimit (-1.0f, 1.0f, v) * 69.0f;
}

// Holds one page for the length of a test. The table tests reuse it from row to row, so a row
// starts from whatever the row before it left behind.
class MasterPageTest : public PageDriver
{
protected:
    MasterPageTest()
    {
        // The page member is already built when this body runs. The refresh makes the controls
        // take up the current parameter values before the first gesture or repaint count.
        show (page);
        page.refresh();
    }

    // The value in the parameter's own units (dB, ms, a choice index), not the host's 0 to 1.
    float raw (int g) { return proc.globalRaw[g]->load(); }

    // Writes the eight gains straight to the raw values, with no gesture and no host notification.
    // It relies on eq1 to eq8 having consecutive ids. The curve does not follow until the next
    // page.refresh().
    void setGains (const trvui::EqGains& gains)
    {
        for (int i = 0; i < 8; ++i)
            proc.globalRaw[G::eq1 + i]->store (gains[(size_t) i]);
    }

    trvui::CurveView& curveView() { return at<trvui::CurveView> (kCurve); }

    trvui::MasterPage page { ctx };
};

// Performs one gesture per row and checks three things: the value written, the text shown, and
// that no other global moved. The order of the rows matters: "eq on" undoes "eq off", and "eq3
// flattened" needs the -4.5 dB set by the earlier eq3 row, otherwise a double click that did
// nothing would pass.
TEST_F (MasterPageTest, EveryControlWritesItsGlobalParameter)
{
    const struct
    {
        const char* what;
        juce::Point<int> control;
        // Drag amounts are in units of mouse travel, positive for up. 220 units cover a knob's
        // whole range: for a band that is 30 dB, so 11 units give 1.5 dB and 110 take it from 0 to
        // 15. The 220-unit rows run into the end of the range.
        Gesture gesture;
        int param;
        float expected;
        // What the control displays afterwards; for the two on/off buttons it is their lit state.
        const char* text;
    } rows[] = {
        { "eq off", kEqOn, { Gesture::Click }, G::eqon, 0, "unlit" },
        { "eq on", kEqOn, { Gesture::Click }, G::eqon, 1, "lit" },
        { "eq1", band (0), { Gesture::Drag, 11 }, G::eq1, 1.5f, "+1.5 dB" },
        { "eq2", band (1), { Gesture::Drag, 22 }, G::eq2, 3, "+3.0 dB" },
        { "eq3", band (2), { Gesture::Drag, -33 }, G::eq3, -4.5f, "-4.5 dB" },
        { "eq4", band (3), { Gesture::Drag, 44 }, G::eq4, 6, "+6.0 dB" },
        { "eq5", band (4), { Gesture::Drag, -55 }, G::eq5, -7.5f, "-7.5 dB" },
        { "eq6", band (5), { Gesture::Drag, 66 }, G::eq6, 9, "+9.0 dB" },
        { "eq7", band (6), { Gesture::Drag, -77 }, G::eq7, -10.5f, "-10.5 dB" },
        { "eq8", band (7), { Gesture::Drag, 110 }, G::eq8, 15, "+15.0 dB" },
        { "eq3 flattened", band (2), { Gesture::DoubleClick }, G::eq3, 0, "0.0 dB" },
        { "compressor off", kCompOn, { Gesture::Click }, G::compon, 0, "unlit" },
        { "mode", kMode, { Gesture::Wheel, 1 }, G::compmode, 3, "Pump" },
        { "sidechain", kSidechain, { Gesture::Wheel, 2 }, G::compsc, 2, "Track 2" },
        { "threshold", compKnob (0), { Gesture::Drag, -22 }, G::compthr, -14.8f, "-14.8 dB" },
        { "ratio", compKnob (1), { Gesture::Drag, 220 }, G::compratio, 20, "20.0:1" },
        { "attack", compKnob (2), { Gesture::Drag, -220 }, G::compatk, 0.1f, "0.1 ms" },
        { "release", compKnob (3), { Gesture::Drag, 220 }, G::comprel, 1000, "1000 ms" },
        { "makeup", compKnob (4), { Gesture::Drag, 22 }, G::compgain, 2.4f, "2.4 dB" },
        { "mix", compKnob (5), { Gesture::Drag, -22 }, G::compmix, 0.9f, "90%" },
        { "filter", kFilter, { Gesture::Drag, -22 }, G::mfilter, -0.2f, "-20%" },
        { "drive", kDrive, { Gesture::Drag, 44 }, G::mdrive, 0.2f, "20%" },
        { "master", kMaster, { Gesture::Drag, -22 }, G::master, 0.65f, "65%" },
    };
    float before[trv::kNumGlobalParams];
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Taken afresh for each row, because earlier rows have moved other globals on purpose.
        for (int g = 0; g < trv::kNumGlobalParams; ++g)
            before[g] = raw (g);
        perform (r.control, r.gesture);
        // A tolerance is needed here since the value goes through the 0 to 1 range and back. The
        // untouched globals below are compared exactly, as nothing should have written to them.
        EXPECT_NEAR (raw (r.param), r.expected, 1.0e-4f);
        EXPECT_EQ (shown (r.control), r.text);
        for (int g = 0; g < trv::kNumGlobalParams; ++g)
            EXPECT_TRUE (g == r.param || raw (g) == before[g]) << "global " << g << " moved";
    }
}

// The parameter and its raw value are set separately, to show which of them the click goes by. In
// the third row the parameter is 0 but the raw value reads 0.7: a toggle based on the parameter
// would turn it to 1, while the expected result is 0 with an empty log.
TEST_F (MasterPageTest, OnButtonsSwitchInsideOneGestureAndNotAtAll)
{
    // A raw value that already reads as the target (the parameter set behind its raw value's back)
    // makes the click write nothing.
    const struct
    {
        juce::Point<int> button;
        int param;
        // In order: the parameter's value before the click, the raw value the button sees, and the
        // parameter's value after the click.
        float from, rawSeen, after;
        const char* log;
    } rows[] = {
        { kEqOn, G::eqon, 1, 1, 0, "begin set end" },
        { kEqOn, G::eqon, 0, 0, 1, "begin set end" },
        { kCompOn, G::compon, 0, 0.7f, 0, "" },
        { kCompOn, G::compon, 1, 0.2f, 1, "" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (caption (r.button) + " " + juce::String (r.param) + " from " + juce::String (r.from));
        auto& param = *proc.globalParams[r.param];
        // The host call takes a normalised value, hence the conversion.
        param.setValueNotifyingHost (param.convertTo0to1 (r.from));
        // This must follow the parameter change, which can update the raw value itself and would
        // wipe out the mismatch the last two rows depend on.
        proc.globalRaw[r.param]->store (r.rawSeen);
        // Created after the setup so that the setup's own parameter change is not in the log.
        GestureLog log (proc);
        perform (r.button, { Gesture::Click });
        EXPECT_EQ (log.of (param), r.log);
        EXPECT_EQ (param.convertFrom0to1 (param.getValue()), r.after);
    }
}

// Finds each control by the centre of its expected box and then compares the full bounds, so a
// control that is shifted or resized fails even if it still covers that point.
TEST_F (MasterPageTest, ControlsSitWhereTheyShouldWithTheirCaptionsAndHoverTexts)
{
    const struct
    {
        juce::Rectangle<int> box;
        const char *caption, *help;
    } rows[] = {
        { { 536, 4, 54, 18 }, "ON", "Switches the master equalizer in and out." },
        { { 10, 26, 580, 150 }, "", "" },
        { { 44, 188, 64, 74 }, "50", "Low shelf." },
        { { 108, 188, 64, 74 }, "110", "Bass." },
        { { 172, 188, 64, 74 }, "250", "Low mids." },
        { { 236, 188, 64, 74 }, "630", "Mids." },
        { { 300, 188, 64, 74 }, "1.6k", "Upper mids." },
        { { 364, 188, 64, 74 }, "4k", "Presence." },
        { { 428, 188, 64, 74 }, "8k", "Highs." },
        { { 492, 188, 64, 74 }, "13k", "High shelf (air)." },
        { { 946, 4, 54, 18 }, "ON", "Switches the master compressor in and out." },
        { { 618, 26, 120, 36 }, "MODE", "Clean, Punch (lets the hit through), Glue, Pump (ducks hard) or Crush." },
        { { 748, 26, 140, 36 }, "SIDECHAIN", "What the compressor listens to. Pick the kick track for classic pumping." },
        { { 616, 76, 64, 74 }, "THRESH", "Level above which the compressor works." },
        { { 680, 76, 64, 74 }, "RATIO", "How hard it squeezes." },
        { { 744, 76, 64, 74 }, "ATTACK", "How fast it clamps down." },
        { { 808, 76, 64, 74 }, "RELEASE", "How fast it lets go." },
        { { 872, 76, 64, 74 }, "MAKEUP", "Gain after compression." },
        { { 936, 76, 64, 74 }, "MIX", "Blend of dry and compressed (parallel compression)." },
        { { 618, 166, 382, 30 }, "", "Gain reduction: how many dB the compressor is turning the mix down right now." },
        { { 1028, 26, 64, 74 }, "FILTER", "One-knob DJ filter: left = low-pass, right = high-pass, centre = off." },
        { { 1092, 26, 64, 74 }, "DRIVE", "Analog-style saturation on the whole mix." },
        { { 1176, 26, 64, 74 }, "MASTER", "Overall output level." },
        { { 1028, 120, 302, 34 }, "", "Output level, left and right." },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.help);
        const auto centre = r.box.getCentre();
        EXPECT_EQ (at (centre).getBounds(), r.box);
        EXPECT_EQ (caption (centre), r.caption);
        EXPECT_EQ (at (centre).getProperties()["help"].toString(), r.help);
        // Buttons, choice boxes, meters and the curve give a null cast here and skip the style
        // check.
        if (auto* k = dynamic_cast<trvui::Knob*> (&at (centre)))
        {
            EXPECT_EQ (k->style, trvui::Knob::OnPage);
        }
    }
    // The captions and bounds above don't tell the control types apart, so the three custom views
    // are checked by type.
    EXPECT_NE (dynamic_cast<trvui::CurveView*> (&at (kCurve)), nullptr);
    EXPECT_NE (dynamic_cast<trvui::GrMeter*> (&at (kGr)), nullptr);
    EXPECT_NE (dynamic_cast<trvui::OutMeter*> (&at (kOut)), nullptr);

    const struct
    {
        juce::Rectangle<int> box;
        const char* title;
    } sections[] = { { { 0, 0, 600, 346 }, "EQUALIZER  -  8 BANDS" },
                     { { 608, 0, 402, 346 }, "COMPRESSOR" },
                     { { 1018, 0, 322, 346 }, "FILTER  /  DRIVE  /  OUTPUT" } };
    // A fatal check, because the loop below indexes the page's list by the expected count and
    // would read past its end if the page had fewer sections. The notes below are guarded in the
    // same way.
    ASSERT_EQ (page.getSections().size(), std::size (sections));
    for (size_t i = 0; i < std::size (sections); ++i)
    {
        EXPECT_EQ (page.getSections()[i].box, sections[i].box);
        EXPECT_EQ (page.getSections()[i].title, sections[i].title);
    }

    const struct
    {
        juce::Rectangle<int> box;
        const char* text;
    } notes[] = {
        { { 10, 300, 400, 30 }, "Double-click a band to flatten it." },
        { { 618, 212, 382, 124 },
          "SIDECHAIN: pick a track (usually the kick) and the whole mix ducks around it. Pump mode exaggerates it. "
          "Audio Input lets an outside signal drive the compressor.\n\n"
          "Modes: Clean, Punch (lets the hit through), Glue, Pump, Crush." },
        { { 1028, 168, 302, 170 },
          "The master filter is one knob: left of centre is a low-pass, right is a high-pass. DRIVE saturates the "
          "whole mix.\n\nSignal path: tracks and sends > EQ > compressor > filter > drive > volume.\n\n"
          "Each track can also leave on its own stereo output (TRACK page, OUTPUT): enable the 8 extra outputs in "
          "your host." },
    };
    ASSERT_EQ (page.getNotes().size(), std::size (notes));
    for (size_t i = 0; i < std::size (notes); ++i)
    {
        EXPECT_EQ (page.getNotes()[i].box, notes[i].box);
        EXPECT_EQ (page.getNotes()[i].text, notes[i].text);
        EXPECT_EQ (page.getNotes()[i].size, 11.5f);
        EXPECT_FALSE (page.getNotes()[i].bright);
    }
}

// A value entry's menu id is its value plus one, as a popup menu reports 0 when dismissed: picking
// 5 stores 4, "Crush". The reset entry sits in a menu of its own under kResetId. Each reset row
// follows a row that left the box on another value (0 for the mode, 9 for the sidechain), so the
// reset has something to undo.
TEST_F (MasterPageTest, ModeAndSidechainMenusListTheirChoicesAndSetTheChosenOne)
{
    const struct
    {
        juce::Point<int> box;
        int param;
        juce::StringArray items;
        int pick;
        float expected;
        const char* text;
    } rows[] = {
        { kMode, G::compmode, { "1 Clean", "2 Punch", "3 Glue", "4 Pump", "5 Crush" }, 5, 4, "Crush" },
        { kMode, G::compmode, { "1 Clean", "2 Punch", "3 Glue", "4 Pump", "5 Crush" }, 1, 0, "Clean" },
        { kMode, G::compmode, { "10001 Reset to default" }, trvui::ChoiceBox::kResetId, 2, "Glue" },
        { kSidechain, G::compsc,
          { "1 Self", "2 Track 1", "3 Track 2", "4 Track 3", "5 Track 4", "6 Track 5", "7 Track 6", "8 Track 7",
            "9 Track 8", "10 Audio Input" },
          10, 9, "Audio Input" },
        { kSidechain, G::compsc, { "10001 Reset to default" }, trvui::ChoiceBox::kResetId, 0, "Self" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text);
        auto& box = at<trvui::ChoiceBox> (r.box);
        // The picked id also decides which of the two menus the row's items are compared with.
        const bool lockMenu = r.pick == trvui::ChoiceBox::kResetId;
        EXPECT_EQ (menuItems (lockMenu ? box.lockMenu() : box.valueMenu()), r.items);
        // Hands over the id as if the popup had closed with it; no menu is opened.
        box.menuResult (r.pick);
        page.refresh();
        EXPECT_EQ (raw (r.param), r.expected);
        EXPECT_EQ (box.valueText(), r.text);
        EXPECT_EQ (ctx.valueText, r.text);

        // The value menu ticks the entry now chosen, and only that one.
        juce::StringArray ticked;
        // Kept in a variable because the iterator walks this object and needs it to outlive the
        // loop.
        const auto menu = box.valueMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
        EXPECT_EQ (ticked, juce::StringArray (r.text));
    }
}

// The curve at a few drawn columns against sines run through the engine's own band filters: the
// response measured from their output, and the row the stroke takes there.
TEST_F (MasterPageTest, CurveFollowsTheEngineFiltersAtTheDrawnColumns)
{
    const struct
    {
        const char* what;
        trvui::EqGains gains;
    } cases[] = {
        { "bass", { 6, 4, 0, 0, 0, 0, 0, 0 } },
        { "scoop and presence", { 0, 0, 0, -9, -6, 3, 0, 0 } },
        { "no lows, air", { -12, 0, 0, 0, 0, 0, 5, 12 } },
        { "every band", { 3, -2, 4, -5, 6, -7, 8, -9 } },
    };
    constexpr double rate = 48000.0;
    // The view is 580 wide with a margin of 4 on each side, so drawn column k lies at image column
    // 4 + k.
    constexpr int n = 572; // the view's drawn columns: its width less 8
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setGains (c.gains);
        page.refresh();
        const auto image = render (curveView());

        for (const int k : { 19, 56, 136, 257, 330, 410, 515, 560 })
        {
            // The axis is logarithmic from 20 Hz at k = 0 to 20 kHz at k = n. Column 19 is about
            // 25 Hz, 257 about 446 Hz and 560 about 17.3 kHz.
            const double hz = 20.0 * std::pow (1000.0, (double) k / n);
            // New filters for every column, so nothing left ringing from the previous sine gets
            // into this measurement.
            trv::Biquad bands[8];
            for (int b = 0; b < 8; ++b)
                trv::setBand (bands[b], b, c.gains[(size_t) b], (float) rate);
            // Two seconds at 48 kHz, with an amplitude of 0.1. The sample buffer is then filtered
            // in place, each sample passing through all eight bands in series, so their gains in
            // dB add up.
            auto x = mono_test::sine (hz, rate, 96000, 0.1f);
            for (auto& s : x)
                for (auto& q : bands)
                    s = q.step (s, 0);
            // Only the second half is measured, after the filters have had a second to settle.
            // Dividing by 0.1 / sqrt 2, the RMS of the input sine, makes unchanged level 0 dB; an
            // output RMS of twice that reads about 6.02 dB.
            const double measuredDb = 20.0 * std::log10 (mono_test::rms (x, 48000, 96000) / (0.1 / std::sqrt (2.0)));

            // The response comes back in units of 18 dB, hence the 18 in the next check.
            const float v = trvui::eqResponse (c.gains, (float) k / (float) n);
            EXPECT_NEAR (18.0 * v, measuredDb, 0.05) << hz << " Hz";
            // Half a row is added to get from a pixel's index to its centre. One row is worth 18 /
            // 69, about 0.26 dB, so this tolerance is much coarser than the one on the response
            // itself.
            EXPECT_NEAR (strokeRow (image, 4 + k) + 0.5f, rowOf (v), 1.5f) << "column " << 4 + k;
        }
    }
}

// The limit applies to each band's gain by its size, with 0.05 itself included: eight bands at
// 0.04 give a flat line, while a single band at 0.05 or -0.05 counts. In the last two rows no band
// exceeds 15 dB, so only the sum of neighbouring bands can pass 18.
TEST_F (MasterPageTest, CurveLeavesOutBandsUnderFiveHundredthsOfADecibelAndClampsAtEighteen)
{
    constexpr float kPastTop = 99.0f; // anywhere beyond +18 dB
    // Position of 1600 Hz on the 20 Hz to 20 kHz axis: 1600 / 20 = 80, and ln 80 / ln 1000 is
    // about 0.634. That is the centre of the fifth band, where its gain shows in full. In the same
    // way 0.3656 is 250 Hz and 0.867 about 8 kHz.
    const float kAt1600Hz = (float) (std::log (80.0) / std::log (1000.0));
    const struct
    {
        const char* what;
        trvui::EqGains gains;
        float x, expectedDb;
    } rows[] = {
        { "all flat", { 0, 0, 0, 0, 0, 0, 0, 0 }, 0.5f, 0.0f },
        { "all flat, low end", { 0, 0, 0, 0, 0, 0, 0, 0 }, 0.0f, 0.0f },
        { "0.04 dB left out", { 0.04f, 0.04f, 0.04f, 0.04f, 0.04f, 0.04f, 0.04f, -0.04f }, kAt1600Hz, 0.0f },
        { "0.05 dB taken in", { 0, 0, 0, 0, 0.05f, 0, 0, 0 }, kAt1600Hz, 0.05f },
        { "-0.05 dB taken in", { 0, 0, 0, 0, -0.05f, 0, 0, 0 }, kAt1600Hz, -0.05f },
        { "bands add up past +18", { 0, 15, 15, 15, 0, 0, 0, 0 }, 0.3656f, kPastTop },
        { "and below -18", { 0, 0, 0, 0, 0, -15, -15, -15 }, 0.867f, -kPastTop },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const float v = trvui::eqResponse (r.gains, r.x);
        // The response function itself does not clamp, so past the limit the value must exceed 1;
        // it is the drawing, checked below, that stops at the edge.
        if (std::abs (r.expectedDb) == kPastTop)
            EXPECT_GT (r.expectedDb > 0 ? v : -v, 1.0f);
        else
            EXPECT_NEAR (18.0f * v, r.expectedDb, 0.01f);

        // Drawn: along the centre line, or along the top or bottom edge where it goes past 18 dB.
        setGains (r.gains);
        page.refresh();
        // x = 0 gives column 4, the first one drawn, and x = 0.5 gives column 290.
        const int column = 4 + juce::roundToInt (r.x * 572.0f);
        EXPECT_NEAR (strokeRow (render (curveView()), column) + 0.5f, rowOf (v), 1.5f);
    }
}

// Two settings whose weighted sums of the gains are equal still redraw: the view compares the gains.
TEST_F (MasterPageTest, CurveRedrawsWhenAnyBandMovesAndOnlyThen)
{
    // The last two rows must not redraw. 3.0000002f is stored as a float slightly above 3, so an
    // exact comparison would redraw there: the view has to allow a tiny difference, yet still
    // react to 0.01 dB.
    const struct
    {
        const char* what;
        trvui::EqGains from, to;
        bool redraws;
    } rows[] = {
        { "8 dB of band 1 for 1 dB of band 2", { 8, 0, 0, 0, 0, 0, 0, 0 }, { 0, 1, 0, 0, 0, 0, 0, 0 }, true },
        { "15 dB of band 1 for 1 dB of band 3", { 0, 0, 1, 0, 0, 0, 0, 0 }, { 15, 0, 0, 0, 0, 0, 0, 0 }, true },
        { "band 2 up, band 1 down by eight times", { 0, 0, 0, 0, 0, 0, 0, 0 }, { -8, 1, 0, 0, 0, 0, 0, 0 }, true },
        { "a hundredth of a dB", { 3, 0, 0, 0, 0, 0, 0, 0 }, { 3.01f, 0, 0, 0, 0, 0, 0, 0 }, true },
        { "under a millionth of a dB", { 3, 0, 0, 0, 0, 0, 0, 0 }, { 3.0000002f, 0, 0, 0, 0, 0, 0, 0 }, false },
        { "nothing", { 0, 4, 0, 0, 0, 0, 0, -2 }, { 0, 4, 0, 0, 0, 0, 0, -2 }, false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        setGains (r.from);
        // Lets the view take up the starting gains first, so their redraw is not counted.
        page.refresh();
        auto& repaints = countRepaints (curveView());
        // Installing the counter causes a repaint of its own, which must not count.
        repaints = 0;
        setGains (r.to);
        page.refresh();
        // The second refresh sees the same gains again. A view that failed to remember what it
        // last drew would repaint twice.
        page.refresh();
        EXPECT_EQ (repaints, r.redraws ? 1 : 0);
        stopCounting (curveView());
    }
}

// The curve shows the gains whether or not the equaliser is in circuit, so the click must cause no
// repaint and a fresh rendering must put the stroke on the same rows.
TEST_F (MasterPageTest, SwitchingTheEqualiserOffLeavesTheCurveAsItIs)
{
    setGains ({ 6, 0, -4, 0, 0, 3, 0, 9 });
    page.refresh();
    const auto on = render (curveView());
    auto& repaints = countRepaints (curveView());
    repaints = 0;
    perform (kEqOn, { Gesture::Click });
    // Makes sure the click really switched it off; otherwise an unchanged curve would prove
    // nothing.
    ASSERT_EQ (raw (G::eqon), 0.0f);
    EXPECT_EQ (repaints, 0);
    stopCounting (curveView());
    const auto off = render (curveView());
    for (const int k : { 10, 100, 300, 500 })
        EXPECT_EQ (strokeRow (off, 4 + k), strokeRow (on, 4 + k)) << k;
}

// The drawn bar's right end: the last column of the meter's row y that holds bar colour.
int barEnd (const juce::Image& image, int y)
{
    // Stays -1 when the row holds no bar at all, which the tests use to check for an empty meter.
    int end = -1;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto c = image.getPixelAt (x, y);
        // Strong red that clearly outweighs blue. Greys and whites have nearly equal channels and
        // do not match, so text and background are left out.
        if (c.getRed() > 150 && c.getRed() > c.getBlue() + 60)
            end = x;
    }
    return end;
}

// The bar's fraction is 1 + dB / 48, held between 0 and 1. A peak of 0.5 is -6.02 dB and fills
// 0.875 of the bar; 0.1 is -20 dB and fills 0.583. A peak of 3 stops at full scale, and a peak of
// 0, which has no finite level in dB, has to give an empty bar.
TEST_F (MasterPageTest, OutputMeterSpansMinus48To0dBFSFromTheEnginesPeaks)
{
    // The peak at the bottom of the scale, about 0.004.
    const float floor = std::pow (10.0f, -48.0f / 20.0f);
    const struct
    {
        float left, right, expectedL, expectedR;
    } rows[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f },
        { 1.0f, 3.0f, 1.0f, 1.0f },
        { floor, floor * 0.5f, 0.0f, 0.0f },
        { 0.5f, 0.1f, 1.0f - 6.0206f / 48.0f, 1.0f - 20.0f / 48.0f },
        { 0.001f, 0.25f, 0.0f, 1.0f - 12.0412f / 48.0f },
    };
    auto& meter = at<trvui::OutMeter> (kOut);
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.left) + " / " + juce::String (r.right));
        // No audio is processed in this test, so the stored peaks stay put until the refresh reads
        // them.
        ctx.engine->outLevelL.store (r.left);
        ctx.engine->outLevelR.store (r.right);
        page.refresh();
        EXPECT_NEAR (meter.left(), r.expectedL, 1.0e-4f);
        EXPECT_NEAR (meter.right(), r.expectedR, 1.0e-4f);

        // The bars as drawn: 298 units at full scale, from x = 2; nothing at all when empty.
        const auto image = render (meter);
        const float fractions[] = { r.expectedL, r.expectedR };
        for (int c = 0; c < 2; ++c)
        {
            // Row 8 crosses the left channel's bar and row 25 the right one's.
            const int end = barEnd (image, c == 0 ? 8 : 25);
            if (fractions[c] < 0.01f)
                EXPECT_EQ (end, -1) << "channel " << c;
            else
                EXPECT_NEAR (end + 1, 2.0f + 298.0f * fractions[c], 1.5f) << "channel " << c;
        }
    }
}

// The steps build on each other, since a meter repaints according to how far it has moved from
// what it showed before. The output meter must ignore 0.0007 of its bar and follow 0.005, about
// 1.5 pixels; the reduction meter must ignore 0.04 dB and follow 0.06 dB. The last step repeats
// the one before it and repaints neither.
TEST_F (MasterPageTest, MetersRepaintOnlyForMovesWorthAPixel)
{
    auto& out = at<trvui::OutMeter> (kOut);
    auto& gr = at<trvui::GrMeter> (kGr);
    const struct
    {
        float peakL, peakR, reduction;
        bool outRepaints, grRepaints;
    } steps[] = {
        { 0.5f, 0.5f, -3.0f, true, true },
        { 0.5f * 1.004f, 0.5f, -3.04f, false, false },     // 0.0007 of the bar, 0.04 dB
        { 0.5f, 0.5f * std::pow (10.0f, 0.24f / 20.0f), -3.0f, true, false }, // 0.005 of the bar
        { 0.5f, 0.5f * std::pow (10.0f, 0.24f / 20.0f), -3.06f, false, true },
        { 0.5f, 0.5f * std::pow (10.0f, 0.24f / 20.0f), -3.06f, false, false },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.peakL) + " " + juce::String (s.peakR) + " " + juce::String (s.reduction));
        auto& outCount = countRepaints (out);
        auto& grCount = countRepaints (gr);
        // Cleared after both counters are in place and before the new levels are stored, so only
        // this step's refresh is counted.
        outCount = grCount = 0;
        ctx.engine->outLevelL.store (s.peakL);
        ctx.engine->outLevelR.store (s.peakR);
        ctx.engine->gainReduction.store (s.reduction);
        page.refresh();
        EXPECT_EQ (outCount, s.outRepaints ? 1 : 0);
        EXPECT_EQ (grCount, s.grRepaints ? 1 : 0);
        stopCounting (out);
        stopCounting (gr);
    }
}

// The sign of the reduction is ignored: -3.5 and 3.5 read alike. The bar is full at 20 dB, but the
// text is not limited, so -25 shows "25.0 dB" beside a full bar. At 3.5 dB the bar fills 0.175 and
// ends near 2 + 66 = 68.
TEST_F (MasterPageTest, GainReductionMeterShowsHowFarTheMixIsTurnedDown)
{
    const struct
    {
        float reduction;
        const char* text;
        float bar;
    } rows[] = {
        { -3.5f, "GAIN REDUCTION  3.5 dB", 3.5f / 20.0f },
        { 3.5f, "GAIN REDUCTION  3.5 dB", 3.5f / 20.0f },
        { -25.0f, "GAIN REDUCTION  25.0 dB", 1.0f },
        { -20.0f, "GAIN REDUCTION  20.0 dB", 1.0f },
        { -12.34f, "GAIN REDUCTION  12.3 dB", 12.34f / 20.0f },
        { 0.0f, "GAIN REDUCTION  0.0 dB", 0.0f },
    };
    auto& meter = at<trvui::GrMeter> (kGr);
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text);
        ctx.engine->gainReduction.store (r.reduction);
        page.refresh();
        EXPECT_EQ (meter.text(), r.text);
        EXPECT_NEAR (meter.fraction(), r.bar, 1.0e-5f);
        // The bar, under the 13-unit text line, 378 units at full reduction.
        const int end = barEnd (render (meter), 21);
        if (r.bar < 0.01f)
            EXPECT_EQ (end, -1);
        else
            EXPECT_NEAR (end + 1, 2.0f + 378.0f * r.bar, 1.5f);
    }
}

// Hits played through the processor with the compressor working hard: both meters show what the
// engine reports.
TEST_F (MasterPageTest, MetersShowWhatTheEngineReportsWhilePlaying)
{
    constexpr int block = 512;
    proc.prepareToPlay (48000.0, block);
    // A low threshold and a high ratio make the hits drive the compressor well into reduction. The
    // first entry names the pair type, which the other two take over.
    for (const auto& [g, v] : { std::pair { G::compon, 1.0f }, { G::compthr, -40.0f }, { G::compratio, 20.0f } })
        proc.globalParams[g]->setValueNotifyingHost (proc.globalParams[g]->convertTo0to1 (v));
    // The block is processed in place, so the buffer needs room for whichever is larger, the
    // inputs or the outputs.
    juce::AudioBuffer<float> buffer (juce::jmax (proc.getTotalNumInputChannels(), proc.getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    auto& out = at<trvui::OutMeter> (kOut);
    auto& gr = at<trvui::GrMeter> (kGr);

    float loudest = 0.0f, deepest = 0.0f;
    for (int i = 0; i < 40; ++i)
    {
        // Sets the low eight bits of the play mask at blocks 0, 10, 20 and 30, about every 107 ms,
        // so the levels rise and fall while the meters are watched.
        if (i % 10 == 0)
            ctx.engine->playMask.fetch_or (0xff);
        // The buffer still holds the last block's output, which would otherwise go back in as
        // input.
        buffer.clear();
        proc.processBlock (buffer, midi);
        page.refresh();
        const float l = ctx.engine->outLevelL.load(), r = ctx.engine->outLevelR.load();
        const float reduction = ctx.engine->gainReduction.load();
        // The meters may lag the engine by a move too small to repaint, so they are compared
        // within that margin: 0.004 of the output bar, and 0.05 dB of the 20 dB reduction scale.
        EXPECT_NEAR (out.left(), trvui::OutMeter::fraction (l), 0.004f);
        EXPECT_NEAR (out.right(), trvui::OutMeter::fraction (r), 0.004f);
        EXPECT_NEAR (gr.fraction(), std::min (std::abs (reduction) / 20.0f, 1.0f), 0.05f / 20.0f);
        loudest = std::max (loudest, out.left());
        deepest = std::max (deepest, gr.fraction());
    }
    // Guards against a silent run, in which the meters and the engine would agree at zero
    // throughout. The output must have gone above -24 dBFS (half of 48 dB) and the reduction past
    // 2 dB (a tenth of 20).
    EXPECT_GT (loudest, 0.5f);
    EXPECT_GT (deepest, 0.1f);
    proc.releaseResources();
}
} // namespace
