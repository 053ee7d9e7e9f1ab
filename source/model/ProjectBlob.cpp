// The project blob: magic, float count, 64 pattern records, 64 kit records, 48 songs and the chain.
#include "model/ProjectBlob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/DefaultProject.h"
#include "model/ParamDefs.h"
#include "model/PatternRecord.h"
#include "model/RecordReader.h"

namespace trv
{
namespace
{
// Older and newer writers may store fewer or more floats per kit track than this build knows.
constexpr int kMaxKitFloats = 256;
constexpr int kMaxPatternIndex = kNumPatterns - 1;
constexpr uint8_t kMaxSongRepeats = 16;

int kitRecordBytes (int floatsPerTrack) { return kKitNameBytes + kNumTracks * 4 * floatsPerTrack; }

void writeKit (const Kit& kit, juce::OutputStream& out)
{
    uint8_t record[kKitNameBytes + kNumTracks * 4 * kNumTrackParams];
    std::memcpy (record, kit.name, kKitNameBytes);
    uint8_t* value = record + kKitNameBytes;
    for (const auto& track : kit.values)
        for (const float v : track)
        {
            putFloat (value, v);
            value += 4;
        }
    out.write (record, sizeof (record));
}

// Reads one kit over the reset kit j; floats past 36 are dropped, missing ones keep the reset values.
void readKit (const uint8_t* record, int floatsPerTrack, Kit& kit, int j)
{
    initKit (kit, 1000 + j);
    std::memcpy (kit.name, record, kKitNameBytes);
    kit.name[kKitNameBytes - 1] = 0;
    const uint8_t* values = record + kKitNameBytes;
    const int used = std::min (floatsPerTrack, kNumTrackParams);
    for (int t = 0; t < kNumTracks; ++t)
        for (int i = 0; i < used; ++i)
        {
            const float v = floatAt (values + 4 * (t * floatsPerTrack + i));
            if (std::isfinite (v))
                kit.values[t][i] = clampToTrackRange (i, v);
        }
}
} // namespace

void writeProjectBlob (const Project& project, juce::OutputStream& out)
{
    out.writeInt (kProjectMagic);
    out.writeInt (kNumTrackParams);
    for (const Pattern& pattern : project.patterns)
        writePattern (pattern, out);
    for (const Kit& kit : project.kits)
        writeKit (kit, out);
    // Counts above the slot arrays would point past them: only the held slots are written.
    for (const Song& song : project.songs)
    {
        const int count = std::min<int> (song.count, kSongSlots);
        out.writeByte (static_cast<char> (count));
        for (int i = 0; i < count; ++i)
        {
            out.writeByte (static_cast<char> (song.slots[i].pattern));
            out.writeByte (static_cast<char> (song.slots[i].repeats));
        }
    }
    const int chainCount = std::min<int> (project.chain.count, kChainSlots);
    out.writeByte (static_cast<char> (chainCount));
    for (int i = 0; i < chainCount; ++i)
        out.writeByte (static_cast<char> (project.chain.patterns[i]));
}

std::unique_ptr<Project> readProjectBlob (const void* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    RecordReader read (in);
    if (read.littleEndianInt() != kProjectMagic)
        return nullptr;
    const int floatsPerTrack = read.littleEndianInt();
    if (floatsPerTrack < 1 || floatsPerTrack > kMaxKitFloats)
        return nullptr;

    auto project = std::make_unique<Project>();
    initProject (*project);
    for (Pattern& pattern : project->patterns)
        if (! readPattern (in, pattern))
            return nullptr;

    std::vector<uint8_t> record ((size_t) kitRecordBytes (floatsPerTrack));
    for (int j = 0; j < kNumKits; ++j)
    {
        read.bytes (record.data(), (int) record.size());
        if (read.truncated)
            return nullptr;
        readKit (record.data(), floatsPerTrack, project->kits[j], j);
    }

    // A count above the slots is read in full, so that what follows stays in step; the rest is dropped.
    for (Song& song : project->songs)
    {
        const int count = read.byte();
        for (int i = 0; i < count; ++i)
        {
            const uint8_t pattern = read.byte();
            const uint8_t repeats = read.byte();
            if (i < kSongSlots)
                song.slots[i] = { std::min<uint8_t> (pattern, kMaxPatternIndex),
                                  repeats == 0 ? uint8_t (1) : std::min (repeats, kMaxSongRepeats) };
        }
        song.count = static_cast<uint8_t> (std::min (count, kSongSlots));
    }
    Chain& chain = project->chain;
    const int chainCount = read.byte();
    for (int i = 0; i < chainCount; ++i)
    {
        const uint8_t pattern = read.byte();
        if (i < kChainSlots)
            chain.patterns[i] = std::min<uint8_t> (pattern, kMaxPatternIndex);
    }
    chain.count = static_cast<uint8_t> (std::min (chainCount, kChainSlots));

    // The writer always writes every section: a blob that ends early is damaged, not short.
    if (read.truncated)
        return nullptr;
    return project;
}
} // namespace trv
