// Controller links: a target code for every MIDI controller number and every note.
#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

namespace trv
{
struct MidiMap
{
    // Source codes: controller n is source n, note n is source 128 + n.
    static constexpr int kCcSource = 0;
    static constexpr int kNoteSource = 128;
    static constexpr int kNumSources = 256;

    // Target codes. Codes below kPlayTrack are continuous, the rest are buttons.
    static constexpr int kSelTrackParam = 1000; // + track parameter k
    static constexpr int kTrackParam = 2000;    // + 100 x track + k
    static constexpr int kGlobalParam = 3000;   // + global parameter g
    static constexpr int kPlayTrack = 4000;     // + track
    static constexpr int kSelectTrack = 4100;   // + track
    static constexpr int kMuteTrack = 4200;     // + track
    static constexpr int kPlay = 4300;
    static constexpr int kRec = 4301;
    static constexpr int kFill = 4302;
    static constexpr int kPrevTrack = 4303;
    static constexpr int kNextTrack = 4304;
    static constexpr int kPrevPattern = 4305;
    static constexpr int kNextPattern = 4306;
    static constexpr int kTargetLimit = 4307;

    std::atomic<int> cc[128] {};
    std::atomic<int> note[128] {};

    // The entry of one source code 0..255; codes outside are clamped.
    std::atomic<int>& entry (int source);

    // The lowest source code linked to target, controllers before notes; -1 when none is.
    int firstSource (int target) const;

    void clear();
    // Clears every link, then notes 36 to 43 play tracks 1 to 8.
    void installDefaults();

    // "Controller.txt" as text with LF line ends: a cc line for every linked controller, then all 128 notes.
    juce::String toText() const;
    // Clears every link, then applies each valid line of a "Controller.txt" text. It reads byte by byte,
    // so neither a huge file nor a huge line costs memory.
    void read (juce::InputStream& in);

    static juce::String sourceName (int source);
};
} // namespace trv
