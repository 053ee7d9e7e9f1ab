// The encoder row driven by the mouse: the step encoders, click actions, resets, kits and centre texts.
#include "FaceplateFixture.h"

#include "model/ParamDefs.h"
#include "plugin/ParamWrite.h"

using EncoderRowTest = FaceplateFixture;
using namespace trv::GlobalParam;

namespace
{
// Turning CHANCE, REPEAT and MICROMOVE with and without a picked step (step 5 of track 1).
struct StepCase
{
    const char* what;
    int encoder;
    int picked;
    float dx;
    float stored;
    const char* text;
    const char* toast;
};

constexpr StepCase kStepCases[] = {
    { "chance of the picked step", Enc::chance, 4, -160.0f, 60.0f, "step 5  60%", "" },
    { "chance of every step", Enc::chance, -1, -160.0f, 60.0f, "all steps  60%", "" },
    { "repeats of the picked step", Enc::repeat, 4, 44.0f, 3.0f, "step 5  x3", "" },
    { "the step loop, never past 1/32", Enc::repeat, -1, 1000.0f, 6.0f, "step loop  1/32", "" },
    { "micro-timing of the picked step", Enc::micromove, 4, 26.0f, 5.0f, "step 5  +5/48", "" },
    { "micro-timing needs a pick", Enc::micromove, -1, 26.0f, 0.0f, "pick a step first",
      "Pick a step first: right-click a pad" },
};
} // namespace

TEST_F (EncoderRowTest, StepEncodersWriteThePickedStepElseTheGlobals)
{
    for (const auto& c : kStepCases)
    {
        SCOPED_TRACE (c.what);
        {
            const juce::SpinLock::ScopedLockType hold (proc.engine.lock);
            proc.project->patterns[0].tracks[0].steps[4] = trv::Step {};
        }
        freshEditor();
        trv::gestureWrite (*proc.globalParams[prob], 1.0f);
        trv::gestureWrite (*proc.globalParams[loop], 0.0f);
        rctx().pickedStep = c.picked;

        turn (c.encoder, c.dx);

        const auto& step = proc.project->patterns[0].tracks[0].steps[4];
        const auto& mirror = rctx().seq.steps[4];
        float stored = 0.0f;
        if (c.encoder == Enc::chance)
        {
            stored = c.picked >= 0 ? float (step.chance) : 100.0f * proc.globalRaw[prob]->load();
            EXPECT_EQ (mirror.chance, step.chance);
        }
        else if (c.encoder == Enc::repeat)
        {
            stored = c.picked >= 0 ? float (step.repeats) : proc.globalRaw[loop]->load();
            EXPECT_EQ (mirror.repeats, step.repeats);
        }
        else
        {
            stored = float (step.micro);
            EXPECT_EQ (mirror.micro, step.micro);
        }
        EXPECT_NEAR (stored, c.stored, 1.0e-4f);
        EXPECT_EQ (rctx().valueText, c.text);
        EXPECT_EQ (rctx().toastText, c.toast);
    }
}

// A track changed from outside is seen at the next tick; until then the old pick must not land on it.
TEST_F (EncoderRowTest, AStalePickWritesNoStep)
{
    rctx().pickedStep = 4;
    proc.engine.selTrack = 3;

    turn (Enc::chance, -160.0f);

    EXPECT_EQ (proc.project->patterns[0].tracks[3].steps[4].chance, 100);
    EXPECT_EQ (proc.project->patterns[0].tracks[0].steps[4].chance, 100);
    root().refreshAll();
    EXPECT_EQ (rctx().pickedStep, -1);
}

// Page-opening encoders toggle their page; PAGE reopens the last one; dragging PAGE flips through them.
TEST_F (EncoderRowTest, PageEncodersToggleAndRemember)
{
    struct Move
    {
        int encoder;
        float dx; // 0: a click
        int page;
        int lastPage;
    };
    const Move moves[] = {
        { Enc::fx1, 0, 2, 2 },        { Enc::fx1, 0, -1, 2 },      { Enc::equalizer, 0, 3, 3 },
        { Enc::fx1, 0, 2, 2 },        { Enc::page, 0, -1, 2 },     { Enc::page, 0, 2, 2 },
        { Enc::compressor, 0, 3, 3 }, { Enc::fx2, 0, 2, 2 },       { Enc::settings, 0, 6, 6 },
        { Enc::settings, 0, -1, 6 },  { Enc::page, 0, 6, 6 },      { Enc::page, -1000, -1, 6 },
        { Enc::page, 44, 1, 1 },      { Enc::page, 1000, 6, 6 },
    };
    int n = 0;
    for (const auto& m : moves)
    {
        SCOPED_TRACE (n++);
        if (m.dx == 0.0f)
            click (encoder (m.encoder), dial (m.encoder));
        else
            turn (m.encoder, m.dx);
        EXPECT_EQ (rctx().page, m.page);
        EXPECT_EQ (root().lastPage, m.lastPage);
        EXPECT_EQ (root().overlay.isVisible(), m.page >= 0);
    }
}

// FILL and the page encoders act on a click and set their parameter on a drag, inside a gesture.
TEST_F (EncoderRowTest, ClickActsDragSets)
{
    struct Case
    {
        const char* what;
        int encoder;
        int param;
        float dx;
        bool moved;
        int fillReq;
        int page;
        const char* toast;
    };
    const Case cases[] = {
        { "FILL click", Enc::fill, fillamt, 0.0f, false, 1, -1, "Fill until the end of the pattern" },
        { "FILL drag", Enc::fill, fillamt, 30.0f, true, 0, -1, "" },
        { "FX1 click", Enc::fx1, fx1ret, 0.0f, false, 0, 2, "" },
        { "FX1 drag", Enc::fx1, fx1ret, -30.0f, true, 0, -1, "" },
        { "COMPRESSOR drag", Enc::compressor, compthr, 30.0f, true, 0, -1, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        freshEditor();
        proc.engine.fillReq = 0;
        const float before = proc.globalRaw[c.param]->load();
        GestureLog log (proc);

        turn (c.encoder, c.dx);

        EXPECT_EQ (proc.globalRaw[c.param]->load() != before, c.moved);
        EXPECT_EQ (log.of (*proc.globalParams[c.param]), c.moved ? "begin set end" : "");
        EXPECT_EQ (proc.engine.fillReq.load(), c.fillReq);
        EXPECT_EQ (rctx().page, c.page);
        EXPECT_EQ (rctx().toastText, c.toast);
    }
}

// A double-click resets an encoder without a click action to its default and leaves the others alone.
TEST_F (EncoderRowTest, DoubleClickResetsUnlessTheEncoderActs)
{
    proc.selectKit (5);
    proc.engine.kitY = 7;
    trv::gestureWrite (*proc.globalParams[prob], 0.3f);
    trv::gestureWrite (*proc.globalParams[fillamt], 0.2f);

    struct Case
    {
        int encoder;
        std::function<float()> value;
        float expected;
    };
    const Case cases[] = {
        { Enc::chance, [this] { return proc.globalRaw[prob]->load(); }, 1.0f },
        { Enc::kitX, [this] { return float (proc.curKit); }, 0.0f },
        { Enc::kitY, [this] { return float (proc.engine.kitY.load()); }, 1.0f },
        { Enc::fill, [this] { return proc.globalRaw[fillamt]->load(); }, 0.2f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.encoder);
        doubleClick (encoder (c.encoder), dial (c.encoder));
        EXPECT_NEAR (c.value(), c.expected, 1.0e-5f);
    }
}

// Kit X stores the live knobs into the kit it leaves, so coming back brings the edits back.
TEST_F (EncoderRowTest, KitXKeepsTheEditsOfTheKitItLeaves)
{
    auto& decay = *proc.trackParams[0][trv::TrackParam::decay];
    turn (Enc::kitX, 12.0f);
    ASSERT_EQ (proc.curKit, 3);
    trv::gestureWrite (decay, 0.9f);

    turn (Enc::kitX, 4.0f);
    EXPECT_EQ (proc.curKit, 4);
    EXPECT_TRUE (rctx().valueText.startsWith ("Kit 5  "));
    turn (Enc::kitX, -4.0f);

    EXPECT_EQ (proc.curKit, 3);
    EXPECT_NEAR (proc.trackRaw[0][trv::TrackParam::decay]->load(), 0.9f, 1.0e-4f);
}

// Five encoders draw a text in place of their value: kits, SET, the tempo playing and the page.
TEST_F (EncoderRowTest, CentreTextsShowWhatIsInUse)
{
    proc.selectKit (4);
    proc.engine.kitY = 9;
    proc.engine.bpm = 97.6;
    struct Case
    {
        int encoder;
        int page;
        const char* centre;
    };
    const Case cases[] = {
        { Enc::kitX, -1, "5" },      { Enc::kitY, -1, "10" }, { Enc::settings, -1, "SET" },
        { Enc::tempo, -1, "98" },    { Enc::page, -1, "--" }, { Enc::page, 2, "FX" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.encoder);
        rctx().page = c.page;
        ASSERT_TRUE (encoder (c.encoder).centreText != nullptr);
        EXPECT_EQ (encoder (c.encoder).centreText(), c.centre);
        EXPECT_TRUE (encoder (c.encoder).hideValue);
    }
}
