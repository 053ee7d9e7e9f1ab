// The knob driven by mouse events: drags, clicks, double clicks, the wheel, its menu, its value message,
// its refresh and its three looks.
#include "EditorFixture.h"

#include "editor/Knob.h"
#include "editor/Palette.h"

namespace
{
namespace TP = trv::TrackParam;

// A pointer offset from the place of the press. up is positive upwards, so dragThrough negates it
// for the screen's y axis.
struct Move
{
    float right, up;
};

// Builds one knob at a time on a binding and drives it with events at its centre. Most tests bind
// the plain float value, so a result can be read without a processor parameter; the tests of
// locks, links and names use the bindings of ctx instead.
class KnobTest : public EditorFixture
{
protected:
    inline static const juce::Rectangle<int> kTrackBounds { 100, 100, 64, 62 };

    // A binding of `value`, named "Amount" with the caption "AMT".
    trvui::Bind valueBind (float min, float max, float def, bool integer, float centre = -1.0f)
    {
        // Getter and setter go straight to the fixture's value, so a knob made from this binding
        // can change nothing in the processor.
        auto b = ctx.custom ("Amount", "AMT", min, max, def, integer, [this] { return value; },
                             [this] (float v) { value = v; }, {}, "Turns the amount.");
        // The value that lies half way round the dial. With the default of -1 the range stays
        // linear, so half a sweep of 0 to 1 gives 0.5.
        b.centre = centre;
        return b;
    }
    trvui::Knob& make (trvui::Bind b, trvui::Knob::Style style = trvui::Knob::Track,
                       juce::Rectangle<int> bounds = kTrackBounds)
    {
        // Destroys the previous knob, so a reference returned by an earlier call is dangling from
        // here on.
        knob = std::make_unique<trvui::Knob> (ctx, std::move (b), style);
        place (*knob, bounds);
        return *knob;
    }
    // In the parent's coordinates, which is what the fixture's mouse calls expect.
    juce::Point<float> centreOf (juce::Component& c) const { return c.getBounds().getCentre().toFloat(); }
    // A press at the knob's centre, drags to each offset from it (right, up), and the release.
    void dragThrough (trvui::Knob& k, const std::vector<Move>& moves, juce::ModifierKeys mods = {})
    {
        const auto at = centreOf (k);
        down (k, at, mods);
        auto to = at;
        // Each offset counts from the press and not from the previous move: { 2, 0 } followed by {
        // 3, 0 } ends 3 pixels to the right, not 5.
        for (const auto& m : moves)
            drag (k, to = at + juce::Point<float> (m.right, -m.up), mods);
        up (k, to, mods);
    }
    // Items as "id:text", separators as "-".
    static juce::String itemsOf (const juce::PopupMenu& menu)
    {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            out.add (item.isSeparator ? juce::String ("-") : juce::String (item.itemID) + ":" + item.text);
            // Expected of every entry: a command that does not apply is left out of the knob's
            // menu, not greyed.
            EXPECT_TRUE (item.isEnabled);
            EXPECT_FALSE (item.isTicked);
        }
        return out.joinIntoString ("|");
    }
    // Track 3 shown with step 12 picked, holding a cutoff lock of 300 Hz.
    void pickLockedStep()
    {
        ctx.selectTrack (3);
        // Writes the lock directly into the project, so the reload below is needed before ctx can
        // show it.
        auto& step = proc.project->patterns[0].tracks[3].steps[12];
        step.lockCount = 1;
        step.locks[0] = { (uint8_t) TP::cutoff, 300.0f };
        ctx.reloadSeq();
        ctx.pickedStep = 12;
    }
    // Sources below 128 are controller numbers and those from 128 on are notes. The codes used
    // here are 1023 for cutoff on whichever track is selected, 2223 and 2323 for cutoff on the
    // tracks with index 2 and 3, and 3002 for global parameter 2.
    void link (int source, int code) { proc.midiMap.entry (source).store (code); }
    int linksTo (int code)
    {
        // Several sources may hold the same code, so this counts them all and does not stop at the
        // first.
        int n = 0;
        for (int s = 0; s < trv::MidiMap::kNumSources; ++s)
            n += proc.midiMap.entry (s).load() == code ? 1 : 0;
        return n;
    }

    float value = 0.0f;
    // Held by pointer so that a test can destroy the knob while its menu is open.
    std::unique_ptr<trvui::Knob> knob;
};

// Alpha is compared as well, so a translucent pixel does not match an opaque colour of the same
// hue. A difference equal to the tolerance still passes.
bool near (juce::Colour got, juce::Colour want, int tolerance = 28)
{
    return std::abs (got.getAlpha() - want.getAlpha()) <= tolerance
           && std::abs (got.getRed() - want.getRed()) <= tolerance
           && std::abs (got.getGreen() - want.getGreen()) <= tolerance
           && std::abs (got.getBlue() - want.getBlue()) <= tolerance;
}

// Whether some pixel of area shows colour (alpha ignored).
bool shows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Alpha is forced to 255 before the comparison, so the colour looked for has to be opaque. The
    // soft edges of letters then match by colour alone.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y).withAlpha ((juce::uint8) 255), colour, 30))
                return true;
    return false;
}
} // namespace

TEST_F (KnobTest, DraggingMovesTheValueByPixelsAlongRightPlusUp)
{
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    // Pixels to the right and up are added and 220 of them make a full sweep, so 100 and 100 give
    // 200 / 220. Shift divides by four: 220 pixels count as 55, or 0.25. The drag starts at 3
    // pixels but is measured from the press, giving 3 / 220. With 50 choices a step takes about 5
    // pixels, rounded to the nearest: 7 / 5 = 1.4 gives 1 and 8 / 5 = 1.6 gives 2.
    const struct
    {
        const char* what;
        float min, max, centre;
        bool integer;
        float start;
        std::vector<Move> moves;
        juce::ModifierKeys mods;
        float expected;
    } cases[] = {
        { "right 220 is the full sweep", 0, 1, -1, false, 0, { { 220, 0 } }, {}, 1.0f },
        { "up 220 is the full sweep", 0, 1, -1, false, 0, { { 0, 220 } }, {}, 1.0f },
        { "right 110 is half", 0, 1, -1, false, 0, { { 110, 0 } }, {}, 0.5f },
        { "shift quarters the speed", 0, 1, -1, false, 0, { { 220, 0 } }, shift, 0.25f },
        { "shift needs 880", 0, 1, -1, false, 0, { { 880, 0 } }, shift, 1.0f },
        { "up and right count double", 0, 1, -1, false, 0, { { 100, 100 } }, {}, 200.0f / 220.0f },
        { "up and left cancel", 0, 1, -1, false, 0.5f, { { -50, 50 } }, {}, 0.5f },
        { "2 pixels stay a click", 0, 1, -1, false, 0, { { 2, 0 } }, {}, 0.0f },
        { "3 pixels start a drag", 0, 1, -1, false, 0, { { 2, 0 }, { 3, 0 } }, {}, 3.0f / 220.0f },
        { "a drag keeps moving below 3", 0, 1, -1, false, 0, { { 5, 0 }, { 1, 0 } }, {}, 1.0f / 220.0f },
        { "left clamps at the minimum", 0, 1, -1, false, 0.5f, { { -220, 0 } }, {}, 0.0f },
        { "the centre is half way", 20, 20000, 1000, false, 20, { { 110, 0 } }, {}, 1000.0f },
        { "a switch holds for 10 pixels", 0, 1, -1, true, 0, { { 10, 0 } }, {}, 0.0f },
        { "and flips at 11", 0, 1, -1, true, 0, { { 11, 0 } }, {}, 1.0f },
        { "50 choices: 7 pixels one step", 0, 49, -1, true, 0, { { 7, 0 } }, {}, 1.0f },
        { "50 choices: 8 pixels two", 0, 49, -1, true, 0, { { 8, 0 } }, {}, 2.0f },
        { "50 choices: 49 pixels ten", 0, 49, -1, true, 0, { { 49, 0 } }, {}, 10.0f },
        { "50 choices clamp", 0, 49, -1, true, 40, { { 300, 0 } }, {}, 49.0f },
        { "100 steps: 4 pixels each", 0, 100, -1, true, 0, { { 40, 0 } }, {}, 10.0f },
        { "a right-button drag does nothing", 0, 1, -1, false, 0, { { 100, 0 } },
          juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        value = c.start;
        auto& k = make (valueBind (c.min, c.max, c.min, c.integer, c.centre));
        dragThrough (k, c.moves, c.mods);
        // The tolerance grows with the range: 0.0001 for 0 to 1, but about 2 for 20 to 20000.
        EXPECT_NEAR (value, c.expected, (c.max - c.min) * 1.0e-4f);
    }
}

TEST_F (KnobTest, AClickRunsTheClickActionAndPostsTheValue)
{
    // What counts is the travel along right plus up, not the distance: right 5 and down 5 cancel
    // to 0, so the gesture is still a click. Clicks and drags both post the value, the popup click
    // does neither.
    const struct
    {
        const char* what;
        std::vector<Move> moves;
        juce::ModifierKeys mods;
        int clicks;
        bool moved, posted;
    } cases[] = {
        { "still", {}, {}, 1, false, true },
        { "2 pixels", { { 2, 0 } }, {}, 1, false, true },
        { "right 5 and down 5", { { 5, -5 } }, {}, 1, false, true },
        { "a drag", { { 3, 0 } }, {}, 0, true, true },
        { "the popup click", {}, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        value = 0.5f;
        // Emptied so that a label found afterwards comes from this gesture.
        ctx.valueLabel = {};
        int clicks = 0;
        auto& k = make (valueBind (0, 1, 0, false));
        k.onClick = [&] { ++clicks; };
        dragThrough (k, c.moves, c.mods);
        // Closes the menu of the popup row; in the other rows there is nothing to close.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_EQ (clicks, c.clicks);
        EXPECT_EQ (value != 0.5f, c.moved);
        EXPECT_EQ (ctx.valueLabel.isNotEmpty(), c.posted);
    }
}

TEST_F (KnobTest, DoubleClickResetsUnlessTheKnobHasAClickAction)
{
    // The default goes through the binding's limits: 2.6 becomes 3 on an integer knob, and 5.0
    // stops at the maximum of 1. With a click action the value stays at 0.8, because the double
    // click then belongs to that action.
    const struct
    {
        bool clickable, integer;
        float def, max, expected;
    } cases[] = {
        { false, false, 0.3f, 1, 0.3f },
        { true, false, 0.3f, 1, 0.8f },
        { false, true, 2.6f, 5, 3.0f },
        { false, false, 5.0f, 1, 1.0f },
    };
    for (const auto& c : cases)
    {
        value = 0.8f;
        auto& k = make (valueBind (0, c.max, c.def, c.integer));
        if (c.clickable)
            k.onClick = [] {};
        doubleClick (k, centreOf (k));
        EXPECT_NEAR (value, c.expected, 1.0e-6f) << c.def;
    }
}

TEST_F (KnobTest, TheWheelMovesOneStepOrTwoPercentPerNotch)
{
    // Only the sign of the delta matters: -5.0 moves an integer knob by one step, and -0.01 moves
    // a continuous one by a full 2 percent. The percentage is of the dial, not of the value. In
    // the last row 10 is the centre, at 0.5, so one notch leads to 0.52, and 0.52 to the power
    // 3.32 times 100 is about 11.4.
    const struct
    {
        bool integer;
        float max, centre, start, delta, expected;
    } cases[] = {
        { true, 10, -1, 3, 0.1f, 4 },   { true, 10, -1, 3, -5.0f, 2 },  { true, 10, -1, 3, 0.0f, 3 },
        { true, 10, -1, 10, 1.0f, 10 }, { false, 1, -1, 0.5f, 1.0f, 0.52f }, { false, 1, -1, 0.5f, -0.01f, 0.48f },
        { false, 1, -1, 1.0f, 1.0f, 1.0f },
        { false, 100, 10, 10, 1.0f, std::pow (0.52f, std::log (0.1f) / std::log (0.5f)) * 100.0f },
    };
    for (const auto& c : cases)
    {
        value = c.start;
        auto& k = make (valueBind (0, c.max, 0, c.integer, c.centre));
        // Shift is held to show that it does not slow the wheel as it slows a drag.
        wheel (k, centreOf (k), c.delta, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
        EXPECT_NEAR (value, c.expected, 1.0e-3f) << c.start << " by " << c.delta;
    }
}

TEST_F (KnobTest, TheValueMessageNamesTheValueAndItsLock)
{
    pickLockedStep();
    proc.engine.selTrack.store (3);
    // The first two rows bind the same parameter on two tracks. Only the track with the picked
    // step shows the lock and its 300 Hz; the other shows its plain value, 20 kHz.
    const struct
    {
        trvui::Bind b;
        const char* label;
        const char* text;
    } cases[] = {
        { ctx.fixedBind (3, TP::cutoff), "T4 Filter Cutoff  (LOCK)", "300 Hz" },
        { ctx.fixedBind (2, TP::cutoff), "T3 Filter Cutoff", "20.00 kHz" },
        { ctx.globalBind (2), "Tempo", "124.0 BPM" },
        { valueBind (0, 1, 0, false), "Amount", "0.50" },
    };
    value = 0.5f;
    for (const auto& c : cases)
    {
        auto& k = make (c.b);
        ctx.valueLabel = ctx.valueText = {};
        // Zeroed so that the check below can tell that the message was given a time.
        ctx.valueTime = 0;
        click (k, centreOf (k));
        EXPECT_EQ (ctx.valueLabel, c.label);
        EXPECT_EQ (ctx.valueText, c.text);
        EXPECT_NE (ctx.valueTime, 0u);
    }
    auto noGet = valueBind (0, 1, 0, false);
    // A binding with no getter has no value to move or name, and calling the empty function would
    // throw, so neither the drag nor the wheel may post anything.
    noGet.get = {};
    auto& k = make (noGet);
    ctx.valueLabel = {};
    drag (k, centreOf (k) + juce::Point<float> (50, 0));
    wheel (k, centreOf (k), 1.0f);
    EXPECT_TRUE (ctx.valueLabel.isEmpty());
}

TEST_F (KnobTest, RefreshRepaintsOnlyWhenWhatItShowsChanges)
{
    // The binding's functions read these by reference, so a step changes what the knob would show
    // without touching the knob itself.
    bool enabled = true, locked = false;
    juce::String caption = "AMT", centre, unit = " u";
    auto b = valueBind (0, 1, 0, false);
    b.enabled = [&] { return enabled; };
    b.isLocked = [&] { return locked; };
    b.label = [&] { return caption; };
    b.text = [&] (float v) { return juce::String (v, 3) + unit; };
    for (auto style : { trvui::Knob::Track, trvui::Knob::Encoder, trvui::Knob::OnPage })
    {
        SCOPED_TRACE (style);
        value = 0.5f;
        // The locals are shared by the three styles, and the steps of the previous style have left
        // them changed.
        enabled = true, locked = false, caption = "AMT", centre = {}, unit = " u";
        auto& k = make (b, style);
        k.centreText = [&] { return centre; };
        int& repaints = countRepaints (k);
        // The steps build on each other, each adding one change to the state the last one drew.
        // Moving the value by 0.000005 is too little for a repaint, 0.01 is enough. The unit
        // appears only in the value text, so it matters to a page knob alone.
        const struct
        {
            std::function<void()> change;
            int repaints;
        } steps[] = {
            { [] {}, 1 }, // the first refresh always draws
            { [] {}, 0 },
            { [&] { value += 5.0e-6f; }, 0 },
            { [&] { value += 0.01f; }, 1 },
            { [&] { enabled = false; }, 1 },
            { [&] { locked = true; }, 1 },
            { [&] { caption = "AMT2"; }, 1 },
            { [&] { centre = "1/4"; }, 1 },
            { [&] { unit = " v"; }, style == trvui::Knob::OnPage ? 1 : 0 }, // only a page knob shows the value
            { [] {}, 0 },
        };
        for (const auto& s : steps)
        {
            const int before = repaints;
            s.change();
            k.refresh();
            EXPECT_EQ (repaints - before, s.repaints);
        }
        // Ends the counting while this knob still exists; the next make destroys it.
        stopCounting (k);
    }
}

TEST_F (KnobTest, TheMenuOffersResetLockRemovalAndControllerLinks)
{
    const juce::String follows = "this knob on whichever track is selected";
    const juce::String reset = "1:Reset to default";
    const juce::String linkTo = "MIDI controller: link a knob to ";
    // bind is a function so that it runs inside the loop, after the pick and the links have been
    // reset. The locked row depends on this, as it picks its step while making the binding.
    const struct
    {
        const char* what;
        std::function<trvui::Bind()> bind;
        // Items 5 and 6 deal with the code that follows the selected track, items 3 and 4 with the
        // knob's own. When a code has several links the lowest source is named: the global knob
        // shows CC 9 although note 60, source 188, is linked first.
        std::vector<std::pair<int, int>> links; // source, code
        juce::String items;
    } cases[] = {
        { "no links", [&] { return valueBind (0, 1, 0, false); }, {}, reset },
        { "locked, no links", [&] { auto b = valueBind (0, 1, 0, false); b.isLocked = [] { return true; }; return b; },
          {}, reset + "|2:Remove this lock from the step" },
        { "a faceplate track knob", [&] { return ctx.fixedBind (2, TP::cutoff); }, {},
          reset + "|-|5:" + linkTo + follows + "|3:" + linkTo + "this track only" },
        { "a faceplate track knob with links", [&] { return ctx.fixedBind (2, TP::cutoff); },
          { { 7, 1023 }, { 128 + 40, 2223 } },
          reset + "|-|5:" + linkTo + follows + "|6:MIDI controller: unlink CC 7 from " + follows + "|3:" + linkTo
              + "this track only|4:MIDI controller: unlink note E1 from this track only" },
        { "a locked faceplate knob", [&] { pickLockedStep(); return ctx.fixedBind (3, TP::cutoff); }, {},
          reset + "|2:Remove this lock from the step|-|5:" + linkTo + follows + "|3:" + linkTo + "this track only" },
        { "a page knob of the selected track", [&] { return ctx.selBind (TP::cutoff); }, {},
          reset + "|-|3:" + linkTo + "this knob (it follows the selected track)" },
        { "a global knob linked twice", [&] { return ctx.globalBind (2); }, { { 128 + 60, 3002 }, { 9, 3002 } },
          reset + "|-|3:" + linkTo + "this knob|4:MIDI controller: unlink CC 9 from this knob" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Without this the step picked by the locked row would still be picked in the rows after
        // it.
        ctx.pickedStep = -1;
        proc.midiMap.clear();
        for (auto [source, code] : c.links)
            link (source, code);
        auto& k = make (c.bind());
        EXPECT_EQ (itemsOf (k.buildMenu()), c.items);
    }
}

TEST_F (KnobTest, MenuResultsResetRemoveTheLockLinkAndUnlink)
{
    const auto controllerFile = TarvikProcessor::userFolder().getChildFile ("Controller.txt");
    // Resetting a locked knob (1) writes 20000 into the lock and keeps it, whereas removing the
    // lock (2) brings back the track's own value. Linking (3 and 5) replaces the learn queue with
    // the one code. Unlinking (4 and 6) drops every source of its code, so both links to 2323 go
    // at once.
    const struct
    {
        int id;
        float cutoff;
        bool locked, valuePosted;
        std::vector<int> queue;
        int linksLeft1023, linksLeft2323;
        juce::String toast;
    } cases[] = {
        { 0, 300.0f, true, false, { 77 }, 1, 2, "" },
        { 1, 20000.0f, true, true, { 77 }, 1, 2, "" },
        { 2, 20000.0f, false, false, { 77 }, 1, 2, "" }, // the host's own cutoff shows again
        { 3, 300.0f, true, false, { 2323 }, 1, 2,
          "Now move a knob or fader on your controller to link it to " + TarvikProcessor::controlName (2323)
              + ".  (Esc cancels)" },
        { 5, 300.0f, true, false, { 1023 }, 1, 2,
          "Now move a knob or fader on your controller to link it to " + TarvikProcessor::controlName (1023)
              + ".  (Esc cancels)" },
        { 4, 300.0f, true, false, { 77 }, 1, 0, "Unlinked from the controller" },
        { 6, 300.0f, true, false, { 77 }, 0, 2, "Unlinked from the controller" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // From here to the making of the knob everything a result can change is set again, so each
        // row starts from the same lock, links, queue and missing file.
        pickLockedStep();
        proc.midiMap.clear();
        link (3, 1023);
        link (7, 2323);
        link (128 + 50, 2323);
        // A stand-alone entry that no menu result writes, so an untouched queue can be recognised
        // by it.
        proc.learnQueue = { 77 };
        proc.learnedSources = { 5 };
        proc.engine.learn.store (false);
        controllerFile.deleteFile();
        ctx.toastText = ctx.valueLabel = {};
        auto& k = make (ctx.fixedBind (3, TP::cutoff));
        k.menuResult (c.id);
        EXPECT_EQ (k.bind.get(), c.cutoff);
        EXPECT_EQ (k.bind.isLocked(), c.locked);
        EXPECT_EQ (ctx.valueLabel.isNotEmpty(), c.valuePosted);
        EXPECT_EQ (proc.learnQueue, c.queue);
        // Starting a link also empties the list of sources learned earlier and sets the engine's
        // learn flag; no other result may do either.
        const bool linking = c.id == 3 || c.id == 5;
        EXPECT_EQ (proc.learnedSources.empty(), linking);
        EXPECT_EQ (proc.engine.learn.load(), linking);
        EXPECT_EQ (linksTo (1023), c.linksLeft1023);
        EXPECT_EQ (linksTo (2323), c.linksLeft2323);
        // The file was deleted above, so finding it again shows that this result saved the links.
        // Only unlinking does; starting a link leaves nothing to save yet.
        EXPECT_EQ (controllerFile.existsAsFile(), c.id == 4 || c.id == 6);
        EXPECT_EQ (ctx.toastText, c.toast);
    }
    // Unlinking a code that no source uses still rewrites the file and says so.
    proc.midiMap.clear();
    controllerFile.deleteFile();
    ctx.toastText = {};
    knob->menuResult (4);
    EXPECT_TRUE (controllerFile.existsAsFile());
    EXPECT_EQ (ctx.toastText, "Unlinked from the controller");

    // Unlike a double click, the menu's reset works on a knob that has a click action.
    value = 0.8f;
    auto& clickable = make (valueBind (0, 1, 0.25f, false));
    clickable.onClick = [] {};
    clickable.menuResult (1);
    EXPECT_EQ (value, 0.25f);
}

// The one real asynchronous menu: a right-click opens it, a dismissal changes nothing, and a result that
// arrives after its knob is gone is ignored.
TEST_F (KnobTest, ARightClickOpensTheMenuWhoseResultOutlivesNoKnob)
{
    value = 0.8f;
    // The first pass dismisses the menu with its knob alive, the second after the knob is gone.
    for (bool destroyKnob : { false, true })
    {
        auto& k = make (valueBind (0, 1, 0.25f, false));
        rightClick (k, centreOf (k));
        if (destroyKnob)
            knob.reset();
        // True only if a menu was open, so this also proves that the right-click opened it and
        // that it outlasts the knob in the second pass.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        // The dismissal's result comes through the message loop, so without this the checks below
        // would run before it arrived.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (value, 0.8f);
        EXPECT_TRUE (ctx.toastText.isEmpty());
    }
}

TEST_F (KnobTest, DrawsItsThreeLooks)
{
    namespace Col = trvui::Col;
    using Style = trvui::Knob::Style;
    // About 0.35 of 255, the strength at which the orange of a disabled arc lies over its
    // background.
    const auto disabledAlpha = (juce::uint8) 89;
    // Each point lies on the part it tests. The top of a track arc is at 24 - 22.5 = 1.5, read in
    // pixel row 1, and the right end of the lock ring at 32 + 25.5 = 57.5, read in column 57. The
    // dial is straight up at 0.5, where the pointer and the dot are read. At 1 the value arc
    // passes over the top, at 0 only the background is there.
    const struct
    {
        const char* what;
        Style style;
        float pos;
        bool locked, enabled, hideValue;
        const char* centre;
        juce::Point<int> at;
        juce::Colour expected;
    } pixels[] = {
        // Track, 64 x 62: r 20 at (32, 24); arcs at radius 22.5, the lock ring at 25.5.
        { "track value arc", Style::Track, 1, false, true, false, "", { 32, 1 }, Col::orange },
        { "track arc at the minimum", Style::Track, 0, false, true, false, "", { 32, 1 }, juce::Colour (0x26000000) },
        { "track arc hidden", Style::Track, 1, false, true, true, "", { 32, 1 }, juce::Colour (0x26000000) },
        { "track locked arc", Style::Track, 1, true, true, false, "", { 32, 1 }, Col::amber },
        { "track lock ring", Style::Track, 0.5f, true, true, false, "", { 57, 24 }, Col::amber },
        { "track disabled arc", Style::Track, 1, false, false, false, "", { 32, 1 },
          juce::Colour (0x26000000).overlaidWith (Col::orange.withAlpha (disabledAlpha)) },
        { "track pointer", Style::Track, 0.5f, false, true, false, "", { 32, 12 }, Col::orange },
        { "track disabled pointer", Style::Track, 0.5f, false, false, false, "", { 32, 12 }, Col::orange },
        { "track locked pointer", Style::Track, 0.5f, true, true, false, "", { 32, 12 }, Col::amber.darker (0.15f) },
        // Encoder, 70 x 82: r 30 at (35, 34); arcs at 32.5, the dot at radius 20.5.
        { "encoder arc", Style::Encoder, 1, false, true, false, "", { 35, 1 }, Col::orange },
        { "encoder dot", Style::Encoder, 0.5f, false, true, false, "", { 35, 13 }, Col::orange },
        { "encoder disabled dot", Style::Encoder, 0.5f, false, false, false, "", { 35, 13 }, Col::orange },
        { "encoder hidden", Style::Encoder, 1, false, true, true, "", { 35, 1 }, juce::Colour (0x00000000) },
        { "encoder centre text hides the dot", Style::Encoder, 0.5f, false, true, false, "1/4", { 35, 13 },
          juce::Colour (0xff2a2c30) },
        // Page, 60 x 80: r 24 at (30, 40); arcs at radius 24.
        { "page arc", Style::OnPage, 1, false, true, false, "", { 30, 16 }, Col::orange },
        { "page background arc", Style::OnPage, 0, false, true, false, "", { 30, 16 }, Col::panelHi },
        { "page disabled arc", Style::OnPage, 1, false, false, false, "", { 30, 16 },
          Col::panelHi.overlaidWith (Col::orange.withAlpha (disabledAlpha)) },
        { "page disabled background arc", Style::OnPage, 0, false, false, false, "", { 30, 16 }, Col::panelHi },
        { "page locked arc", Style::OnPage, 1, true, true, false, "", { 30, 16 }, Col::amber },
        { "page arc even hidden", Style::OnPage, 1, false, true, true, "", { 30, 16 }, Col::orange },
    };
    for (const auto& c : pixels)
    {
        SCOPED_TRACE (c.what);
        value = c.pos;
        auto b = valueBind (0, 1, 0, false);
        b.isLocked = [&] { return c.locked; };
        b.enabled = [&] { return c.enabled; };
        // The sizes for which the table's points were worked out; another size would move the
        // parts away from them.
        const auto bounds = c.style == Style::Track ? kTrackBounds
                            : c.style == Style::Encoder ? juce::Rectangle<int> (100, 100, 70, 82)
                                                         : juce::Rectangle<int> (100, 100, 60, 80);
        auto& k = make (b, c.style, bounds);
        k.hideValue = c.hideValue;
        k.centreText = [&] { return juce::String (c.centre); };
        k.refresh();
        const auto got = render (k).getPixelAt (c.at.x, c.at.y);
        EXPECT_TRUE (near (got, c.expected)) << got.toDisplayString (true) << " for " << c.expected.toDisplayString (true);
    }

    // Lettering: captions, the encoder's centre text and the page knob's value text, in their colours.
    const struct
    {
        const char* what;
        Style style;
        juce::Rectangle<int> bounds, area;
        bool locked;
        juce::Colour expected;
    } texts[] = {
        { "track caption", Style::Track, kTrackBounds, { 0, 48, 64, 14 }, false, Col::engrave },
        { "encoder caption", Style::Encoder, { 0, 0, 70, 82 }, { 0, 68, 70, 14 }, false, Col::engrave },
        { "encoder centre text", Style::Encoder, { 0, 0, 70, 82 }, { 5, 4, 60, 60 }, false, Col::orangeHi },
        { "page caption", Style::OnPage, { 0, 0, 60, 80 }, { 0, 0, 60, 13 }, false, Col::textDim },
        { "page value", Style::OnPage, { 0, 0, 60, 80 }, { 0, 67, 60, 13 }, false, Col::orangeHi },
        { "page locked value", Style::OnPage, { 0, 0, 60, 80 }, { 0, 67, 60, 13 }, true, Col::amber },
    };
    for (const auto& c : texts)
    {
        SCOPED_TRACE (c.what);
        value = 0.5f;
        auto b = valueBind (0, 1, 0, false);
        // A fixed text, so the page knob has lettering to find whatever the value is.
        b.text = [] (float) { return juce::String ("50%"); };
        b.isLocked = [&] { return c.locked; };
        auto& k = make (b, c.style, c.bounds);
        // Only the encoder gets a centre text; the other styles are drawn with an empty one.
        k.centreText = [&] { return juce::String (c.style == Style::Encoder ? "1/4" : ""); };
        k.refresh();
        EXPECT_TRUE (shows (render (k), c.area, c.expected));
    }
}

TEST_F (KnobTest, AnEncodersCentreTextIsSmallerFromFourCharacters)
{
    // The height of the digits tells the font size: 0.73 of 12.5 is about 9 rows, within 8 to 10,
    // and 0.73 of 10 is about 7, within 5 to 7. The ranges do not overlap, so a font that failed
    // to shrink would be noticed.
    const struct
    {
        const char* text;
        int minRows, maxRows;
    } cases[] = { { "888", 8, 10 }, { "8888", 5, 7 } }; // digits stand 0.73 of the font height (12.5 or 10)
    for (const auto& c : cases)
    {
        auto& k = make (valueBind (0, 1, 0, false), trvui::Knob::Encoder, { 100, 100, 70, 82 });
        k.centreText = [&] { return juce::String (c.text); };
        k.refresh();
        const auto image = render (k);
        int rows = 0;
        // Counts the pixel rows that show the text's colour, stopping above row 68, where the
        // caption begins.
        for (int y = 0; y < 68; ++y)
            rows += shows (image, { 5, y, 60, 1 }, trvui::Col::orangeHi) ? 1 : 0;
        EXPECT_GE (rows, c.minRows) << c.text;
        EXPECT_LE (rows, c.maxRows) << c.text;
    }
}
