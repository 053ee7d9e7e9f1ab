// The controller link menu: its items and the links they show, its results, forgetting every link, and
// rows learned from MIDI sent through the plug-in that then drive their targets.
#include "editor/EditorFixture.h"

#include "editor/pages/ControllerMenu.h"

#include <functional>
#include <map>
#include <vector>

namespace
{
namespace TP = trv::TrackParam;
namespace GP = trv::GlobalParam;
using Links = std::map<int, int>; // source code -> target code

// Links are held in one table indexed by source, where 0 to 127 are controllers and 128 + n is
// note n; a stored code names the target and 0 means no link. The tests fill that table, build the
// menu from it or feed a result id to controllerMenuResult, and then compare the learn queue, the
// learn flag, the toast, the table and the saved file. The last test goes the whole way: a result
// queues codes, MIDI blocks link them one by one, and a further message drives a target. The
// processor and the file on disk are shared state, so they are put back before use.
class ControllerMenuTest : public EditorFixture
{
protected:
    ControllerMenuTest()
    {
        // Earlier tests of this binary may have left their links in the shared user folder.
        proc.midiMap.installDefaults();
        // Tests that expect no file to be written check that it doesn't exist, so it must be gone
        // at the start.
        controllerFile.deleteFile();
    }

    // Notes 36 to 43 play tracks 1 to 8: source 128 + 36 = 164 holds 4000, and source 171 holds
    // 4007.
    static Links defaults()
    {
        Links links;
        for (int t = 0; t < 8; ++t)
            links[128 + 36 + t] = 4000 + t;
        return links;
    }

    void setLinks (const Links& links)
    {
        // Storing only overwrites single entries, so without this the default notes would stay
        // linked beside the given ones.
        proc.midiMap.clear();
        for (auto [source, code] : links)
            proc.midiMap.entry (source).store (code);
    }

    Links linksNow()
    {
        Links links;
        // Unlinked sources are left out, which lets the result be compared directly with a short
        // map.
        for (int source = 0; source < trv::MidiMap::kNumSources; ++source)
            if (const int code = proc.midiMap.entry (source).load(); code != 0)
                links[source] = code;
        return links;
    }

    // "Controller.txt" as it should read: a cc line for each linked controller, then all 128 notes.
    static juce::String fileFor (const Links& links)
    {
        juce::String text;
        // The map runs in ascending source order, so the controller lines come out sorted by
        // number.
        for (auto [source, code] : links)
            if (source < 128)
                text << "cc " << source << " " << code << "\r\n";
        // An unlinked note still gets a line, with code 0, whereas an unlinked controller gets
        // none. For the defaults the text is therefore 128 note lines, with "note 36 4000" among
        // them.
        for (int n = 0; n < 128; ++n)
            text << "note " << n << " " << (links.count (128 + n) ? links.at (128 + n) : 0) << "\r\n";
        return text;
    }

    // Raw bytes keep the line endings, so "\r\n" is part of what is compared. A missing file gives
    // an empty string.
    juce::String fileBytes() const
    {
        juce::MemoryBlock bytes;
        controllerFile.loadFileAsData (bytes);
        return bytes.toString();
    }

    // Items as "id text", submenu items indented under their submenu's line; "(off)" and "(ticked)" mark
    // items that are not plain.
    static juce::StringArray itemsOf (const juce::PopupMenu& menu, const juce::String& indent = {})
    {
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Separators and section headers are told apart first, because they have no id that
            // could be chosen.
            if (item.isSeparator)
                items.add (indent + "---");
            else if (item.isSectionHeader)
                items.add (indent + "# " + item.text);
            else
                items.add (indent + juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)")
                           + (item.isTicked ? " (ticked)" : ""));
            // The line of a submenu comes before its contents, which go two spaces further in. The
            // line itself has id 0, the same as a dismissed menu.
            if (item.subMenu != nullptr)
                items.addArray (itemsOf (*item.subMenu, indent + "  "));
        }
        return items;
    }

    static juce::String textOf (const juce::PopupMenu& menu, int id)
    {
        // Unlike the listing above, this search goes into submenus, where the track targets such
        // as 4203 are.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().text;
        return "(missing)";
    }

    // One host block carrying the messages, then one tick of the processor's service timer.
    void send (std::vector<juce::MidiMessage> messages)
    {
        // Prepared on the first send only, so later blocks of a test continue the same run.
        if (! prepared)
        {
            proc.setRateAndBufferSizeDetails (48000.0, 512);
            proc.prepareToPlay (48000.0, 512);
            prepared = true;
        }
        // A block carries input and output in the same buffer, so it needs the larger of the two
        // channel counts.
        juce::AudioBuffer<float> buffer (
            juce::jmax (proc.getTotalNumInputChannels(), proc.getTotalNumOutputChannels()), 512);
        buffer.clear();
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, 0);
        // The messages all sit at sample 0 and keep the order of the list.
        proc.processBlock (buffer, midi);
        // Called by hand after the block, so what the tick does with the received messages is
        // finished when send returns, without waiting for a real timer.
        proc.timerCallback();
    }

    const juce::File controllerFile = TarvikProcessor::userFolder().getChildFile ("Controller.txt");
    bool prepared = false;
};

juce::MidiMessage cc (int number, int value) { return juce::MidiMessage::controllerEvent (1, number, value); }
juce::MidiMessage noteOn (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }

TEST_F (ControllerMenuTest, ItemsListTheRowsAndTheButtonTargetsWithTheirLinks)
{
    juce::StringArray expected { "# Set up a whole row",
                                 "1 8 pads: play tracks 1-8 (hit them in order)",
                                 "2 8 knobs: MODEL A, B, C, PITCH, DECAY, FX 1, FX 2, VOLUME of the selected track",
                                 "3 8 faders or knobs: the volume of tracks 1-8",
                                 "4 8 buttons: select tracks 1-8",
                                 "5 8 buttons: mute tracks 1-8",
                                 "# Link one pad or button to",
                                 "4300 PLAY / stop",
                                 "4301 REC",
                                 "4302 FILL",
                                 "0 Play a track" };
    const char* const notes[] = { "C1", "C#1", "D1", "D#1", "E1", "F1", "F#1", "G1" };
    // The fixture installs the default links, so the play targets show their notes from C1 up,
    // while the select and mute targets below show none.
    for (int t = 0; t < 8; ++t)
        expected.add ("  " + juce::String (4000 + t) + " Track " + juce::String (t + 1) + "   (note " + notes[t] + ")");
    for (const auto& [menu, first] : { std::pair { "Select a track", 4100 }, std::pair { "Mute a track", 4200 } })
    {
        expected.add (juce::String ("0 ") + menu);
        for (int t = 0; t < 8; ++t)
            expected.add ("  " + juce::String (first + t) + " Track " + juce::String (t + 1));
    }
    expected.addArray ({ "4303 Previous track", "4304 Next track", "4305 Previous pattern", "4306 Next pattern", "---",
                         "9 Forget every link (back to C1-G1 for the tracks)" });

    EXPECT_EQ (itemsOf (trvui::buildControllerMenu (proc.midiMap)).joinIntoString ("\n"),
               expected.joinIntoString ("\n"));
}

TEST_F (ControllerMenuTest, AnItemNamesTheLowestLinkedControllerBeforeAnyNote)
{
    // The lowest source number wins, and controllers come before notes: CC 20 beats note 40, which
    // is source 168, and CC 127 beats note 0, which is source 128. Between notes 50 and 45 the
    // lower one is named. Note names put C1 at 36, so 40 is E1 and 60 is C3.
    const struct
    {
        Links links;
        int item;
        const char* text;
    } cases[] = {
        { { { 20, 4301 } }, 4301, "REC   (CC 20)" },
        { { { 20, 4301 } }, 4302, "FILL" },
        { { { 20, 4301 }, { 128 + 40, 4301 } }, 4301, "REC   (CC 20)" },
        { { { 128 + 40, 4301 } }, 4301, "REC   (note E1)" },
        { { { 128 + 0, 4300 }, { 127, 4300 } }, 4300, "PLAY / stop   (CC 127)" },
        { { { 128 + 50, 4306 }, { 128 + 45, 4306 } }, 4306, "Next pattern   (note A1)" },
        { { { 9, 4203 }, { 3, 4203 } }, 4203, "Track 4   (CC 3)" },
        { { { 64, 4107 } }, 4107, "Track 8   (CC 64)" },
        { { { 128 + 60, 4303 } }, 4303, "Previous track   (note C3)" },
        // Rows and the forget item show no link, whatever is linked to their codes.
        { { { 20, 4000 }, { 21, 1002 } }, 1, "8 pads: play tracks 1-8 (hit them in order)" },
        { { { 21, 1002 } }, 2, "8 knobs: MODEL A, B, C, PITCH, DECAY, FX 1, FX 2, VOLUME of the selected track" },
        { { { 22, 9 } }, 9, "Forget every link (back to C1-G1 for the tracks)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The links are read when the menu is built, so the table has to be set first and the menu
        // made anew for each case.
        setLinks (c.links);
        EXPECT_EQ (textOf (trvui::buildControllerMenu (proc.midiMap), c.item), c.text);
    }
}

TEST_F (ControllerMenuTest, ResultsQueueTheirTargetsAndArmLearning)
{
    // A queue from an earlier choice: a valid result replaces it rather than adding to it, and an
    // unknown or dismissed one leaves it as it is.
    const std::vector<int> pending { 77, 78 };
    const juce::String touch = "Touch it on your controller now";
    // The knob row is not a plain run of eight, as it skips 1007 and 1010. The volume row moves by
    // 100 a track: 2011 for the first, 2011 + 7 * 100 = 2711 for the last.
    const struct
    {
        int result;
        std::vector<int> queue;
        juce::String toast;
    } cases[] = {
        { 0, pending, "" }, // dismissed
        { 1, { 4000, 4001, 4002, 4003, 4004, 4005, 4006, 4007 }, touch },
        { 2, { 1002, 1003, 1004, 1005, 1006, 1008, 1009, 1011 }, touch },
        { 3, { 2011, 2111, 2211, 2311, 2411, 2511, 2611, 2711 }, touch },
        { 4, { 4100, 4101, 4102, 4103, 4104, 4105, 4106, 4107 }, touch },
        { 5, { 4200, 4201, 4202, 4203, 4204, 4205, 4206, 4207 }, touch },
        { 4300, { 4300 }, touch },
        { 4301, { 4301 }, touch },
        { 4302, { 4302 }, touch },
        { 4000, { 4000 }, touch },
        { 4107, { 4107 }, touch },
        { 4203, { 4203 }, touch },
        { 4303, { 4303 }, touch },
        { 4306, { 4306 }, touch },
        // Ids the menu does not hold.
        { 6, pending, "" },
        { -1, pending, "" },
        { 1002, pending, "" },
        { 4008, pending, "" },
        { 4307, pending, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        proc.learnQueue = pending;
        // A source left over from an earlier run; starting to learn must drop it, and any other
        // result must keep it.
        proc.learnedSources = { 5 };
        proc.engine.learn.store (false);
        ctx.toastText = {};
        trvui::controllerMenuResult (ctx, c.result);
        // An expected toast marks the cases that start learning, and the queue, the sources and
        // the flag have to agree with it.
        const bool learning = c.toast.isNotEmpty();
        EXPECT_EQ (proc.learnQueue, c.queue);
        EXPECT_EQ (proc.learnedSources.empty(), learning);
        EXPECT_EQ (proc.engine.learn.load(), learning);
        EXPECT_EQ (ctx.toastText, c.toast);
        EXPECT_EQ (linksNow(), defaults()) << "learning links nothing yet";
        EXPECT_FALSE (controllerFile.exists());
    }
}

TEST_F (ControllerMenuTest, ForgettingEveryLinkLeavesTheTrackNotesAndRewritesTheFile)
{
    // The third table has note 36 on PLAY and note 60 on track 1. Forgetting must put 36 back to
    // 4000 and remove 60, so adding the defaults to what is there would not pass.
    const Links before[] = {
        {},
        defaults(),
        { { 20, 4301 }, { 7, 1011 }, { 128 + 36, 4300 }, { 128 + 60, 4000 }, { 128 + 127, 2711 } },
    };
    for (const auto& links : before)
    {
        SCOPED_TRACE (links.size());
        setLinks (links);
        // Old content that has to be replaced as a whole; a line left over would differ from the
        // expected text.
        controllerFile.replaceWithText ("cc 1 4300\n");
        // Learning is in mid-run here, to show that forgetting also ends it.
        proc.learnQueue = { 4100, 4101 };
        proc.learnedSources = { 3 };
        proc.engine.learn.store (true);
        ctx.toastText = {};

        trvui::controllerMenuResult (ctx, trvui::ControllerMenuId::forgetAll);

        EXPECT_TRUE (proc.learnQueue.empty());
        // Clearing a vector keeps its storage, so a capacity of 0 asks for the queue's memory to
        // be released as well.
        EXPECT_EQ (proc.learnQueue.capacity(), 0u);
        EXPECT_TRUE (proc.learnedSources.empty());
        EXPECT_FALSE (proc.engine.learn.load());
        EXPECT_EQ (linksNow(), defaults());
        EXPECT_EQ (fileBytes(), fileFor (defaults()));
        EXPECT_EQ (ctx.toastText, "Every controller link forgotten");
    }
}

// Learning a row or one button from MIDI sent through the plug-in: each source links to the next code, the
// file holds every link made so far, a stray message links nothing, the run ends with the last code, and
// then one of the sources drives its target.
TEST_F (ControllerMenuTest, ALearnedRowDrivesItsTargetsFromMidiSentIntoThePlugIn)
{
    // Turns a normalised value back into the parameter's own units, so it can be compared with the
    // limits of its definition.
    const auto plain = [] (juce::RangedAudioParameter* p) { return p->convertFrom0to1 (p->getValue()); };
    // The strays are of the wrong kind or carry value 0. In the select row CC 40 at 0 links
    // nothing, although CC 40 at 127 is the first control learned right after.
    const struct
    {
        const char* name;
        int result;
        std::function<juce::MidiMessage (int)> source; // the i-th control of the row, pressed or moved
        int firstSource;
        juce::MidiMessage stray; // sent first: links nothing
        int drive, driveValue;   // then control `drive` of the row is sent at driveValue
        std::function<float()> read;
        float expected;
    } cases[] = {
        { "pads", trvui::ControllerMenuId::padsRow, [] (int i) { return noteOn (50 + i); }, 128 + 50, cc (20, 0), 3,
          100, [this] { return (float) proc.engine.hitCount[3].load(); }, 1.0f },
        { "knobs", trvui::ControllerMenuId::knobsRow, [] (int i) { return cc (30 + i, 64); }, 30, noteOn (60), 5,
          127, [&] { return plain (proc.trackParams[2][TP::fx1]); }, trv::trackDef (TP::fx1).max },
        { "volumes", trvui::ControllerMenuId::volumesRow, [] (int i) { return cc (20 + i, 90); }, 20, noteOn (36), 6,
          0, [&] { return plain (proc.trackParams[6][TP::vol]); }, trv::trackDef (TP::vol).min },
        { "select", trvui::ControllerMenuId::selectRow, [] (int i) { return cc (40 + i, 127); }, 40, cc (40, 0), 5,
          127, [this] { return (float) proc.engine.selTrack.load(); }, 5.0f },
        { "mutes", trvui::ControllerMenuId::muteRow, [] (int i) { return noteOn (60 + i); }, 128 + 60, cc (60, 0), 2,
          100, [&] { return plain (proc.globalParams[GP::mute1 + 2]); }, 1.0f },
        { "REC", 4301, [] (int) { return cc (64, 127); }, 64, cc (64, 0), 0, 127,
          [this] { return proc.engine.recording.load() ? 1.0f : 0.0f; }, 1.0f },
        { "next pattern", 4306, [] (int) { return noteOn (70); }, 128 + 70, cc (70, 0), 0, 100,
          [this] { return (float) proc.engine.curPattern.load(); }, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one processor, so the links and file of the case before have to go.
        proc.midiMap.installDefaults();
        controllerFile.deleteFile();
        // The knob row acts on the selected track, so its case reads track index 2. Pattern 0
        // makes "next" arrive at 1.
        proc.engine.selTrack.store (2);
        proc.engine.curPattern.store (0);
        proc.engine.recording.store (false);
        // Pad 3 is sent twice while the row is learned and once afterwards. A final count of 1
        // therefore also shows that pads don't play during learning.
        for (auto& count : proc.engine.hitCount)
            count.store (0);

        trvui::controllerMenuResult (ctx, c.result);
        // A copy, because the queue shrinks as controls are linked.
        const auto codes = proc.learnQueue;
        // The row ids are below 1000 and queue eight codes; a single target's id is its own code
        // and queues one.
        ASSERT_EQ (codes.size(), c.result < 1000 ? 8u : 1u);

        send ({ c.stray });
        EXPECT_EQ (proc.learnQueue, codes);
        EXPECT_FALSE (controllerFile.exists());

        auto links = defaults();
        const int count = (int) codes.size();
        for (int i = 0; i < count; ++i)
        {
            // A knob streaming on links once: it is sent again with the next control.
            send (i == 0 ? std::vector { c.source (i) } : std::vector { c.source (i - 1), c.source (i) });
            // A code has one source at a time. When note 50 takes 4000, the default link from note
            // 36 goes away, so it is removed from the expected table too.
            std::erase_if (links, [&] (const auto& link) { return link.second == codes[(size_t) i]; });
            links[c.firstSource + i] = codes[(size_t) i];
            // Checked inside the loop because the file is rewritten with each new link, not only
            // when the row is complete.
            EXPECT_EQ (fileBytes(), fileFor (links)) << "after control " << i;
            // The flag falls with the last code: after the eighth control of a row, or at once for
            // a single button.
            EXPECT_EQ (proc.engine.learn.load(), i < count - 1);
        }
        EXPECT_TRUE (proc.learnQueue.empty());
        EXPECT_TRUE (proc.learnedSources.empty());

        auto drive = c.source (c.drive);
        // A controller is sent again with its own test value, 127 to reach the maximum or 0 for
        // the minimum. A note goes out unchanged at velocity 100, so driveValue has no effect on
        // it.
        if (drive.isController())
            drive = cc (drive.getControllerNumber(), c.driveValue);
        send ({ drive });
        // The comparison can be exact because the parameters are driven to an end of their range
        // and the other values are whole numbers.
        EXPECT_EQ (c.read(), c.expected);
    }
}
} // namespace
