// One pattern's sparse record in the project blob: the writer and the repairing reader.
#include "model/PatternRecord.h"

#include <algorithm>
#include <cmath>

#include "model/Names.h"
#include "model/ParamDefs.h"
#include "model/RecordReader.h"

namespace trv
{
namespace
{
constexpr int kEntryBytes = 10; // index, on, vel, chance, cond, repeats, curve, note, micro, lock count
constexpr int kLockBytes = 5;   // param, float value
constexpr uint8_t kMaxRepeats = 8;
constexpr int8_t kMaxMicro = 23;

uint8_t atMost (uint8_t value, uint8_t limit) { return std::min (value, limit); }
uint8_t lastIndex (const juce::StringArray& list) { return static_cast<uint8_t> (list.size() - 1); }
uint8_t lengthField (uint8_t value) { return std::clamp<uint8_t> (value, 1, kNumSteps); }

bool isStored (const Step& step) { return step.on != 0 || step.lockCount != 0; }
} // namespace

void writePattern (const Pattern& pattern, juce::OutputStream& out)
{
    out.writeByte (static_cast<char> (pattern.length));
    for (const TrackSeq& track : pattern.tracks)
    {
        out.writeByte (static_cast<char> (track.length));
        out.writeByte (static_cast<char> (track.speed));
        out.writeByte (static_cast<char> (track.playMode));
        out.writeByte (static_cast<char> (std::count_if (std::begin (track.steps), std::end (track.steps), isStored)));

        for (int index = 0; index < kNumSteps; ++index)
        {
            const Step& step = track.steps[index];
            if (! isStored (step))
                continue;
            // A count above 8 would point past the lock array: only the held locks are written.
            const uint8_t locks = atMost (step.lockCount, static_cast<uint8_t> (kMaxLocks));
            uint8_t entry[kEntryBytes + kLockBytes * kMaxLocks] = { static_cast<uint8_t> (index), step.on, step.vel,
                                                                   step.chance, step.cond, step.repeats, step.curve,
                                                                   static_cast<uint8_t> (step.note),
                                                                   static_cast<uint8_t> (step.micro), locks };
            for (int i = 0; i < locks; ++i)
            {
                uint8_t* lock = entry + kEntryBytes + kLockBytes * i;
                lock[0] = step.locks[i].param;
                putFloat (lock + 1, step.locks[i].value);
            }
            out.write (entry, (size_t) (kEntryBytes + kLockBytes * locks));
        }
    }
}

bool readPattern (juce::InputStream& in, Pattern& pattern)
{
    pattern = Pattern();
    RecordReader read (in);

    pattern.length = lengthField (read.byte());
    for (TrackSeq& track : pattern.tracks)
    {
        track.length = lengthField (read.byte());
        track.speed = atMost (read.byte(), lastIndex (Names::speeds));
        track.playMode = atMost (read.byte(), lastIndex (Names::playModes));
        const int count = read.byte();
        if (count > kNumSteps)
            return false;

        for (int entry = 0; entry < count; ++entry)
        {
            // One read per step entry and one for its locks: a full project holds 32768 entries.
            uint8_t fields[kEntryBytes];
            read.bytes (fields, kEntryBytes);
            const int index = fields[0];
            Step step;
            step.on = fields[1];
            step.vel = fields[2];
            step.chance = fields[3];
            step.cond = atMost (fields[4], lastIndex (Names::conditions));
            step.repeats = std::clamp<uint8_t> (fields[5], 1, kMaxRepeats);
            step.curve = atMost (fields[6], lastIndex (Names::curves));
            step.note = static_cast<int8_t> (fields[7]);
            step.micro = std::clamp<int8_t> (static_cast<int8_t> (fields[8]), -kMaxMicro, kMaxMicro);

            const int lockEntries = fields[9];
            uint8_t locks[kLockBytes * 255];
            read.bytes (locks, kLockBytes * lockEntries);
            for (int i = 0; i < lockEntries; ++i)
            {
                const int param = locks[kLockBytes * i];
                const float value = floatAt (locks + kLockBytes * i + 1);
                if (param < kNumTrackParams && std::isfinite (value))
                    step.addLock (param, clampToTrackRange (param, value));
            }

            if (index < kNumSteps)
                track.steps[index] = step;
        }
    }
    // Data that runs out anywhere, even between tracks, would leave silent defaults in the
    // caller's project: report it so that the live project is kept.
    return ! read.truncated;
}
} // namespace trv
