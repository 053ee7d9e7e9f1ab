// The track strip: a click selects and plays a track, a right-click or a MUTE click mutes it, the meters
// light by level, the LEDs flash on hits, and the poll repaints only on a change.
#include "EditorFixture.h"
#include "PollChecks.h"

#include <cmath>

#include "editor/Palette.h"
#include "editor/TrackStrip.h"

namespace
{
// Runs one strip of eight track buttons against the engine and the mute parameters. A press must
// act at once on the selection, the play mask or a mute, whereas levels, hits and changes from
// outside reach the strip at its next refresh. The tests therefore click and check directly, or
// change a value, refresh, and then read the shown state or the pixels of an LED or meter segment.
// Flash and meter state carry over from poll to poll, so the number of refresh calls matters.
class TrackStripTest : public EditorFixture
{
protected:
    TrackStripTest()
    {
        // The width of 332 is eight buttons at a pitch of 41.5, the step used by the helpers
        // below.
        place (strip, { 1040, 536, 332, 108 });
        strip.onChange = [this] { ++changes; };
    }

    bool muted (int track) const { return proc.globalRaw[trv::GlobalParam::mute1 + track]->load() > 0.5f; }
    juce::RangedAudioParameter& muteParam (int track) { return *proc.globalParams[trv::GlobalParam::mute1 + track]; }

    // Design point on button b (0..7), or at a strip-local x.
    static juce::Point<float> onButton (int b) { return { 1040.0f + 4.0f + 41.5f * static_cast<float> (b) + 16.0f, 550.0f }; }
    static juce::Point<float> atLocalX (float x) { return { 1040.0f + x, 550.0f }; }

    // Strip-local centres of the LED and of meter segments 1 and 10 of track b.
    static juce::Point<int> led (int b) { return { static_cast<int> (4.0f + 41.5f * static_cast<float> (b) + 16.75f), 6 }; }
    // Segments count upwards from the bottom, 7 apart: number 1 is at y 104 and number 10 at y 41.
    static juce::Point<int> segment (int b, int k) { return { led (b).x, 38 + 70 - 7 * k + 3 }; }

    trvui::TrackStrip strip { ctx };
    int changes = 0;
};

} // namespace

TEST_F (TrackStripTest, PressSelectsPlaysOrMutes)
{
    using MK = juce::ModifierKeys;
    // playMask has one bit per track, so 0b1000 is track 3. Presses between buttons still count:
    // in eight equal parts of 41.5, x 82 falls in part 1, x 84 in part 2 and x 331 in part 7.
    const struct
    {
        const char* what;
        juce::Point<float> at;
        MK mods;
        bool muteLatch;
        int selAfter, playMask, pickAfter, mutedTrack, changes;
        const char* toast;
    } cases[] = {
        { "click on the selected track plays it again", onButton (1), {}, false, 1, 0b10, 5, -1, 1, "" },
        { "click on another track selects and plays it", onButton (3), {}, false, 3, 0b1000, -1, -1, 1, "" },
        { "right-click mutes", onButton (2), MK (MK::rightButtonModifier), false, 1, 0, 5, 2, 0, "Track 3 muted" },
        { "MUTE latch click mutes", onButton (0), {}, true, 1, 0, 5, 0, 0, "Track 1 muted" },
        { "between buttons, left eighth", atLocalX (82.0f), {}, false, 1, 0b10, 5, -1, 1, "" },
        { "between buttons, right eighth", atLocalX (84.0f), {}, false, 2, 0b100, -1, -1, 1, "" },
        { "far right edge", atLocalX (331.0f), {}, false, 7, 0b10000000, -1, -1, 1, "" },
    };
    for (const auto& c : cases)
    {
        // The rows share one strip, so mutes, pick, toast, play bits and the counter all go back
        // first. The pick is set after selectTrack, which drops it when the track changes.
        for (int t = 0; t < 8; ++t)
            muteParam (t).setValueNotifyingHost (0.0f);
        ctx.selectTrack (1);
        ctx.pickedStep = 5;
        ctx.muteMode = c.muteLatch;
        ctx.toastText.clear();
        proc.engine.playMask = 0;
        changes = 0;

        click (strip, c.at, c.mods);
        EXPECT_EQ (proc.engine.selTrack.load(), c.selAfter) << c.what;
        EXPECT_EQ (proc.engine.playMask.load(), c.playMask) << c.what;
        EXPECT_EQ (ctx.pickedStep, c.pickAfter) << c.what;
        // All eight tracks are looked at, so a mute that hits the wrong button is found; -1
        // matches no track and demands that none is muted.
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ (muted (t), t == c.mutedTrack) << c.what << " track " << t;
        EXPECT_EQ (changes, c.changes) << c.what;
        EXPECT_EQ (ctx.toastText, c.toast) << c.what;
        EXPECT_EQ (strip.shownMuted (2), c.mutedTrack == 2) << "the strip redraws at once";
    }
}

TEST_F (TrackStripTest, SecondRightClickUnmutesWithAGesture)
{
    GestureLog log (proc);
    rightClick (strip, onButton (2));
    rightClick (strip, onButton (2));
    EXPECT_FALSE (muted (2));
    EXPECT_EQ (ctx.toastText, "Track 3 unmuted");
    // A mute by mouse is one complete host gesture, begin, set and end, so two clicks must log two
    // closed pairs.
    EXPECT_EQ (log.of (muteParam (2)), "begin set end begin set end");
}

TEST_F (TrackStripTest, MetersLightOneSegmentPer4Point8Decibels)
{
    const auto dB = [] (float db) { return std::pow (10.0f, db / 20.0f); };
    // Ten segments of 4.8 dB span 48 dB. -24 dB is 24 above the bottom and lights 24 / 4.8 = 5;
    // -45 dB is only 3 above it and still lights the first. Levels over 1 stop at ten, while zero
    // and NaN light none.
    const struct
    {
        float level;
        int segments;
    } cases[] = {
        { 1.0f, 10 }, { 2.0f, 10 }, { dB (-4.8f), 9 }, { dB (-24.0f), 5 }, { dB (-45.0f), 1 },
        { dB (-48.0f), 0 }, { dB (-70.0f), 0 }, { 0.0f, 0 }, { std::nanf (""), 0 },
    };
    for (const auto& c : cases)
    {
        proc.engine.trackLevel[4] = c.level;
        strip.refresh();
        EXPECT_EQ (strip.shownSegments (4), c.segments) << c.level;

        // The three samples cover the colour zones: segment 1 is orange when lit, 8 amber and 10
        // red.
        const auto image = render (strip);
        EXPECT_EQ (image.getPixelAt (segment (4, 1).x, segment (4, 1).y), c.segments >= 1 ? trvui::Col::orange : juce::Colour (0xff25262au));
        EXPECT_EQ (image.getPixelAt (segment (4, 8).x, segment (4, 8).y), c.segments >= 8 ? trvui::Col::amber : juce::Colour (0xff25262au));
        EXPECT_EQ (image.getPixelAt (segment (4, 10).x, segment (4, 10).y), c.segments >= 10 ? trvui::Col::red : juce::Colour (0xff25262au));
    }
}

TEST_F (TrackStripTest, LedFlashesOnAHitAndFadesInTenPolls)
{
    ctx.selectTrack (1);
    proc.engine.hitCount[1] += 1;
    proc.engine.hitCount[3] += 1;
    muteParam (5).setValueNotifyingHost (1.0f);
    proc.engine.hitCount[5] += 1;
    strip.refresh();

    auto image = render (strip);
    const auto flashed = trvui::Col::orange.interpolatedWith (juce::Colours::white, 0.6f);
    EXPECT_TRUE (nearColour (image.getPixelAt (led (1).x, led (1).y), flashed)) << "the selected track flashes too";
    EXPECT_TRUE (nearColour (image.getPixelAt (led (3).x, led (3).y), flashed));
    EXPECT_EQ (image.getPixelAt (led (5).x, led (5).y), trvui::Col::red) << "a muted LED stays red";
    EXPECT_EQ (image.getPixelAt (led (0).x, led (0).y), juce::Colour (0xff0a0a0bu));

    // The flash is multiplied by 0.7 per poll: about 0.040 is left after nine, and the tenth,
    // which would leave 0.028, must give exactly zero.
    for (int poll = 1; poll <= 10; ++poll)
    {
        strip.refresh();
        EXPECT_NEAR (strip.shownFlash (3), poll < 10 ? std::pow (0.7f, static_cast<float> (poll)) : 0.0f, 1.0e-5f) << poll;
    }
    EXPECT_EQ (strip.shownFlash (3), 0.0f);
    image = render (strip);
    EXPECT_EQ (image.getPixelAt (led (1).x, led (1).y), trvui::Col::orange);
    EXPECT_EQ (image.getPixelAt (led (3).x, led (3).y), juce::Colour (0xff0a0a0bu));
}

TEST_F (TrackStripTest, PollRepaintsOnlyOnAChange)
{
    strip.refresh();
    auto& repaints = countRepaints (strip);
    repaints = 0; // installing the counter repaints once
    // The flash goes on fading through the steps after the hit, so a poll with two reasons to
    // repaint must still do so just once. The level 0.001 is -60 dB, below the first segment; 0.5
    // is about -6 dB.
    checkPolls (
        {
            { "silence, no hits", [] {}, 0 },
            { "level within a segment", [this] { proc.engine.trackLevel[0] = 0.001f; }, 0 },
            { "level lights a segment", [this] { proc.engine.trackLevel[0] = 0.5f; }, 1 },
            { "hit", [this] { proc.engine.hitCount[6] += 1; }, 1 },
            { "flash fading", [] {}, 1 },
            { "mute from the host", [this] { muteParam (2).setValueNotifyingHost (1.0f); }, 1 },
            { "selection from outside", [this] { proc.engine.selTrack = 4; }, 1 },
            { "MUTE latch", [this] { ctx.muteMode = true; }, 1 },
        },
        [this] { strip.refresh(); }, repaints);
    // Four fading polls have passed in the steps above; nine more make 13, beyond the ten the
    // flash needs to reach zero.
    for (int poll = 0; poll < 9; ++poll)
        strip.refresh();
    repaints = 0;
    strip.refresh();
    EXPECT_EQ (repaints, 0) << "the flash has faded";
    stopCounting (strip);
}
