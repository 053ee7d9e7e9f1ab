// The sequencer page's track and pattern operations: generators, rotation, erasing, copy and paste.
// Each reads the engine's selected track and current pattern when it runs, writes the live project
// under the engine's lock and then reloads the context's copy of the shown sequence.
#pragma once

#include <cstdint>

#include "model/DrumData.h"

namespace trvui
{
class Ctx;

// Track operations on the selected track of the current pattern.
void randomFill (Ctx& ctx);             // random rhythm within the track's length, at ctx.randDensity
void euclidFill (Ctx& ctx);             // ctx.eucHits spread over the length, rotated by ctx.eucRotate
void shiftSteps (Ctx& ctx, int direction); // -1 one step earlier, +1 one step later, within the length
void clearTrack (Ctx& ctx);             // every step default; length, speed and play order stay
void copyTrack (Ctx& ctx);              // into the processor's track clipboard, "Track copied"
void pasteTrack (Ctx& ctx);             // the clipboard over the whole track; nothing when empty

// Pattern operations on the current pattern.
void generateBeat (Ctx& ctx);           // a new beat for the tracks' instruments, ctx.beatStyle/Complexity
void clearPattern (Ctx& ctx);           // a default pattern
void copyPattern (Ctx& ctx);            // into the processor's pattern clipboard, "Pattern copied"
void pastePattern (Ctx& ctx);           // the clipboard over the pattern; nothing when empty

// The random rhythm a seed gives at a density, for all 64 steps. A fill of length L takes the first
// L: each step's draws follow the earlier steps' only, so the rhythm does not depend on the length.
trv::TrackSeq randomSteps (float density, uint32_t seed);
// The random fill and the beat generator with a given seed in place of a fresh one.
void randomFill (Ctx& ctx, uint32_t seed);
void generateBeat (Ctx& ctx, unsigned seed);
} // namespace trvui
