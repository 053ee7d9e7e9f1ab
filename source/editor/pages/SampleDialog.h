// The sample file dialog: one audio file chosen, loaded into the pool and, when asked, onto the selected track.
#pragma once

#include <juce_core/juce_core.h>

namespace trvui
{
class Ctx;

// Asks for a file through ctx.openFile and returns at once. The file goes into pool slot `slot`, or the
// first empty slot for -1; with assign it also becomes the selected track's sample (switching the track
// to the Sampler unless it plays a sample instrument already). The outcome is posted as a toast.
void loadSampleDialog (Ctx& ctx, int slot, bool assign);

// True when track's own instrument (its raw `inst`, not a lock) is of the sample kind.
bool playsSampleKind (const Ctx& ctx, int track);

// The chooser's filter: "*.ext" for every extension of the processor's formats, without repeats.
juce::String sampleFileFilter (Ctx& ctx);
} // namespace trvui
