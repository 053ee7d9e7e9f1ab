// Checks the EFFECTS page through its real controls: mouse events at page coordinates, results read back
// from the processor's parameters and the project.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "editor/Knob.h"
#include "editor/MenuItems.h"
#include "editor/pages/ChoiceBox.h"
#include "editor/pages/FxPage.h"
#include "editor/pages/PageFixture.h"
#include "model/Names.h"

namespace
{
namespace GlobalParam = trv::GlobalParam;
namespace TrackParam = trv::TrackParam;

// All three are indices from zero, so kTrack 2 is the track that the page's titles call T3.
constexpr int kPattern = 3, kTrack = 2, kStep = 6;

// Page points of the controls; bus is 1 or 2.
int busX (int bus)
{
    // Bus 2 repeats the layout of bus 1 shifted by 448, which is the section width of 440 plus a
    // gap of 8.
    return bus == 1 ? 0 : 448;
}
juce::Point<int> typeBox (int bus) { return { busX (bus) + 100, 40 }; }
// j runs from 0 to 3 in steps of 64 pixels: the fourth knob of bus 2 is at x = 448 + 42 + 192 =
// 682.
juce::Point<int> paramKnob (int bus, int j) { return { busX (bus) + 42 + 64 * j, 105 }; }
juce::Point<int> returnKnob (int bus) { return { busX (bus) + 310, 105 }; }
// t is the track from 0 to 7. The last knob is at 34 + 53 * 7 = 405 from the bus's left edge,
// still inside the 440 wide section.
juce::Point<int> sendKnob (int bus, int t) { return { busX (bus) + 34 + 53 * t, 213 }; }
// These controls exist once, so their points are absolute page coordinates. kCascade lies in the
// section of bus 1.
const juce::Point<int> kCascade { 374, 105 }, kInGain { 938, 59 }, kInsType { 971, 150 }, kAmount { 1078, 161 },
    kParam { 1142, 161 }, kDrive { 1206, 161 };

// Reaches the page's controls by position instead of by member, so a test also fails when a
// control has moved or is covered by another. The helpers read and write the processor directly,
// which lets a test compare what the page shows with what is really stored, or change a value
// behind the page's back.
class FxPageTest : public PageFixture<trvui::FxPage>
{
protected:
    FxPageTest() : PageFixture (kPattern, kTrack) {}

    // Refers to the track inside the project, not to the copy in ctx.seq. Writing through it
    // stands for a change that didn't come from the page.
    trv::TrackSeq& liveTrack() { return proc.project->patterns[kPattern].tracks[kTrack]; }
    trv::Step& liveStep() { return liveTrack().steps[kStep]; }

    // A cast to a reference throws std::bad_cast when another kind of component lies at the point,
    // so a misplaced control ends the test instead of being used as the wrong type.
    trvui::Knob& knob (juce::Point<int> p) { return dynamic_cast<trvui::Knob&> (at (p)); }
    trvui::ChoiceBox& box (juce::Point<int> p) { return dynamic_cast<trvui::ChoiceBox&> (at (p)); }

    // Every raw parameter value, tracks first.
    std::vector<float> allRaw() const
    {
        // The order is all parameters of track 0, then of track 1 and so on, then the globals.
        // rawIndex computes positions from the same order, so the two must change together.
        std::vector<float> v;
        for (const auto& track : proc.trackRaw)
            for (const auto* raw : track)
                v.push_back (raw->load());
        for (const auto* raw : proc.globalRaw)
            v.push_back (raw->load());
        return v;
    }
    // Where parameter p's value lies in allRaw.
    size_t rawIndex (const juce::RangedAudioParameter* p) const
    {
        // Parameters are matched by address. Parameter k of track t lies at t * kNumTrackParams +
        // k, and the globals follow after the last track.
        for (size_t t = 0; t < (size_t) trv::kNumTracks; ++t)
            for (size_t k = 0; k < (size_t) trv::kNumTrackParams; ++k)
                if (proc.trackParams[t][k] == p)
                    return t * (size_t) trv::kNumTrackParams + k;
        for (size_t g = 0; g < (size_t) trv::kNumGlobalParams; ++g)
            if (proc.globalParams[g] == p)
                return (size_t) (trv::kNumTracks * trv::kNumTrackParams) + g;
        // The largest size_t is not below any vector's size, so the caller's ASSERT_LT stops an
        // unknown parameter before it is used as an index.
        return (size_t) -1;
    }

    void setBusType (int bus, float type)
    {
        // Stores straight into the raw value, past the parameter's range and its normalised form.
        // This lets tests use values such as 400 or -30; the page takes them up at its next
        // refresh.
        proc.globalRaw[bus == 1 ? GlobalParam::fx1type : GlobalParam::fx2type]->store (type);
    }
};

// Each control moves exactly its own parameter, as a change gesture, and shows the value it wrote.
TEST_F (FxPageTest, EveryControlWritesItsOwnParameterAsAGesture)
{
    const auto global = [this] (int g) { return proc.globalParams[g]; };
    const auto track = [this] (int t, int k) { return proc.trackParams[t][k]; };
    // One control with the input given to it and what must follow: the raw value, the text shown
    // and the number of complete begin/set/end gestures.
    struct Row
    {
        juce::String control;
        juce::Point<int> at;
        Gesture gesture;
        juce::RangedAudioParameter* param;
        float expected;
        juce::String text;
        int gestures;
    };
    // A drag of 220 spans a range of 0 to 1, so 22 adds 0.1: AMOUNT goes from 0.5 to 0.6. A wheel
    // notch moves a type by one entry, so three notches take FX1 from 1, Hall, to 4, Shimmer. A
    // drag is one gesture as a whole, while each notch is a gesture of its own. A parameter has
    // only one row, so no row starts from a value that another has left.
    std::vector<Row> rows {
        { "FX1 type", typeBox (1), { Gesture::Wheel, 3 }, global (GlobalParam::fx1type), 4, "Shimmer", 3 },
        { "FX1 P1", paramKnob (1, 0), { Gesture::Drag, 22 }, global (GlobalParam::fx1p1), 0.6f, "60%", 1 },
        { "FX1 P2", paramKnob (1, 1), { Gesture::Drag, -44 }, global (GlobalParam::fx1p2), 0.3f, "30%", 1 },
        { "FX1 P3", paramKnob (1, 2), { Gesture::Drag, 66 }, global (GlobalParam::fx1p3), 0.8f, "80%", 1 },
        { "FX1 P4", paramKnob (1, 3), { Gesture::Drag, -66 }, global (GlobalParam::fx1p4), 0.0f, "0%", 1 },
        { "FX1 RETURN", returnKnob (1), { Gesture::Drag, -22 }, global (GlobalParam::fx1ret), 0.6f, "60%", 1 },
        { "FX1>FX2", kCascade, { Gesture::Drag, 44 }, global (GlobalParam::fx1to2), 0.2f, "20%", 1 },
        { "FX2 type", typeBox (2), { Gesture::Wheel, -2 }, global (GlobalParam::fx2type), 6, "Cloud", 2 },
        { "FX2 P1", paramKnob (2, 0), { Gesture::Drag, -22 }, global (GlobalParam::fx2p1), 0.54f, "54%", 1 },
        { "FX2 P2", paramKnob (2, 1), { Gesture::Drag, 11 }, global (GlobalParam::fx2p2), 0.5f, "50%", 1 },
        { "FX2 P3", paramKnob (2, 2), { Gesture::Drag, 110 }, global (GlobalParam::fx2p3), 1.0f, "100%", 1 },
        { "FX2 P4", paramKnob (2, 3), { Gesture::Drag, -33 }, global (GlobalParam::fx2p4), 0.35f, "35%", 1 },
        { "FX2 RETURN", returnKnob (2), { Gesture::Drag, 22 }, global (GlobalParam::fx2ret), 0.8f, "80%", 1 },
        { "IN GAIN", kInGain, { Gesture::Drag, 22 }, global (GlobalParam::ingain), 1.2f, "120%", 1 },
        { "insert type", kInsType, { Gesture::Wheel, 2 }, track (kTrack, TrackParam::instype), 2, "Crush", 2 },
        { "AMOUNT", kAmount, { Gesture::Drag, 22 }, track (kTrack, TrackParam::insamt), 0.6f, "60%", 1 },
        { "PARAM", kParam, { Gesture::Drag, -44 }, track (kTrack, TrackParam::insparam), 0.3f, "30%", 1 },
        { "DRIVE", kDrive, { Gesture::Drag, 33 }, track (kTrack, TrackParam::drive), 0.15f, "15%", 1 },
    };
    for (const int bus : { 1, 2 })
        for (int t = 0; t < trv::kNumTracks; ++t)
        {
            const int k = bus == 1 ? TrackParam::fx1 : TrackParam::fx2;
            // Gives the sixteen sends different targets, 0.05 to 0.40 on bus 1 and 0.45 to 0.80 on
            // bus 2, so swapped knobs can't pass. Multiples of 0.05 are whole pixels: 0.05 * 220 =
            // 11, so rounding costs no accuracy.
            const float v = 0.05f * (float) (t + 1) + (bus == 2 ? 0.4f : 0.0f);
            rows.push_back ({ "FX" + juce::String (bus) + " send T" + juce::String (t + 1), sendKnob (bus, t),
                              { Gesture::Drag, juce::roundToInt (v * 220.0f) }, track (t, k), v,
                              juce::String (juce::roundToInt (v * 100.0f)) + "%", 1 });
        }

    // The factory kit sends some tracks already: start every send from zero.
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (const int k : { TrackParam::fx1, TrackParam::fx2 })
            proc.trackParams[t][k]->setValueNotifyingHost (0.0f);

    // Created after the sends have been zeroed, so that this preparation happens before logging
    // starts.
    GestureLog log (proc);
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.control);
        // Emptied for each row, because the log is compared as a whole string and must hold this
        // row's gestures only.
        log.events.clear();
        auto before = allRaw();
        perform (r.at, r.gesture);
        auto after = allRaw();
        const auto i = rawIndex (r.param);
        ASSERT_LT (i, after.size());
        EXPECT_NEAR (after[i], r.expected, 1.0e-4f);
        EXPECT_EQ (shown (r.at), r.text);
        juce::StringArray expectedLog;
        for (int n = 0; n < r.gestures; ++n)
            expectedLog.add ("begin set end");
        EXPECT_EQ (log.of (*r.param), expectedLog.joinIntoString (" "));
        // Copies the one permitted change into the old values. The comparison of the whole vectors
        // then fails only if some other parameter moved, and it can be exact because untouched
        // values keep their bits.
        before[i] = after[i];
        EXPECT_EQ (after, before) << "another parameter moved";
    }
}

// The four captions, their value-message titles and the description follow each bus's type, whichever
// way the type changed: the host for bus 1, the page's menu for bus 2.
TEST_F (FxPageTest, CaptionsTitlesAndDescriptionFollowEachBusType)
{
    // The position in this table is the type's value, so the rows must stay in the order of
    // Names::sendTypes. The size check below catches a missing or an added row, but not two that
    // are swapped.
    const struct
    {
        const char* name;
        const char* captions[4];
        const char* about;
    } types[] = {
        { "Room", { "SIZE", "DECAY", "DAMP", "PRE-DLY" }, "Room: a small, tight space." },
        { "Hall", { "SIZE", "DECAY", "DAMP", "MOD" }, "Hall: a large, smooth reverb." },
        { "Plate", { "SIZE", "DECAY", "DAMP", "MOD" }, "Plate: bright and dense, classic on snares." },
        { "Spring", { "TENSION", "DECAY", "TONE", "BOING" }, "Spring: boingy tank reverb." },
        { "Shimmer", { "SIZE", "DECAY", "DAMP", "SHIMMER" }, "Shimmer: reverb with octave-up feedback." },
        { "Gated Verb", { "SIZE", "GATE", "DAMP", "THRESH" }, "Gated Verb: big reverb cut off abruptly, the 80s snare sound." },
        { "Cloud", { "SIZE", "DECAY", "DAMP", "MOD" }, "Cloud: huge, slow, modulated wash." },
        { "Stereo Delay", { "TIME", "FEEDBACK", "TONE", "OFFSET" }, "Stereo Delay: tempo-synced, separate left/right times." },
        { "Ping-Pong", { "TIME", "FEEDBACK", "TONE", "WIDTH" }, "Ping-Pong: echoes bounce left and right." },
        { "Tape Echo", { "TIME", "FEEDBACK", "TONE", "WOW" }, "Tape Echo: warm, wobbly repeats." },
        { "Dub Echo", { "TIME", "FEEDBACK", "FILTER", "DIRT" }, "Dub Echo: filtered, saturated feedback that can run away." },
        { "Multi-Tap", { "TIME", "FEEDBACK", "TONE", "TILT" }, "Multi-Tap: a rhythmic cluster of taps." },
        { "Reverse Delay", { "TIME", "FEEDBACK", "TONE", "WIDTH" }, "Reverse Delay: echoes play backwards." },
        { "Pitch Delay", { "TIME", "FEEDBACK", "TONE", "PITCH" }, "Pitch Delay: each repeat shifts in pitch." },
        { "Chorus", { "RATE", "DEPTH", "FEEDBACK", "WIDTH" }, "Chorus: thickens and widens." },
        { "Flanger", { "RATE", "DEPTH", "FEEDBACK", "WIDTH" }, "Flanger: jet-plane sweeps." },
        { "Phaser", { "RATE", "DEPTH", "FEEDBACK", "WIDTH" }, "Phaser: swirling notches." },
        { "Ring Mod", { "FREQ", "LFO", "TONE", "STEREO" }, "Ring Mod: metallic, clangorous tones." },
        { "Overdrive", { "DRIVE", "TONE", "BIAS", "LOW CUT" }, "Overdrive: parallel saturation." },
        { "Wavefolder", { "FOLD", "TONE", "SYMMETRY", "LOW CUT" }, "Wavefolder: harsh harmonic folding." },
        { "Bitcrusher", { "RATE", "BITS", "TONE", "JITTER" }, "Bitcrusher: lo-fi grit." },
        { "Resonator", { "PITCH", "DECAY", "CHORD", "DAMP" }, "Resonator: tuned comb filters that ring like strings." },
    };
    ASSERT_EQ (std::size (types), (size_t) trv::Names::sendTypes.size());

    // The defaults first: Hall on bus 1, Ping-Pong on bus 2.
    const int defaults[] = { 1, 8 };
    for (const int bus : { 1, 2 })
    {
        EXPECT_EQ (shown (typeBox (bus)), types[defaults[bus - 1]].name);
        EXPECT_EQ (caption (paramKnob (bus, 0)), types[defaults[bus - 1]].captions[0]);
        // Notes are found by position: 1 is the description of bus 1 and 4 that of bus 2, in the
        // order that the test of sections and notes lists them.
        EXPECT_EQ (page.getNotes()[bus == 1 ? 1 : 4].text, types[defaults[bus - 1]].about);
    }

    // Bus 1 is changed through the host's interface, which takes values from 0 to 1. This is why
    // the type goes through convertTo0to1 in the loop.
    auto& fx1type = *proc.globalParams[GlobalParam::fx1type];
    for (int type = 0; type < (int) std::size (types); ++type)
    {
        const auto& row = types[type];
        SCOPED_TRACE (row.name);
        // Bus 2 runs the type before, so a caption left from bus 1 would show.
        const int other = (type + 21) % 22;
        // Menu ids are the index plus one, since a popup menu reports 0 when it is dismissed. For
        // type 0 the other bus gets type 21, Resonator, through id 22.
        fx1type.setValueNotifyingHost (fx1type.convertTo0to1 ((float) type));
        box (typeBox (2)).menuResult (other + 1);
        // The host's change doesn't come through the page's own controls, so a refresh has to
        // bring captions and notes up to date before they are read.
        page.refresh();

        EXPECT_EQ (shown (typeBox (1)), row.name);
        EXPECT_EQ (shown (typeBox (2)), types[other].name);
        EXPECT_EQ (page.getNotes()[1].text, row.about);
        EXPECT_EQ (page.getNotes()[4].text, types[other].about);
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ (caption (paramKnob (1, j)), row.captions[j]) << j;
            EXPECT_EQ (caption (paramKnob (2, j)), types[other].captions[j]) << j;
            // Clicking a knob posts its title to the context, which shows that the title follows
            // the type as well as the caption does. The lookup takes page coordinates, while the
            // click position has the page's origin added.
            click (at (paramKnob (1, j)), (paramKnob (1, j) + kPageOrigin).toFloat());
            EXPECT_EQ (ctx.valueLabel, juce::String ("FX1 ") + row.captions[j]) << j;
            click (at (paramKnob (2, j)), (paramKnob (2, j) + kPageOrigin).toFloat());
            EXPECT_EQ (ctx.valueLabel, juce::String ("FX2 ") + types[other].captions[j]) << j;
        }
    }
}

// The type is the raw value rounded, halves to even, and clamped to the 22 effects.
TEST_F (FxPageTest, TypeValuesOutsideTheTableRoundAndClamp)
{
    // Rounding comes before clamping: 21.6 becomes 22 and then 21, and -0.7 becomes -1 and then 0.
    // The two halves go different ways, 2.5 down to 2, Plate, and 3.5 up to 4, Shimmer.
    const struct
    {
        float raw;
        const char* name;
        const char* firstCaption;
        const char* about;
    } cases[] = {
        { 21.6f, "Resonator", "PITCH", "Resonator: tuned comb filters that ring like strings." },
        { 400.0f, "Resonator", "PITCH", "Resonator: tuned comb filters that ring like strings." },
        { -0.7f, "Room", "SIZE", "Room: a small, tight space." },
        { -30.0f, "Room", "SIZE", "Room: a small, tight space." },
        { 2.5f, "Plate", "SIZE", "Plate: bright and dense, classic on snares." },
        { 3.5f, "Shimmer", "SIZE", "Shimmer: reverb with octave-up feedback." },
        { 13.4f, "Pitch Delay", "TIME", "Pitch Delay: each repeat shifts in pitch." },
        // Beyond an int: the page clamps before it casts (the box's text is the binding's and not checked).
        { 3.0e9f, nullptr, "PITCH", "Resonator: tuned comb filters that ring like strings." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw);
        for (const int bus : { 1, 2 })
        {
            setBusType (bus, c.raw);
            page.refresh();
            // A null name skips the check of the box's text, and the null test has to come first
            // so that the comparison never sees the null pointer.
            EXPECT_TRUE (c.name == nullptr || shown (typeBox (bus)) == c.name) << shown (typeBox (bus));
            EXPECT_EQ (caption (paramKnob (bus, 0)), c.firstCaption);
            EXPECT_EQ (page.getNotes()[bus == 1 ? 1 : 4].text, c.about);
        }
    }
}

// Each type box lists its effects in order with the current one ticked; choosing one sets it and posts
// its name.
TEST_F (FxPageTest, TypeMenusListTheirEffectsAndTickTheCurrentOne)
{
    // The current values are the defaults 1 and 8 for the buses, and 5 for the insert as stored
    // below. The chosen ones include both the first and the last entry of the send list, where an
    // index that is off by one would show.
    const struct
    {
        const char* box;
        juce::Point<int> at;
        const juce::StringArray& names;
        std::atomic<float>* raw;
        int current, chosen;
        const char* title;
    } boxes[] = {
        { "FX1", typeBox (1), trv::Names::sendTypes, proc.globalRaw[GlobalParam::fx1type], 1, 21, "FX1 Type" },
        { "FX2", typeBox (2), trv::Names::sendTypes, proc.globalRaw[GlobalParam::fx2type], 8, 0, "FX2 Type" },
        { "insert", kInsType, trv::Names::insertTypes, proc.trackRaw[kTrack][TrackParam::instype], 5, 6, "T3 Insert FX" },
    };
    proc.trackRaw[kTrack][TrackParam::instype]->store (5);
    page.refresh();
    for (const auto& b : boxes)
    {
        SCOPED_TRACE (b.box);
        // The menu is built before anything is chosen, so its tick must stand at the current entry
        // and not at the chosen one.
        const auto menu = box (b.at).valueMenu();
        juce::StringArray expected;
        // menuItems puts an item's id before its text, so this checks the ids together with the
        // names: entry 0 must have id 1.
        for (int i = 0; i < b.names.size(); ++i)
            expected.add (juce::String (i + 1) + " " + b.names[i]);
        EXPECT_EQ (menuItems (menu), expected);
        int i = 0;
        // Comparing each item with b.current proves both that the right entry is ticked and that
        // no other one is.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++i)
            EXPECT_EQ (it.getItem().isTicked, i == b.current) << i;

        // Ids start at 1, so FX1's choice of entry 21 is sent as 22, while the value stored must
        // be 21 again.
        box (b.at).menuResult (b.chosen + 1);
        EXPECT_EQ (b.raw->load(), (float) b.chosen);
        EXPECT_EQ (shown (b.at), b.names[b.chosen]);
        EXPECT_EQ (ctx.valueLabel, b.title);
        EXPECT_EQ (ctx.valueText, b.names[b.chosen]);
    }
}

// A type change relabels the knobs and swaps the description, but leaves the four values alone; a poll
// repaints only the type box, the knobs whose caption changed and the page behind the description.
TEST_F (FxPageTest, ATypeChangeRelabelsWithoutTouchingTheValuesAndRepaintsOnlyThat)
{
    // Brings the page up to date before the watching starts, so that differences left from setting
    // up aren't counted as repaints.
    page.refresh();
    watchRepaints();
    // Reads the range from the first FX1 parameter to the FX2 return, which relies on their order
    // in GlobalParam. The type of bus 2 lies within that range and is skipped, because the test
    // changes it on purpose.
    const auto values = [this] {
        std::vector<float> v;
        for (int g = GlobalParam::fx1p1; g <= GlobalParam::fx2ret; ++g)
            if (g != GlobalParam::fx2type)
                v.push_back (proc.globalRaw[g]->load());
        return v;
    };

    // Called only to empty the list. Each call returns what was repainted since the last one, so
    // the refresh that follows is measured alone.
    repainted();
    page.refresh();
    EXPECT_TRUE (repainted().isEmpty());

    const auto before = values();
    setBusType (1, 17); // Hall to Ring Mod: all four captions change
    page.refresh();
    auto list = repainted();
    // The page itself belongs to the set because the description is painted on it and isn't a
    // child component.
    juce::Array<juce::Component*> expected { &page, &at (typeBox (1)) };
    for (int j = 0; j < 4; ++j)
        expected.add (&at (paramKnob (1, j)));
    for (auto* c : expected)
        EXPECT_TRUE (list.contains (c)) << c->getProperties()["help"].toString();
    // With every expected component found above, an equal count means that nothing else was
    // repainted.
    EXPECT_EQ (list.size(), expected.size());
    EXPECT_EQ (values(), before);

    setBusType (2, 7); // Ping-Pong to Stereo Delay: only the fourth caption changes
    page.refresh();
    list = repainted();
    // Three are the page, the type box and the fourth knob. TIME, FEEDBACK and TONE are the same
    // for both delays, so their knobs must stay untouched.
    EXPECT_EQ (list.size(), 3);
    // The cast gives the braced list a single element type. Without it the page's pointer and the
    // component pointers would differ, and the type of the list couldn't be deduced.
    for (auto* c : { (juce::Component*) &page, &at (typeBox (2)), &at (paramKnob (2, 3)) })
        EXPECT_TRUE (list.contains (c));
    EXPECT_EQ (values(), before);

}

// The sends always address their own track; the insert controls follow the selected track.
TEST_F (FxPageTest, SendsAddressFixedTracksAndTheInsertFollowsTheSelection)
{
    // Gives the tracks different drives and mostly different inserts, so that the text shown tells
    // which track the page reads. With seven insert types, track 7 wraps round to 0, Off, and is
    // told from track 0 by its drive of 70%.
    for (int t = 0; t < trv::kNumTracks; ++t)
    {
        proc.trackRaw[t][TrackParam::instype]->store ((float) (t % 7));
        proc.trackRaw[t][TrackParam::drive]->store (0.1f * (float) t);
    }
    // This send grows by 0.05 in each of the six cases. Starting from zero it ends near 0.3, so no
    // drag is cut short at the top of the range.
    proc.trackParams[5][TrackParam::fx2]->setValueNotifyingHost (0.0f);
    // A selection outside the tracks is clamped to the nearest one: -2 acts on track 0 and 12 on
    // track 7.
    const struct
    {
        int selected, track;
        const char* insert;
        const char* drive;
    } cases[] = { { 0, 0, "Off", "0%" }, { 5, 5, "Comb", "50%" }, { 7, 7, "Off", "70%" },
                  { -2, 0, "Off", "0%" }, { 12, 7, "Off", "70%" }, { 3, 3, "Fold", "30%" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        proc.engine.selTrack.store (c.selected);
        page.refresh();
        EXPECT_EQ (shown (kInsType), c.insert);
        EXPECT_EQ (shown (kDrive), c.drive);

        // Read again for each case, because the send keeps what the earlier cases added, while the
        // amount is put back at the end of the loop.
        const float send = proc.trackRaw[5][TrackParam::fx2]->load();
        const float amount = proc.trackRaw[c.track][TrackParam::insamt]->load();
        // The same knob must move track 5's send whichever track is selected, while the AMOUNT
        // knob after it must reach the selected track.
        perform (sendKnob (2, 5), { Gesture::Drag, 11 });
        perform (kAmount, { Gesture::Drag, -11 });
        EXPECT_NEAR (proc.trackRaw[5][TrackParam::fx2]->load(), send + 0.05f, 1.0e-4f);
        EXPECT_NEAR (proc.trackRaw[c.track][TrackParam::insamt]->load(), amount - 0.05f, 1.0e-4f);
        for (int t = 0; t < trv::kNumTracks; ++t)
            EXPECT_TRUE (t == c.track || proc.trackRaw[t][TrackParam::insamt]->load() == 0.5f) << t;
        // Restores the 0.5 that the loop above expects of every track but the current one. Without
        // it the next case would find this track at 0.45 and fail.
        proc.trackParams[c.track][TrackParam::insamt]->setValueNotifyingHost (0.5f);
    }
}

// Link targets of the knobs: a send links its own track's send and, as a second target, the selected
// track's; the insert knobs link the selected track's parameter; the bus knobs their global parameter.
TEST_F (FxPageTest, KnobMenusOfferTheirControllerLinkTargets)
{
    const juce::String link = "MIDI controller: link a knob to ";
    // The number before an item is its id, not its position. Id 2, which removes a lock, is absent
    // here because no step is picked.
    const juce::StringArray global { "1 Reset to default", "---", "3 " + link + "this knob" };
    const juce::StringArray selected { "1 Reset to default", "---", "3 " + link + "this knob (it follows the selected track)" };
    const juce::StringArray send { "1 Reset to default", "---", "5 " + link + "this knob on whichever track is selected",
                                   "3 " + link + "this track only" };
    // first is the code that menu id 3 must queue and second the one for id 5. A second of 0 marks
    // a knob that has no such item.
    struct Row
    {
        juce::String knob;
        juce::Point<int> at;
        const juce::StringArray& menu;
        int first, second;
    };
    std::vector<Row> rows {
        { "FX1 P1", paramKnob (1, 0), global, 3011, 0 },  { "FX1 P4", paramKnob (1, 3), global, 3014, 0 },
        { "FX2 P1", paramKnob (2, 0), global, 3018, 0 },  { "FX2 P4", paramKnob (2, 3), global, 3021, 0 },
        { "FX1 RETURN", returnKnob (1), global, 3015, 0 }, { "FX2 RETURN", returnKnob (2), global, 3022, 0 },
        { "FX1>FX2", kCascade, global, 3016, 0 },         { "IN GAIN", kInGain, global, 3044, 0 },
        { "AMOUNT", kAmount, selected, 1032, 0 },         { "PARAM", kParam, selected, 1033, 0 },
        { "DRIVE", kDrive, selected, 1029, 0 },
    };
    // A send's own code counts tracks in hundreds: T3 on bus 2 gives 2000 + 200 + 7 + 2 = 2209,
    // and the selected track's variant of it is 1009.
    for (const int bus : { 1, 2 })
        for (int t = 0; t < trv::kNumTracks; ++t)
            rows.push_back ({ "FX" + juce::String (bus) + " T" + juce::String (t + 1), sendKnob (bus, t), send,
                              2000 + 100 * t + 7 + bus, 1000 + 7 + bus });
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.knob);
        EXPECT_EQ (menuItems (knob (r.at).buildMenu()), r.menu);
        for (const auto& [id, code] : { std::pair { 3, r.first }, std::pair { 5, r.second } })
        {
            if (code == 0)
                continue;
            // Emptied before each choice, so that a size of exactly 1 proves that this choice
            // queued one request.
            proc.learnQueue.clear();
            knob (r.at).menuResult (id);
            ASSERT_EQ (proc.learnQueue.size(), 1u);
            EXPECT_EQ (proc.learnQueue.front(), code);
            EXPECT_TRUE (proc.engine.learn.load());
            // Switched off again, or the check of the flag would pass on the next choice even if
            // that one didn't start learning.
            proc.engine.learn.store (false);
        }
    }
}

TEST_F (FxPageTest, ControlsCarryTheirCaptionsAndHoverTexts)
{
    struct Row
    {
        juce::String control;
        juce::Point<int> at;
        juce::String caption, help;
    };
    const char* ordinals[] = { "First", "Second", "Third", "Fourth" };
    // Together with the rows added below, this table has to name every control of the page. The
    // count at the end compares it with the page's children, so a new control needs a row here.
    std::vector<Row> rows {
        { "FX1 type", typeBox (1), "TYPE", "Effect on send bus 1. 22 effects." },
        { "FX2 type", typeBox (2), "TYPE", "Effect on send bus 2. 22 effects." },
        { "FX1 RETURN", returnKnob (1), "RETURN", "Level of FX1 in the mix." },
        { "FX2 RETURN", returnKnob (2), "RETURN", "Level of FX2 in the mix." },
        { "FX1>FX2", kCascade, "FX1>FX2", "Cascades the output of FX1 into FX2." },
        { "IN GAIN", kInGain, "IN GAIN", "Level of the audio input." },
        { "insert type", kInsType, "INSERT", "Per-track insert effect. Lock it per step to make effects part of the rhythm." },
        { "AMOUNT", kAmount, "AMOUNT", "Strength of the insert effect." },
        { "PARAM", kParam, "PARAM", "Tone / frequency / time of the insert effect." },
        { "DRIVE", kDrive, "DRIVE", "Analog-style overdrive before the filter." },
    };
    for (const int bus : { 1, 2 })
    {
        const juce::String fx = "FX" + juce::String (bus);
        // The expected captions are taken from entries 1 and 8 of the label table, the default
        // types Hall and Ping-Pong. They hold only while the test leaves both types alone.
        for (int j = 0; j < 4; ++j)
            rows.push_back ({ fx + " P" + juce::String (j + 1), paramKnob (bus, j), bus == 1 ? trv::Names::sendParamLabels[1][j] : trv::Names::sendParamLabels[8][j],
                              ordinals[j] + juce::String (" ") + fx + " control." });
        for (int t = 0; t < trv::kNumTracks; ++t)
            rows.push_back ({ fx + " T" + juce::String (t + 1), sendKnob (bus, t), "T" + juce::String (t + 1),
                              "How much of this track goes to send effect " + juce::String (bus) + "." });
    }
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.control);
        EXPECT_EQ (caption (r.at), r.caption);
        EXPECT_EQ (at (r.at).getProperties()["help"].toString(), r.help);
    }
    // 2 type boxes, 8 parameters, 2 returns, the cascade, 16 sends, IN GAIN and the 4 insert controls.
    EXPECT_EQ (page.getNumChildComponents(), (int) rows.size());
}

TEST_F (FxPageTest, SectionsAndNotesSayWhatTheBusesInputAndInsertDo)
{
    // The columns are 8 pixels apart: 440 + 8 = 448 and 448 + 440 + 8 = 896. The last is 4 wider
    // and ends at 1340.
    const juce::Rectangle<int> sections[] = { { 0, 0, 440, 346 }, { 448, 0, 440, 346 }, { 896, 0, 444, 346 } };
    const char* titles[] = { "FX1  -  SEND BUS 1", "FX2  -  SEND BUS 2", "AUDIO INPUT  /  SELECTED TRACK" };
    // An assertion instead of an expectation, because the loop indexes the page's sections by the
    // size of this table.
    ASSERT_EQ (page.getSections().size(), std::size (sections));
    for (size_t i = 0; i < std::size (sections); ++i)
    {
        EXPECT_EQ (page.getSections()[i].box, sections[i]);
        EXPECT_EQ (page.getSections()[i].title, titles[i]);
    }

    // The order of the notes matters beyond this test: other tests read the two type descriptions
    // at positions 1 and 4.
    expectNotes ({
        { { 10, 158, 300, 14 }, 10.5f, true, "SENDS TO FX1  (lock them per step for throws)" },
        { { 10, 262, 420, 76 }, 11.5f, false, "Hall: a large, smooth reverb." },
        { { 792, 72, 90, 70 }, 10.5f, false,
          "Both buses share the same 22 effects. FX1>FX2 on the left cascades the first bus into this one." },
        { { 458, 158, 300, 14 }, 10.5f, true, "SENDS TO FX2  (lock them per step for throws)" },
        { { 458, 262, 420, 76 }, 11.5f, false, "Ping-Pong: echoes bounce left and right." },
        { { 980, 26, 350, 70 }, 11.5f, false,
          "Put the AUDIO INPUT instrument on any track to run live audio through that track's filter, insert effect "
          "and both sends. It can also be the compressor's sidechain (MASTER page), or be sampled (REC, right-click)." },
        { { 906, 112, 300, 14 }, 10.5f, true, "INSERT FX ON THE SELECTED TRACK" },
        { { 906, 214, 424, 120 }, 11.5f, false,
          "Six insert effects per track (Drive, Crush, Fold, Ring, Comb, Punch). Like every track parameter the type "
          "and amounts can be locked per step, so effects become part of the rhythm." },
    });

    // Bus 2 has no cascade knob: right of its RETURN lies the note.
    EXPECT_EQ (page.getComponentAt (juce::Point<int> (822, 105)), &page);
}

// With a step picked, the selected track's send and insert controls lock the step instead of moving the
// parameter; the lock menu takes the lock off again.
TEST_F (FxPageTest, WithAPickedStepTrackControlsLockTheStep)
{
    // The refresh after picking the step lets the controls take up the new target before they are
    // moved.
    ctx.pickedStep = kStep;
    page.refresh();
    // Kept to show later that locking left these two parameters as they were. The third belongs to
    // track 4, whose send must still move.
    const float amountBefore = proc.trackRaw[kTrack][TrackParam::insamt]->load();
    const float sendBefore = proc.trackRaw[kTrack][TrackParam::fx1]->load();
    const float otherSend = proc.trackRaw[4][TrackParam::fx1]->load();

    // Each edit starts from the parameter's value and stores the result as a lock: AMOUNT from 0.5
    // by 44 / 220 gives 0.7, and three notches take the insert from Off to 3, Fold.
    perform (kAmount, { Gesture::Drag, 44 });
    perform (sendKnob (1, kTrack), { Gesture::Drag, 66 });
    perform (kInsType, { Gesture::Wheel, 3 });
    perform (sendKnob (1, 4), { Gesture::Drag, 22 });

    // Stops here if the count is wrong, since the loop reads three slots. Locks stand in the order
    // in which they were made.
    ASSERT_EQ (liveStep().lockCount, 3);
    const trv::ParamLock expected[] = { { TrackParam::insamt, 0.7f }, { TrackParam::fx1, 0.3f }, { TrackParam::instype, 3.0f } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (liveStep().locks[i].param, expected[i].param) << i;
        EXPECT_NEAR (liveStep().locks[i].value, expected[i].value, 1.0e-4f) << i;
    }
    EXPECT_EQ (proc.trackRaw[kTrack][TrackParam::insamt]->load(), amountBefore);
    EXPECT_EQ (proc.trackRaw[kTrack][TrackParam::fx1]->load(), sendBefore);
    // Another track's send is no lock of this step: it moves its parameter.
    EXPECT_NEAR (proc.trackRaw[4][TrackParam::fx1]->load(), otherSend + 0.1f, 1.0e-4f);
    EXPECT_TRUE (box (kInsType).isLocked());
    EXPECT_EQ (shown (kInsType), "Fold");

    // The value menu and the lock menu both answer through menuResult. Ids from 10001 up keep the
    // lock commands apart from the values, whose ids are the index plus one.
    const auto menu = menuItems (box (kInsType).lockMenu());
    EXPECT_EQ (menu, juce::StringArray ({ "10001 Reset to default", "10002 Remove this lock from the step" }));
    box (kInsType).menuResult (trvui::ChoiceBox::kRemoveLockId);
    // On a knob the command that removes the lock has id 2, unlike the box's constant above.
    knob (kAmount).menuResult (2);
    // The locks before and after the send's have gone, and the one that is left must move up to
    // slot 0, so the list has no gaps.
    EXPECT_EQ (liveStep().lockCount, 1);
    EXPECT_EQ (liveStep().locks[0].param, TrackParam::fx1);
    EXPECT_FALSE (box (kInsType).isLocked());
    // With the lock removed the box shows the track's parameter again. It is still Off, because
    // the wheel wrote to the step alone.
    EXPECT_EQ (shown (kInsType), "Off");
}

// An edit from the page while a step is picked keeps what reached the live step since the context's copy
// was taken (a recorded hit, a knob lock from the faceplate), and leaves the copy showing both.
TEST_F (FxPageTest, LockEditsKeepChangesMadeToTheLiveStepSinceTheCopy)
{
    // behind changes the live step without telling the page, and edit then works through a
    // control. locks is the number that must remain when both have taken effect.
    const struct
    {
        const char* name;
        std::function<void()> behind;
        std::function<void()> edit;
        int locks;
    } rows[] = {
        { "recorded lock, then AMOUNT", [this] { liveStep().addLock (TrackParam::cutoff, 900.0f); },
          [this] { perform (kAmount, { Gesture::Drag, 22 }); }, 2 },
        { "recorded hit, then send", [this] { liveStep().on = 1; }, [this] { perform (sendKnob (2, kTrack), { Gesture::Drag, 22 }); }, 1 },
        { "recorded lock, then insert type", [this] { liveStep().addLock (TrackParam::pan, -0.5f); },
          [this] { perform (kInsType, { Gesture::Wheel, 1 }); }, 2 },
        { "recorded lock, then the lock removed", [this] { liveStep().addLock (TrackParam::res, 0.9f); },
          [this] { knob (kDrive).menuResult (2); }, 1 },
    };
    // An edit that wrote the whole copied step back would undo behind. In the first row that would
    // leave one lock instead of two.
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        // Starts each row from an empty track, since locks left by the row before would add to the
        // count.
        liveTrack() = trv::TrackSeq();
        // The lock to be removed has to be there before the copy is taken, so that the page knows
        // of it when the menu command arrives.
        if (juce::String (r.name).endsWith ("removed"))
            liveStep().addLock (TrackParam::drive, 0.4f);
        ctx.pickedStep = kStep;
        // The copy is taken here, before behind runs, and is not reloaded before the edit. This
        // order is what makes the copy out of date at the moment of the edit.
        ctx.reloadSeq();
        page.refresh();
        r.behind();
        r.edit();
        EXPECT_EQ (liveStep().lockCount, r.locks);
        EXPECT_EQ (ctx.seq.steps[kStep].lockCount, liveStep().lockCount);
        // Compares slot by slot, so the copy must agree with the live step in the order of the
        // locks as well as in their values.
        for (int i = 0; i < liveStep().lockCount; ++i)
        {
            EXPECT_EQ (ctx.seq.steps[kStep].locks[i].param, liveStep().locks[i].param) << i;
            EXPECT_EQ (ctx.seq.steps[kStep].locks[i].value, liveStep().locks[i].value) << i;
        }
        // This is the check that matters for the recorded hit, which sets the step's on flag and
        // adds no lock.
        EXPECT_EQ (ctx.seq.steps[kStep].on, liveStep().on);
    }
}
} // namespace
