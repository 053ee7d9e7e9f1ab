// Checks the SAMPLES page through its controls at page coordinates: its layout and texts, loading a file
// through the chooser, clearing, playing a slot on the selected track, the recorder buttons with a take
// through to the pool, and that none of it undoes a change made to the live project meanwhile.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "editor/EditorFixture.h"
#include "editor/pages/Btn.h"
#include "editor/pages/PoolView.h"
#include "editor/pages/SampleDialog.h"
#include "editor/pages/SampleFiles.h"
#include "editor/pages/SamplesPage.h"
#include "editor/pages/WaveView.h"
#include "model/Instruments.h"

namespace
{
// Works the sample page with mouse clicks at editor coordinates and reads the outcome from the
// processor's pool, parameters and engine, from the context's toast and slot, and from the page's
// own texts. The fixture places one page and refreshes it; control() looks up whatever component
// lies at a box's centre, and press() clicks the button found there. A press acts on the processor
// at once, but captions, titles and the waveform follow only at page.refresh(), so tests refresh
// before they read those. Slots and tracks are zero-based in code and numbered from 1 in the
// texts, so slot index 5 reads "slot 6".
const juce::Point<int> kPage { 30, 86 };
// The page's controls, in page coordinates.
const juce::Rectangle<int> kWave { 918, 24, 412, 112 }, kLoad { 918, 144, 90, 24 }, kClear { 1014, 144, 70, 24 },
    kInput { 918, 254, 120, 24 }, kResample { 1046, 254, 150, 24 };
// Keep this in the order of trvui::SamplesPage::modes: PlayAs uses one index both for the button
// to press and for the instrument name it expects.
const juce::Rectangle<int> kModes[] { { 918, 198, 90, 24 }, { 1014, 198, 90, 24 }, { 1110, 198, 90, 24 } };

class SamplesPageTest : public EditorFixture
{
protected:
    SamplesPageTest()
    {
        // The size covers both sections exactly: the right one starts at 908 and is 432 wide,
        // which ends at 1340.
        place (page, { kPage.x, kPage.y, 1340, 346 });
        // The layout test reads sections and notes without a refresh of its own, so it relies on
        // this one.
        page.refresh();
    }

    // The control whose rectangle (page coordinates) is box, found at its centre.
    template <typename Control>
    Control* control (juce::Rectangle<int> box)
    {
        // Boxes are relative to the page while the lookup wants editor coordinates, so kPage is
        // added. For kLoad the centre is (963, 156), which becomes (993, 242).
        auto* c = componentAt ((box.getCentre() + kPage).toFloat());
        EXPECT_NE (c, nullptr);
        // getBounds() is relative to the parent, so this match also requires the control to sit
        // directly on the page. With no component an empty rectangle stands in, so the check fails
        // with a message and nothing is dereferenced.
        EXPECT_EQ (c != nullptr ? c->getBounds() : juce::Rectangle<int>(), box);
        // Gives null when the component is of another type, which is how the layout test checks
        // that the pool area is a PoolView.
        return dynamic_cast<Control*> (c);
    }
    trvui::Btn* button (juce::Rectangle<int> box) { return control<trvui::Btn> (box); }

    // Looks the button up afresh for each click, so bounds and type are checked again every time.
    void press (juce::Rectangle<int> box) { click (*button (box), (box.getCentre() + kPage).toFloat()); }

    // Parameters hold floats, so the index is rounded to the nearest whole number; truncation
    // would turn 1.9999 into 1.
    int instrumentOf (int t) const { return (int) std::lround (proc.trackRaw[t][trv::TrackParam::inst]->load()); }
    int sampleOf (int t) const { return (int) std::lround (proc.trackRaw[t][trv::TrackParam::sample]->load()); }

    trvui::WaveView& wave() { return *control<trvui::WaveView> (kWave); }

    // Initialised after the base class that supplies ctx and before the constructor body, which
    // places it.
    trvui::SamplesPage page { ctx };
};

TEST_F (SamplesPageTest, BuildsItsControlsAtTheirPlacesWithTheirTexts)
{
    const struct
    {
        juce::Rectangle<int> box;
        const char* caption; // empty: not a button
        const char* help;
    } controls[] = {
        { { 8, 22, 884, 318 }, "", "Sample pool: 64 slots shared by every track. Click to select a slot, double-click to load a file into it. The slot a track plays can be locked per step." },
        { kWave, "", "" },
        { kLoad, "LOAD...", "Load an audio file (WAV, AIFF, FLAC, OGG, MP3) into this slot." },
        { kClear, "CLEAR", "Empty this slot." },
        { kModes[0], "SAMPLER", "One-shot / pitched playback with START, LENGTH and LO-FI macros." },
        { kModes[1], "SLICER", "Chops the sample at its transients; SLICE picks the chop, so you can lock a different slice on every step." },
        { kModes[2], "STRETCH", "Time-stretches the loop to the tempo, independent of pitch." },
        { kInput, "SAMPLE INPUT", "Records the audio input. It starts when sound arrives; press again to stop. The take lands in the first free slot and on the selected track." },
        { kResample, "RESAMPLE PATTERN", "Records one pattern of the master output (with effects), starting on the next pattern start, and loads it as a stretched loop." },
    };
    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.help);
        // Asking for the plain juce::Component accepts any kind of control, so pool, waveform and
        // buttons can share one table.
        auto* found = control<juce::Component> (c.box);
        ASSERT_NE (found, nullptr);
        EXPECT_EQ (found->getProperties()["help"].toString(), c.help);
        // The caption is a C string, so its length is tested; comparing it with "" would compare
        // addresses.
        if (std::strlen (c.caption) > 0)
        {
            EXPECT_EQ (button (c.box)->caption(), c.caption);
        }
    }
    EXPECT_NE (control<trvui::PoolView> ({ 8, 22, 884, 318 }), nullptr);

    // An assertion rather than an expectation, because the lines below index both sections.
    ASSERT_EQ (page.getSections().size(), 2u);
    EXPECT_EQ (page.getSections()[0].title, "SAMPLE POOL  -  64 SLOTS");
    EXPECT_EQ (page.getSections()[0].box, juce::Rectangle<int> (0, 0, 900, 346));
    EXPECT_EQ (page.getSections()[1].box, juce::Rectangle<int> (908, 0, 432, 346));
    const struct
    {
        const char* text;
        juce::Rectangle<int> box;
        float size;
        bool bright;
    } notes[] = { { "PLAY THIS SLOT ON THE SELECTED TRACK AS", { 918, 180, 400, 14 }, 10.5f, true },
                  { "SAMPLING", { 918, 236, 400, 14 }, 10.5f, true },
                  { "Recordings are also saved as WAV files in the Samples folder of Music/Korvane so projects can find them again.",
                    { 918, 290, 412, 50 }, 11.5f, false } };
    // Stops here on a wrong count, since the loop indexes the page's notes by the table's size.
    ASSERT_EQ (page.getNotes().size(), std::size (notes));
    for (size_t i = 0; i < std::size (notes); ++i)
    {
        EXPECT_EQ (page.getNotes()[i].text, notes[i].text);
        EXPECT_EQ (page.getNotes()[i].box, notes[i].box);
        EXPECT_EQ (page.getNotes()[i].size, notes[i].size);
        EXPECT_EQ (page.getNotes()[i].bright, notes[i].bright);
    }
}

TEST_F (SamplesPageTest, TheSlotSectionAndWaveformFollowTheSelectedSlot)
{
    const auto file = writeWav ("Clap.wav", 4800);
    int used = -1;
    // An empty answer stands for success; any text would be the reason for a failure.
    ASSERT_EQ (proc.loadSampleFile (file, used, 12), "");
    // Empties the neighbouring slot explicitly, so the case without a sample doesn't depend on
    // what the fixture put in the pool.
    proc.setPool (13, nullptr);
    // Slot 0 is expected to hold a sample although this test loads none there: it relies on the
    // pool the fixture starts with. Going filled, empty, filled also shows that the empty-slot
    // caption disappears again.
    const struct
    {
        int slot;
        const char* title;
        bool sample;
    } cases[] = { { 12, "SLOT 13", true }, { 13, "SLOT 14", false }, { 0, "SLOT 1", true } };
    for (const auto& c : cases)
    {
        ctx.poolSlot = c.slot;
        page.refresh();
        EXPECT_EQ (page.getSections()[1].title, c.title);
        // Compares pointers, so for the emptied slot this expects null.
        EXPECT_EQ (wave().shownSample(), proc.pool[(size_t) c.slot]);
        EXPECT_EQ (wave().shownCaption(),
                   c.sample ? "" : "Empty slot.\nLOAD a file, drop one on the window, or record into it with the buttons below.");
    }
}

TEST_F (SamplesPageTest, LoadPutsTheChosenFileIntoTheSelectedSlotOrSaysWhyNot)
{
    // The context's openFile callback keeps a pointer to this stub, so it has to live as long as
    // LOAD... may be pressed.
    ChooserStub chooser (ctx);
    const auto text = sampleFolder().getChildFile ("notes.txt");
    text.replaceWithText ("not audio");
    // All files are written while this table is built, before the loop starts. Both "Kick 909.wav"
    // rows therefore name the same file on disk, which by then has 2400 samples, and the second
    // row shows that loading it again still makes a new pool entry.
    const struct
    {
        const char* what;
        juce::File file;
        const char* toast; // empty: nothing posted
        bool loads;
    } cases[] = {
        { "a WAV file", writeWav ("Kick 909.wav", 4800), "Kick 909.wav loaded into slot 6", true },
        { "the same file again replaces it", writeWav ("Kick 909.wav", 2400), "Kick 909.wav loaded into slot 6", true },
        { "no reader", text, "Couldn't read notes.txt (use WAV, AIFF, FLAC, OGG or MP3)", false },
        { "fewer than 8 samples", writeWav ("Tick.wav", 5), "Tick.wav is empty", false },
        { "cancelled", juce::File(), "", false },
        { "a folder", sampleFolder(), "", false },
        { "a path that is gone", sampleFolder().getChildFile ("gone.wav"), "", false },
    };
    ctx.poolSlot = 5;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        chooser.answer = c.file;
        // Cleared for each case, so that an empty text afterwards proves that this press posted
        // nothing.
        ctx.toastText.clear();
        // Holding the old pointer keeps its sample alive. Otherwise a newly loaded one could get
        // the same address and look like no change.
        const auto before = proc.pool[5];
        const auto selectedTrackSample = sampleOf (0);
        press (kLoad);
        EXPECT_EQ (chooser.title, "Load a sample");
        EXPECT_EQ (ctx.toastText, c.toast);
        EXPECT_EQ (ctx.poolSlot, 5);
        EXPECT_EQ (proc.pool[5] != before, c.loads) << "a new object even for the same file";
        EXPECT_EQ (sampleOf (0), selectedTrackSample) << "LOAD... does not assign";
        if (c.loads)
        {
            // The waveform still shows the earlier sample until the page is refreshed.
            page.refresh();
            EXPECT_EQ (wave().shownSample(), proc.pool[5]) << "the waveform follows a reload";
        }
    }
}

TEST_F (SamplesPageTest, TheDialogsFilterNamesEveryRegisteredExtensionOnce)
{
    // The filter is one string with patterns separated by semicolons, split here so that each can
    // be checked alone.
    const auto patterns = juce::StringArray::fromTokens (trvui::sampleFileFilter (ctx), ";", "");
    for (const char* p : { "*.wav", "*.aiff", "*.flac", "*.ogg", "*.mp3" })
        EXPECT_TRUE (patterns.contains (p, true)) << p;
    for (const auto& p : patterns)
    {
        EXPECT_TRUE (p.startsWith ("*.")) << p;
        // Catches an extension that already had its dot and was given a second one.
        EXPECT_FALSE (p.startsWith ("*..")) << p;
    }
    auto unique = patterns;
    // Ignores case, so "*.WAV" next to "*.wav" would count as a duplicate and shrink the list.
    unique.removeDuplicates (true);
    EXPECT_EQ (unique.size(), patterns.size());
}

// The Track page's LOAD...: the first empty slot, and onto the selected track.
TEST_F (SamplesPageTest, LoadingWithAssignFillsTheFirstEmptySlotAndPlaysIt)
{
    ChooserStub chooser (ctx);
    chooser.answer = writeWav ("Loop.wav", 9600);
    const int slicer = trv::findInstrument ("Slicer"), sampler = trv::findInstrument ("Sampler");
    // The two rows cover both outcomes for the track: an instrument that can't play samples is
    // replaced by the Sampler, while one that can is kept.
    const struct
    {
        const char* what;
        const char* instrument;
        int instrumentAfter;
    } cases[] = { { "an analog voice turns into the Sampler", "Kick Analog", sampler },
                  { "a sample instrument stays", "Slicer", slicer } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        proc.engine.selTrack = 2;
        proc.selectInstrument (2, trv::findInstrument (c.instrument));
        // Worked out anew in each round, because the load of the round before has filled the slot
        // found then.
        const auto first = std::find (proc.pool.begin(), proc.pool.end(), nullptr) - proc.pool.begin();
        GestureLog log (proc);
        // Slot -1 asks for the first empty slot, and true asks for the sample to be put on the
        // selected track.
        trvui::loadSampleDialog (ctx, -1, true);
        EXPECT_EQ (ctx.poolSlot, first);
        ASSERT_NE (proc.pool[(size_t) first], nullptr);
        EXPECT_EQ (instrumentOf (2), c.instrumentAfter);
        EXPECT_EQ (sampleOf (2), first);
        // "begin set end" is 13 characters long, so just the last gesture on the sample parameter
        // is checked and earlier entries in the log don't matter. The order matters to a host,
        // which expects a change to lie between the start and the end of its gesture.
        EXPECT_EQ (log.of (*proc.trackParams[2][trv::TrackParam::sample]).getLastCharacters (13), "begin set end");
        EXPECT_EQ (ctx.toastText, "Loop.wav loaded into slot " + juce::String (first + 1));
    }

    // A full pool: nothing replaced, the track and the selection stay.
    for (int s = 0; s < 64; ++s)
        if (proc.pool[(size_t) s] == nullptr)
            trvui::loadSampleDialog (ctx, s, false);
    // Copies the pointers, so the comparison below notices a replaced slot even if the new audio
    // were identical.
    const auto pool = proc.pool;
    // An analog voice and slot 7 make a wrong assignment visible: a load that went through would
    // have changed the instrument to the Sampler.
    proc.selectInstrument (2, trv::findInstrument ("Kick Analog"));
    ctx.poolSlot = 7;
    trvui::loadSampleDialog (ctx, -1, true);
    EXPECT_EQ (ctx.toastText, "The sample pool is full (64 slots). Clear a slot first.");
    EXPECT_EQ (proc.pool, pool);
    EXPECT_EQ (ctx.poolSlot, 7);
    EXPECT_EQ (instrumentOf (2), trv::findInstrument ("Kick Analog"));
}

TEST_F (SamplesPageTest, ClearEmptiesTheSelectedSlotAndTheViewsFollow)
{
    ctx.poolSlot = 1;
    page.refresh();
    ASSERT_NE (proc.pool[1], nullptr);
    // A weak pointer, so that the test itself doesn't keep the cleared sample alive and expired()
    // tells whether others still hold it.
    std::weak_ptr<const trv::SampleData> old = proc.pool[1];
    // Lowered first, so that finding it raised can only be the work of the press.
    proc.engine.stopVoices = false;
    press (kClear);
    EXPECT_EQ (proc.pool[1], nullptr);
    EXPECT_TRUE (proc.engine.stopVoices.load()) << "voices playing it are released";
    EXPECT_EQ (ctx.toastText, "");
    EXPECT_FALSE (old.expired()) << "drawn until the next refresh, and kept by the pool's retirement";
    page.refresh();
    EXPECT_EQ (wave().shownSample(), nullptr);
    EXPECT_TRUE (wave().shownCaption().startsWith ("Empty slot."));

    // The second press meets a slot that is already empty. If it raised the flag again, sounding
    // voices would be cut for nothing.
    proc.engine.stopVoices = false;
    press (kClear);
    EXPECT_FALSE (proc.engine.stopVoices.load()) << "an empty slot stays as it was";
}

TEST_F (SamplesPageTest, PlayAsPutsTheSlotOnTheSelectedTrackWithThatInstrument)
{
    // Empty slots are included on purpose: the track is pointed at slot 41 or 64 even though
    // nothing is loaded there yet.
    const struct
    {
        int mode;
        int track;
        int slot;
        bool occupied;
        const char* toast;
    } cases[] = { { 0, 0, 1, true, "Track 1 plays slot 2 as Sampler" },
                  { 1, 3, 2, true, "Track 4 plays slot 3 as Slicer" },
                  { 2, 7, 40, false, "Track 8 plays slot 41 as Stretch" },
                  { 0, 5, 63, false, "Track 6 plays slot 64 as Sampler" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.toast);
        proc.engine.selTrack = c.track;
        // Starts each case from an instrument that none of the buttons selects, so the expected
        // one must come from the press.
        proc.selectInstrument (c.track, trv::findInstrument ("Kick Analog"));
        ctx.poolSlot = c.slot;
        // Confirms what the table assumes about the fixture's pool: slots 1 and 2 filled, 40 and
        // 63 empty.
        ASSERT_EQ (proc.pool[(size_t) c.slot] != nullptr, c.occupied);
        GestureLog log (proc);
        press (kModes[c.mode]);
        EXPECT_EQ (instrumentOf (c.track), trv::findInstrument (trvui::SamplesPage::modes[(size_t) c.mode]));
        EXPECT_EQ (sampleOf (c.track), c.slot);
        EXPECT_TRUE (log.of (*proc.trackParams[c.track][trv::TrackParam::sample]).endsWith ("begin set end"));
        EXPECT_EQ (ctx.toastText, c.toast);
    }
}

TEST_F (SamplesPageTest, RecorderButtonsArmOnlyFromIdleAndStopEitherTake)
{
    auto& e = proc.engine;
    const struct
    {
        const char* what;
        // As the rows use them, state 0 is idle, 1 armed, 2 recording and 3 finished with the take
        // still waiting; source 0 is the input and 1 the resampled output. The idle rows start
        // with the opposite source, so arming has to write it.
        int state, source;
        juce::Rectangle<int> pressed;
        int stateAfter, sourceAfter;
        bool stopAfter;
        const char* inputLabel;
        const char* resampleLabel;
    } cases[] = {
        { "idle: SAMPLE INPUT arms the input", 0, 1, kInput, 1, 0, false, "STOP", "RESAMPLE PATTERN" },
        { "idle: RESAMPLE PATTERN arms a resample", 0, 0, kResample, 1, 1, false, "SAMPLE INPUT", "STOP" },
        { "armed input: a click stops it", 1, 0, kInput, 1, 0, true, "STOP", "RESAMPLE PATTERN" },
        { "a resample running: SAMPLE INPUT stops it", 2, 1, kInput, 2, 1, true, "SAMPLE INPUT", "STOP" },
        { "recording input: RESAMPLE PATTERN stops it", 2, 0, kResample, 2, 0, true, "STOP", "RESAMPLE PATTERN" },
        { "finished: ignored", 3, 0, kInput, 3, 0, false, "STOP", "RESAMPLE PATTERN" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        e.recState = c.state;
        e.recSource = c.source;
        e.recStop = false;
        // 77 is just a marker. Arming from idle must reset the length to 0, while a press in
        // another state must leave it, or a running or finished take would lose its length.
        e.recLength = 77;
        press (c.pressed);
        page.refresh();
        EXPECT_EQ (e.recState.load(), c.stateAfter);
        EXPECT_EQ (e.recSource.load(), c.sourceAfter);
        EXPECT_EQ (e.recStop.load(), c.stopAfter);
        EXPECT_EQ (e.recLength.load(), c.state == 0 ? 0 : 77);
        EXPECT_EQ (button (kInput)->caption(), c.inputLabel);
        EXPECT_EQ (button (kResample)->caption(), c.resampleLabel);
        // The label is wrapped in a juce::String so that == compares text and not addresses. The
        // button that belongs to the take in progress is lit exactly when it reads STOP.
        EXPECT_EQ (button (kInput)->isLit(), juce::String (c.inputLabel) == "STOP");
        EXPECT_EQ (button (kResample)->isLit(), juce::String (c.resampleLabel) == "STOP");
    }
    // The last row left a finished input take showing STOP, so going back to idle must restore
    // both buttons.
    e.recState = 0;
    page.refresh();
    EXPECT_EQ (button (kInput)->caption(), "SAMPLE INPUT");
    EXPECT_FALSE (button (kResample)->isLit());
}

// Blocks of the processor with every input sample at level, as a host would run them.
void runBlocks (TarvikProcessor& p, int blocks, float level)
{
    // A processor reads its input from and writes its output to the same buffer, so it needs as
    // many channels as the larger of the two counts.
    juce::AudioBuffer<float> buffer (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        // The buffer still holds the output of the previous block, which would otherwise be fed
        // back in on channels that aren't refilled.
        buffer.clear();
        for (int ch = 0; ch < p.getTotalNumInputChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, 512);
        p.processBlock (buffer, midi);
    }
}

TEST_F (SamplesPageTest, ATakeFromEitherButtonLandsInThePoolWithTheProcessorsText)
{
    // Rate and block size are set, and prepareToPlay is called, before the first block is run, as
    // JUCE requires of a host. The 512 matches the block length in runBlocks.
    proc.setRateAndBufferSizeDetails (48000.0, 512);
    proc.prepareToPlay (48000.0, 512);
    proc.onStatus = [this] (const juce::String& text) { ctx.toast (text); };
    auto& e = proc.engine;
    // The rows depend on their order: the takes share one running number, and the second take
    // finds slot 4 already used and goes to slot 5.
    const struct
    {
        const char* what;
        juce::Rectangle<int> button;
        bool playing;
        float input;
        const char* status;
        const char* instrument;
    } cases[] = {
        { "the input, stopped by a second click", kInput, false, 0.5f, "Recording 1 recorded into slot 4 and loaded on track 1", "Sampler" },
        { "one pattern of the output", kResample, true, 0.0f, "Resample 2 recorded into slot 5 and loaded on track 1", "Stretch" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set back before each take, so the Sampler or Stretch expected at the end can't be left
        // over.
        proc.selectInstrument (0, trv::findInstrument ("Kick Analog"));
        // A resample waits for the next pattern start, which comes only while the transport runs;
        // an input take needs no transport.
        e.playing = c.playing;
        press (c.button);
        page.refresh();
        EXPECT_EQ (button (c.button)->caption(), "STOP");
        // 40 blocks of 512 are 20480 samples, about 0.43 seconds at 48 kHz, enough for the steady
        // 0.5 input to start the recording.
        runBlocks (proc, 40, c.input);
        // An input take runs until it is pressed again, whereas a resample ends by itself after
        // one pattern.
        if (! c.playing)
        {
            EXPECT_EQ (e.recState.load(), 2) << "sound arrived";
            press (c.button);
        }
        // The limit keeps a take that never finishes from hanging the test: 2000 blocks are about
        // 21 seconds of audio, after which the assertion below fails.
        for (int i = 0; i < 2000 && e.recState.load() != 3; ++i)
            runBlocks (proc, 1, c.input);
        ASSERT_EQ (e.recState.load(), 3);
        page.refresh();
        EXPECT_EQ (button (c.button)->caption(), "STOP") << "lit until the take is taken";
        // Called by hand, so the finished take is moved to the pool at this point and not whenever
        // a timer happens to fire.
        proc.timerCallback();
        page.refresh();
        EXPECT_EQ (button (c.button)->caption(), juce::String (c.button == kInput ? "SAMPLE INPUT" : "RESAMPLE PATTERN"));
        EXPECT_EQ (ctx.toastText, c.status);
        EXPECT_EQ (instrumentOf (0), trv::findInstrument (c.instrument));
    }
    // The callback captures this fixture, so it is taken off before the fixture goes away.
    proc.onStatus = nullptr;
    e.playing = false;
}

// The page's edits reach the live project's sequences not at all: a change that another path made to the
// live pattern after the context copied the shown track survives every button of the page.
TEST_F (SamplesPageTest, NoEditUndoesAChangeMadeToTheLiveProjectSinceTheCopy)
{
    ChooserStub chooser (ctx);
    chooser.answer = writeWav ("Race.wav", 4800);
    // The picked step is the one changed below, so a page that wrote back its copy of the step
    // would be caught.
    ctx.pickedStep = 4;
    const int pattern = ctx.currentPattern(), track = ctx.selectedTrack();
    // kInput comes twice: the first press arms the recorder and the second stops it.
    const juce::Rectangle<int> buttons[] = { kLoad, kClear, kModes[0], kModes[1], kModes[2], kInput, kInput };
    for (const auto& b : buttons)
    {
        // The copy must be taken before the live pattern is changed; that makes it stale, which is
        // the situation under test.
        ctx.reloadSeq();
        trv::Pattern live;
        {
            // Held for the edit and the snapshot, then released by the inner block before the
            // press. juce::SpinLock isn't re-entrant, so a handler taking it on this thread would
            // wait for ever.
            const juce::SpinLock::ScopedLockType hold (proc.engine.lock);
            auto& seq = proc.project->patterns[pattern].tracks[track];
            seq.steps[4].on = 1;
            // Gives a new velocity on each round and stays within 3 to 122: 100 becomes 103, and
            // 120 wraps to 3.
            seq.steps[4].vel = (uint8_t) (seq.steps[4].vel % 120 + 3);
            seq.steps[4].lockCount = 1;
            seq.steps[4].locks[0] = { trv::TrackParam::sample, 9.0f };
            // Likewise always a different length, from 2 to 61: 16 becomes 18, and 60 wraps to 2.
            seq.length = (uint8_t) (seq.length % 60 + 2);
            live = proc.project->patterns[pattern];
        }
        press (b);
        page.refresh();
        const juce::SpinLock::ScopedLockType hold (proc.engine.lock);
        // Compares the whole pattern, so a write to another track or step would show up as well.
        EXPECT_EQ (std::memcmp (&proc.project->patterns[pattern], &live, sizeof (live)), 0) << b.toString();
    }
}
} // namespace
