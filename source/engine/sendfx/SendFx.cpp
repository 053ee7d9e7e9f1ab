// Send bus frame: line sizing, clearing, type switching, dispatch and the shared pitch shifter.
#include "engine/sendfx/SendFx.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <utility>
#include "engine/dsp/InlineMath.h"
#include "engine/sendfx/SendFxBlocks.h"
#include "engine/sendfx/SendFxTables.h"

namespace trv
{
namespace
{
    // Rounds the need up to a power of two, at least 16, because a ring wraps its indices with a
    // mask: 2500 samples give 4096, and exactly 4096 stays 4096.
    int lineSizeFor (const sendfx::LineSize& rule, float sampleRate)
    {
        const int needed = (int) (rule.seconds * (double) sampleRate) + rule.margin;
        int size = 16;
        while (size < needed)
            size *= 2;
        return size;
    }

    // Keeps the storage when it is large enough, so a repeated prepare allocates nothing.
    void sizeLine (SendFx::Line& line, int size)
    {
        // resize keeps the samples already there, so prepare has to clear the lines after sizing
        // them.
        line.data.resize ((std::size_t) size);
        line.mask = size - 1;
        line.pos = 0;
    }

    // Sets both counters to the full size, which Line::settled asks for, so a cleared line counts
    // as settled at once. The position can stay where it is, as all samples are equal.
    void clearLine (SendFx::Line& line) noexcept
    {
        std::fill (line.data.begin(), line.data.end(), 0.0f);
        line.quietWrites = line.zeroWrites = line.mask + 1;
    }

    bool silent (const float* left, const float* right, int n) noexcept
    {
        return inlinemath::allZero (left, n) && inlinemath::allZero (right, n);
    }

    // The largest |value| of the listed states, NaN counting as the largest.
    float statePeak (std::initializer_list<std::pair<const float*, int>> states) noexcept
    {
        // Magnitudes are compared as integers because a float max can lose a NaN. A NaN result
        // then fails both tests in settled, so a poisoned bus never goes dormant.
        int32_t peakBits = 0;
        for (const auto& [values, count] : states)
            peakBits = std::max (peakBits, sendfx::magnitudeBits (sendfx::writePeak (values, count)));
        return std::bit_cast<float> (peakBits);
    }

    template <typename T, std::size_t N>
    void zero (T (&values)[N]) noexcept
    {
        std::fill (std::begin (values), std::end (values), T {});
    }

    template <typename T, std::size_t N, std::size_t M>
    void zero (T (&values)[N][M]) noexcept
    {
        for (auto& row : values)
            zero (row);
    }
} // namespace

void SendFx::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;

    for (auto& line : verbLines)
        sizeLine (line, lineSizeFor (sendfx::verbLineSize, sampleRate));
    for (auto& line : diffusers)
        sizeLine (line, lineSizeFor (sendfx::diffuserSize, sampleRate));
    for (auto& line : preDelays)
        sizeLine (line, lineSizeFor (sendfx::preDelaySize, sampleRate));
    sizeLine (shiftL, lineSizeFor (sendfx::shifterSize, sampleRate));
    sizeLine (shiftR, lineSizeFor (sendfx::shifterSize, sampleRate));
    sizeLine (echoL, lineSizeFor (sendfx::echoSize, sampleRate));
    sizeLine (echoR, lineSizeFor (sendfx::echoSize, sampleRate));
    for (auto& line : combs)
        sizeLine (line, lineSizeFor (sendfx::combSize, sampleRate));

    lastType = -1;
    clearAll();
}

// verbPhase, wowPhase, modPhase, ringPhase and rng are left alone, so a type change doesn't
// restart them.
void SendFx::clearAll() noexcept
{
    for (auto& line : verbLines)
        clearLine (line);
    for (auto& line : diffusers)
        clearLine (line);
    for (auto& line : preDelays)
        clearLine (line);
    for (auto& line : combs)
        clearLine (line);
    clearLine (shiftL);
    clearLine (shiftR);
    clearLine (echoL);
    clearLine (echoR);

    shiftPhaseL = shiftPhaseR = 0.0f;
    zero (verbLp);
    zero (verbOut);
    gateGain = gateHold = 0.0f;
    zero (springX);
    zero (springY);
    zero (echoLp);
    zero (echoHp);
    reversePhase = 0.0f;
    zero (phaserX);
    zero (phaserY);
    zero (modFb);
    zero (outLp);
    zero (outHp);
    zero (held);
    zero (combLp);
    echoTime = -1.0f;
    crushPhase = 1.0f;
}

// Reads at least p[0] to p[3], through decays. A type change is handled before the silence test,
// so that test sees the cleared state.
void SendFx::process (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                      const float* p, double bpm) noexcept
{
    // An unprepared bus has no lines to run on.
    if (echoL.data.empty())
    {
        dormant = false;
        std::fill (outL, outL + n, 0.0f);
        std::fill (outR, outR + n, 0.0f);
        return;
    }

    // A raw value outside the list runs the nearest listed type.
    type = std::clamp (type, 0, send::typeCount - 1);
    // Types share lines and filter states, so without clearing, a flanger would start on what a
    // stereo delay left in echoL.
    if (type != lastType)
    {
        clearAll();
        lastType = type;
    }

    // Silence into a bus that holds nothing audible gives silence: only the running phases move on. A
    // dormant bus writes nothing, so it stays settled as long as its controls ask for no stricter bound.
    const bool exact = ! decays (type, p);
    // If a bus went dormant below the bound and shimmer feedback is then turned up, exact becomes
    // true and the bus must be measured again for real zeros.
    const bool stillSettled = dormant && (dormantExact || ! exact);
    quietInput = silent (inL, inR, n);
    // The order saves work: settled scans the states only when the input is silent and the bus
    // isn't already known to be settled.
    dormant = ! renderInFull && quietInput && (stillSettled || settled (type, p, exact));
    dormantExact = exact;
    if (dormant)
    {
        idle (n, type, p, bpm);
        std::fill (outL, outL + n, 0.0f);
        std::fill (outR, outR + n, 0.0f);
        return;
    }

    // The comparisons rely on the order of send::Type, as do linesOf and idle; a new type has to
    // sit inside its family's range.
    if (type <= send::cloud)
        reverb (inL, inR, outL, outR, n, type, p);
    else if (type <= send::pitchDelay)
        delay (inL, inR, outL, outR, n, type, p, bpm);
    else if (type <= send::phaser)
        modulation (inL, inR, outL, outR, n, type, p);
    else if (type == send::ringMod)
        ringMod (inL, inR, outL, outR, n, p);
    else if (type <= send::wavefolder)
        drive (inL, inR, outL, outR, n, type, p);
    else if (type == send::bitcrusher)
        crusher (inL, inR, outL, outR, n, p);
    else
        resonator (inL, inR, outL, outR, n, p);

    // Lines only settle over silent input: after sound, what they hold is not worth measuring.
    if (! quietInput)
    {
        // This overrides what the cursors and runs counted during the call, so a line of 4096
        // needs 4096 quiet writes over silent input before it settles.
        const LineSet set = linesOf (type, p);
        for (int k = 0; k < set.count; ++k)
            set.lines[k]->quietWrites = set.lines[k]->zeroWrites = 0;
    }
}

SendFx::LineSet SendFx::linesOf (int type, const float* p) noexcept
{
    LineSet set;
    const auto add = [&set] (Line* first, int count) {
        for (int k = 0; k < count; ++k)
            set.lines[set.count++] = first + k;
    };
    if (type <= send::cloud)
    {
        // With the two shifter lines this makes 8 + 8 + 2 + 2 = 20, exactly the room in LineSet.
        add (verbLines, 8);
        add (diffusers, 8);
        add (preDelays, 2);
        // Without feedback the shimmer's lines are neither read nor written.
        if (reverbShimmer (type, p) > 0.0f)
            add (&shiftL, 1), add (&shiftR, 1);
    }
    else if (type <= send::flanger)
    {
        add (&echoL, 1);
        if (type != send::multiTap && type != send::reverseDelay)
            add (&echoR, 1);
        if (type == send::pitchDelay)
            add (&shiftL, 1), add (&shiftR, 1);
    }
    else if (type == send::resonator)
        add (combs, 4);
    // For the phaser, ring modulator, drive types and bitcrusher the set is empty, and settled
    // rests on the state values alone.
    return set;
}

bool SendFx::decays (int type, const float* p) const noexcept
{
    // The negated range test also catches NaN; such controls demand exact zeros.
    for (int k = 0; k < 4; ++k)
        if (! (p[k] >= 0.0f && p[k] <= 1.0f))
            return false;
    // With the controls in range every feedback gain is below 1 but these two.
    if (type == send::shimmer)
        return ! (reverbShimmer (type, p) > 0.0f);
    if (type == send::dubEcho)
        return delayFeedback (type, p) < 1.0f;
    return true;
}

bool SendFx::settled (int type, const float* p, bool exact) noexcept
{
    // idle doesn't move gateHold, so going dormant now would freeze the gate in mid-hold.
    if (type == send::gatedVerb && gateHold > 0.0f)
        return false;
    const LineSet set = linesOf (type, p);
    for (int k = 0; k < set.count; ++k)
        if (! set.lines[k]->settled (exact))
            return false;

    // States of other types can be included because a type change zeroes them. The counts are
    // whole array sizes (2 x 16 = 32, 2 x 6 = 12) and must follow the declarations.
    const float peak = statePeak ({ { verbLp, 8 }, { verbOut, 2 }, { &gateGain, 1 }, { &springX[0][0], 32 },
                                    { &springY[0][0], 32 }, { echoLp, 2 }, { echoHp, 2 }, { &phaserX[0][0], 12 },
                                    { &phaserY[0][0], 12 }, { modFb, 2 }, { outLp, 2 }, { outHp, 2 }, { held, 2 },
                                    { combLp, 4 } });
    return exact ? peak == 0.0f : peak <= sendfx::settleBound;
}

// Keeps modulation where full rendering would have left it when sound returns. Types without a
// branch here have no phase moved.
void SendFx::idle (int n, int type, const float* p, double bpm) noexcept
{
    if (type <= send::cloud)
    {
        sendfx::advancePhase (verbPhase, reverbLfoStep (type), n);
        if (reverbShimmer (type, p) > 0.0f)
        {
            // The step is negative at ratio 2, so wrapPhase is needed: advancePhase only wraps at
            // 1.
            const float step = shifter (2.0f).phaseStep;
            sendfx::wrapPhase (shiftPhaseL, step, n);
            sendfx::wrapPhase (shiftPhaseR, step, n);
        }
    }
    else if (type <= send::pitchDelay)
        idleDelay (n, type, p, bpm);
    else if (type <= send::phaser)
        sendfx::advancePhase (modPhase, modulationStep (p[0]), n);
    else if (type == send::ringMod)
        idleRingMod (n, p);
    else if (type == send::bitcrusher)
        idleCrusher (n, p);
}

// At 48 kHz the window is 2880 samples; ratio 2 gives a step of -1/2880, so the delay shrinks by
// one sample per sample and the head reads at double speed.
SendFx::Shifter SendFx::shifter (float ratio) const noexcept
{
    const float window = 0.06f * sampleRate;
    return { window, (1.0f - ratio) / window };
}

// The heads of a shifter over a run. Head 1 drifts against the writes by (1 - ratio) per sample and head 2
// follows half a cycle behind; each reads h x W + 1 back.
TRV_VECTOR_CLONES void SendFx::shifterHeads (float& phase, Shifter s, int mask, ShifterHeads& heads, int count) noexcept
{
    // count must not exceed maxRun, the size of these arrays.
    float position[2][sendfx::maxRun];
    // Each phase depends on the one before, so this loop is kept apart from those that can
    // vectorise.
    for (int i = 0; i < count; ++i)
    {
        phase += s.phaseStep;
        phase -= sendfx::floorOf (phase);
        position[0][i] = phase;
    }
    for (int i = 0; i < count; ++i)
    {
        const float h1 = position[0][i];
        const float h2 = h1 + 0.5f;
        position[1][i] = inlinemath::select (h2 >= 1.0f, h2 - 1.0f, h2);
        // pitchShift weighs the heads by 0.5 minus and 0.5 plus this value, which sum to 1. At h1
        // = 0, where head 1 jumps by a whole window, its weight is 0 and head 2 carries the sound.
        heads.halfCos[i] = 0.5f * inlinemath::cos (sendfx::twoPiF * h1);
    }
    for (int head = 0; head < 2; ++head)
    {
        float delay[sendfx::maxRun];
        // pitchShift writes before it taps, so the newest sample is 1 back, not 0.
        for (int i = 0; i < count; ++i)
            delay[i] = position[head][i] * s.window + 1.0f;
        sendfx::splitDelays (delay, mask, heads.back[head], heads.weight[head], count);
    }
}
} // namespace trv
