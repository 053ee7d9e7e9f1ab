// MIDI in the block: note hits, pad hits, program changes, the ring to the timer, and hit notes out.
#include "engine/DrumEngine.h"

#include "model/ParamDefs.h"
#include "plugin/MidiMap.h"

#include <algorithm>

namespace trv
{
namespace
{
// Turns incoming MIDI and pad presses into note hits, and sends a note out for the hits that
// sound. Input and output share one buffer: reading ends by clearing it, so it has to come before
// anything is sent. Note-offs run in three stages around the hits of a call: those due are given a
// position first, a new hit on the track may then bring its own forward, and the flush writes what
// is left.
constexpr int kFirstTrackNote = 36;
constexpr int kLowestChromaticNote = 48;
constexpr int kUntransposedNote = 60;

void addNote (juce::MidiBuffer& midi, bool on, int note, int vel, int pos)
{
    const juce::uint8 bytes[3] = { (juce::uint8) (on ? 0x90 : 0x80), (juce::uint8) note, (juce::uint8) vel };
    midi.addEvent (bytes, 3, pos);
}
} // namespace

// Single-writer ring: the relaxed load of the write index holds only while one thread calls this.
// One slot stays empty to tell full from empty, and a message that finds the ring full is dropped.
void DrumEngine::pushFifo (int kind, int number, int value)
{
    const int w = midiFifo.writeIndex.load (std::memory_order_relaxed);
    const int next = (w + 1) % midiFifo.capacity;
    if (next == midiFifo.readIndex.load (std::memory_order_acquire))
        return;
    midiFifoData[w][0] = (uint8_t) kind;
    midiFifoData[w][1] = (uint8_t) number;
    midiFifoData[w][2] = (uint8_t) value;
    // The release store publishes the three bytes, so a reader that acquires this index sees them
    // complete.
    midiFifo.writeIndex.store (next, std::memory_order_release);
}

// Needs a MIDI buffer and at least one sample, since it dereferences the first and clamps
// positions to n - 1.
void DrumEngine::readMidi (int n, NoteHits& notes)
{
    // Raw bytes are read in place, so no message object (and no heap copy of a long one) is made.
    for (const auto meta : *io->midi)
    {
        if (meta.numBytes < 2)
            continue;
        const uint8_t status = meta.data[0] & 0xF0;
        const int number = meta.data[1] & 0x7F;
        const int value = meta.numBytes >= 3 ? (meta.data[2] & 0x7F) : 0;

        // A note-on with velocity 0 is a note-off by MIDI convention, so it starts no hit.
        if (status == 0x90 && value > 0)
        {
            if (notes.count >= kMaxNoteEvents)
                continue;
            const int target = midiMap != nullptr
                                   ? midiMap->note[number].load (std::memory_order_relaxed)
                                   : (number >= kFirstTrackNote && number < kFirstTrackNote + kNumTracks
                                          ? MidiMap::kPlayTrack + number - kFirstTrackNote
                                          : 0);
            const int pos = std::clamp (meta.samplePosition, 0, n - 1);
            // While learning, a note goes to the ring instead of playing.
            if (learn.load())
                pushFifo (1, number, value);
            else if (target >= MidiMap::kPlayTrack && target < MidiMap::kPlayTrack + kNumTracks)
                notes.hits[notes.count++] = { pos, target - MidiMap::kPlayTrack, value, 0 };
            else if (target == 0)
            {
                // Unmapped notes play the selected track, transposed from 60: note 48 gives -12.
                // Lower ones are ignored.
                if (number >= kLowestChromaticNote)
                    notes.hits[notes.count++] = { pos, std::clamp (selTrack.load(), 0, kNumTracks - 1), value,
                                                  number - kUntransposedNote };
            }
            else
                pushFifo (1, number, value);
        }
        else if (status == 0xC0)
        {
            const int prog = number & 63;
            // A running sequencer gets the pattern as a queued change; a stopped one switches at
            // once.
            if (wasRunning)
                queuedPattern.exchange (prog);
            else
                curPattern.exchange (prog);
        }
        else if (status == 0xB0)
        {
            pushFifo (0, number, value);
        }
    }
    io->midi->clear();
}

void DrumEngine::addPadHits (NoteHits& notes)
{
    // The exchange takes the presses and clears them in one step, so a pad pressed meanwhile is
    // kept for the next call.
    const int mask = playMask.exchange (0);
    for (int t = 0; t < kNumTracks; ++t)
        if ((mask & (1 << t)) != 0 && notes.count < kMaxNoteEvents)
            notes.hits[notes.count++] = { 0, t, 100, 0 };
}

void DrumEngine::scheduleNoteOffs (int n)
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        noteOffAt[t] = -1;
        int& left = tracks[t].noteOffIn;
        if (left <= 0)
            continue;
        const int rest = left - n;
        if (rest > 0)
            left = rest;
        else if (io->midi != nullptr)
        {
            // The count becomes a position inside the block: 300 left of 512 samples gives 299.
            noteOffAt[t] = std::max (left, 1) - 1;
            left = 0;
        }
        else
        {
            // No buffer to send it in: it goes out at the start of the next call that has one.
            left = 1;
        }
    }
}

void DrumEngine::sendHitNote (int t, int offset, int vel)
{
    if (io->midi == nullptr || global (GlobalParam::midiout) <= 0.5f)
        return;
    const int note = kFirstTrackNote + t;
    // The previous note of the track ends before the new one starts, never after it.
    if (noteOffAt[t] >= 0)
    {
        addNote (*io->midi, false, note, 0, std::min (noteOffAt[t], offset));
        noteOffAt[t] = -1;
    }
    else if (tracks[t].noteOffIn > 0)
    {
        // The last note is still on but not due to end in this call, or it began earlier in it, so
        // it is closed right here.
        addNote (*io->midi, false, note, 0, offset);
    }
    addNote (*io->midi, true, note, vel, offset);
    // Counted from the start of this call: at 48000 Hz a hit at offset 100 stores 2980.
    tracks[t].noteOffIn = offset + (int) (sampleRate * 0.06);
}

void DrumEngine::flushNoteOffs()
{
    if (io->midi == nullptr)
        return;
    for (int t = 0; t < kNumTracks; ++t)
        if (noteOffAt[t] >= 0)
        {
            addNote (*io->midi, false, kFirstTrackNote + t, 0, noteOffAt[t]);
            noteOffAt[t] = -1;
        }
}
} // namespace trv
