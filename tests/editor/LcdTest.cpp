// The display: the status line, the message of the moment in its order of priority, its tint and its repaints.
#include "EditorFixture.h"
#include "PollChecks.h"

#include "editor/Lcd.h"
#include "editor/Palette.h"
#include "model/Instruments.h"

namespace
{
// Runs one display against a clock the tests set by hand. A test writes processor, engine and
// context state, calls refresh(), and only then reads the texts, the tint or the rendered pixels,
// since that state reaches the display through the poll.
class LcdTest : public EditorFixture
{
protected:
    LcdTest()
    {
        place (lcd, { 300, 10, 1072, 32 });
        setTrackSound (0, 3, 2); // Snare Analog, mutation Tight
    }

    void setTrackSound (int track, int instrument, int mutation)
    {
        // Keys 0 and 1 index the track's instrument and mutation parameters. The plain values go
        // through convertTo0to1 because setValueNotifyingHost takes a normalised value.
        for (const auto& [k, v] : { std::pair { 0, instrument }, std::pair { 1, mutation } })
            proc.trackParams[track][k]->setValueNotifyingHost (
                proc.trackParams[track][k]->convertTo0to1 (static_cast<float> (v)));
    }

    // The clock the display reads; value messages and toasts are stamped against it by hand.
    juce::uint32 now = 200;
    // The lambda reads the member at each call, so a test can move the time after construction.
    trvui::Lcd lcd { ctx, [this] { return now; } };
};

// Every pixel of the display's message area that is exactly colour c.
int pixelsOf (const juce::Image& image, juce::Colour c)
{
    // The match is exact, so text edges blended with the background are not counted. Callers
    // therefore ask for more than 20 pixels, not a precise number.
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 442; x < image.getWidth() - 12; ++x)
            n += image.getPixelAt (x, y) == c ? 1 : 0;
    return n;
}
} // namespace

TEST_F (LcdTest, StatusLineNamesPatternKitTempoAndSong)
{
    struct Case
    {
        // All three are zero-based and shown one higher. Out-of-range patterns are clamped first:
        // 70 shows as 64, and -4 becomes 0, which equals the queued 0, so no "> 01" appears. A
        // queued -1, or one equal to the current pattern, adds nothing either.
        int pattern, queued, kit;
        const char* kitName;
        double bpm;
        bool song;
        // Both count from zero, so 1 and 3 read "SONG 2/4", and a position of -1 reads as 0. They
        // show only in song mode.
        int curSong, songPos;
        const char* expected;
    };
    const Case cases[] = {
        { 0, -1, 0, "Deep Room", 124.0, false, 0, 0, "PTN 01   KIT 01 DEEP ROOM   124.0 BPM" },
        { 2, 11, 3, "Tape kit 2", 98.26, false, 0, 0, "PTN 03 > 12   KIT 04 TAPE KIT 2   98.3 BPM" },
        { 5, 5, 0, "Deep Room", 124.0, false, 0, 0, "PTN 06   KIT 01 DEEP ROOM   124.0 BPM" },
        { 70, -1, 63, "last", 300.0, true, 1, 3, "PTN 64   KIT 64 LAST   300.0 BPM   SONG 2/4" },
        { -4, 0, 9, "", 30.0, true, 0, -1, "PTN 01   KIT 10    30.0 BPM   SONG 1/0" },
    };
    for (const auto& c : cases)
    {
        proc.engine.curPattern = c.pattern;
        proc.engine.queuedPattern = c.queued;
        proc.curKit = c.kit;
        // The name goes into the same kit that curKit selects. An empty one still leaves its
        // separating space, hence four spaces before "30.0 BPM".
        trv::setKitName (proc.project->kits[c.kit], c.kitName);
        proc.engine.bpm = c.bpm;
        proc.engine.songMode = c.song;
        proc.engine.curSong = c.curSong;
        proc.engine.songPos = c.songPos;
        lcd.refresh();
        EXPECT_EQ (lcd.statusText(), c.expected);
    }
}

// The order is value message, toast, controller learn, sampling state, picked step, then the
// track's sound. Neighbouring rows sit on either side of a time limit: a value message lasts
// through 2199 ms and a toast through 4499 ms.
TEST_F (LcdTest, MessageTakesTheFirstCaseThatApplies)
{
    struct Case
    {
        int valueAge; // ms since the value message, -1 for none
        const char* valueLabel;
        int toastAge; // ms since the toast, -1 for none
        int learnCode; // front of the learn queue, -1 for an empty queue
        // State 1 is armed and 2 is sampling; 3 shows no message. Source 1 selects the resample
        // wording. A length of 24000 reads as 0.5 s, which implies 48000 samples a second.
        int recState, recSource, recLength;
        int pickedStep;
        int selTrack;
        juce::String expected;
        // The tint is separate from the text: a toast over a picked step keeps it, while a value
        // message removes it.
        bool tint;
    };
    const auto snareLine = juce::String ("T1 SNARE ANALOG / TIGHT");
    const Case cases[] = {
        { 0, "T3 Filter Cutoff", 0, 1011, 1, 0, 0, -1, 0, "T3 FILTER CUTOFF  1.00 kHz", false },
        { 2199, "T3 Filter Cutoff", 0, -1, 0, 0, 0, -1, 0, "T3 FILTER CUTOFF  1.00 kHz", false },
        { 2200, "T3 Filter Cutoff", 1000, -1, 0, 0, 0, -1, 0, "Saved", false },
        { 0, "", 0, -1, 0, 0, 0, -1, 0, "Saved", false },
        { -1, "", 4499, -1, 0, 0, 0, -1, 0, "Saved", false },
        { -1, "", 4500, -1, 0, 0, 0, -1, 0, snareLine, false },
        { -1, "", 4500, 1011, 2, 0, 0, -1, 0,
          "CONTROLLER: touch the knob for " + TarvikProcessor::controlName (1011) + "  (Esc cancels)", false },
        { -1, "", -1, 4002, 0, 0, 0, -1, 0, "CONTROLLER: touch the pad or button for play track 3  (Esc cancels)", false },
        { -1, "", -1, 0, 0, 0, 0, -1, 0, snareLine, false },
        { -1, "", -1, -1, 1, 0, 0, -1, 0, "SAMPLING ARMED - waiting for audio input", false },
        { -1, "", -1, -1, 1, 1, 0, -1, 0, "RESAMPLE ARMED - starts on the next pattern start", false },
        { -1, "", -1, -1, 2, 0, 24000, -1, 0, "SAMPLING  0.5 s", false },
        { -1, "", -1, -1, 3, 0, 24000, -1, 0, snareLine, false },
        { -1, "", -1, -1, 0, 0, 0, 4, 0, "T1 STEP 5 - knobs now write locks on this step", true },
        { -1, "", 10, -1, 0, 0, 0, 4, 0, "Saved", true },
        { 10, "T1 Decay", 10, -1, 0, 0, 0, 4, 0, "T1 DECAY  1.00 kHz", false },
        { -1, "", -1, -1, 0, 0, 0, -1, 9, "T8 " + juce::String (trv::instrument (0).name).toUpperCase() + " / BASE", false },
    };
    // Gives the last row a known sound on track 8, which the out-of-range selection 9 is clamped
    // to.
    setTrackSound (7, 0, 0);
    for (const auto& c : cases)
    {
        const auto name = "case " + c.expected;
        ctx.valueLabel = c.valueLabel;
        ctx.valueText = c.valueAge >= 0 ? "1.00 kHz" : "";
        // The subtraction wraps on purpose. With the clock at 200, an age of 2199 gives the stamp
        // 4294965297, and unsigned elapsed time still comes out as 2199.
        ctx.valueTime = now - static_cast<juce::uint32> (c.valueAge >= 0 ? c.valueAge : 100000);
        ctx.toastText = c.toastAge >= 0 ? "Saved" : "";
        ctx.toastTime = now - static_cast<juce::uint32> (c.toastAge >= 0 ? c.toastAge : 100000);
        proc.learnQueue.clear();
        // The second entry, 3000, must not show up in the message, as only the front of the queue
        // is named.
        if (c.learnCode >= 0)
            proc.learnQueue = { c.learnCode, 3000 };
        proc.engine.recState = c.recState;
        proc.engine.recSource = c.recSource;
        proc.engine.recLength = c.recLength;
        proc.engine.selTrack = c.selTrack;
        ctx.shownTrack = juce::jlimit (0, 7, c.selTrack);
        ctx.pickedStep = c.pickedStep;
        lcd.refresh();
        EXPECT_EQ (lcd.messageText(), c.expected) << name;
        EXPECT_EQ (lcd.isStepTinted(), c.tint) << name;
    }
}

TEST_F (LcdTest, ToastReturnsWhenTheValueMessageRunsOut)
{
    // The value message at 0 (the clock wraps between the two), the toast a second later.
    ctx.valueLabel = "X/Y Morph";
    ctx.valueText = "kit 1 > kit 2  50%";
    ctx.valueTime = 0xffffff00u;
    ctx.toastText = "Fill until the end of the pattern";
    // Wraps to 744. The toast's 4500 ms run from here and not from the end of the value message,
    // so it disappears at 1000 + 4500 = 5500 on the timeline.
    ctx.toastTime = ctx.valueTime + 1000;
    const struct
    {
        // Milliseconds after the value message's stamp, not clock readings.
        juce::uint32 at;
        const char* expected;
    } timeline[] = {
        { 0, "X/Y MORPH  kit 1 > kit 2  50%" },
        { 2199, "X/Y MORPH  kit 1 > kit 2  50%" },
        { 2200, "Fill until the end of the pattern" },
        { 5499, "Fill until the end of the pattern" },
        { 5500, "T1 SNARE ANALOG / TIGHT" },
    };
    for (const auto& t : timeline)
    {
        now = ctx.valueTime + t.at;
        lcd.refresh();
        EXPECT_EQ (lcd.messageText(), t.expected) << t.at;
    }
}

TEST_F (LcdTest, RepaintsOnlyWhenATextOrTheTintChanges)
{
    ctx.toastText = "Saved";
    // Already expired, so the later toast row only has to renew the stamp to bring the text back.
    ctx.toastTime = now - 100000;
    lcd.refresh();
    auto& repaints = countRepaints (lcd);
    repaints = 0; // installing the counter repaints once
    // Each row builds on the state left by the one before. 133.01 still prints as 133.0, and 4000
    // + 500 reaches the toast's limit exactly. Picking on the shown track changes both text and
    // tint, yet costs a single repaint.
    checkPolls (
        {
            { "nothing", [] {}, 0 },
            { "tempo", [this] { proc.engine.bpm = 133.0; }, 1 },
            { "tempo within the shown decimal", [this] { proc.engine.bpm = 133.01; }, 0 },
            { "toast", [this] { ctx.toastTime = now; }, 1 },
            { "time within the toast", [this] { now += 4000; }, 0 },
            { "toast runs out", [this] { now += 500; }, 1 },
            { "pick on another track's sequence", [this] { ctx.pickedStep = 3; ctx.shownTrack = 1; }, 0 },
            { "pick on the shown track", [this] { ctx.shownTrack = 0; }, 1 },
            { "kit name", [this] { trv::setKitName (proc.project->kits[0], "Other"); }, 1 },
        },
        [this] { lcd.refresh(); }, repaints);
    stopCounting (lcd);
}

TEST_F (LcdTest, StepMessagesAreAmberAndValueMessagesOrange)
{
    // The pick has to belong to the selected track, here the first, or the step message would not
    // appear.
    ctx.shownTrack = 0;
    ctx.pickedStep = 0;
    lcd.refresh();
    auto image = render (lcd);
    EXPECT_GT (pixelsOf (image, trvui::Col::amber), 20);
    EXPECT_EQ (pixelsOf (image, trvui::Col::orangeHi), 0);

    // The step stays picked, so the amber must give way to the value message and not to a cleared
    // pick.
    ctx.valueLabel = "T1 Decay";
    ctx.valueText = "50%";
    ctx.valueTime = now;
    lcd.refresh();
    image = render (lcd);
    EXPECT_EQ (pixelsOf (image, trvui::Col::amber), 0);
    EXPECT_GT (pixelsOf (image, trvui::Col::orangeHi), 20);
}

TEST_F (LcdTest, ProductionClockIsTheOneMessagesAreStampedWith)
{
    // Built without a clock argument, so the default one is used. If it differed from the clock
    // that toast() and showValue() stamp with, fresh messages could count as expired.
    trvui::Lcd live { ctx };
    ctx.toast ("Saved");
    live.refresh();
    EXPECT_EQ (live.messageText(), "Saved");
    // The toast is still running here, so this also shows the value message outranking it.
    ctx.showValue ("X/Y Morph", "kit 1 > kit 2  0%");
    live.refresh();
    EXPECT_EQ (live.messageText(), "X/Y MORPH  kit 1 > kit 2  0%");
}
