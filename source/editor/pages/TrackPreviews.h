// The curves of the Track page's previews: the filter's response and two cycles of the LFO's shape.
#pragma once

namespace trvui
{
// Level of the 2-pole filter (type 0 low-pass, 1 high-pass, else band-pass) at x 0..1 across 20 Hz to
// 20 kHz on a log scale, as -1..1 for -30..+30 dB; the floor is -60 dB.
float filterResponse (int type, float res, float cutoff, float x);

// LFO wave 0..28 at x 0..1 over two cycles, -1..1; the random waves draw a fixed line of their own.
float lfoPreview (int wave, float x);
} // namespace trvui
