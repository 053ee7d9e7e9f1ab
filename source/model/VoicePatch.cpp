// The mutation rules of each synthesis family and the macro offsets, in single precision.
#include "model/VoicePatch.h"

#include <algorithm>
#include <cmath>

namespace trv
{
// Copies an instrument's patch into the caller's vector, rewrites slots in place by one mutation's
// rule, then adds the macro offsets. buildPatch is the way in and picks the rule set from the
// engine; each rule set sees slots that still hold the plain patch and a frequency factor of 1,
// and touches just what it changes. No state is kept between calls, so equal arguments give equal
// vectors. The level table is defined here but not applied to the result.
const float kVarGain[kNumInstruments][kNumMutations] = {
#include "model/VarGainTable.inc"
};

namespace
{
// Gate times in seconds of the input kind's mutations; mutation 0 leaves the gate off.
constexpr float kGateTimes[kNumMutations] = { 0.0f, 0.03f, 0.06f, 0.1f, 0.15f, 0.22f, 0.3f, 0.45f, 0.6f, 0.9f, 1.4f, 2.5f };

// The rules mix three kinds of edit: a factor keeps a zero slot at zero, an added amount brings in
// something the patch lacks, and an assignment discards the patch value.
void mutateAnalog (const InstDef& def, int m, float* p, float& freqMul)
{
    // Several rules differ for sources without oscillator 1 (claps, hats, noise).
    const bool noOsc1 = def.patch[1] <= 0.0f;
    // The caller has already limited m to 1..11, so default is reached by 11 alone.
    switch (m)
    {
        case 1: // Deep
            freqMul = 0.75f;
            p[21] *= 1.3f; p[22] *= 1.25f; p[19] *= 1.2f; p[12] *= 0.8f; p[9] *= 0.8f;
            break;
        case 2: // Tight
            p[21] *= 0.5f; p[22] *= 0.5f; p[19] *= 0.6f; p[24] *= 0.7f;
            break;
        case 3: // Hard
            // Slot 18 is scaled and then raised, so it responds even from zero: 0 becomes 3, and 2
            // becomes 5.6.
            p[25] += 0.45f; p[20] += 0.5f; p[18] = p[18] * 1.3f + 3.0f;
            if (noOsc1) { p[13] += 0.2f; p[28] *= 1.2f; }
            break;
        case 4: // Soft
            p[20] = 0.0f; p[25] = 0.0f;
            p[18] *= 0.5f; p[7] *= 0.5f; p[21] *= 0.85f; p[12] *= 0.6f; p[9] *= 0.7f; p[10] *= 0.75f; p[28] *= 0.6f;
            // Values 2 and 3 fall back to 1, while 0 and 1 stay as they are.
            if (p[0] >= 2.0f)
                p[0] = 1.0f;
            break;
        case 5: // Dirty
            // The step up in slot 0 stops at 3, so a patch already there keeps its value and
            // changes through the other two slots.
            p[25] += 0.8f; p[0] = std::min (p[0] + 1.0f, 3.0f); p[13] += 0.25f;
            break;
        case 6: // Cross FM
            // The floor of 0.001 lifts slot 3 just off zero; a larger value passes unchanged.
            p[7] += 2.0f; p[4] += 7.02f; p[3] = std::max (p[3], 0.001f); p[12] *= 1.35f; p[13] += 0.45f;
            if (noOsc1) { p[14] += 0.4f; p[17] += 2.0f; p[16] = 1.41f; }
            break;
        case 7: // Metal
            p[4] += 6.3f; p[7] += 0.8f; p[8] += 0.35f; p[9] *= 1.3f;
            if (! noOsc1)
                p[3] = std::max (p[3], 0.3f);
            break;
        case 8: // Noisy
            p[10] += 0.5f; p[22] = std::max (p[22] * 1.4f, 0.09f);
            break;
        case 9: // Hybrid
            // Slot 15 wraps within 0..3, so 3 goes to 0. Slot 16 is compared exactly: 1 becomes 2
            // and other values stay.
            p[14] += 0.5f; p[15] = std::fmod (p[15] + 1.0f, 4.0f);
            if (p[16] == 1.0f)
                p[16] = 2.0f;
            p[17] += 0.6f;
            break;
        case 10: // Sync
            p[6] = 1.0f; p[2] = 2.0f; p[3] = std::max (p[3], 0.6f); p[4] += 12.0f;
            if (noOsc1) { p[23] += 2.0f; p[28] *= 1.5f; p[13] += 0.3f; }
            break;
        default: // Long
            p[21] *= 2.2f; p[22] *= 2.0f; p[19] *= 1.4f;
            break;
    }
}

// The table number in slot 0 is a float, so fmod strips the family and a multiple of 8 puts the
// new one in.
void mutateWavetable (int m, float* p, float& freqMul)
{
    // Slot 0 is family x 8 + variant; the table-switching rules keep the variant.
    switch (m)
    {
        case 1: freqMul = 0.75f; p[6] *= 1.3f; p[9] *= 1.2f; break;                      // Deep
        case 2: p[9] *= 0.5f; p[3] *= 0.6f; p[5] *= 0.6f; p[6] *= 0.5f; break;           // Tight
        case 3: p[11] += 0.6f; break;                                                     // Fold
        case 4: p[11] = 0.0f; p[1] *= 0.5f; p[8] *= 0.5f; p[13] *= 0.5f; p[15] = 0.0f; break; // Soft
        case 5: p[13] += 0.45f; break;                                                    // Crush
        case 6: p[14] += 0.7f; break;                                                     // Phase
        // Family 3 replaces the current one: table 13 is variant 5, which gives 5 + 24 = 29.
        case 7: p[0] = std::fmod (p[0], 8.0f) + 24.0f; p[11] += 0.2f; break;              // Metal
        case 8: p[8] += 0.5f; p[9] *= 1.3f; break;                                        // Noisy
        // The variant moves on by three inside its ring of eight before family 9 is added: table
        // 14 gives fmod (17, 8) = 1, then 73.
        case 9: p[0] = std::fmod (p[0] + 3.0f, 8.0f) + 72.0f; p[13] += 0.3f; p[2] += 0.4f; break; // Glitch
        case 10: p[0] = std::fmod (p[0], 8.0f) + 56.0f; p[4] += 7.0f; break;              // Sync
        default: p[6] *= 2.2f; p[9] *= 2.0f; p[3] *= 1.5f; break;                         // Long
    }
}

// Slots 9 to 12 are scaled together in the length rules, and slots 6 to 8 together in Hard and
// Soft, which keeps each group's balance.
void mutateFm (int m, float* p, float& freqMul)
{
    switch (m)
    {
        case 1: // Deep
            freqMul = 0.75f;
            for (int k = 9; k <= 12; ++k)
                p[k] *= 1.3f;
            break;
        case 2: // Tight
            for (int k = 9; k <= 12; ++k)
                p[k] *= 0.5f;
            p[17] *= 0.5f; p[15] *= 0.6f;
            break;
        case 3: // Hard
            // The added 0.3 makes silent slots count too: 0 becomes 0.3 and 1 becomes 1.9.
            for (int k = 6; k <= 8; ++k)
                p[k] = p[k] * 1.6f + 0.3f;
            p[19] += 0.4f;
            break;
        case 4: // Soft
            for (int k = 6; k <= 8; ++k)
                p[k] *= 0.45f;
            p[13] *= 0.5f; p[19] = 0.0f;
            break;
        case 5: // Feedback
            p[13] += 0.8f; p[8] = std::max (p[8], 1.2f);
            break;
        case 6: // Algo +1
            // Slot 0 wraps within 0..5, so 5 goes to 0. The floors on slots 7 and 8 keep the new
            // setting from meeting values near zero.
            p[0] = std::fmod (p[0] + 1.0f, 6.0f); p[7] = std::max (p[7], 0.6f); p[8] = std::max (p[8], 0.9f); p[4] *= 2.0f;
            break;
        case 7: // Inharmonic
            // Three different factors break up whole-number values: 2, 3 and 4 become about 2.83,
            // 4.01 and 4.76.
            p[2] *= 1.414f; p[3] *= 1.335f; p[4] *= 1.189f;
            break;
        case 8: // Noisy
            p[16] += 0.45f;
            break;
        case 9: // Glass
            p[2] *= 3.0f; p[3] *= 2.0f; p[10] *= 0.6f; p[11] *= 0.6f; p[7] = std::max (p[7], 0.4f);
            break;
        case 10: // Algo +3
            p[0] = std::fmod (p[0] + 3.0f, 6.0f); p[7] = std::max (p[7], 0.6f); p[8] = std::max (p[8], 0.8f);
            break;
        default: // Long
            for (int k = 9; k <= 12; ++k)
                p[k] *= 2.2f;
            p[17] *= 2.0f;
            break;
    }
}

// The shaker test is taken before the switch, since Next Model rewrites slot 0.
void mutatePhysical (int m, float* p, float& freqMul)
{
    // Slot 0 is the model: 0..3 modal, 4 string, 5 tube, 6 (above 5.5) shaker.
    const bool shaker = p[0] > 5.5f;
    switch (m)
    {
        case 1: freqMul = 0.75f; p[7] *= 1.3f; break; // Deep
        case 2: p[7] *= 0.45f; p[11] *= 0.5f; break;  // Tight
        case 3: // Stick
            p[3] = 0.05f; p[4] = 0.95f;
            if (shaker) { p[14] += 0.3f; p[15] *= 1.8f; }
            break;
        case 4: // Mallet
            p[3] = 0.7f; p[4] = 0.3f; p[5] = 0.02f;
            // The subtraction can take slot 14 below zero, for example from 0.1 to -0.2; it is
            // left so for the voice to limit.
            if (shaker) { p[14] -= 0.3f; p[15] *= 0.45f; p[7] *= 1.6f; }
            break;
        case 5: p[10] += 0.35f; p[2] += 0.4f; break; // Rattle
        case 6: // Next Model: the modal models in a ring, string and tube swap, the shaker drops in pitch
            // The limits lie halfway between model numbers, so a slightly inexact float still
            // selects its model. 3 goes to 0, 4 to 5 and 5 to 4.
            if (p[0] < 3.5f)
                p[0] = std::fmod (p[0] + 1.0f, 4.0f);
            else if (p[0] < 5.5f)
                p[0] = p[0] < 4.5f ? 5.0f : 4.0f;
            else
            {
                // The shaker has no partner to switch to, so slot 0 stays and the change comes
                // from the pitch and slot 15.
                freqMul = 0.6f;
                p[15] *= 0.5f;
            }
            break;
        case 7: p[14] += 0.3f; p[1] *= 0.4f; p[2] += 0.5f; break; // Metallic
        case 8: p[10] += 0.5f; p[11] *= 1.3f; break;              // Wires
        case 9: // Sparse
            p[13] = 3.0f; p[15] *= 0.4f; p[2] += 0.3f; p[4] *= 0.45f; p[1] = std::min (p[1] + 0.25f, 1.0f);
            break;
        case 10: p[6] = 0.08f; p[14] += 0.25f; p[4] += 0.2f; break; // Edge Hit
        default: p[7] *= 2.4f; p[11] *= 1.8f; break;                 // Long
    }
}

void mutateSample (const InstDef& def, int m, float* p, float& freqMul)
{
    // Taken once, because the same mutation must act on different slots when the play speed is
    // separate from the pitch.
    const bool stretch = def.patch[0] > 1.5f;
    switch (m)
    {
        case 1: freqMul = 0.75f; break;  // Deep
        case 2: p[12] = 0.25f; break;    // Tight
        case 3: p[13] = 0.7f; break;     // Hot
        case 4: freqMul = 1.5f; break;   // High
        case 5: p[11] += 0.62f; break;   // Lo-Fi
        case 6: p[3] = 1.0f; break;      // Reverse
        case 7: // Half Speed: Stretch keeps the pitch and halves the play speed
            if (stretch) p[6] -= 1.0f; else freqMul = 0.5f;
            break;
        case 8: // Double Speed
            if (stretch) p[6] += 1.0f; else freqMul = 2.0f;
            break;
        case 9: p[11] += 0.8f; p[13] = 0.4f; break;      // Crushed
        case 10: p[8] = stretch ? 0.0f : 1.0f; break;    // Loop
        default: // Long
            // Stretch lengthens through slot 7 with a slightly lower pitch; the other modes
            // multiply slot 12 by four.
            if (stretch) { p[7] += 0.6f; freqMul = 0.84f; } else p[12] *= 4.0f;
            break;
    }
}

void applyMacro (const Macro& macro, float value, float* out)
{
    // A unipolar macro adds nothing at 0, the other kind nothing at 0.5. With depth 0.8 and value
    // 1 they add 0.8 and 0.4.
    const float v = macro.unipolar ? value : value - 0.5f;
    // A negative target means none. A target must lie below kNumControls, as the upper end is not
    // tested here.
    if (macro.target >= 0)
        out[macro.target] += macro.depth * v;
    if (macro.target2 >= 0)
        out[macro.target2] += macro.depth2 * v;
}
} // namespace

void buildPatch (const InstDef& def, int mutation, float a, float b, float c, float* out, float& freqMul) noexcept
{
    std::copy (def.patch, def.patch + kNumControls, out);
    freqMul = 1.0f;

    // Compared as a number so that an engine value outside 0..7 skips the mutation and still gets
    // its macros.
    const int kind = static_cast<int> (def.engine);
    if (mutation > 0 && kind >= 0 && kind <= 7)
    {
        // Also keeps the gate time lookup in range: 15 is taken as 11.
        const int m = std::min (mutation, kNumMutations - 1);
        switch (def.engine)
        {
            case Engine::Wavetable: mutateWavetable (m, out, freqMul); break;
            case Engine::FM:        mutateFm (m, out, freqMul); break;
            case Engine::Physical:  mutatePhysical (m, out, freqMul); break;
            case Engine::Sample:    mutateSample (def, m, out, freqMul); break;
            // The input kind has no rules of its own: the mutation picks a gate time, 3 giving 0.1
            // s, and the frequency factor stays 1.
            case Engine::Input:     out[0] = 1.0f; out[1] = kGateTimes[m]; break;
            default:                mutateAnalog (def, m, out, freqMul); break;
        }
    }

    // Added last so that a mutation does not scale the offsets: a slot of 0.4 halved to 0.2 with
    // an offset of 0.1 ends at 0.3, not 0.25. Macros sharing a slot add up.
    applyMacro (def.macros[0], a, out);
    applyMacro (def.macros[1], b, out);
    applyMacro (def.macros[2], c, out);
}
} // namespace trv
