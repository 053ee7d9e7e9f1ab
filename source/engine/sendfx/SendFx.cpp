// Send bus frame: line sizing, clearing, type switching, dispatch and the shared pitch shifter.
#include "engine/sendfx/SendFx.h"

#include <algorithm>
#include <cmath>
#include "engine/dsp/InlineMath.h"
#include "engine/sendfx/SendFxBlocks.h"
#include "engine/sendfx/SendFxTables.h"

namespace trv
{
namespace
{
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
        line.data.resize ((std::size_t) size);
        line.mask = size - 1;
        line.pos = 0;
    }

    void clearLine (SendFx::Line& line) noexcept
    {
        std::fill (line.data.begin(), line.data.end(), 0.0f);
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

void SendFx::process (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                      const float* p, double bpm) noexcept
{
    // An unprepared bus has no lines to run on.
    if (echoL.data.empty())
    {
        std::fill (outL, outL + n, 0.0f);
        std::fill (outR, outR + n, 0.0f);
        return;
    }

    // A raw value outside the list runs the nearest listed type.
    type = std::clamp (type, 0, send::typeCount - 1);
    if (type != lastType)
    {
        clearAll();
        lastType = type;
    }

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
}

SendFx::Shifter SendFx::shifter (float ratio) const noexcept
{
    const float window = 0.06f * sampleRate;
    return { window, (1.0f - ratio) / window };
}

// The heads of a shifter over a run. Head 1 drifts against the writes by (1 - ratio) per sample and head 2
// follows half a cycle behind; each reads h x W + 1 back.
TRV_VECTOR_CLONES void SendFx::shifterHeads (float& phase, Shifter s, int mask, ShifterHeads& heads, int count) noexcept
{
    float position[2][sendfx::maxRun];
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
        heads.halfCos[i] = 0.5f * inlinemath::cos (sendfx::twoPiF * h1);
    }
    for (int head = 0; head < 2; ++head)
    {
        float delay[sendfx::maxRun];
        for (int i = 0; i < count; ++i)
            delay[i] = position[head][i] * s.window + 1.0f;
        sendfx::splitDelays (delay, mask, heads.back[head], heads.weight[head], count);
    }
}
} // namespace trv
