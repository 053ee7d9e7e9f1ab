// Controller links of the processor: target names, "Controller.txt" and the learning step.
#include "plugin/DrumProcessor.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{
using trv::MidiMap;

bool inRange (int code, int first, int count) { return code >= first && code < first + count; }
} // namespace

// Tests the code against one target range after another, and its offset in the matching range
// picks the name. A code outside them all ends in the empty string.
juce::String TarvikProcessor::controlName (int code)
{
    if (inRange (code, MidiMap::kSelTrackParam, trv::kNumTrackParams))
        return juce::String ("the selected track's ") + trv::trackDef (code - MidiMap::kSelTrackParam).name;
    // Each track owns a block of 100 codes: offset 205 is track 3, parameter index 5. Using code %
    // 100 without subtracting the base works only while kTrackParam is a multiple of 100.
    if (inRange (code, MidiMap::kTrackParam, 100 * trv::kNumTracks) && code % 100 < trv::kNumTrackParams)
        return "track " + juce::String ((code - MidiMap::kTrackParam) / 100 + 1) + " " + trv::trackDef (code % 100).name;
    if (inRange (code, MidiMap::kGlobalParam, trv::kNumGlobalParams))
        return trv::globalDef (code - MidiMap::kGlobalParam).name;
    if (inRange (code, MidiMap::kPlayTrack, trv::kNumTracks))
        return "play track " + juce::String (code - MidiMap::kPlayTrack + 1);
    if (inRange (code, MidiMap::kSelectTrack, trv::kNumTracks))
        return "select track " + juce::String (code - MidiMap::kSelectTrack + 1);
    if (inRange (code, MidiMap::kMuteTrack, trv::kNumTracks))
        return "mute track " + juce::String (code - MidiMap::kMuteTrack + 1);
    // In code order from kPlay. A target added before kTargetLimit needs its entry here, or the
    // lookup reads past the array.
    static const char* const buttons[] = { "PLAY", "REC", "FILL", "previous track", "next track",
                                           "previous pattern", "next pattern" };
    if (inRange (code, MidiMap::kPlay, MidiMap::kTargetLimit - MidiMap::kPlay))
        return buttons[code - MidiMap::kPlay];
    return {};
}

void TarvikProcessor::saveControls()
{
    if (controlsFile == juce::File())
        return;
    controlsFile.replaceWithText (midiMap.toText(), false, false, "\r\n");
}

void TarvikProcessor::readControls()
{
    // Only a regular file: a FIFO would block the constructor and a device could be read forever.
    std::error_code error;
    // Without a file the constructor's default links stay, while a file that can't be opened
    // clears them. With the error argument a failed check returns false instead of throwing.
    if (! std::filesystem::is_regular_file (controlsFile.getFullPathName().toStdString(), error))
        return;
    juce::FileInputStream in (controlsFile);
    if (in.openedOk())
        midiMap.read (in);
    else
        midiMap.clear();
}

// Needs a non-empty learnQueue. An event that links nothing leaves its target at the front for the
// next event.
void TarvikProcessor::learnFrom (int kind, int number, int value)
{
    const int target = learnQueue.front();
    const int source = kind == 0 ? MidiMap::kCcSource + number : MidiMap::kNoteSource + number;
    // A moving knob sends many values: with two targets queued, the first value links one and the
    // rest stop here instead of taking the other.
    if (std::find (learnedSources.begin(), learnedSources.end(), source) != learnedSources.end())
        return;
    const bool continuous = target >= MidiMap::kSelTrackParam && target < MidiMap::kPlayTrack;
    if (kind == 1 && continuous)
    {
        report ("That was a pad or key. Move a knob or fader for " + controlName (target) + ".");
        return;
    }
    // A button's release links nothing; its press does.
    if (kind == 0 && value == 0 && ! continuous)
        return;

    // Unlinks the target's old sources, 0 meaning no link. After the store below, this loop would
    // wipe the new link too.
    for (int s = 0; s < MidiMap::kNumSources; ++s)
        if (midiMap.entry (s).load() == target)
            midiMap.entry (s).store (0);
    midiMap.entry (source).store (target);
    learnedSources.push_back (source);
    learnQueue.erase (learnQueue.begin());
    // Saved at each link, so a run broken off halfway keeps its links.
    saveControls();

    auto text = "Linked " + MidiMap::sourceName (source) + " to " + controlName (target) + ".";
    if (learnQueue.empty())
    {
        engine.learn.store (false);
        learnedSources.clear();
    }
    else
    {
        text << "  Next: " << controlName (learnQueue.front()) << ".";
    }
    report (text);
}
