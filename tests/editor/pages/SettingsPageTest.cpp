// Checks the SETTINGS page through its real controls: mouse events at page coordinates, typing into the
// kit name editor, file choosers and the overwrite question answered by the test, results read back from
// the processor, the engine, the project and the files written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include <unistd.h>

#include "editor/EditorFixture.h"
#include "editor/Knob.h"
#include "editor/pages/Btn.h"
#include "editor/pages/SettingsPage.h"
#include "model/DefaultProject.h"
#include "model/ProjectBlob.h"

namespace
{
// The fixture builds one settings page at this origin and replaces the context's file choosers and
// overwrite question with lambdas that record what was asked and answer at once from members the
// test has set. A typical test sets those members, clicks a control by its page point, and
// compares the stored state afterwards; the click helper also refreshes the page, so button lights
// and the kit name are current by then. Typing needs real keyboard focus first and a running
// message queue afterwards, because the name editor acts on Return and focus loss through posted
// messages. Control points are relative to the page while mouse events are sent with this origin
// added, so kSync at 85, 40 is clicked at 115, 126.
const juce::Point<int> kPageOrigin { 30, 86 };

// Page points of the controls.
const juce::Point<int> kSync { 85, 40 }, kMidiOut { 245, 40 }, kTempo { 58, 103 }, kSwing { 130, 103 },
    kProb { 202, 103 }, kInGain { 274, 103 }, kController { 165, 162 }, kNew { 398, 40 }, kSave { 504, 40 },
    kLoad { 609, 40 }, kName { 503, 101 }, kCopy { 397, 136 }, kPaste { 504, 136 }, kInit { 609, 136 },
    kHandOver { 503, 274 };

// The whole project as its saved bytes.
juce::MemoryBlock blobOf (const trv::Project& project)
{
    // Comparing these bytes checks everything the project format stores in one go, which is how
    // the tests show both that a project is untouched and that it equals a fresh one.
    juce::MemoryOutputStream out;
    trv::writeProjectBlob (project, out);
    return out.getMemoryBlock();
}

// Compares the sound values exactly and leaves out the name, so a renamed kit still counts as the
// same. The three-iterator form of std::equal has no length check of its own; it relies on both
// sides being the same array type.
bool sameValues (const trv::Kit& a, const trv::Kit& b)
{
    return std::equal (std::begin (a.values), std::end (a.values), std::begin (b.values),
                       [] (const auto& x, const auto& y) { return std::equal (std::begin (x), std::end (x), std::begin (y)); });
}

// The page member is built from the context before the constructor body installs the choosers
// below, so these tests depend on the page looking the callbacks up when a button is pressed, not
// keeping copies from its construction.
class SettingsPageTest : public EditorFixture
{
protected:
    SettingsPageTest()
    {
        // The size matches the section boxes checked further down: the last one starts at 676 and
        // is 664 wide, which ends at 1340.
        place (page, { kPageOrigin.x, kPageOrigin.y, 1340, 346 });
        // The answer is given inside the call, so the whole open or save has run by the time the
        // click returns and a test can check its result without waiting.
        ctx.openFile = [this] (const juce::String& title, const juce::File& start, const juce::String& filter,
                               trvui::Ctx::FileAnswer answer)
        {
            requests.push_back ({ "open", title, start, filter });
            answer (chosen);
        };
        ctx.saveFile = [this] (const juce::String& title, const juce::File& start, const juce::String& filter,
                               trvui::Ctx::FileAnswer answer)
        {
            requests.push_back ({ "save", title, start, filter });
            answer (chosen);
        };
        // Title, question and button text are joined into one string, so a single comparison
        // covers all three. A test that expects no question checks that the list stayed empty.
        ctx.confirm = [this] (const juce::String& title, const juce::String& question, const juce::String& action,
                              std::function<void (bool)> answer)
        {
            questions.add (title + " | " + question + " | " + action);
            answer (replace);
        };
        // Brings the controls in line with the project before the test's first step, so that a
        // later refresh reacts to what the test changed and not to the initial state.
        page.refresh();
    }

    // getComponentAt returns the deepest component under the point, and the page itself where no
    // control lies there, which is what the expectation catches. For a control with children of
    // its own, the result can be one of those children.
    juce::Component& at (juce::Point<int> p)
    {
        auto* c = page.getComponentAt (p);
        EXPECT_NE (c, &page) << "no control at " << p.toString();
        return *c;
    }

    // The refresh stands in for the page's next poll. Without it a button's light or the name
    // editor could still show the state from before the click.
    void clickAt (juce::Point<int> p)
    {
        click (at (p), (p + kPageOrigin).toFloat());
        page.refresh();
    }

    // Null when the control at the point is not a button, so use it just for points known to be
    // one.
    trvui::Btn* button (juce::Point<int> p) { return dynamic_cast<trvui::Btn*> (&at (p)); }

    // A TextEditor holds inner components that cover its area, so the hit test may return one of
    // those. In that case the search climbs to the editor that owns it.
    juce::TextEditor& nameEditor()
    {
        auto* editor = dynamic_cast<juce::TextEditor*> (&at (kName));
        if (editor == nullptr)
            editor = at (kName).findParentComponentOfClass<juce::TextEditor>();
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    // Puts the page on screen and the keyboard focus into the name editor, as a click into it does.
    void focusName()
    {
        // Some tests call this once per typed name. The window is set up the first time; later
        // calls just move the focus back into the editor.
        if (! parent.isOnDesktop())
        {
            // The window's focus-in event gives the focus to the window's own component (which wants it, so
            // that the event cannot hand it to the name editor later, behind the test's back). The focus is
            // moved into the editor once that event is in, or once the window has the focus and no event
            // came in time.
            parent.setWantsKeyboardFocus (true);
            // Keyboard focus needs a native window behind the component, and this creates it.
            parent.addToDesktop (0);
            auto* peer = parent.getPeer();
            // Waits until the parent itself, not one of its children, has the focus. Each round
            // runs the message loop for 10 ms, so 200 rounds give up after about two seconds. The
            // window is asked for focus again in every round in which it lacks it.
            for (int i = 0; i < 200 && ! parent.hasKeyboardFocus (false); ++i)
            {
                if (! peer->isFocused())
                    peer->grabFocus();
                settle();
            }
            ASSERT_TRUE (peer->isFocused());
        }
        nameEditor().grabKeyboardFocus();
        ASSERT_TRUE (nameEditor().hasKeyboardFocus (true));
    }

    // Types text over everything in the editor, key by key; Return at the end when asked.
    void type (const juce::String& text, bool pressReturn)
    {
        auto& editor = nameEditor();
        // The click goes to the editor with window coordinates, as a user's click would, before
        // any key is sent.
        click (editor, (kName + kPageOrigin).toFloat());
        // Selecting everything and deleting it clears the old name even when the new text is
        // empty, which the case of an empty name depends on. The command modifier is Ctrl outside
        // macOS.
        editor.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a'));
        editor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
        // The loop walks whole Unicode characters, not bytes, so a three-byte euro sign arrives as
        // one key press. Going key by key also lets the editor apply its own length limit, as it
        // would for a user.
        for (auto c : text)
            editor.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
        if (pressReturn)
            pressReturnIn (editor);
    }

    // The editor answers Return and focus changes through its message queue.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    // Runs the message loop for about 50 ms in five rounds, which leaves time for messages that
    // are posted while an earlier one is handled. Checking the kit name right after the key press
    // would be too early.
    static void pressReturnIn (juce::TextEditor& editor)
    {
        editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        for (int i = 0; i < 5; ++i)
            settle();
    }

    // Reads the name stored in the project, not the text in the editor, so a test can tell a
    // committed name from one still being typed.
    juce::String kitName (int k) const { return trv::kitName (proc.project->kits[k]); }

    // The parameters hold kit's values, as closely as their normalised steps allow.
    bool paramsHold (const trv::Kit& kit) const
    {
        for (int t = 0; t < trv::kNumTracks; ++t)
            for (int k = 0; k < trv::kNumTrackParams; ++k)
            {
                const auto& def = trv::trackDef (k);
                // Parameters are set through a normalised 0 to 1 value, which loses a little
                // precision on the way back. The tolerance scales with the range: a parameter
                // running from 0 to 100 may be off by 0.001.
                if (std::abs (proc.trackRaw[t][k]->load() - kit.values[t][k]) > 1.0e-5f * (def.max - def.min))
                    return false;
            }
        return true;
    }

    // Creates the folder when needed but does not empty it. The save test deletes it with
    // everything inside before each of its cases, so nothing that has to last may be kept here.
    static juce::File folder()
    {
        auto f = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("settings-files");
        f.createDirectory();
        return f;
    }

    // One call to a file chooser. The kind is "open" or "save" and tells which of the two
    // callbacks was used.
    struct Request
    {
        juce::String kind, title;
        juce::File start;
        juce::String filter;
    };

    // Both lists grow with each call, so a test that loops over cases clears them before the click
    // whose requests it counts.
    std::vector<Request> requests;
    juce::StringArray questions;
    // The file both choosers answer with. A default-constructed File stands for a chooser the user
    // cancelled.
    juce::File chosen;
    // The answer to the overwrite question. It has no effect in cases where the page does not ask.
    bool replace = false;
    trvui::SettingsPage page { ctx };
};

TEST_F (SettingsPageTest, ShowsItsControlsWithTheirCaptionsAndHelp)
{
    const struct
    {
        juce::Point<int> at;
        const char* caption;
        const char* help;
    } cases[] = {
        { kSync, "HOST SYNC", "On: follow the host's tempo and transport. Off: run on the internal clock and TEMPO." },
        { kMidiOut, "MIDI OUT",
          "Sends a MIDI note for every hit (C1 upwards, one per track) so Korvane can sequence other instruments." },
        { kTempo, "TEMPO", "Tempo when the host isn't playing (or host sync is off)." },
        { kSwing, "SWING", "Delays every second step for a shuffled groove." },
        { kProb, "CHANCE", "Scales the chance of every step." },
        { kInGain, "IN GAIN", "Level of the audio input." },
        { kController, "MIDI CONTROLLER...",
          "Link the pads, buttons and faders of a MIDI controller to Korvane. Knobs: right-click any knob on screen "
          "instead." },
        { kNew, "NEW PROJECT", "Start over with the factory kits and starter patterns." },
        { kSave, "SAVE...", "Save the whole project (64 patterns, 64 kits, 48 songs, settings) to a file." },
        { kLoad, "LOAD...", "Load a project file." },
        { kCopy, "COPY KIT", "Copy the current kit." },
        { kPaste, "PASTE KIT", "Paste the copied kit over the current one." },
        { kInit, "INIT KIT", "Reset the current kit to a plain starting point." },
        { kHandOver, "SET UP ABLETON PUSH / LIVE KNOBS",
          "Ableton Live and Push only show the knobs you pick. In Live press Configure on the plug-in, then click "
          "this: Korvane hands over 80 knobs in order (a page of 8 per track: MODEL A, B, C, PITCH, DECAY, FX 1, FX "
          "2, VOLUME; then the main knobs and the mutes)." },
    };
    // Buttons and knobs keep their caption in different places, so each type is tried in turn. A
    // control of neither type leaves the caption empty and fails the comparison.
    for (const auto& c : cases)
    {
        auto& control = at (c.at);
        juce::String caption;
        if (auto* b = dynamic_cast<trvui::Btn*> (&control))
            caption = b->caption();
        else if (auto* k = dynamic_cast<trvui::Knob*> (&control))
            caption = k->bind.label();
        EXPECT_EQ (caption, c.caption);
        EXPECT_EQ (control.getProperties()["help"].toString(), c.help) << c.caption;
    }
    // The name editor has no caption to look up, so its position is checked instead. Its centre,
    // 348 + 155 and 88 + 13, is the point 503, 101 that the typing helpers click.
    EXPECT_EQ (nameEditor().getBounds(), juce::Rectangle<int> (348, 88, 310, 26));

    const auto& sections = page.getSections();
    // A wrong count has to end the test here, because the loop below indexes the expected array
    // with the actual size. The three boxes are 8 pixels apart: 0 to 330, 338 to 668 and 676 to
    // 1340.
    ASSERT_EQ (sections.size(), 3u);
    const struct
    {
        const char* title;
        juce::Rectangle<int> box;
    } expectedSections[] = {
        { "SYNC  /  MIDI", { 0, 0, 330, 346 } },
        { "PROJECT  /  KIT", { 338, 0, 330, 346 } },
        { "HOW IT WORKS", { 676, 0, 664, 346 } },
    };
    for (size_t i = 0; i < sections.size(); ++i)
    {
        EXPECT_EQ (sections[i].title, expectedSections[i].title);
        EXPECT_EQ (sections[i].box, expectedSections[i].box);
    }

    const auto& notes = page.getNotes();
    ASSERT_EQ (notes.size(), 5u);
    EXPECT_EQ (notes[0].text,
               "MIDI IN  C1-G1 (36-43) play tracks 1-8. C2 and up play the selected track chromatically. Program "
               "change selects a pattern.\n\nCONTROLLER  Right-click a knob here and pick Link, then move a knob on "
               "your controller. Knobs follow the selected track. Pads and buttons: use the menu above.\n\nWith REC "
               "+ PLAY on, notes and knob moves are recorded into the pattern.");
    EXPECT_EQ (notes[1].text, "KIT NAME");
    EXPECT_EQ (notes[1].size, 10.5f);
    EXPECT_TRUE (notes[1].bright);
    EXPECT_EQ (notes[2].text,
               "Kits hold the sound of all 8 tracks. Edits are kept in the kit automatically. The host also saves "
               "the whole project with your session.\n\nKIT X is the one you edit; the fader morphs every knob "
               "towards KIT Y.");
    EXPECT_EQ (notes[3].text,
               "In Live: press Configure on the plug-in first, then this. Each track becomes a page of 8 knobs on "
               "Push. Afterwards right-click the plug-in's title bar > Save as Default Configuration.");
    EXPECT_TRUE (notes[4].text.startsWith ("PADS  Click = step on/off (drag to paint)."));
    EXPECT_EQ (juce::StringArray::fromLines (notes[4].text).size(), 8);
    EXPECT_EQ (notes[4].size, 12.0f);
    EXPECT_TRUE (notes[4].bright);
    // The box sits inside the third section with 12 pixels free on either side: 676 + 12 = 688 on
    // the left, and 688 + 640 = 1328 against the section's edge at 1340.
    EXPECT_EQ (notes[4].box, juce::Rectangle<int> (688, 26, 640, 312));
}

TEST_F (SettingsPageTest, APollRepaintsOnlyWhatChanged)
{
    // The counters are matched to the children by index, so the page must not add, remove or
    // reorder children while this test runs.
    auto& pageRepaints = countRepaints (page);
    std::vector<int*> childRepaints;
    for (auto* c : page.getChildren())
        childRepaints.push_back (&countRepaints (*c));
    // The steps build on each other. The first shows that the fixture's refresh left nothing
    // pending, and the last shows that a change is painted once and not again on the following
    // poll.
    const struct
    {
        const char* what;
        std::function<void()> change;
        juce::Array<juce::Component*> repainted;
    } steps[] = {
        { "nothing", [] {}, {} },
        { "the current kit renamed", [this] { trv::setKitName (proc.project->kits[0], "Other"); }, { &nameEditor() } },
        { "host sync switched",
          [this]
          {
              // Flips the parameter from whatever it holds, so the step is a real change
              // regardless of the default.
              auto& sync = *proc.globalParams[trv::GlobalParam::sync];
              sync.setValueNotifyingHost (sync.getValue() > 0.5f ? 0.0f : 1.0f);
          },
          { button (kSync) } },
        { "nothing again", [] {}, {} },
    };
    for (const auto& step : steps)
    {
        // Reset before the change and not just before the refresh, so a repaint set off directly
        // by the change is counted too.
        pageRepaints = 0;
        for (auto* n : childRepaints)
            *n = 0;
        step.change();
        page.refresh();
        juce::Array<juce::Component*> repainted;
        for (int i = 0; i < page.getNumChildComponents(); ++i)
            if (*childRepaints[(size_t) i] > 0)
                repainted.add (page.getChildComponent (i));
        EXPECT_EQ (repainted, step.repainted) << step.what;
        EXPECT_EQ (pageRepaints, 0) << step.what;
    }
    // A repaint alone does not prove the content is right, so the new name is read back as well.
    EXPECT_EQ (nameEditor().getText(), "Other");
    for (auto* c : page.getChildren())
        stopCounting (*c);
    stopCounting (page);
}

TEST_F (SettingsPageTest, SwitchButtonsFlipTheirParameterInAGestureAndLightWhileOn)
{
    const struct
    {
        juce::Point<int> at;
        int param;
    } cases[] = { { kSync, trv::GlobalParam::sync }, { kMidiOut, trv::GlobalParam::midiout } };
    for (const auto& c : cases)
    {
        auto& raw = *proc.globalRaw[c.param];
        // The starting state is read, not assumed. The two clicks then cover both directions and
        // leave the switch as it was found.
        const bool startsOn = raw.load() > 0.5f;
        EXPECT_EQ (button (c.at)->isLit(), startsOn);
        for (const bool on : { ! startsOn, startsOn })
        {
            // A new log for each click, so the expected text stands for exactly one gesture: one
            // begin, one value and one end.
            GestureLog log (proc);
            clickAt (c.at);
            EXPECT_EQ (raw.load(), on ? 1.0f : 0.0f);
            EXPECT_EQ (button (c.at)->isLit(), on);
            EXPECT_EQ (log.of (*proc.globalParams[c.param]), "begin set end");
        }
    }
}

TEST_F (SettingsPageTest, KnobsTurnTheirGlobalParameters)
{
    // Up raises, down lowers; each moves away from where its default sits.
    const struct
    {
        juce::Point<int> at;
        int param;
        float up;
    } cases[] = { { kTempo, trv::GlobalParam::tempo, 40.0f },
                  { kSwing, trv::GlobalParam::swing, 40.0f },
                  { kProb, trv::GlobalParam::prob, -40.0f },
                  { kInGain, trv::GlobalParam::ingain, 40.0f } };
    for (const auto& c : cases)
    {
        auto& raw = *proc.globalRaw[c.param];
        const float before = raw.load();
        auto& knob = at (c.at);
        const auto face = (c.at + kPageOrigin).toFloat();
        GestureLog log (proc);
        down (knob, face);
        // Screen y grows downwards, so a positive amount is subtracted to move the mouse up. The
        // release below uses the same point and adds no further movement.
        drag (knob, face - juce::Point<float> (0.0f, c.up));
        up (knob, face - juce::Point<float> (0.0f, c.up));
        // Checks the direction, but a knob going down would pass this without moving: for kProb
        // both sides would be false. The inequality on the next line rules that out.
        EXPECT_EQ (raw.load() > before, c.up > 0.0f) << c.param;
        EXPECT_NE (raw.load(), before) << c.param;
        // Just the start of the log is compared, because a drag may set the value more than once.
        EXPECT_TRUE (log.of (*proc.globalParams[c.param]).startsWith ("begin set")) << c.param;
    }
}

TEST_F (SettingsPageTest, NewProjectResetsProjectSelectionsAndGlobalsButNotTrackPoolOrLinks)
{
    // The processor needs a sample rate and block size before it can process the audio blocks used
    // below.
    proc.setRateAndBufferSizeDetails (48000.0, 512);
    proc.prepareToPlay (48000.0, 512);
    auto& e = proc.engine;
    // From here on the project, the selections and some global values are moved away from what a
    // new project gives, so that each check after the click sees a real reset. Kit Y, for example,
    // goes to 9 and has to come back as 1.
    proc.selectKit (5);
    proc.project->patterns[0].tracks[0].steps[1].on = 1;
    trv::setKitName (proc.project->kits[0], "Mine");
    proc.project->chain.count = 4;
    e.kitY = 9;
    e.curPattern = 7;
    e.queuedPattern = 3;
    e.curSong = 4;
    e.songMode = true;
    e.playing = true;
    ctx.selectTrack (4);
    ctx.pickedStep = 6;
    proc.midiMap.cc[20].store (trv::MidiMap::kPlay);
    // The raw pointer is remembered so that the later check proves the very same pool entry is
    // still there, not merely an equal one loaded again.
    const auto* pooled = proc.pool[1].get();
    for (const int g : { trv::GlobalParam::tempo, trv::GlobalParam::sync, trv::GlobalParam::swing })
        proc.globalParams[g]->setValueNotifyingHost (0.8f);
    // One buffer carries both input and output, so it needs as many channels as the larger of the
    // two.
    juce::AudioBuffer<float> buffer (std::max (proc.getTotalNumInputChannels(), proc.getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    // The engine takes up the play request while processing a block. The assertion after it makes
    // sure the project is replaced during running playback.
    proc.processBlock (buffer, midi);
    ASSERT_TRUE (e.running.load());
    // Read after all the preparation, so the later check for generation + 1 counts the click alone
    // and requires exactly one step.
    const int generation = proc.stateGeneration.load();

    clickAt (kNew);

    auto fresh = std::make_unique<trv::Project>();
    trv::initProject (*fresh);
    EXPECT_EQ (blobOf (*proc.project), blobOf (*fresh));
    EXPECT_EQ (proc.curKit, 0);
    EXPECT_EQ (e.kitY.load(), 1);
    EXPECT_EQ (e.curPattern.load(), 0);
    EXPECT_EQ (e.queuedPattern.load(), -1);
    EXPECT_EQ (e.curSong.load(), 0);
    EXPECT_FALSE (e.songMode.load());
    EXPECT_TRUE (paramsHold (fresh->kits[0]));
    for (int g = 0; g < trv::kNumGlobalParams; ++g)
    {
        const auto& def = trv::globalDef (g);
        EXPECT_NEAR (proc.globalRaw[g]->load(), def.def, 1.0e-5f * (def.max - def.min)) << def.id;
    }
    EXPECT_EQ (proc.stateGeneration.load(), generation + 1);
    EXPECT_EQ (ctx.pickedStep, -1);
    EXPECT_EQ (ctx.toastText, "New project");

    // The next three checks cover what has to survive: the selected track, the pooled entry and
    // the controller link.
    EXPECT_EQ (e.selTrack.load(), 4);
    EXPECT_EQ (proc.pool[1].get(), pooled);
    EXPECT_EQ (proc.midiMap.cc[20].load(), trv::MidiMap::kPlay);

    // One more block shows that playback carries on, and that pattern 3, queued before the reset,
    // does not take over from pattern 0.
    proc.processBlock (buffer, midi);
    EXPECT_TRUE (e.running.load());
    EXPECT_EQ (e.curPattern.load(), 0);
}

TEST_F (SettingsPageTest, SaveWritesTheProjectUnderItsOwnExtensionAndAsksBeforeReplacingThatFile)
{
    const auto dir = folder();
    const juce::String oldContent ("an older project");
    const struct
    {
        const char* what;
        const char* chosenName;
        const char* existing; // a file already there, "dir/" for a folder
        bool replace;
        const char* written;  // the file holding the project afterwards, or null
        const char* question; // the file named by the overwrite question, or null
        const char* toast;
    } cases[] = {
        { "no extension", "Beat", nullptr, false, "Beat.korvane", nullptr, "Saved Beat.korvane" },
        { "another extension", "Beat.wav", nullptr, false, "Beat.korvane", nullptr, "Saved Beat.korvane" },
        { "its own extension", "Beat.korvane", nullptr, false, "Beat.korvane", nullptr, "Saved Beat.korvane" },
        { "no extension over an existing project, replaced", "Beat", "Beat.korvane", true, "Beat.korvane",
          "Beat.korvane", "Saved Beat.korvane" },
        { "no extension over an existing project, kept", "Beat", "Beat.korvane", false, nullptr, "Beat.korvane", "" },
        { "the chosen file exists, the target does not", "Beat.wav", "Beat.wav", false, "Beat.korvane", nullptr,
          "Saved Beat.korvane" },
        { "a folder of the target's name", "Beat", "dir/Beat.korvane", false, nullptr, nullptr,
          "Couldn't write that file" },
        { "a folder that isn't there", "missing/Beat", nullptr, false, nullptr, nullptr, "Couldn't write that file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty folder. Otherwise the Beat.korvane written by the first
        // case would bring up the overwrite question in the second.
        dir.deleteRecursively();
        dir.createDirectory();
        if (c.existing != nullptr)
        {
            const juce::String name (c.existing);
            // The prefix is a marker in the table and not part of the path: "dir/Beat.korvane"
            // creates a folder named Beat.korvane directly in the test folder, where the project
            // file would have to go.
            if (name.startsWith ("dir/"))
                dir.getChildFile (name.substring (4)).createDirectory();
            else
                dir.getChildFile (name).replaceWithText (oldContent);
        }
        chosen = dir.getChildFile (c.chosenName);
        replace = c.replace;
        requests.clear();
        questions.clear();
        ctx.toastText = {};

        clickAt (kSave);

        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].kind, "save");
        EXPECT_EQ (requests[0].title, "Save project");
        // This is the suggestion handed to the chooser. The project goes to the chosen file
        // instead, which lies in the test folder.
        EXPECT_EQ (requests[0].start, TarvikProcessor::userFolder().getChildFile ("My Project.korvane"));
        EXPECT_EQ (requests[0].filter, "*.korvane");
        // With no question expected, the joined list must be empty, so asking without need fails
        // here as well.
        EXPECT_EQ (questions.joinIntoString ("\n"),
                   c.question != nullptr ? "Save project | " + juce::String (c.question)
                                               + " already exists. Do you want to replace it? | Replace"
                                         : juce::String());
        EXPECT_EQ (ctx.toastText, c.toast);
        if (c.written != nullptr)
        {
            juce::MemoryBlock expected, bytes;
            // A saved file must hold the same bytes as the state handed to the host, so the two
            // forms cannot drift apart unnoticed.
            proc.getStateInformation (expected);
            ASSERT_TRUE (dir.getChildFile (c.written).loadFileAsData (bytes));
            EXPECT_EQ (bytes, expected);
        }
        // A file that was there and was not written keeps what it held.
        const auto kept = c.existing != nullptr ? dir.getChildFile (c.existing) : juce::File();
        // Skips the cases where the old file was meant to be replaced. With Beat.wav chosen and
        // already present, the project goes to Beat.korvane, so Beat.wav is checked for its old
        // text.
        if (kept.existsAsFile() && (c.written == nullptr || kept != dir.getChildFile (c.written)))
        {
            EXPECT_EQ (kept.loadFileAsString(), oldContent);
        }
    }
}

TEST_F (SettingsPageTest, ACancelledSaveOrLoadChangesNothingAndSaysNothing)
{
    chosen = juce::File();
    ctx.pickedStep = 3;
    const auto before = blobOf (*proc.project);
    for (const auto at : { kSave, kLoad })
    {
        ctx.toastText = {};
        clickAt (at);
        EXPECT_EQ (ctx.toastText, "");
        EXPECT_EQ (ctx.pickedStep, 3);
        EXPECT_TRUE (questions.isEmpty());
    }
    // Both choosers were really opened, so the silence checked above comes from the cancelled
    // answer and not from clicks that missed their buttons.
    EXPECT_EQ (requests.size(), 2u);
    EXPECT_EQ (blobOf (*proc.project), before);
}

TEST_F (SettingsPageTest, LoadRestoresAProjectFileOrSaysItIsNotOne)
{
    const auto dir = folder();
    // A project of another processor: its own tempo, kit and a kit name.
    TarvikProcessor other;
    other.globalParams[trv::GlobalParam::tempo]->setValueNotifyingHost (0.9f);
    other.selectKit (3);
    trv::setKitName (other.project->kits[3], "Saved Kit");
    // The same project is saved under both extensions, so the two loading cases differ in nothing
    // but the file name.
    for (const char* name : { "Song.korvane", "Old.tarvik" })
        ASSERT_TRUE (other.saveProject (dir.getChildFile (name)));
    dir.getChildFile ("Notes.txt").replaceWithText ("not a project");
    dir.getChildFile ("Folder.korvane").createDirectory();
    dir.getChildFile ("Huge.korvane").replaceWithText ("x");
    // truncate can also lengthen a file, and here it makes one a single byte over the limit
    // without writing that much data. It needs an existing file, hence the short text written
    // first.
    ASSERT_EQ (::truncate (dir.getChildFile ("Huge.korvane").getFullPathName().toRawUTF8(),
                           TarvikProcessor::kMaxProjectFileBytes + 1), 0);
    // Compared in the cases that must not load. They come first in the table because a successful
    // load changes the tempo; a new failing case has to be placed before the loading ones.
    const float tempoBefore = proc.globalRaw[trv::GlobalParam::tempo]->load();

    const struct
    {
        const char* name;
        bool loads;
        const char* toast; // empty: nothing happens
    } cases[] = {
        { "Notes.txt", false, "That isn't a Korvane project" },
        { "Missing.korvane", false, "" },
        { "Folder.korvane", false, "" },
        { "Huge.korvane", false, "That file is too big to be a Korvane project" },
        { "Song.korvane", true, "Loaded Song.korvane" },
        { "Old.tarvik", true, "Loaded Old.tarvik" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.loads)
        {
            // Moves the kit and tempo away from the saved values before each load. Without this,
            // Old.tarvik would find kit 3 still selected from Song.korvane and pass even if it
            // loaded nothing.
            proc.selectKit (0);
            proc.globalParams[trv::GlobalParam::tempo]->setValueNotifyingHost (0.1f);
        }
        chosen = dir.getChildFile (c.name);
        requests.clear();
        ctx.toastText = {};
        ctx.pickedStep = 5;
        const int generation = proc.stateGeneration.load();
        const auto before = blobOf (*proc.project);

        clickAt (kLoad);

        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].kind, "open");
        EXPECT_EQ (requests[0].title, "Load project");
        EXPECT_EQ (requests[0].start, TarvikProcessor::userFolder());
        EXPECT_EQ (requests[0].filter, "*.korvane;*.tarvik");
        EXPECT_EQ (ctx.toastText, c.toast);
        // The picked step goes before any attempt at a file that is there.
        EXPECT_EQ (ctx.pickedStep, juce::String (c.toast).isEmpty() ? 5 : -1);
        EXPECT_EQ (proc.stateGeneration.load(), generation + (c.loads ? 1 : 0));
        if (c.loads)
        {
            EXPECT_EQ (proc.curKit, 3);
            EXPECT_EQ (kitName (3), "Saved Kit");
            EXPECT_EQ (proc.globalRaw[trv::GlobalParam::tempo]->load(),
                       other.globalRaw[trv::GlobalParam::tempo]->load());
        }
        else
        {
            EXPECT_EQ (blobOf (*proc.project), before);
            EXPECT_EQ (proc.globalRaw[trv::GlobalParam::tempo]->load(), tempoBefore);
        }
    }
}

TEST_F (SettingsPageTest, ATypedKitNameIsStoredTrimmedAndCutToFit)
{
    // All rows type into kit 2 one after another. The blank and the empty row expect the name left
    // by the row before them, so the order of the table matters.
    proc.selectKit (2);
    page.refresh();
    const juce::String before = kitName (2);
    const struct
    {
        juce::String typed;
        juce::String stored;
    } cases[] = {
        { "Deep Room", "Deep Room" },
        { "  Padded  ", "Padded" },
        { "1234567890123456789012", "1234567890123456789012" },
        // The editor takes 22 characters.
        { "1234567890123456789012345", "1234567890123456789012" },
        // Blanks and an empty text leave the name as it was.
        { "   ", "1234567890123456789012" },
        { "", "1234567890123456789012" },
        // 22 bytes at most, whole characters only: seven three-byte signs fill 21, the eighth would not fit.
        { juce::String::fromUTF8 ("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"
                                  "\xe2\x82\xac\xe2\x82\xac"),
          juce::String::fromUTF8 ("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"
                                  "\xe2\x82\xac") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Needed in every round, because Return gives up the keyboard focus, as checked further
        // down.
        focusName();
        type (c.typed, true);
        EXPECT_EQ (kitName (2), c.stored);
        // strlen counts bytes, not characters. Eight euro signs would take 24 bytes, so seven with
        // 21 are kept.
        EXPECT_LE (std::strlen (proc.project->kits[2].name), 22u);
        EXPECT_FALSE (nameEditor().hasKeyboardFocus (true));
        page.refresh();
        // After a rejected blank name the editor has to go back to the stored one, and this
        // refresh is where that shows.
        EXPECT_EQ (nameEditor().getText(), c.stored);
    }
    EXPECT_NE (before, kitName (2));
}

TEST_F (SettingsPageTest, LosingFocusCommitsTheName)
{
    // Another text editor serves as the target because it accepts keyboard focus. At y 600 it lies
    // below the page, which ends at 86 + 346 = 432.
    juce::TextEditor elsewhere;
    parent.addAndMakeVisible (elsewhere);
    elsewhere.setBounds (0, 600, 100, 20);
    const auto before = kitName (0);
    focusName();
    type ("Focus Kit", false);
    settle();
    // Typing alone must not store anything, even after the message queue has run. The name may
    // change just when the focus leaves.
    EXPECT_EQ (kitName (0), before);
    elsewhere.grabKeyboardFocus();
    for (int i = 0; i < 5; ++i)
        settle();
    EXPECT_EQ (kitName (0), "Focus Kit");
}

TEST_F (SettingsPageTest, TheEditorShowsTheCurrentKitsNameButNeverOverwritesTyping)
{
    proc.selectKit (1);
    page.refresh();
    EXPECT_EQ (nameEditor().getText(), kitName (1));
    proc.selectKit (7);
    page.refresh();
    EXPECT_EQ (nameEditor().getText(), kitName (7));
    trv::setKitName (proc.project->kits[7], "Renamed");
    page.refresh();
    EXPECT_EQ (nameEditor().getText(), "Renamed");

    focusName();
    type ("Half typ", false);
    // Selecting another kit and renaming the one being edited are both reasons for the editor to
    // show a new text. Neither may replace what is being typed.
    proc.selectKit (8);
    trv::setKitName (proc.project->kits[7], "Renamed Again");
    page.refresh();
    EXPECT_EQ (nameEditor().getText(), "Half typ");
}

// The name goes into the kit that was shown when typing began, even when the current kit changed since
// (a kit pad or the X encoder while the name is typed).
TEST_F (SettingsPageTest, TheNameIsCommittedIntoTheKitShownWhenTypingBegan)
{
    proc.selectKit (2);
    page.refresh();
    const auto fiveBefore = kitName (5);
    focusName();
    type ("Mine", false);
    proc.selectKit (5);
    page.refresh();
    pressReturnIn (nameEditor());
    EXPECT_EQ (kitName (2), "Mine");
    EXPECT_EQ (kitName (5), fiveBefore);
    page.refresh();
    // With the focus gone, the editor follows the current kit again and shows the name of kit 5,
    // not the one just typed.
    EXPECT_EQ (nameEditor().getText(), fiveBefore);
}

// The name is written into the live kit alone: sounds stored into that kit while the name was typed stay.
TEST_F (SettingsPageTest, CommittingANameKeepsTheKitsSoundStoredMeanwhile)
{
    proc.selectKit (2);
    page.refresh();
    focusName();
    type ("Named", false);
    // Changes the sound after typing has begun, and the next line stores it into kit 2, the kit
    // being named.
    proc.trackParams[3][trv::TrackParam::decay]->setValueNotifyingHost (0.95f);
    proc.storeCurrentKit();
    // A copy taken after the store. If the commit wrote back a whole kit remembered from the start
    // of typing, the old decay would return and the comparison below would fail.
    const trv::Kit stored = proc.project->kits[2];
    pressReturnIn (nameEditor());
    EXPECT_EQ (kitName (2), "Named");
    EXPECT_TRUE (sameValues (proc.project->kits[2], stored));
}

TEST_F (SettingsPageTest, KitButtonsCopyPasteAndResetTheCurrentKit)
{
    // Nothing copied yet: PASTE does nothing and says nothing.
    proc.selectKit (4);
    // Copied by value, so a paste that did change the kit would show up against it.
    const trv::Kit four = proc.project->kits[4];
    clickAt (kPaste);
    EXPECT_TRUE (sameValues (proc.project->kits[4], four));
    EXPECT_EQ (kitName (4), trv::kitName (four));
    EXPECT_EQ (ctx.toastText, "");

    // COPY takes the live knobs of the current kit along with its name.
    proc.selectKit (2);
    // The knob is moved without storing the kit, so the copy can match it just by taking the live
    // parameter value.
    proc.trackParams[1][trv::TrackParam::pitch]->setValueNotifyingHost (0.9f);
    clickAt (kCopy);
    EXPECT_EQ (ctx.toastText, "Kit copied");
    ASSERT_NE (proc.kitClipboard, nullptr);
    const trv::Kit copied = *proc.kitClipboard;
    EXPECT_EQ (copied.values[1][trv::TrackParam::pitch], proc.trackRaw[1][trv::TrackParam::pitch]->load());
    EXPECT_EQ (trv::kitName (copied), kitName (2));

    proc.selectKit (6);
    ctx.toastText = {};
    clickAt (kPaste);
    EXPECT_TRUE (sameValues (proc.project->kits[6], copied));
    EXPECT_EQ (kitName (6), trv::kitName (copied));
    // Pasting into the current kit must also move the live parameters; otherwise the knobs would
    // still hold the sound from before.
    EXPECT_TRUE (paramsHold (copied));
    EXPECT_EQ (ctx.toastText, "");

    // The number passed to initKit is the kit index plus 1000, and the name shows one more: index
    // 63 gives 1063 and "Kit 1064". Kit 6 is in the list because it has just received the paste,
    // so its reset has to undo real changes.
    const struct
    {
        int kit;
        const char* name;
    } resets[] = { { 0, "Kit 1001" }, { 63, "Kit 1064" }, { 6, "Kit 1007" } };
    for (const auto& c : resets)
    {
        proc.selectKit (c.kit);
        clickAt (kInit);
        trv::Kit plain;
        trv::initKit (plain, c.kit + 1000);
        EXPECT_EQ (kitName (c.kit), c.name);
        EXPECT_TRUE (sameValues (proc.project->kits[c.kit], plain)) << c.kit;
        EXPECT_TRUE (paramsHold (plain)) << c.kit;
        EXPECT_EQ (ctx.toastText, "");
    }
}

TEST_F (SettingsPageTest, HandOverQueuesTheEightyKnobsAndReportsWhenAllAreSent)
{
    juce::StringArray statuses;
    proc.onStatus = [&statuses] (const juce::String& text) { statuses.add (text); };
    // The expected order is eight knobs for each track in turn, then sixteen global ones: 8 x 8 +
    // 16 = 80. The queue is compared by pointer, so both the choice and the order of the
    // parameters count.
    std::vector<juce::RangedAudioParameter*> expected;
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (const int k : { 2, 3, 4, 5, 6, 8, 9, 11 })
            expected.push_back (proc.trackParams[t][k]);
    for (const int g : { 0, 1, 2, 3, 7, 5, 15, 22, 45, 46, 47, 48, 49, 50, 51, 52 })
        expected.push_back (proc.globalParams[g]);
    ASSERT_EQ (expected.size(), 80u);

    clickAt (kHandOver);
    EXPECT_EQ (proc.knobQueue, expected);
    EXPECT_EQ (ctx.toastText, "Sending the knobs to the host...");

    // A second press restarts from the first knob.
    for (int i = 0; i < 10; ++i)
        proc.timerCallback();
    clickAt (kHandOver);
    // Ten knobs were already gone, leaving 70. The second press must rebuild the full list and not
    // append to the rest, which would give 150.
    EXPECT_EQ (proc.knobQueue, expected);

    // Each timer call takes one knob, so 79 calls leave one waiting and no report yet. The next
    // call sends the last knob, empties the queue and brings the status text.
    for (int i = 0; i < 79; ++i)
        proc.timerCallback();
    EXPECT_TRUE (statuses.isEmpty());
    proc.timerCallback();
    EXPECT_TRUE (proc.knobQueue.empty());
    EXPECT_EQ (statuses, juce::StringArray ("Sent 80 knobs to the host. In Live: right-click the plug-in's title "
                                            "bar > Save as Default Configuration."));
}
} // namespace
