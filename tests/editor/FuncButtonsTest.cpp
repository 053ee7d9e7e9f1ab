// The function buttons driven by the mouse at design coordinates on a real processor: latches, pad
// modes, mutes, recording, the transport, the CLEAR and sampling menus, and what they light.
#include "EditorFixture.h"
#include "editor/MenuItems.h"
#include "editor/NearColour.h"

#include "editor/FuncButtons.h"
#include "editor/Palette.h"

#include <functional>
#include <memory>

namespace
{
using B = trvui::FuncButtons;
using M = juce::ModifierKeys;
using trvui::PadMode::Kits;
using trvui::PadMode::Patterns;
using trvui::PadMode::Songs;
using trvui::PadMode::Steps;

// Four columns of 83 and two rows of 66. key() repeats this corner and the cell size, so a change
// here has to be made there too.
const juce::Rectangle<int> kButtonsBounds { 1040, 652, 332, 132 };
// Indexed by the button numbers of B: lit() pairs bit i of the mask with entry i.
const char* const kNames[] = { "ALT", "CLEAR", "SONG", "PATTERN", "KIT", "MUTE", "REC", "PLAY" };

// The middle of button i's key on the faceplate (cells of 83 x 66, the key below a 13-unit caption).
juce::Point<float> key (int i)
{
    return { 1040.0f + 83.0f * (float) (i % 4) + 41.5f, 652.0f + 66.0f * (float) (i / 4) + 40.0f };
}
// 31 above the key's middle is 9 below the top of the cell, inside the 13-unit caption.
juce::Point<float> caption (int i) { return key (i).translated (0.0f, -31.0f); }

const M shift (M::shiftModifier);
const M right (M::rightButtonModifier);
} // namespace

// Puts a FuncButtons at its design bounds on the fixture's parent, so that clicks at faceplate
// coordinates reach it, and counts its onChange calls. Tests compare the shared state in ctx and
// proc before and after a click, or call the menu handlers directly with an item's number.
class FuncButtonsTest : public EditorFixture
{
protected:
    FuncButtonsTest()
    {
        // Applies only to the buttons made with the fixture. A test that replaces them gets an
        // object with neither these bounds nor the counter.
        place (*buttons, kButtonsBounds);
        buttons->onChange = [this] { ++changes; };
    }

    // The names come in the order of the bits, whatever was switched on first: bits 2 and 4 give
    // "SONG KIT".
    juce::String lit() const
    {
        juce::StringArray names;
        for (int i = 0; i < 8; ++i)
            if ((buttons->litMask() >> i & 1) != 0)
                names.add (kNames[i]);
        return names.joinIntoString (" ");
    }

    // A reference into the live project, so tests can write through it as well as read.
    trv::Step& step (int pattern, int track, int i) { return proc.project->patterns[pattern].tracks[track].steps[i]; }
    float mute (int t) const { return proc.globalRaw[trv::GlobalParam::mute1 + t]->load(); }

    // Held by pointer so that a test can destroy the buttons, or make new ones, while ctx and proc
    // live on.
    std::unique_ptr<trvui::FuncButtons> buttons = std::make_unique<trvui::FuncButtons> (ctx);
    int changes = 0;
};

TEST_F (FuncButtonsTest, ClicksSwitchLatchesAndPadModesAndLightTheirButtons)
{
    // before runs ahead of the click where it is set; the fields from padMode on are the state
    // expected after the click.
    struct Case
    {
        const char* what;
        int button;
        M mods;
        std::function<void()> before;
        int padMode;
        bool alt, muteMode, songMode;
        int changes;
        const char* lit;
        const char* toast;
    };
    // The rows build on each other and can't be reordered: latches, pad mode and song mode carry
    // over. "MUTE off" relies on the click of "MUTE on", and "SONG stays lit in song mode" on the
    // row before it having left song mode on.
    const Case cases[] = {
        { "ALT on", B::alt, {}, {}, Steps, true, false, false, 0, "ALT", "" },
        { "a right-click on ALT acts as a click", B::alt, right, {}, Steps, false, false, false, 0, "", "" },
        { "MUTE on", B::mute, {}, {}, Steps, false, true, false, 0, "MUTE", "" },
        { "MUTE off", B::mute, {}, {}, Steps, false, false, false, 0, "", "" },
        { "PATTERN", B::pattern, {}, {}, Patterns, false, false, false, 1, "PATTERN", "" },
        { "PATTERN again", B::pattern, right, {}, Steps, false, false, false, 1, "", "" },
        { "KIT", B::kit, {}, {}, Kits, false, false, false, 1, "KIT", "" },
        { "SONG from KIT", B::song, {}, {}, Songs, false, false, false, 1, "SONG", "" },
        { "shift-SONG turns song mode off and keeps the pads", B::song, shift,
          [this] { proc.engine.songMode = true; }, Songs, false, false, false, 0, "SONG", "Song mode off" },
        { "SONG again goes back to steps and leaves song mode", B::song, {},
          [this] { proc.engine.songMode = true; }, Steps, false, false, true, 1, "SONG", "" },
        { "SONG stays lit in song mode", B::kit, {}, {}, Kits, false, false, true, 1, "SONG KIT", "" },
        { "KIT again", B::kit, {}, {}, Steps, false, false, true, 1, "SONG", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Calling an empty std::function throws, and most rows have none.
        if (c.before)
            c.before();
        // Only the counter and the message start afresh in each row; the rest of the state is
        // meant to stay.
        changes = 0;
        ctx.toastText.clear();

        click (*buttons, key (c.button), c.mods);

        EXPECT_EQ (ctx.padMode, c.padMode);
        EXPECT_EQ (ctx.alt, c.alt);
        EXPECT_EQ (ctx.muteMode, c.muteMode);
        EXPECT_EQ (proc.engine.songMode.load(), c.songMode);
        EXPECT_EQ (changes, c.changes);
        EXPECT_EQ (lit(), c.lit);
        EXPECT_EQ (ctx.toastText, c.toast);
    }
}

TEST_F (FuncButtonsTest, ACaptionClickActsOnTheKeyBelowIt)
{
    struct Case
    {
        juce::Point<float> at;
        int button;
    };
    // The points test the cell borders. 1371,783 is the last unit of the last cell. 1122,717 is
    // 82,65 inside the buttons and still in the first cell, while 1123,718 is 83,66 and so in
    // column 1 of row 1, which is button 5, MUTE.
    const Case cases[] = {
        { caption (B::alt), B::alt },       { caption (B::play), B::play },  { key (B::clear), B::clear },
        { { 1040.0f, 652.0f }, B::alt },    { { 1371.0f, 783.0f }, B::play }, { { 1122.0f, 717.0f }, B::alt },
        { { 1123.0f, 718.0f }, B::mute }, { caption (B::rec), B::rec },
    };
    for (const auto& c : cases)
        EXPECT_EQ (buttons->buttonAt (buttons->getLocalPoint (&parent, c.at).roundToInt()), c.button)
            << c.at.toString();

    // The same mapping through real clicks: a caption has to act and not merely be found by
    // buttonAt.
    click (*buttons, caption (B::alt));
    EXPECT_TRUE (ctx.alt);
    click (*buttons, caption (B::kit));
    EXPECT_EQ (ctx.padMode, Kits);
}

TEST_F (FuncButtonsTest, ShiftMuteUnmutesEveryTrackThroughGestures)
{
    // Mutes tracks 3 and 7 the way a host would. The assertion below makes sure that this reached
    // the raw value, since otherwise the first round would have nothing to unmute.
    for (int t : { 2, 6 })
        proc.globalParams[trv::GlobalParam::mute1 + t]->setValueNotifyingHost (1.0f);
    ASSERT_EQ (mute (2), 1.0f);

    // The second round starts with no track muted: it must produce no parameter events, yet still
    // show the message.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        // Created after the muting above, so it holds only what the click causes.
        GestureLog log (proc);
        ctx.toastText.clear();
        click (*buttons, key (B::mute), shift);

        for (int t = 0; t < 8; ++t)
        {
            EXPECT_EQ (mute (t), 0.0f);
            const bool wasMuted = round == 0 && (t == 2 || t == 6);
            EXPECT_EQ (log.of (*proc.globalParams[trv::GlobalParam::mute1 + t]), wasMuted ? "begin set end" : "") << t;
        }
        // Two muted tracks with begin, set and end each make 6 events; any other parameter touched
        // would raise the number.
        EXPECT_EQ (log.events.size(), round == 0 ? 6 : 0);
        // With shift held the click unmutes and does not switch the mute latch.
        EXPECT_FALSE (ctx.muteMode);
        EXPECT_EQ (ctx.toastText, "All tracks unmuted");
    }
}

TEST_F (FuncButtonsTest, RecSwitchesLiveRecordingOrStopsTheSampler)
{
    // recState is 0 when idle, 1 when armed, 2 while recording and 3 when a take is finished.
    // recording is the separate switch for live recording, which a click leaves alone unless the
    // sampler is idle.
    struct Case
    {
        const char* what;
        int recState;
        bool recording;
        M mods;
        bool recordingAfter, stopAfter;
        const char* toast;
    };
    const Case cases[] = {
        { "idle: record on", 0, false, {}, true, false,
          "Record on: pads, MIDI notes and knob moves go into the pattern while it plays" },
        { "idle: record off", 0, true, {}, false, false, "Record off" },
        { "a shift-click is a click", 0, false, shift, true, false,
          "Record on: pads, MIDI notes and knob moves go into the pattern while it plays" },
        { "armed: stop, recording kept off", 1, false, {}, false, true, "" },
        { "recording: stop, recording kept on", 2, true, {}, true, true, "" },
        { "finished: nothing", 3, false, {}, false, false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // All the inputs are set anew in each row, so these rows, unlike those of the latch test,
        // do not depend on their order.
        proc.engine.recState = c.recState;
        proc.engine.recording = c.recording;
        // Cleared so that a true value afterwards can only come from this click.
        proc.engine.recStop = false;
        ctx.toastText.clear();

        click (*buttons, key (B::rec), c.mods);

        EXPECT_EQ (proc.engine.recording.load(), c.recordingAfter);
        EXPECT_EQ (proc.engine.recStop.load(), c.stopAfter);
        EXPECT_EQ (proc.engine.recState.load(), c.recState);
        EXPECT_EQ (ctx.toastText, c.toast);
        // The call returns true if a menu was open, so it serves as the check and also closes a
        // menu opened by mistake.
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "only a menu click opens the sampling menu";
    }
}

TEST_F (FuncButtonsTest, PlayFlipsTheTransportAndItsLedFollowsTheEngine)
{
    // The click changes playing, which is the request; the light follows running, which the engine
    // reports. That is why PLAY is still dark after this click.
    click (*buttons, key (B::play));
    EXPECT_TRUE (proc.engine.playing.load());
    EXPECT_FALSE (proc.engine.stopVoices.load());
    EXPECT_EQ (lit(), "") << "lit only once the engine reports the transport running";

    proc.engine.running = true; // the host's transport, say
    EXPECT_EQ (lit(), "PLAY");
    // running is still true here, so the click flips playing itself. stopVoices is set on the way
    // to a stop and, as checked above, not on a start.
    click (*buttons, key (B::play), right);
    EXPECT_FALSE (proc.engine.playing.load());
    EXPECT_TRUE (proc.engine.stopVoices.load());
}

TEST_F (FuncButtonsTest, RecBlinksWhileTheSamplerIsBusy)
{
    struct Case
    {
        int recState;
        bool recording;
        const char* phases; // REC lit at ticks 1..14
    };
    // While the sampler is armed or recording, REC is lit for ticks 1 to 5, dark for 6 to 11 and
    // lit again from 12, so each full phase lasts 6 ticks. In state 3 there is no blinking, and
    // the steady light comes from live recording.
    const Case cases[] = {
        { 0, false, "00000000000000" },
        { 0, true, "11111111111111" },
        { 1, false, "11111000000111" },
        { 2, false, "11111000000111" },
        { 3, true, "11111111111111" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.recState);
        // A new object starts the blink from its first tick. With the old one, the 14 ticks of the
        // previous row would shift the phase.
        buttons = std::make_unique<trvui::FuncButtons> (ctx);
        proc.engine.recState = c.recState;
        proc.engine.recording = c.recording;
        juce::String phases;
        for (int i = 0; i < 14; ++i)
        {
            // Each refresh is one tick of the blink.
            buttons->refresh();
            phases << ((buttons->litMask() >> B::rec & 1) != 0 ? "1" : "0");
        }
        EXPECT_EQ (phases, c.phases);
    }
}

TEST_F (FuncButtonsTest, RefreshRepaintsOnlyWhenALightOrThePressedKeyChanges)
{
    struct Case
    {
        const char* what;
        std::function<void()> change;
        int repaints;
    };
    // The changes add up from row to row: "still running" expects no repaint because the row
    // before it has already shown the light.
    const Case cases[] = {
        { "nothing", [] {}, 0 },
        { "the transport runs", [this] { proc.engine.running = true; }, 1 },
        { "still running", [] {}, 0 },
        { "a key held down", [this] { down (*buttons, key (B::alt)); }, 1 },
        { "released", [this] { up (*buttons, key (B::alt)); }, 1 },
        { "pad mode changed elsewhere", [this] { ctx.padMode = Kits; }, 1 },
    };
    // Takes in the initial state first, so that the "nothing" row really has nothing to draw.
    buttons->refresh();
    auto& repaints = countRepaints (*buttons);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        repaints = 0;
        // The count covers the change and the refresh after it together, so a key press may cause
        // one repaint in all, not one for each.
        c.change();
        buttons->refresh();
        EXPECT_EQ (repaints, c.repaints);
    }
    stopCounting (*buttons);
}

TEST_F (FuncButtonsTest, ClearMenuOffersTheStepOnlyWhileOneIsPicked)
{
    // Tracks count from 0 in the engine and from 1 in the menu. With no step picked, item 1 is
    // left out and the others keep their numbers, on which clearChosen depends.
    proc.engine.selTrack = 2;
    EXPECT_EQ (menuItems (buttons->clearMenu()).joinIntoString ("|"),
               "2 Clear all locks on track 3|3 Clear track 3|4 Clear the whole pattern");
    ctx.pickedStep = 4;
    proc.engine.selTrack = 12; // clamped to track 8
    // The step entry belongs to the track being shown, so this has to agree with the clamped
    // selection, index 7.
    ctx.shownTrack = 7;
    EXPECT_EQ (menuItems (buttons->clearMenu()).joinIntoString ("|"),
               "1 Clear the locks on step 5|2 Clear all locks on track 8|3 Clear track 8|4 Clear the whole pattern");
}

TEST_F (FuncButtonsTest, ClearResultsActOnTheStateWhenChosen)
{
    const int pat = 6, track = 3;
    // Gives the selected track and its neighbour identical contents, so that a command reaching
    // one track too far shows up in the summary.
    const auto fill = [&]
    {
        auto& p = proc.project->patterns[pat];
        // Starts from a default pattern, which undoes whatever the previous row cleared or left
        // behind.
        p = trv::Pattern();
        p.length = 40;
        for (int t : { track, track + 1 })
        {
            p.tracks[t].length = 24;
            p.tracks[t].speed = 6;
            p.tracks[t].playMode = 2;
            for (int i : { 0, 4, 9 })
            {
                auto& s = p.tracks[t].steps[i];
                s.on = 1;
                s.vel = 70;
                s.addLock (trv::TrackParam::cutoff, 500.0f);
            }
        }
        // The project was written directly, so ctx has to reload its snapshot before the handler
        // and the comparisons use it.
        ctx.reloadSeq();
    };
    // steps on and lock counts of steps 0, 4, 9 of the selected track and of the next one; lengths
    const auto summary = [&]
    {
        const auto& p = proc.project->patterns[pat];
        juce::String s;
        for (int t : { track, track + 1 })
        {
            for (int i : { 0, 4, 9 })
                s << (int) p.tracks[t].steps[i].on << (int) p.tracks[t].steps[i].lockCount;
            s << " " << (int) p.tracks[t].length << "/" << (int) p.tracks[t].speed << "/" << (int) p.tracks[t].playMode
              << " ";
        }
        return s + juce::String ((int) p.length);
    };

    struct Case
    {
        const char* what;
        int picked;
        int result;
        const char* after;
        int selectedLater = track; // the selected track when the item is chosen
    };
    // Clearing a track empties its steps and keeps its 24/6/2, while clearing the pattern also
    // returns both tracks to 16/4/0 and the pattern's length to 16. Result 1 does nothing when
    // there is no pick any more or when another track has been selected.
    const Case cases[] = {
        { "dismissed", 4, 0, "111111 24/6/2 111111 24/6/2 40" },
        { "the picked step's locks", 4, 1, "111011 24/6/2 111111 24/6/2 40" },
        { "the step unpicked while the menu was open", -1, 1, "111111 24/6/2 111111 24/6/2 40" },
        { "another track selected from outside meanwhile", 4, 1, "111111 24/6/2 111111 24/6/2 40", track + 1 },
        { "all locks of the track", -1, 2, "101010 24/6/2 111111 24/6/2 40" },
        { "the track", 4, 3, "000000 24/6/2 111111 24/6/2 40" },
        { "the whole pattern", 4, 4, "000000 16/4/0 000000 16/4/0 16" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        proc.engine.curPattern = pat;
        ctx.selectTrack (track);
        fill();
        ctx.pickedStep = c.picked;
        // Written past ctx.selectTrack and after it, so ctx still shows the old track, as happens
        // when the selection changes from outside while the menu is open.
        proc.engine.selTrack = c.selectedLater;

        buttons->clearChosen (c.result);

        EXPECT_EQ (summary(), c.after);
        proc.engine.selTrack = track;
        for (int i : { 0, 4, 9 })
        {
            // An edit must reach the snapshot as well as the project; if clearChosen changed only
            // the project, the two would differ here.
            EXPECT_EQ (ctx.seq.steps[i].lockCount, step (pat, track, i).lockCount) << "snapshot of step " << i;
            EXPECT_EQ (ctx.seq.steps[i].on, step (pat, track, i).on) << "snapshot of step " << i;
        }
        EXPECT_EQ (ctx.pickedStep, c.picked) << "no result drops the pick";
        EXPECT_TRUE (ctx.toastText.isEmpty());
    }
    // The step's lock entries stay behind the count of 0.
    ctx.selectTrack (track);
    fill();
    ctx.pickedStep = 9;
    buttons->clearChosen (1);
    EXPECT_EQ (step (pat, track, 9).locks[0].param, trv::TrackParam::cutoff);
    EXPECT_EQ (step (pat, track, 9).locks[0].value, 500.0f);
}

TEST_F (FuncButtonsTest, SamplingMenuEnablesByTheSamplerState)
{
    proc.engine.selTrack = 3;
    // The take's target is the selected track, index 3, shown as 4.
    const juce::String header = "# Sampling (lands on track 4)|";
    EXPECT_EQ (menuItems (buttons->samplingMenu()).joinIntoString ("|"),
               header + "1 Sample the audio input|2 Resample one pattern of the master output|3 Stop sampling (off)");
    for (int state : { 1, 2, 3 })
    {
        proc.engine.recState = state;
        EXPECT_EQ (menuItems (buttons->samplingMenu()).joinIntoString ("|"),
                   header + "1 Sample the audio input (off)|2 Resample one pattern of the master output (off)"
                       + "|3 Stop sampling")
            << state;
    }
}

TEST_F (FuncButtonsTest, SamplingResultsRecheckTheSamplerState)
{
    // state, result and stop are what the handler starts with; the rest is expected afterwards.
    // Arming sets state 1 and length 0, picks source 0 for the input or 1 for the master output,
    // and clears an old stop request. Every refused result leaves all four values as they were.
    struct Case
    {
        int state, result;
        bool stop;
        int stateAfter, source, length;
        bool stopAfter;
    };
    // Each starts from source 1 and a length of 99.
    const Case cases[] = {
        { 0, 0, true, 0, 1, 99, true },   // dismissed
        { 0, 1, true, 1, 0, 0, false },   // arm the input
        { 0, 2, true, 1, 1, 0, false },   // arm a resample
        { 1, 1, false, 1, 1, 99, false }, // armed meanwhile: the handler's own check wins
        { 3, 2, false, 3, 1, 99, false },
        { 0, 3, false, 0, 1, 99, false }, // nothing to stop
        { 1, 3, false, 1, 1, 99, true },
        { 2, 3, false, 2, 1, 99, true },
        { 3, 3, false, 3, 1, 99, false }, // a finished take is the processor's to take
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.state) + " " + juce::String (c.result));
        proc.engine.recState = c.state;
        proc.engine.recSource = 1;
        // A length no handler writes, so an untouched value can be told from the 0 set by arming.
        proc.engine.recLength = 99;
        proc.engine.recStop = c.stop;

        buttons->samplingChosen (c.result);

        EXPECT_EQ (proc.engine.recState.load(), c.stateAfter);
        EXPECT_EQ (proc.engine.recSource.load(), c.source);
        EXPECT_EQ (proc.engine.recLength.load(), c.length);
        EXPECT_EQ (proc.engine.recStop.load(), c.stopAfter);
    }
}

TEST_F (FuncButtonsTest, MenuResultsAfterTheButtonsAreGoneChangeNothing)
{
    // Both callbacks are taken while the buttons exist and called after they are gone, so they
    // must notice this by themselves and not reach into the destroyed object.
    const auto clearResult = buttons->clearCallback();
    const auto samplingResult = buttons->samplingCallback();
    step (0, 0, 0).on = 1;
    buttons.reset();

    clearResult (4);    // would clear the whole pattern
    samplingResult (1); // would arm the sampler
    EXPECT_EQ (step (0, 0, 0).on, 1);
    EXPECT_EQ (proc.engine.recState.load(), 0);
}

TEST_F (FuncButtonsTest, ClearAndMenuClickedRecOpenRealMenusThatMayOutliveTheButtons)
{
    for (auto [button, mods] : { std::pair (B::clear, M()), std::pair (B::clear, right), std::pair (B::rec, right) })
    {
        SCOPED_TRACE (kNames[button]);
        click (*buttons, key (button), mods);
        // True only if a menu was open, which proves that the click opened one.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        // The result of a dismissed menu arrives through the message loop; running it here
        // delivers this one before the next menu opens.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    click (*buttons, key (B::clear));
    // The buttons go while their menu is still open, so the dismissal below delivers its result to
    // an owner that no longer exists.
    buttons.reset();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST_F (FuncButtonsTest, PaintLightsTheLedsAndIconsOfLitButtons)
{
    ctx.alt = true;
    proc.engine.recording = true;
    buttons->refresh();
    const auto image = render (*buttons);

    // Button i's LED middle lies at (83 col + 41.5, 66 row + 28); the REC and PLAY icons 21 units lower.
    const auto led = [&] (int i) { return image.getPixelAt (83 * (i % 4) + 41, 66 * (i / 4) + 28); };
    // REC is button 6, column 2 of row 1, so its LED is read at 207,94 and its icon at 207,115.
    const auto icon = [&] (int i) { return image.getPixelAt (83 * (i % 4) + 41, 66 * (i / 4) + 49); };
    struct Case
    {
        const char* what;
        juce::Colour got, expected;
    };
    // The PLAY icon is expected dim because nothing in this test sets running.
    const Case cases[] = {
        { "ALT lit", led (B::alt), trvui::Col::orange },
        { "REC lit in red", led (B::rec), trvui::Col::red },
        { "KIT dark", led (B::kit), juce::Colour (10, 10, 11) },
        { "the REC dot lit", icon (B::rec), trvui::Col::red },
        { "the PLAY triangle unlit", icon (B::play), trvui::Col::textDim },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (nearColour (c.got, c.expected)) << c.what << ": " << c.got.toDisplayString (false);
}
