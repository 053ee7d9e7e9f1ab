// The track columns and their rack tiles: clicks, the knobs' bindings, MODEL with ALT, what a tile shows
// (locked values, mute, hit flash) and the repaints of the poll.
#include "EditorFixture.h"
#include "PollChecks.h"

#include <cmath>

#include "editor/Palette.h"
#include "editor/TrackColumn.h"
#include "model/Instruments.h"

namespace
{
// Sets eight track columns at their faceplate positions and drives them from both sides. Tests
// change parameters, engine fields or the shared ctx, call refresh as the editor's poll would, and
// then read what the tile reports, its rendered pixels or its repaint count. Mouse input takes the
// other way: a design point is resolved to a component by componentAt, so a test also fails when
// something else covers the spot. Changes reach the tiles at a poll, so a refresh has to come
// between setting a value and checking what is shown.
class TrackColumnTest : public EditorFixture
{
protected:
    TrackColumnTest()
    {
        for (int t = 0; t < 8; ++t)
        {
            // The callback only records the track, where the faceplate's root would also select it
            // and toggle a page. A tile click in these tests therefore leaves the selection alone.
            columns.add (new trvui::TrackColumn (ctx, t, [this] (int track) { picks.push_back (track); }));
            place (*columns[t], { 28 + 168 * t, 52, 168, 388 });
        }
        // The first poll takes in the starting state, so that what later polls show or repaint
        // comes from the test's own changes.
        ctx.selectTrack (0);
        refreshAll();
    }

    void refreshAll()
    {
        for (auto* c : columns)
            c->refresh();
    }

    float raw (int track, int k) const { return proc.trackRaw[track][k]->load(); }
    void setRaw (int track, int k, float v)
    {
        // v is in plain units, such as an instrument number. It goes in normalised, the way a host
        // sets it, and raw reads it back in plain units.
        auto& p = *proc.trackParams[track][k];
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    }

    // Design point of a spot inside column t.
    static juce::Point<float> inColumn (int t, float x, float y) { return { 28.0f + 168.0f * t + x, 52.0f + y }; }
    // Design centre of the dial of a knob of column t at its column-local top-left corner.
    static juce::Point<float> dial (int t, juce::Point<int> knobAt)
    {
        // The offsets lead from the knob's corner to the middle of its dial, 32 being half the
        // knob's width of 64. MODEL of column 2, at (12, 2), gives x = 28 + 336 + 12 + 32 = 408
        // and y = 52 + 2 + 24 = 78.
        return inColumn (t, static_cast<float> (knobAt.x) + 32.0f, static_cast<float> (knobAt.y) + 24.0f);
    }

    // Drags the knob under `from` upwards by `pixels`.
    void dragUp (juce::Point<float> from, float pixels)
    {
        // A failed ASSERT returns from this helper only; the calling test carries on and its own
        // checks then fail as well.
        auto* knob = componentAt (from);
        ASSERT_NE (knob, nullptr);
        down (*knob, from);
        // Screen y grows downwards, hence the minus sign. A negative pixels value drags down and
        // lowers the knob.
        drag (*knob, from.translated (0.0f, -pixels));
        up (*knob, from.translated (0.0f, -pixels));
    }

    juce::OwnedArray<trvui::TrackColumn> columns;
    std::vector<int> picks;
};


// The ids and texts of a menu's items, separators as "-".
juce::StringArray itemsOf (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    // The iterator stays on the top level, so the items of a submenu would not be listed. It has
    // no current item until next has returned true.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.add (item.isSeparator ? juce::String ("-") : juce::String (item.itemID) + " " + item.text);
    }
    return items;
}

// The centre of the tile's icon, where the kick icon's filled dot is.
constexpr int kIconX = 39, kIconY = 19;
} // namespace

TEST_F (TrackColumnTest, KnobsAreBoundToTheirTracksParameters)
{
    // The first, a middle and the last track; with 7 the neighbour (t + 1) % 8 wraps round to
    // track 0.
    for (int t : { 0, 5, 7 })
    {
        for (int k = 0; k < 10; ++k)
        {
            const int param = trvui::TrackColumn::order[k];
            // Two knobs to a row, five rows: k = 7 is the right-hand knob of the fourth row, at x
            // 92 and y 65 + 64 * 3 = 257.
            const juce::Point<int> at { k % 2 == 0 ? 12 : 92, 65 + 64 * (k / 2) };
            auto* knob = columns[t]->knobs[k];
            EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (at.x, at.y, 64, 62)) << k;
            // linkId names the parameter on this one track, linkId2 the same parameter without a
            // track. Parameter 3 of track 5 would be 2503 and 1003.
            EXPECT_EQ (knob->bind.linkId, 2000 + 100 * t + param) << k;
            EXPECT_EQ (knob->bind.linkId2, 1000 + param) << k;
            EXPECT_EQ (knob->style, trvui::Knob::Track);

            // Starting at the minimum leaves the whole range above, so the upward drag can't be
            // swallowed by the end stop.
            setRaw (t, param, trv::trackDef (param).min);
            const float other = raw ((t + 1) % 8, param);
            dragUp (dial (t, at), 55.0f);
            EXPECT_GT (raw (t, param), trv::trackDef (param).min) << "track " << t << " knob " << k;
            EXPECT_EQ (raw ((t + 1) % 8, param), other) << "track " << t << " knob " << k;
        }
    }
    EXPECT_TRUE (picks.empty());

    // Both link targets, so a controller can follow the selected track or stay on this one.
    EXPECT_EQ (itemsOf (columns[6]->knobs[9]->buildMenu()),
               juce::StringArray ({ "1 Reset to default", "-",
                                    "5 MIDI controller: link a knob to this knob on whichever track is selected",
                                    "3 MIDI controller: link a knob to this track only" }));
}

TEST_F (TrackColumnTest, AltTurnsModelIntoTheMutationKnob)
{
    auto& column = *columns[3];
    auto& model = *column.modelKnob;
    EXPECT_EQ (model.getBounds(), juce::Rectangle<int> (12, 2, 64, 60));
    // ALT goes on, off and on again, so that the knob is seen to change its binding in both
    // directions and not just once.
    const struct
    {
        bool alt;
        int param;
        const char* caption;
        const char* help;
    } cases[] = {
        { true, 1, "MUTATION", "MUTATION: 12 variations of this track's instrument." },
        { false, 0, "MODEL", "MODEL: picks the instrument on this track. 50 instruments; any of them on any track. ALT + turn = mutation." },
        { true, 1, "MUTATION", "MUTATION: 12 variations of this track's instrument." },
    };
    for (const auto& c : cases)
    {
        ctx.alt = c.alt;
        column.refresh();
        EXPECT_EQ (model.bind.linkId, 2300 + c.param);
        EXPECT_EQ (model.bind.linkId2, 1000 + c.param);
        // The label is called on the next line, and calling an empty function would throw.
        ASSERT_TRUE (model.bind.label);
        EXPECT_EQ (model.bind.label(), c.caption);
        EXPECT_EQ (model.getProperties()["help"].toString(), c.help);

        // The knob is dragged once per row, so both values go back to a known start before they
        // are compared.
        setRaw (3, 0, 10.0f);
        setRaw (3, 1, 0.0f);
        dragUp (dial (3, { 12, 2 }), 30.0f);
        // Comparing two truth values checks both directions at once. With ALT the instrument must
        // still be 10 and the mutation must have left 0; without ALT it is the other way round.
        EXPECT_EQ (raw (3, 0) != 10.0f, c.param == 0) << "instrument, alt " << c.alt;
        EXPECT_EQ (raw (3, 1) != 0.0f, c.param == 1) << "mutation, alt " << c.alt;
    }
}

TEST_F (TrackColumnTest, ModelAtItsEndStopKeepsTheMacros)
{
    proc.selectInstrument (2, trv::kNumInstruments - 1);
    // The macros are moved by hand after the instrument is chosen, because choosing an instrument
    // brings its macro defaults and would overwrite them.
    setRaw (2, trv::TrackParam::a, 0.9f);
    setRaw (2, trv::TrackParam::b, 0.1f);
    auto* knob = componentAt (dial (2, { 12, 2 }));
    ASSERT_EQ (knob, columns[2]->modelKnob.get());
    const auto from = dial (2, { 12, 2 });
    down (*knob, from);
    // Several moves past the stop, since a drag event that merely set the same last instrument
    // again could already reset the macros.
    for (float y = 10.0f; y <= 60.0f; y += 10.0f)
        drag (*knob, from.translated (0.0f, -y));
    up (*knob, from.translated (0.0f, -60.0f));
    EXPECT_EQ (raw (2, 0), trv::kNumInstruments - 1);
    EXPECT_FLOAT_EQ (raw (2, trv::TrackParam::a), 0.9f);
    EXPECT_FLOAT_EQ (raw (2, trv::TrackParam::b), 0.1f);

    // A turn that does change the instrument still brings its macro defaults.
    dragUp (from, -30.0f);
    EXPECT_LT (raw (2, 0), trv::kNumInstruments - 1);
    const auto& inst = trv::instrument (static_cast<int> (raw (2, 0)));
    EXPECT_FLOAT_EQ (raw (2, trv::TrackParam::a), inst.macros[0].def);
}

TEST_F (TrackColumnTest, TileClickPicksTheTrackAndTheBackgroundOnlySelects)
{
    using MK = juce::ModifierKeys;
    // The background points avoid the knobs, which span x 12 to 76 and 92 to 156: x 84 lies in the
    // gap between them and x 6 to their left. For the tile rows selAfter stays at selBefore, as
    // the recording callback selects nothing.
    const struct
    {
        const char* what;
        juce::Point<float> at;
        MK mods;
        int selBefore;
        std::vector<int> picks;
        int selAfter;
        bool reselected;
    } cases[] = {
        { "tile of another track", inColumn (4, 120, 30), {}, 0, { 4 }, 0, false },
        { "tile of the selected track", inColumn (0, 100, 20), {}, 0, { 0 }, 0, false },
        { "right-click on a tile", inColumn (6, 90, 50), MK (MK::rightButtonModifier), 0, { 6 }, 0, false },
        { "background of another column", inColumn (5, 84, 380), {}, 0, {}, 5, true },
        { "background beside a knob", inColumn (5, 6, 100), MK (MK::rightButtonModifier), 0, {}, 5, true },
        { "background of the selected column", inColumn (2, 84, 380), {}, 2, {}, 2, false },
    };
    for (const auto& c : cases)
    {
        // The track comes first and the pick second: a change of track drops the pick, so the
        // other order could lose the 9 before the click. The serial is read after both, so that
        // this setup isn't counted as the click's doing.
        ctx.selectTrack (c.selBefore);
        ctx.pickedStep = 9;
        picks.clear();
        const int serial = ctx.selSerial;
        auto* target = componentAt (c.at);
        ASSERT_NE (target, nullptr) << c.what;
        click (*target, c.at, c.mods);
        EXPECT_EQ (picks, c.picks) << c.what;
        EXPECT_EQ (proc.engine.selTrack.load(), c.selAfter) << c.what;
        EXPECT_EQ (ctx.selSerial != serial, c.reselected) << c.what;
        EXPECT_EQ (ctx.pickedStep, c.reselected ? -1 : 9) << c.what;
    }
}

TEST_F (TrackColumnTest, TileShowsTheLockedSoundOfThePickedStep)
{
    setRaw (2, 0, 0.0f);
    setRaw (2, 1, 0.0f);
    setRaw (3, 0, 40.0f);
    ctx.selectTrack (2);
    // The locks are written to ctx.seq, the sequence of the selected track, and not to the
    // project. An entry is a parameter and its value: 0 is the instrument, 1 the mutation.
    auto& step = ctx.seq.steps[6];
    step.locks[0] = { 0, 5.0f }; // Clap Analog
    step.locks[1] = { 1, 3.0f };
    step.lockCount = 2;
    const struct
    {
        const char* what;
        int picked, sel;
        int inst2, mut2, inst3;
    } cases[] = {
        { "no step picked", -1, 2, 0, 0, 40 },
        { "step with locks picked", 6, 2, 5, 3, 40 },
        { "step without locks picked", 7, 2, 0, 0, 40 },
    };
    // The pick belongs to the selected track alone, so column 3 stays at 40 throughout. A picked
    // step without locks falls back to the parameters.
    for (const auto& c : cases)
    {
        ctx.pickedStep = c.picked;
        refreshAll();
        EXPECT_EQ (columns[2]->tile.shownInstrument(), c.inst2) << c.what;
        EXPECT_EQ (columns[2]->tile.shownMutation(), c.mut2) << c.what;
        EXPECT_EQ (columns[3]->tile.shownInstrument(), c.inst3) << c.what;
    }

    // The tile of the newly selected track ignores the old track's pick in the tick before the root drops it.
    ctx.pickedStep = 6;
    setRaw (3, 0, 40.0f);
    // Set on the engine and not through ctx.selectTrack, so the pick of step 6 and its locks stay
    // in ctx. Neither tile may now show the locked 5: track 3 isn't the owner and track 2 is no
    // longer selected.
    proc.engine.selTrack = 3;
    refreshAll();
    EXPECT_EQ (columns[3]->tile.shownInstrument(), 40);
    EXPECT_EQ (columns[2]->tile.shownInstrument(), 0);
}

TEST_F (TrackColumnTest, TileDrawsMuteAndFlash)
{
    setRaw (1, 0, 0.0f); // a kick, whose icon has a filled dot at its centre
    auto& tile = columns[1]->tile;
    const auto flashed = [] (juce::Colour c, float f) { return c.interpolatedWith (juce::Colours::white, 0.8f * f); };
    // The rows build on one another, one poll apiece: the flash starts at 1 and is multiplied by
    // 0.72 per poll without a hit, giving 0.72 and then 0.5184, until the last hit restores 1.
    // Moving a row changes the values expected after it.
    const struct
    {
        const char* what;
        bool mute;
        int hits;
        float flash;
        juce::Colour icon;
    } cases[] = {
        { "quiet", false, 0, 0.0f, trvui::Col::orange },
        { "hit", false, 1, 1.0f, flashed (trvui::Col::orange, 1.0f) },
        { "fading", false, 0, 0.72f, flashed (trvui::Col::orange, 0.72f) },
        { "muted", true, 0, 0.72f * 0.72f, flashed (trvui::Col::textDim, 0.72f * 0.72f) },
        { "muted hit", true, 1, 1.0f, flashed (trvui::Col::textDim, 1.0f) },
    };
    for (const auto& c : cases)
    {
        proc.globalParams[trv::GlobalParam::mute1 + 1]->setValueNotifyingHost (c.mute ? 1.0f : 0.0f);
        // Hits are a running count and the tile looks for a difference since its last poll, so
        // this adds and never resets.
        proc.engine.hitCount[1] += c.hits;
        tile.refresh();
        EXPECT_EQ (tile.isShownMuted(), c.mute) << c.what;
        EXPECT_NEAR (tile.shownFlash(), c.flash, 1.0e-5f) << c.what;
        const auto image = render (tile);
        EXPECT_TRUE (nearColour (image.getPixelAt (kIconX, kIconY), c.icon)) << c.what;
    }
}

TEST_F (TrackColumnTest, FlashFadesOverTwelvePollsUnlessHitsKeepComing)
{
    auto& tile = columns[0]->tile;
    proc.engine.hitCount[0] += 1;
    tile.refresh();
    // After 11 polls the flash is 0.72 to the 11th, about 0.027, and must still show. The 12th
    // would leave about 0.019 and has to read as exactly zero, so that the tile can stop
    // repainting.
    for (int poll = 1; poll <= 12; ++poll)
    {
        tile.refresh();
        EXPECT_EQ (tile.shownFlash() > 0.0f, poll < 12) << poll;
    }
    // A hit in the same poll wins over the fade, so a steady run of hits holds the flash at full.
    for (int poll = 0; poll < 20; ++poll)
    {
        proc.engine.hitCount[0] += 1;
        tile.refresh();
        EXPECT_EQ (tile.shownFlash(), 1.0f);
    }
}

TEST_F (TrackColumnTest, SelectionFollowsTheEngine)
{
    // A point in the middle of the column's top edge. Unselected columns paint nothing there, so
    // the pixel stays transparent black, which is what a default Colour is.
    const auto barPixel = [this] (int t) { return render (*columns[t]).getPixelAt (84, 1); };
    proc.engine.selTrack = 5;
    refreshAll();
    for (int t = 0; t < 8; ++t)
    {
        EXPECT_EQ (columns[t]->tile.isShownSelected(), t == 5) << t;
        EXPECT_EQ (barPixel (t), t == 5 ? trvui::Col::orange : juce::Colour()) << t;
    }
    const auto frame = render (columns[5]->tile).getPixelAt (39, 1);
    EXPECT_TRUE (nearColour (frame, trvui::Col::orange)) << "the selected tile's frame is orange";
}

TEST_F (TrackColumnTest, PollRepaintsOnlyOnAChange)
{
    auto& column = *columns[2];
    auto& tileRepaints = countRepaints (column.tile);
    auto& columnRepaints = countRepaints (column);
    // The knobs count their own repaints, so that they don't reach the column's count.
    countRepaints (*column.modelKnob);
    for (auto* knob : column.knobs)
        countRepaints (*knob);
    tileRepaints = columnRepaints = 0; // installing the counters repaints once
    // Only tileRepaints is zeroed after a step; columnRepaints adds up over the whole list, which
    // is why one repaint in total is expected below.
    checkPolls (
        {
            { "nothing", [] {}, 0 },
            { "another track's instrument", [this] { setRaw (3, 0, 12.0f); }, 0 },
            { "instrument", [this] { setRaw (2, 0, 12.0f); }, 1 },
            { "mutation", [this] { setRaw (2, 1, 4.0f); }, 1 },
            { "mute", [this] { proc.globalParams[trv::GlobalParam::mute3]->setValueNotifyingHost (1.0f); }, 1 },
            { "selected", [this] { proc.engine.selTrack = 2; }, 1 },
            { "hit", [this] { proc.engine.hitCount[2] += 1; }, 1 },
            { "fading, another track's hit unseen", [this] { proc.engine.hitCount[5] += 1; }, 1 },
        },
        [&column] { column.refresh(); }, tileRepaints);
    EXPECT_EQ (columnRepaints, 1) << "the column itself repaints only for the selection";
    // The hit's flash has faded for one poll in the last step; these 11 make the twelve it needs
    // to reach zero, and only the poll after them is counted.
    for (int poll = 0; poll < 11; ++poll)
        column.refresh();
    tileRepaints = 0;
    column.refresh();
    EXPECT_EQ (tileRepaints, 0) << "the flash has faded";
    stopCounting (column.tile);
    stopCounting (column);
}
