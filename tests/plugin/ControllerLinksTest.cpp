// Controller links: "Controller.txt" written and read back, target names, and learning driven by MIDI
// through the engine's ring and the service timer.
#include <gtest/gtest.h>

#include "MidiRig.h"
#include "TempFolders.h"
#include "plugin/DrumProcessor.h"

#include <sys/stat.h>

#include <climits>
#include <functional>
#include <map>
#include <string>

namespace
{
using namespace std::string_literals;
using trv::MidiMap;
using Links = std::map<int, int>; // source code -> target, every other source unlinked

// Looked up on each call and not kept in a constant, because the tests set up their TempHome or
// MidiRig first.
juce::File controllerFile() { return TarvikProcessor::userFolder().getChildFile ("Controller.txt"); }

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper; the
// calling test carries on.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    // The framework deletes a file replaced with no data.
    ASSERT_TRUE (bytes.empty() ? file.create().wasOk() : file.replaceWithData (bytes.data(), bytes.size()));
}

// Collects every source whose target is not 0, as 0 means no link. Comparing the whole map also
// catches links that should not be there.
Links linksOf (MidiMap& map)
{
    Links links;
    for (int s = 0; s < MidiMap::kNumSources; ++s)
        if (const int target = map.entry (s).load(); target != 0)
            links[s] = target;
    return links;
}

// Notes 36 to 43 play tracks 1 to 8; no controller is linked.
Links defaultLinks()
{
    Links links;
    for (int t = 0; t < 8; ++t)
        links[MidiMap::kNoteSource + 36 + t] = MidiMap::kPlayTrack + t;
    return links;
}

// Builds the note part of the file: all 128 notes in order, with target 0 for an unlinked one.
// Controllers differ, as an unlinked controller gets no line at all.
std::string noteLines (const Links& links)
{
    std::string text;
    for (int n = 0; n < 128; ++n)
    {
        const auto it = links.find (MidiMap::kNoteSource + n);
        text += "note " + std::to_string (n) + " " + std::to_string (it == links.end() ? 0 : it->second) + "\r\n";
    }
    return text;
}

} // namespace

TEST (ControllerLinks, TheFileHoldsCcLinesAscendingThenAllNotesWithCrLf)
{
    // Must come before the processor, whose constructor reads the controller file from the user
    // folder. It is also destroyed after it.
    TempHome home;
    TarvikProcessor p;
    p.saveControls();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (controllerFile().loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString().toStdString(), noteLines (defaultLinks())) << "default links: no cc line";

    // Stored in the order 74, 1, 127 so that the expected text shows the lines sorted by
    // controller number.
    p.midiMap.cc[74].store (1023);
    p.midiMap.cc[1].store (4300);
    p.midiMap.cc[127].store (3003);
    p.midiMap.note[36].store (0);
    p.midiMap.note[60].store (4301);
    p.saveControls();
    // loadFileAsData appends to a block that already holds data, so without the reset the second
    // file would follow the first.
    bytes.reset();
    ASSERT_TRUE (controllerFile().loadFileAsData (bytes));
    Links notes = defaultLinks();
    notes.erase (MidiMap::kNoteSource + 36);
    notes[MidiMap::kNoteSource + 60] = 4301;
    const std::string expected = "cc 1 4300\r\ncc 74 1023\r\ncc 127 3003\r\n" + noteLines (notes);
    // Byte for byte: no byte-order mark, CR LF after every line including the last.
    EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()), expected);
}

TEST (ControllerLinks, FileLinesAreReadLikeAtoiWithSaturationAndRangeChecks)
{
    struct Case { const char* name; std::string text; Links expected; };
    // Fields are split at single blanks, so a second or trailing blank spoils the line, while a
    // tab stays in its field and is skipped as the number is read. The last text needs the s
    // suffix: a plain literal would be cut at its first NUL on conversion to std::string.
    const Case cases[] = {
        { "one cc line replaces the default notes", "cc 74 1023\r\n", { { 74, 1023 } } },
        { "an empty file clears every link", "", {} },
        { "capital keyword", "CC 74 1023\r\nNote 60 4300\r\n", {} },
        { "two blanks between fields", "cc  74 1023\r\n", {} },
        { "trailing blank", "cc 74 1023 \r\n", {} },
        { "leading blank", " cc 74 1023\r\n", {} },
        { "two tokens or four", "cc 74\r\ncc 74 1023 5\r\n", {} },
        { "controller 128 and -1", "cc 128 1023\r\ncc -1 1023\r\n", {} },
        { "note targets 4307 and -1 ignored, 4306 kept", "note 60 4307\r\nnote 61 -1\r\nnote 62 4306\r\n",
          { { 128 + 62, 4306 } } },
        { "target 0 is a valid line", "note 36 0\r\ncc 3 0\r\n", {} },
        { "digits then letters", "cc 7 3001abc\r\n", { { 7, 3001 } } },
        { "a letter as number reads 0", "cc x 3001\r\n", { { 0, 3001 } } },
        { "signs and leading zeros", "cc +0000000000000000000074 +1023\r\ncc 5 -0\r\n", { { 74, 1023 } } },
        { "tab before the digits is skipped as atoi does", "cc 9 \t3002\r\n", { { 9, 3002 } } },
        { "a name-less code is stored", "cc 2 1500\r\n", { { 2, 1500 } } },
        { "later lines win", "cc 1 4300\r\ncc 1 4301\r\n", { { 1, 4301 } } },
        { "LF, lone CR, CR LF and no end", "cc 1 4300\ncc 2 4301\rcc 3 4302\r\ncc 4 4303",
          { { 1, 4300 }, { 2, 4301 }, { 3, 4302 }, { 4, 4303 } } },
        { "blank lines between", "\r\n\r\r\ncc 1 4300\n\n", { { 1, 4300 } } },
        // With 32-bit wrap-around these would read 74 and 1023 and link controller 74.
        { "numbers past 2^32 saturate", "cc 4294967370 1023\r\ncc 74 4294968319\r\ncc -4294967222 1023\r\n", {} },
        { "huge numbers saturate", "cc 99999999999999999999999999 5\r\ncc 5 -99999999999999999999999999\r\n", {} },
        { "INT_MAX and INT_MIN", "cc 2147483647 1\r\ncc 2147483648 1\r\ncc 1 -2147483649\r\n", {} },
        { "NUL ends the digits; a NUL in the keyword spoils it", "cc 7 30\0" "9\r\ncc\0 8 1\r\n"s, { { 7, 30 } } },
    };
    for (const auto& c : cases)
    {
        MidiMap map;
        // Starting from the default notes makes an expected empty map meaningful: reading must
        // clear the old links even if no line in the text is valid.
        map.installDefaults();
        // The stream is told not to copy the bytes, so the case's text has to outlive it.
        juce::MemoryInputStream in (c.text.data(), c.text.size(), false);
        map.read (in);
        EXPECT_EQ (linksOf (map), c.expected) << c.name;
    }
}

TEST (ControllerLinks, TheConstructorReadsOnlyARegularControllerFile)
{
    struct Case { const char* name; std::function<void (const juce::File&)> make; Links expected; };
    // A missing file and an empty one differ: without a file the default notes stay, while an
    // empty file is read and leaves nothing linked.
    const Case cases[] = {
        { "no file keeps the defaults", [] (const juce::File&) {}, defaultLinks() },
        { "a folder of that name is not read", [] (const juce::File& f) { f.createDirectory(); }, defaultLinks() },
        // Opening a FIFO would block the constructor until a writer comes; a device could be read forever.
        { "a FIFO is not opened", [] (const juce::File& f) { mkfifo (f.getFullPathName().toRawUTF8(), 0600); },
          defaultLinks() },
        { "a link to a device is not read",
          [] (const juce::File& f) { juce::File ("/dev/zero").createSymbolicLink (f, false); }, defaultLinks() },
        { "a link to a regular file is read",
          [] (const juce::File& f) {
              const auto target = f.getSiblingFile ("links.txt");
              writeBytes (target, "cc 3 4302\r\n");
              target.createSymbolicLink (f, false);
          },
          { { 3, 4302 } } },
        { "an empty file leaves no link", [] (const juce::File& f) { writeBytes (f, ""); }, {} },
        { "one cc line, no notes", [] (const juce::File& f) { writeBytes (f, "cc 74 1023\r\n"); }, { { 74, 1023 } } },
    };
    for (const auto& c : cases)
    {
        // A new home for each case keeps one case's file, folder or FIFO from reaching the next.
        // The entry has to exist before the processor is constructed.
        TempHome home;
        c.make (controllerFile());
        TarvikProcessor p;
        EXPECT_EQ (linksOf (p.midiMap), c.expected) << c.name;
        // The path is set even when nothing was read from it.
        EXPECT_EQ (p.controlsFile, controllerFile()) << c.name;
    }
}

TEST (ControllerLinks, SavedLinksComeBackAfterARestart)
{
    TempHome home;
    Links all;
    {
        TarvikProcessor p;
        juce::Random random (7);
        for (int s = 0; s < MidiMap::kNumSources; ++s)
        {
            // Every fifth source is stored as 0, among them source 165, which is note 37 and
            // linked by default. Its 0 must survive the restart and not turn back into the
            // default. nextInt excludes its bound but can return 0 as well, hence the test before
            // the link is recorded.
            const int target = s % 5 == 0 ? 0 : random.nextInt (MidiMap::kTargetLimit);
            p.midiMap.entry (s).store (target);
            if (target != 0)
                all[s] = target;
        }
        p.saveControls();
    }
    // The first processor is already destroyed here, so the links can only have come from the
    // file.
    TarvikProcessor restarted;
    EXPECT_EQ (linksOf (restarted.midiMap), all);
}

TEST (ControllerLinks, ControlNames)
{
    struct Case { int code; juce::String name; };
    // Codes from 1000 are the selected track's parameters. From 2000 a track takes a block of 100:
    // 2206 is block 2, parameter 6, so track 3 Decay. From 3000 come the global parameters, and
    // the blocks at 4000, 4100 and 4200 play, select and mute a track. The codes just past each
    // range, such as 1036 or 3053, must give an empty name.
    const Case cases[] = {
        { 1023, "the selected track's Filter Cutoff" }, { 1000, "the selected track's Instrument" },
        { 1036, "" },
        { 2206, "track 3 Decay" }, { 2000, "track 1 Instrument" }, { 2735, "track 8 " + juce::String (trv::trackDef (35).name) },
        { 2036, "" }, { 2099, "" }, { 2800, "" },
        { 3003, "Swing" }, { 3000, trv::globalDef (0).name }, { 3052, trv::globalDef (52).name }, { 3053, "" },
        { 4000, "play track 1" }, { 4007, "play track 8" }, { 4008, "" },
        { 4100, "select track 1" }, { 4108, "" }, { 4207, "mute track 8" }, { 4208, "" },
        { 4300, "PLAY" }, { 4301, "REC" }, { 4302, "FILL" }, { 4303, "previous track" }, { 4304, "next track" },
        { 4305, "previous pattern" }, { 4306, "next pattern" }, { 4307, "" },
        { 0, "" }, { -1, "" }, { 1500, "" }, { INT_MAX, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TarvikProcessor::controlName (c.code), c.name) << "code " << c.code;
}

TEST (ControllerLinks, OneKnobLearnsOneTargetAndTheNextKnobTheNext)
{
    MidiRig rig;
    const float decayBefore = rig.raw (0, trv::TrackParam::decay);
    // Queues two targets: 2006 is track 1 Decay and 3003 is Swing.
    rig.learn ({ 2006, 3003 });
    // A turned knob sends many messages. The first one takes the target; the rest, from a source
    // already learned in this run, must not take Swing as well.
    rig.cc (21, 10);
    rig.cc (21, 40);
    rig.cc (21, 90);
    rig.tick();
    EXPECT_EQ (rig.texts, std::vector<juce::String> { "Linked CC 21 to track 1 Decay.  Next: Swing." });
    EXPECT_EQ (rig.p.midiMap.cc[21].load(), 2006);
    EXPECT_EQ (rig.raw (0, trv::TrackParam::decay), decayBefore) << "learning messages drive nothing";
    EXPECT_TRUE (rig.p.engine.learn.load());

    rig.texts.clear();
    // The same knob moves again after a tick. The list of learned sources has to last for the
    // whole run, not for one batch, or controller 21 would take Swing here.
    rig.cc (21, 100);
    rig.cc (22, 5);
    rig.tick();
    EXPECT_EQ (rig.texts, std::vector<juce::String> { "Linked CC 22 to Swing." });
    EXPECT_EQ (rig.p.midiMap.cc[21].load(), 2006);
    EXPECT_EQ (rig.p.midiMap.cc[22].load(), 3003);
    EXPECT_TRUE (rig.p.learnQueue.empty());
    EXPECT_TRUE (rig.p.learnedSources.empty()) << "the run's end empties the list";
    EXPECT_FALSE (rig.p.engine.learn.load()) << "the run's end lets notes play again";
    EXPECT_TRUE (controllerFile().loadFileAsString().startsWith ("cc 21 2006\r\ncc 22 3003\r\nnote 0 0\r\n"));
}

TEST (ControllerLinks, LearningSequences)
{
    // Kind 0 is a controller message; any other kind is a note-on.
    struct Message { int kind; int number; int value; };
    struct Case
    {
        const char* name;
        std::vector<int> queue;
        std::vector<Message> messages;
        Links linked;                // what the sources of the messages drive afterwards
        std::vector<int> queueAfter;
        std::vector<juce::String> texts;
    };
    // The kind of target decides what links. A button target takes a pad, or a controller with a
    // value above 0, so a release cannot link it. A continuous target takes a controller at any
    // value, 0 included, and answers a pad with a hint while staying in the queue.
    const Case cases[] = {
        { "a button's release before its press links nothing", { 4300 }, { { 0, 30, 0 }, { 0, 30, 127 } },
          { { 30, 4300 } }, {}, { "Linked CC 30 to PLAY." } },
        { "a button's release after its press is ignored", { 4300, 4301 }, { { 0, 30, 127 }, { 0, 30, 0 } },
          { { 30, 4300 } }, { 4301 }, { "Linked CC 30 to PLAY.  Next: REC." } },
        { "a pad for a continuous target links nothing", { 1023 }, { { 1, 60, 100 } }, {}, { 1023 },
          { "That was a pad or key. Move a knob or fader for the selected track's Filter Cutoff." } },
        { "a pad for a button target links the note", { 4302 }, { { 1, 61, 90 } }, { { 128 + 61, 4302 } }, {},
          { "Linked note C#3 to FILL." } },
        { "a knob on a button target links on any value above 0", { 4101 }, { { 0, 40, 1 } }, { { 40, 4101 } },
          {}, { "Linked CC 40 to select track 2." } },
        { "a fader at 0 links a continuous target", { 3003 }, { { 0, 41, 0 } }, { { 41, 3003 } }, {},
          { "Linked CC 41 to Swing." } },
    };
    for (const auto& c : cases)
    {
        MidiRig rig;
        rig.learn (c.queue);
        for (const auto& m : c.messages)
            m.kind == 0 ? rig.cc (m.number, m.value) : rig.noteOn (m.number, m.value);
        rig.tick();
        Links linked;
        // Looks only at the sources that sent something, since the default note links would
        // otherwise appear in the result. Note 61 is looked up as source 189.
        for (const auto& m : c.messages)
        {
            const int source = m.kind == 0 ? m.number : MidiMap::kNoteSource + m.number;
            if (const int target = rig.p.midiMap.entry (source).load(); target != 0)
                linked[source] = target;
        }
        EXPECT_EQ (linked, c.linked) << c.name;
        EXPECT_EQ (rig.p.learnQueue, c.queueAfter) << c.name;
        EXPECT_EQ (rig.texts, c.texts) << c.name;
        // Learning must stay on exactly as long as a target is waiting.
        EXPECT_EQ (rig.p.engine.learn.load(), ! c.queueAfter.empty()) << c.name;
    }
}

TEST (ControllerLinks, RelinkingLeavesOnlyTheNewSource)
{
    MidiRig rig;
    // Target 4301 starts with two sources, a controller and a note, and controller 41 starts on
    // another target. Linking 41 to 4301 has to remove all three old links.
    rig.p.midiMap.cc[40].store (4301);
    rig.p.midiMap.note[50].store (4301);
    rig.p.midiMap.cc[41].store (3003);
    rig.learn ({ 4301 });
    rig.cc (41, 127);
    rig.tick();
    Links expected = defaultLinks();
    expected[41] = 4301;
    EXPECT_EQ (linksOf (rig.p.midiMap), expected) << "the old sources are unlinked, the new one drives only REC";
    MidiMap saved;
    // The test never calls saveControls(), so the file read here was written by the learning step
    // itself.
    juce::FileInputStream in (controllerFile());
    saved.read (in);
    EXPECT_EQ (linksOf (saved), expected) << "the file follows every link";
}

TEST (ControllerLinks, WhileLearningLinkedControllersDriveNothingAndEachEntryIsCheckedOnItsOwn)
{
    MidiRig rig;
    auto& swing = *rig.p.globalParams[trv::GlobalParam::swing];
    const float swingBefore = swing.getValue();
    rig.p.midiMap.cc[20].store (3003);
    rig.learn ({ 4300 });
    // All three messages are handled in one tick, so their order matters: the first ends the run,
    // and the other two must already be treated as normal input.
    rig.cc (20, 90);  // learned: the link to swing is replaced
    rig.cc (21, 127); // unlinked, learning is over
    rig.cc (20, 127); // presses PLAY through its new link
    rig.tick();
    // Compared exactly, because the parameter must not have been written at all, not even by the
    // message that replaced its link.
    EXPECT_EQ (swing.getValue(), swingBefore);
    EXPECT_EQ (rig.p.midiMap.cc[20].load(), 4300);
    EXPECT_EQ (rig.p.midiMap.cc[21].load(), 0);
    EXPECT_TRUE (rig.p.engine.playing.load()) << "the entry after the run's end in the same batch drives its link";
}
