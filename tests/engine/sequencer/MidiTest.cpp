// MIDI in the block: note and pad hits, program changes, the ring to the timer, hit notes out.
#include "engine/EngineFixture.h"
#include "plugin/MidiMap.h"

#include <gtest/gtest.h>

namespace trv::test
{
namespace
{
// Queues a note-on for the next `rig.call`; `pos` is the sample offset inside that call, and
// channels count from 1 as in JUCE.
void noteOn (EngineRig& rig, int note, int vel, int pos, int channel = 1)
{
    rig.midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) vel), pos);
}

int fifoCount (const DrumEngine& e)
{
    // Adding the capacity before the modulo keeps the count right once the write index has wrapped
    // below the read index. With 256 slots, write 0 and read 10 give 246.
    return (e.midiFifo.writeIndex.load() - e.midiFifo.readIndex.load() + e.midiFifo.capacity) % e.midiFifo.capacity;
}

struct Played
{
    long long time;
    int track;
    int vel;
    bool operator== (const Played& o) const { return time == o.time && track == o.track && vel == o.vel; }
};

// GoogleTest finds this through the argument's namespace and prints readable hits when a
// comparison fails.
std::ostream& operator<< (std::ostream& os, const Played& p)
{
    return os << "{" << p.time << ", track " << p.track << ", " << p.vel << "}";
}

std::vector<Played> played (const EngineRig& rig)
{
    // Times run on across calls: offset 1000 in a call that starts at sample 4000 appears here as
    // 5000.
    std::vector<Played> v;
    for (const auto& h : rig.hits())
        v.push_back ({ h.time, h.track, h.vel });
    return v;
}
} // namespace

TEST (MidiIn, NotesPlayTracksAtTheirPosition)
{
    struct Case { const char* name; int note; int vel; int pos; bool withMap; std::vector<Played> want; };
    // Case names count tracks from 1, `want` from 0. Notes 36 to 43 map to tracks 0 to 7, and the
    // tested notes from 48 up go to `selTrack`, here 5.
    const Case cases[] = {
        { "note 36 plays track 1", 36, 90, 100, true, { { 100, 0, 90 } } },
        { "note 43 plays track 8", 43, 64, 0, true, { { 0, 7, 64 } } },
        { "without a map the same links hold", 38, 70, 7, false, { { 7, 2, 70 } } },
        { "note 60 plays the selected track", 60, 80, 300, true, { { 300, 5, 80 } } },
        { "note 48 plays the selected track", 48, 80, 1, true, { { 1, 5, 80 } } },
        { "note 127 plays the selected track", 127, 127, 2, true, { { 2, 5, 127 } } },
        { "note 47 is ignored", 47, 80, 0, true, {} },
        { "velocity 0 is a note-off", 36, 0, 0, true, {} },
        { "a position past the call plays on its last sample", 36, 50, 900, true, { { 511, 0, 50 } } },
        { "any channel", 37, 10, 3, true, { { 3, 1, 10 } } },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        MidiMap map;
        map.installDefaults();
        rig.engine->midiMap = c.withMap ? &map : nullptr;
        rig.engine->selTrack = 5;
        noteOn (rig, c.note, c.vel, c.pos, c.note == 37 ? 10 : 1);
        // A note-off rides along in each case; it must add neither a hit nor a ring entry.
        rig.midi.addEvent (juce::MidiMessage::noteOff (1, 36), 5);
        rig.call (512);
        EXPECT_EQ (played (rig), c.want) << c.name;
        EXPECT_EQ (fifoCount (*rig.engine), 0) << c.name;
    }
}

TEST (MidiIn, ChromaticNotesTransposeFromNote60)
{
    // The selected track's sound for a note, compared with an untransposed pad hit and with other notes.
    auto render = [] (int note)
    {
        EngineRig rig;
        rig.keepAudio = true;
        rig.engine->selTrack = 2;
        // A negative note stands for a pad hit. Pad hits play at velocity 100, so the note uses
        // the same velocity and any difference in sound comes from the pitch.
        if (note < 0)
            rig.engine->playMask = 1 << 2;
        else
            noteOn (rig, note, 100, 0);
        rig.run (4096, 1024);
        return rig.audio;
    };
    const auto untransposed = render (-1);
    // Silence would make the equality checks below pass without proving anything.
    ASSERT_NE (untransposed, std::vector<float> (4096, 0.0f));
    EXPECT_EQ (render (60), untransposed);
    EXPECT_NE (render (48), untransposed);
    EXPECT_NE (render (61), untransposed);
    // Note 120 is 60 semitones above note 60; note 127 would be 67 above and is limited to 60, so
    // both sound the same.
    EXPECT_EQ (render (127), render (120)); // both 60 semitones up at most
}

TEST (MidiIn, LinkedAndLearnedNotesGoToTheTimer)
{
    struct Case { const char* name; int target; bool learn; int playedHits; };
    const Case cases[] = {
        { "linked to PLAY", MidiMap::kPlay, false, 0 },
        { "linked to a parameter", MidiMap::kTrackParam + 5, false, 0 },
        { "linked to play track 3", MidiMap::kPlayTrack + 2, false, 1 },
        { "learning", MidiMap::kPlayTrack + 2, true, 0 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        MidiMap map;
        map.note[50] = c.target;
        rig.engine->midiMap = &map;
        // Learning takes precedence over the link: the last case has the same target as the one
        // before it, yet the note goes to the ring instead of playing.
        rig.engine->learn = c.learn;
        noteOn (rig, 50, 99, 10);
        rig.call (512);
        EXPECT_EQ ((int) rig.hits().size(), c.playedHits) << c.name;
        // A note either plays or goes to the timer, never both, so hits and ring entries add up to
        // one.
        EXPECT_EQ (fifoCount (*rig.engine), 1 - c.playedHits) << c.name;
        if (c.playedHits == 0)
        {
            // The rig is new, so the entry sits in slot 0: 1 marks a note (controllers carry 0),
            // followed by the note number and the velocity.
            const auto* entry = rig.engine->midiFifoData[0];
            EXPECT_EQ (std::vector<int> (entry, entry + 3), (std::vector<int> { 1, 50, 99 })) << c.name;
        }
    }
}

TEST (MidiIn, AtMost64NoteHitsPerCall)
{
    // 70 track notes, then a note that would go to the timer: only the first 64 count.
    EngineRig rig;
    MidiMap map;
    map.installDefaults();
    map.note[60] = MidiMap::kPlay;
    rig.engine->midiMap = &map;
    rig.globals[GlobalParam::midiout] = 0.0f;
    for (int i = 0; i < 70; ++i)
        noteOn (rig, 36 + i % 8, 100, i);
    noteOn (rig, 60, 100, 100);
    // The eight pad hits fall under the same limit: 78 hits are asked for in this call and 64 are
    // counted.
    rig.engine->playMask = 0xFF;
    int hits = 0;
    // Starting from minus the old counters makes the sum after the call the number of new hits,
    // whatever the counters held before.
    for (int t = 0; t < 8; ++t)
        hits -= rig.engine->hitCount[t].load();
    rig.call (512);
    for (int t = 0; t < 8; ++t)
        hits += rig.engine->hitCount[t].load();
    EXPECT_EQ (hits, 64);
    // The note linked to PLAY sits at position 100, behind the 70 others, so the limit is already
    // reached and it does not get into the ring either.
    EXPECT_EQ (fifoCount (*rig.engine), 0);
}

TEST (MidiIn, ControllersFillTheRingUpTo255)
{
    EngineRig rig;
    for (int i = 0; i < 300; ++i)
        rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, i % 128, i % 100), i);
    rig.call (512);
    EXPECT_EQ (fifoCount (*rig.engine), 255);
    // Slot 254 holds event 254 (controller 254 % 128 = 126, value 254 % 100 = 54), so the oldest
    // 255 events stay and the last 45 are dropped.
    EXPECT_EQ (std::vector<int> (rig.engine->midiFifoData[254], rig.engine->midiFifoData[254] + 3),
               (std::vector<int> { 0, 126, 54 }));
    EXPECT_TRUE (rig.sent.empty()); // incoming MIDI is not passed through

    rig.engine->midiFifo.readIndex = 10; // the timer took ten entries
    rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 1), 0);
    rig.call (512);
    // 255 entries less the ten taken plus the new one make 246; the new entry also takes the write
    // index round the end of the ring.
    EXPECT_EQ (fifoCount (*rig.engine), 246);
}

TEST (MidiIn, ProgramChangeSelectsAPattern)
{
    struct Case { int program; bool running; int cur; int queued; };
    // Program numbers wrap at 64 patterns: 70 gives 6 and 127 gives 63. While stopped the pattern
    // changes at once and nothing is queued; while running the current pattern stays and the new
    // one waits in `queuedPattern`.
    const Case cases[] = { { 70, false, 6, -1 }, { 5, false, 5, -1 }, { 70, true, 0, 6 }, { 127, true, 0, 63 } };
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.engine->playing = c.running;
        rig.midi.addEvent (juce::MidiMessage::programChange (1, c.program), 0);
        rig.call (512);
        EXPECT_EQ (rig.engine->curPattern.load(), c.cur) << "program " << c.program;
        EXPECT_EQ (rig.engine->queuedPattern.load(), c.queued) << "program " << c.program;
    }
}

TEST (MidiIn, PadHitsPlayEveryRequestedTrackOnce)
{
    EngineRig rig;
    // 0xA5 is binary 10100101: bits 0, 2, 5 and 7 ask for those tracks.
    rig.engine->playMask = 0xA5;
    rig.call (512);
    const std::vector<Played> want = { { 0, 0, 100 }, { 0, 2, 100 }, { 0, 5, 100 }, { 0, 7, 100 } };
    EXPECT_EQ (played (rig), want);
    EXPECT_EQ (rig.engine->playMask.load(), 0);
    rig.call (512);
    // The first call cleared the mask, so a second call adds no hits.
    EXPECT_EQ (played (rig), want);
}

TEST (MidiIn, NoteHitsJoinTheSequencerInTimeOrder)
{
    EngineRig rig;
    rig.on (0, 0, 11);
    rig.on (0, 1, 12);
    rig.engine->playing = true;
    rig.call (2000);
    rig.call (2000);
    // The notes are added in reverse order, but the MIDI buffer sorts by position. This call
    // starts at sample 4000, so they play at 5000 and 5999, just before step 1 at 6000.
    noteOn (rig, 39, 77, 1999);
    noteOn (rig, 36, 66, 1000);
    rig.call (2000);
    rig.run (2000, 2000);
    const std::vector<Played> want = { { 0, 0, 11 }, { 5000, 0, 66 }, { 5999, 3, 77 }, { 6000, 0, 12 } };
    EXPECT_EQ (played (rig), want);
}

TEST (MidiOut, NoteOffFollowsSixtyMillisecondsAndACallLater)
{
    // A hit at offset 100 of a 512-sample call at 48 kHz: off in the sixth following call, at 419.
    EngineRig rig;
    rig.engine->playMask = 0;
    noteOn (rig, 36, 90, 100);
    rig.run (8 * 512, 512);
    ASSERT_EQ (rig.sent.size(), 2u);
    EXPECT_TRUE (rig.sent[0].on);
    EXPECT_EQ (rig.sent[0].time, 100);
    EXPECT_EQ (rig.sent[0].channel, 1);
    EXPECT_FALSE (rig.sent[1].on);
    EXPECT_EQ (rig.sent[1].note, 36);
    // 60 ms are 2880 samples at 48 kHz. The off comes 3391 samples after the hit, which is 2880
    // plus 511, one sample less than a further call.
    EXPECT_EQ (rig.sent[1].time, 6 * 512 + 419);
    EXPECT_EQ (rig.sent[1].channel, 1);
}

TEST (MidiOut, NoteOffsAreNeverLostOrLate)
{
    // The hit is at sample 100 of call 0; its note-off falls due in call 6, at 419.
    struct Case { const char* name; int silentFrom, silentTo; int midiOutOffFrom; long long offAt; };
    const Case cases[] = {
        { "plain", -1, -1, -1, 6 * 512 + 419 },
        { "MIDI Out switched off after the note", -1, -1, 3, 6 * 512 + 419 },
        { "due in a call without a buffer: the next call's start", 6, 6, -1, 7 * 512 },
        { "several calls without a buffer", 5, 7, -1, 8 * 512 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        noteOn (rig, 36, 90, 100);
        for (int call = 0; call < 10; ++call)
        {
            if (c.midiOutOffFrom >= 0 && call >= c.midiOutOffFrom)
                rig.globals[GlobalParam::midiout] = 0.0f;
            // The second argument says whether the call gets a MIDI buffer. With -1 for both
            // bounds, `call > c.silentTo` holds from call 0 on, so no call goes without one.
            rig.call (512, call < c.silentFrom || call > c.silentTo);
        }
        std::vector<long long> offs;
        for (const auto& m : rig.sent)
            if (! m.on)
                offs.push_back (m.time);
        // Comparing the whole list also catches a note-off that is sent twice.
        EXPECT_EQ (offs, std::vector<long long> { c.offAt }) << c.name;
    }
}

TEST (MidiOut, ANewHitEndsThePreviousNoteFirst)
{
    struct Case { const char* name; int secondCall; int secondPos; };
    const Case cases[] = {
        { "while the old note-off is still calls away", 2, 50 },
        { "in the call where the old note-off falls due, before it", 6, 200 },
        { "in that call, after it", 6, 450 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        noteOn (rig, 36, 90, 100);
        rig.beforeCall = [&] (int call, long long)
        {
            if (call == c.secondCall)
                noteOn (rig, 36, 91, c.secondPos);
        };
        rig.run (16 * 512, 512);

        const long long second = c.secondCall * 512 + c.secondPos;
        // The old note ends at its own due time or at the new hit, whichever is first: a second
        // hit at 3272 pulls the off forward from 3491, one at 3522 leaves it there.
        const long long firstOff = std::min<long long> (second, 6 * 512 + 419);
        std::vector<std::pair<long long, bool>> got;
        for (const auto& m : rig.sent)
            got.push_back ({ m.time, m.on });
        ASSERT_EQ (got.size(), 4u) << c.name;
        EXPECT_EQ (got[0], std::make_pair (100LL, true)) << c.name;
        // When both fall on the same sample, the off must come before the on, or a receiver would
        // cut the new note.
        EXPECT_EQ (got[1], std::make_pair (firstOff, false)) << c.name;
        EXPECT_EQ (got[2], std::make_pair (second, true)) << c.name;
        EXPECT_FALSE (got[3].second) << c.name;
        EXPECT_GT (got[3].first, second + 2880) << c.name;
    }
}

TEST (MidiOut, NothingIsSentWhileOff)
{
    EngineRig rig;
    rig.globals[GlobalParam::midiout] = 0.0f;
    rig.seq (0).length = 1;
    rig.on (0, 0);
    rig.engine->playing = true;
    rig.run (20000, 512);
    EXPECT_TRUE (rig.sent.empty());
    // A one-step loop plays each 6000 samples: at 0, 6000, 12000 and 18000. The hits still count
    // although no MIDI goes out.
    EXPECT_EQ (rig.engine->hitCount[0].load(), 4);
}
} // namespace trv::test
