// The editor window on a real processor: its size and scaling, mouse positions at any size, the keys and
// dropped files.
#include "FaceplateFixture.h"

#include "model/Instruments.h"
#include "plugin/ParamWrite.h"
#include "plugin/TempFolders.h"

#include <cmath>

#include <unistd.h>

using EditorWindowTest = FaceplateFixture;

// Opens through createEditor(), the way a host does, and reads the limits from the constrainer.
// Both size limits keep the 1400 x 820 shape: 0.7 times it is 980 x 574, and 1.6 times it is 2240
// x 1312.
TEST_F (EditorWindowTest, OpensAsTheFaceplateAtItsStartingSize)
{
    // The fixture has already opened an editor on proc, so that one closes before the second
    // opens. From here root() and the mouse helpers have nothing to work on, as design pointed
    // into the closed editor.
    editor.reset();
    std::unique_ptr<juce::AudioProcessorEditor> opened (proc.createEditor());
    auto* faceplate = dynamic_cast<TarvikEditor*> (opened.get());
    ASSERT_NE (faceplate, nullptr);
    EXPECT_EQ (faceplate->getWidth(), 1280);
    // 1280 * 820 / 1400 is 749.71, and the height is its whole part.
    EXPECT_EQ (faceplate->getHeight(), 749);
    EXPECT_TRUE (faceplate->isResizable());
    auto* limits = faceplate->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 1400.0 / 820.0);
    EXPECT_EQ (limits->getMinimumWidth(), 980);
    EXPECT_EQ (limits->getMaximumWidth(), 2240);
    EXPECT_EQ (limits->getMinimumHeight(), 574);
    EXPECT_EQ (limits->getMaximumHeight(), 1312);
}

// A host's resize goes through the limits and the aspect ratio; the faceplate scales as a whole.
TEST_F (EditorWindowTest, ResizesWithinItsLimitsAndScalesTheFaceplate)
{
    struct Case
    {
        int width;
        int expectedWidth;
    };
    // 900 lies below the minimum width and 3000 above the maximum, so both come back clamped; the
    // other three pass unchanged, and 1400 gives scale 1.
    const Case cases[] = { { 2100, 2100 }, { 900, 980 }, { 3000, 2240 }, { 1400, 1400 }, { 1600, 1600 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        // setBounds would skip the constrainer; this call goes through it. The height asked for
        // already fits the ratio to the nearest pixel, such as 937 for a width of 1600 (937.14).
        editor->setBoundsConstrained ({ 0, 0, c.width, int (std::lround (c.width * 820.0 / 1400.0)) });
        EXPECT_EQ (editor->getWidth(), c.expectedWidth);
        EXPECT_NEAR (editor->getHeight(), c.expectedWidth * 820.0 / 1400.0, 1.0);
        const float scale = float (c.expectedWidth) / 1400.0f;
        const auto t = root().getTransform();
        EXPECT_FLOAT_EQ (t.mat00, scale);
        EXPECT_FLOAT_EQ (t.mat11, scale);
        // The scale lives in the transform alone: at a width of 2100 it is 1.5 while the root's
        // own bounds stay in design units.
        EXPECT_EQ (root().getBounds(), juce::Rectangle<int> (0, 0, 1400, 820));
    }
}

// Window pixels reach every widget in faceplate units, whatever the window's size.
TEST_F (EditorWindowTest, MousePositionsReachWidgetsInFaceplateUnits)
{
    editor->setBoundsConstrained ({ 0, 0, 2100, 1230 });
    // getComponentAt finds nothing in an invisible component, so the hit tests below need this.
    editor->setVisible (true);
    struct Case
    {
        juce::Point<float> at;
        juce::Component* widget;
    };
    const Case cases[] = {
        { { 1253.0f, 481.0f }, &encoder (Enc::tempo) },
        { { 59.0f, 570.0f }, &root().pads },
        { { 1100.0f, 550.0f }, &root().strip },
        { { 1300.0f, 700.0f }, &root().buttons },
        { { 279.0f, 480.0f }, &root().xfader },
        { { 600.0f, 25.0f }, &root().lcd },
    };
    for (const auto& c : cases)
    {
        // The hit test takes the nearest whole pixel, while the local positions are compared from
        // the unrounded point: 1253 * 1.5 = 1879.5.
        const auto pixel = c.at * 1.5f;
        EXPECT_EQ (editor->getComponentAt (pixel.roundToInt()), c.widget);
        // This path starts at the window and has to undo the root's transform; the expected one
        // starts inside the root and never meets it. They agree when the scale is applied exactly
        // once.
        const auto local = c.widget->getLocalPoint (editor.get(), pixel);
        const auto expected = c.widget->getLocalPoint (&root(), c.at);
        EXPECT_NEAR (local.x, expected.x, 0.01f);
        EXPECT_NEAR (local.y, expected.y, 0.01f);
    }

    // 30 window pixels right at scale 1.5 are 20 units: five kits at four units each.
    design = editor.get();
    // dial() answers in faceplate units, but the mouse helpers now read points as window pixels,
    // hence the factor.
    const auto start = dial (Enc::kitX) * 1.5f;
    down (encoder (Enc::kitX), start);
    drag (encoder (Enc::kitX), start + juce::Point<float> (30.0f, 0.0f));
    up (encoder (Enc::kitX), start + juce::Point<float> (30.0f, 0.0f));
    EXPECT_EQ (proc.curKit, 5);
}

// Esc backs out one level: a pending link, else the picked step, else the open page. Other keys and
// modified keys are left to the host.
TEST_F (EditorWindowTest, EscapeBacksOutOneLevel)
{
    const juce::KeyPress esc (juce::KeyPress::escapeKey);
    const juce::KeyPress shiftEsc (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0);
    // picked and page are -1 when there is none. handled is what keyPressed returns: false passes
    // the key on to the host.
    struct Case
    {
        const char* what;
        bool linking;
        int picked, page;
        juce::KeyPress key;
        bool handled;
        int nowPicked, nowPage;
        const char* toast;
    };
    // The first row has a link, a pick and a page at once, so an Esc that backed out more than one
    // level would show up in nowPicked or nowPage.
    const Case cases[] = {
        { "a pending link only", true, 12, 2, esc, true, 12, 2, "Linking cancelled" },
        { "the picked step first", false, 12, 2, esc, true, -1, 2, "" },
        { "then the page", false, -1, 2, esc, true, -1, -1, "" },
        { "shift+Esc is not ours", false, 12, 2, shiftEsc, false, 12, 2, "" },
        { "nor is another key", false, -1, 2, juce::KeyPress ('a'), false, -1, 2, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The new editor drops the previous row's toast, but the processor stays the same, so its
        // learn state is set again below.
        freshEditor();
        root().showPage (c.page);
        rctx().pickedStep = c.picked;
        proc.learnQueue = c.linking ? std::vector<int> { 2011, 3002 } : std::vector<int>();
        proc.learnedSources = { 7 };
        proc.engine.learn = c.linking;

        EXPECT_EQ (editor->keyPressed (c.key), c.handled);

        EXPECT_EQ (rctx().pickedStep, c.nowPicked);
        EXPECT_EQ (rctx().page, c.nowPage);
        EXPECT_EQ (rctx().toastText, c.toast);
        EXPECT_FALSE (proc.engine.learn.load());
        if (c.linking)
        {
            EXPECT_TRUE (proc.learnQueue.empty());
            // clear() would empty the queue yet keep its storage; a capacity of 0 asks for the
            // storage to be released too.
            EXPECT_EQ (proc.learnQueue.capacity(), 0u);
            EXPECT_TRUE (proc.learnedSources.empty());
        }
    }
}

// Plain Space toggles playing, and stopping also raises stopVoices, which starting leaves down.
// With a modifier the key is refused and both flags stay as they were.
TEST_F (EditorWindowTest, SpaceStartsAndStopsTheTransport)
{
    struct Case
    {
        bool playing;
        juce::ModifierKeys mods;
        bool handled, nowPlaying, stopVoices;
    };
    const Case cases[] = {
        { false, {}, true, true, false },
        { true, {}, true, false, true },
        { false, juce::ModifierKeys::shiftModifier, false, false, false },
        { true, juce::ModifierKeys::ctrlModifier, false, true, false },
    };
    for (const auto& c : cases)
    {
        // One processor serves all the rows, so both flags are put back before the key is sent.
        proc.engine.playing = c.playing;
        proc.engine.stopVoices = false;
        EXPECT_EQ (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, c.mods, ' ')), c.handled);
        EXPECT_EQ (proc.engine.playing.load(), c.nowPlaying);
        EXPECT_EQ (proc.engine.stopVoices.load(), c.stopVoices);
    }
}

namespace
{
// A short mono WAV file made with JUCE's writer.
void writeWav (const juce::File& file, int samples)
{
    juce::AudioBuffer<float> buffer (1, samples);
    for (int i = 0; i < samples; ++i)
        buffer.setSample (0, i, 0.5f * std::sin (0.05f * float (i)));
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream once it is created, and its destructor finishes the file, so the
    // WAV is complete when this function returns.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, samples);
}
} // namespace

// The paths don't exist, so the answer has to come from the names alone. Case doesn't matter, and
// one suitable file is enough for a mixed drag.
TEST_F (EditorWindowTest, TakesProjectAndAudioFilesOnly)
{
    struct Case
    {
        juce::StringArray paths;
        bool interested;
    };
    const Case cases[] = {
        { { "/x/hit.wav" }, true },          { { "/x/Loop.AIFF" }, true },   { { "/x/old.TARVIK" }, true },
        { { "/x/song.korvane" }, true },     { { "/x/notes.txt" }, false },  { { "/x/notes.txt", "/x/b.flac" }, true },
        { { "/x/picture.png" }, false },     { { "/x/pad.ogg" }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (editor->isInterestedInFileDrag (c.paths), c.interested) << c.paths.joinIntoString (" ");
}

// Projects load as the project; audio files go into the pool, the first of a drop onto the selected track,
// which switches to the Sampler unless it plays a sample instrument already.
TEST_F (EditorWindowTest, DroppedFilesLoadAsProjectsOrSamples)
{
    ScratchFolder folder;
    {
        TarvikProcessor other;
        // A tempo other than the 124 a new processor has, so that a loaded project can be told
        // from one that was refused.
        trv::gestureWrite (*other.globalParams[trv::GlobalParam::tempo], 150.0f);
        ASSERT_TRUE (other.saveProject (folder.file ("Groove.korvane")));
        ASSERT_TRUE (folder.file ("Groove.korvane").copyFileTo (folder.file ("OLD.TARVIK")));
    }
    folder.file ("broken.korvane").replaceWithText ("not a project");
    // truncate doesn't create files, so a short one is written first and then extended to one byte
    // over the limit.
    folder.file ("huge.korvane").replaceWithText ("x");
    ASSERT_EQ (::truncate (folder.file ("huge.korvane").getFullPathName().toRawUTF8(),
                           TarvikProcessor::kMaxProjectFileBytes + 1), 0);
    folder.file ("notes.txt").replaceWithText ("not a sample");
    writeWav (folder.file ("hit.wav"), 4800);
    writeWav (folder.file ("tail.wav"), 2400);

    const int sampler = trv::findInstrument ("Sampler");
    const int slicer = trv::findInstrument ("Slicer");
    // -1 in instrument skips that check, and -1 in trackSample means the track keeps the sample it
    // had. A poolSlot of 0 means nothing went into the pool.
    struct Case
    {
        const char* what;
        juce::StringArray names;
        int instrumentBefore;
        float tempo;
        int instrument;
        int trackSample;
        int poolSlot;
        juce::String toast;
    };
    // Toasts count from 1, the fields from 0: "slot 4" is pool index 3 and "track 3" is selTrack
    // 2. With two samples the track gets index 3, while poolSlot ends on the last one, 4. An
    // unreadable file uses up no slot, so tail.wav after notes.txt still lands at 3.
    const Case cases[] = {
        { "a project", { "Groove.korvane" }, 0, 150.0f, -1, -1, 0, "Loaded Groove.korvane" },
        { "an old project in capitals", { "OLD.TARVIK" }, 0, 150.0f, -1, -1, 0, "Loaded OLD.TARVIK" },
        { "a file that is no project", { "broken.korvane" }, 0, 124.0f, -1, -1, 0, "That isn't a Korvane project" },
        { "a project file too big to be one", { "huge.korvane" }, 0, 124.0f, -1, -1, 0,
          "That file is too big to be a Korvane project" },
        { "two samples", { "hit.wav", "tail.wav" }, 0, 124.0f, sampler, 3, 4,
          "hit.wav loaded into slot 4 and onto track 3" },
        { "onto a slicer", { "hit.wav" }, slicer, 124.0f, slicer, 3, 3, "hit.wav loaded into slot 4 and onto track 3" },
        { "a text file", { "notes.txt" }, 0, 124.0f, 0, -1, 0,
          "Couldn't read notes.txt (use WAV, AIFF, FLAC, OGG or MP3)" },
        { "a text file, then a sample", { "notes.txt", "tail.wav" }, 0, 124.0f, sampler, 3, 3,
          "tail.wav loaded into slot 4 and onto track 3" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editor.reset();
        // A new processor per row keeps pool slots and tempo from carrying over. The editor is
        // declared after it and so is destroyed first.
        TarvikProcessor fresh;
        auto faceplate = std::make_unique<TarvikEditor> (fresh);
        fresh.engine.selTrack = 2;
        fresh.selectInstrument (2, c.instrumentBefore);
        // Read after selectInstrument, so that a difference later can come only from the drop.
        const int sampleBefore = int (fresh.trackRaw[2][trv::TrackParam::sample]->load());
        juce::StringArray paths;
        for (const auto& name : c.names)
            paths.add (folder.file (name).getFullPathName());

        // The results are checked straight after this call, so loading has to be finished when it
        // returns.
        faceplate->filesDropped (paths, 10, 10);

        const auto& ctx = faceplate->faceplate().ctx;
        EXPECT_EQ (ctx.toastText, c.toast);
        EXPECT_NEAR (fresh.globalRaw[trv::GlobalParam::tempo]->load(), c.tempo, 1.0e-3f);
        if (c.instrument >= 0)
        {
            EXPECT_EQ (int (fresh.trackRaw[2][trv::TrackParam::inst]->load()), c.instrument);
        }
        const int sample = int (fresh.trackRaw[2][trv::TrackParam::sample]->load());
        EXPECT_EQ (sample, c.trackSample >= 0 ? c.trackSample : sampleBefore);
        EXPECT_EQ (ctx.poolSlot, c.poolSlot);
        if (c.poolSlot > 0)
        {
            EXPECT_NE (fresh.pool[size_t (c.poolSlot)], nullptr);
        }
    }
}
