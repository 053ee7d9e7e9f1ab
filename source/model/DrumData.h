// The project records: patterns, steps with parameter locks, kits, songs and the chain.
#pragma once

#include <cstdint>
#include <type_traits>

#include <juce_core/juce_core.h>

namespace trv
{
constexpr int kNumTracks = 8;
constexpr int kNumTrackParams = 36;
constexpr int kNumPatterns = 64;
constexpr int kNumKits = 64;
constexpr int kNumSongs = 48;
constexpr int kNumSteps = 64;
constexpr int kMaxLocks = 8;
constexpr int kSongSlots = 32;
constexpr int kChainSlots = 32;

struct ParamLock
{
    uint8_t param = 0;
    float value = 0.0f;
};

struct Step
{
    uint8_t on = 0;
    uint8_t vel = 100;
    uint8_t chance = 100;
    uint8_t cond = 0;
    uint8_t repeats = 1;
    uint8_t curve = 0;
    uint8_t lockCount = 0;
    int8_t note = 0;
    int8_t micro = 0;
    ParamLock locks[kMaxLocks] {};

    // Replaces the value of an existing lock on the same parameter, else appends; a ninth lock is dropped.
    void addLock (int param, float value);
    bool isEmpty() const { return on == 0 && lockCount == 0; }
};

struct TrackSeq
{
    uint8_t length = 16;
    uint8_t speed = 4;
    uint8_t playMode = 0;
    Step steps[kNumSteps] {};
};

struct Pattern
{
    uint8_t length = 16;
    TrackSeq tracks[kNumTracks] {};

    Pattern() = default;
};

constexpr int kKitNameBytes = 24;

struct Kit
{
    float values[kNumTracks][kNumTrackParams] {};
    char name[kKitNameBytes] {}; // NUL-terminated UTF-8
};

// Clears all name bytes and copies whole UTF-8 characters of utf8, at most 22 bytes of text so the
// name and its terminator fit 23 bytes. Malformed input sequences are dropped.
void setKitName (Kit& kit, const char* utf8);

// The kit's name as text. The bytes may come from a file: malformed UTF-8 becomes U+FFFD and
// nothing past the 24 name bytes is read.
juce::String kitName (const Kit& kit);

struct SongSlot
{
    uint8_t pattern = 0;
    uint8_t repeats = 1;
};

struct Song
{
    uint8_t count = 0;
    SongSlot slots[kSongSlots] {};
};

struct Chain
{
    uint8_t patterns[kChainSlots] {};
    uint8_t count = 0;
};

struct Project
{
    Pattern patterns[kNumPatterns];
    Kit kits[kNumKits];
    Song songs[kNumSongs];
    Chain chain;

    // Kits stay as found (zero for a new project) until initProject fills them.
    Project() = default;
};

// A whole project is replaced by one plain copy, on the audio thread's side of the lock too.
static_assert (std::is_trivially_copyable_v<Project>);
} // namespace trv
