// One-line descriptions of the 22 send effects, in effect-type order.
#pragma once

namespace trvui
{
// Supplies the description that the effects page shows under each send bus. The page indexes it
// with the clamped effect type, so a type of 9 shows the Tape Echo line. That same index picks the
// parameter captions, so moving a row here would pair an effect with the wrong text. The fixed
// size of 22 would fill a dropped row with a null pointer at the end.
inline constexpr const char* kSendEffectAbout[22] = {
    /*  0 */ "Room: a small, tight space.",
    /*  1 */ "Hall: a large, smooth reverb.",
    /*  2 */ "Plate: bright and dense, classic on snares.",
    /*  3 */ "Spring: boingy tank reverb.",
    /*  4 */ "Shimmer: reverb with octave-up feedback.",
    /*  5 */ "Gated Verb: big reverb cut off abruptly, the 80s snare sound.",
    /*  6 */ "Cloud: huge, slow, modulated wash.",
    /*  7 */ "Stereo Delay: tempo-synced, separate left/right times.",
    /*  8 */ "Ping-Pong: echoes bounce left and right.",
    /*  9 */ "Tape Echo: warm, wobbly repeats.",
    /* 10 */ "Dub Echo: filtered, saturated feedback that can run away.",
    /* 11 */ "Multi-Tap: a rhythmic cluster of taps.",
    /* 12 */ "Reverse Delay: echoes play backwards.",
    /* 13 */ "Pitch Delay: each repeat shifts in pitch.",
    /* 14 */ "Chorus: thickens and widens.",
    /* 15 */ "Flanger: jet-plane sweeps.",
    /* 16 */ "Phaser: swirling notches.",
    /* 17 */ "Ring Mod: metallic, clangorous tones.",
    /* 18 */ "Overdrive: parallel saturation.",
    /* 19 */ "Wavefolder: harsh harmonic folding.",
    /* 20 */ "Bitcrusher: lo-fi grit.",
    /* 21 */ "Resonator: tuned comb filters that ring like strings.",
};
} // namespace trvui
