// Reverb family: pre-delay, diffusers and an eight-line Householder feedback network, per-type rows.
#include "engine/SendFx.h"

#include <algorithm>
#include <cmath>
#include "engine/SendFxBlocks.h"
#include "engine/SendFxTables.h"

namespace trv
{
namespace
{
    float input (const sendfx::RowInput& in, const float* p) noexcept
    {
        return in.control < 0 ? in.base : in.base + in.scale * p[in.control];
    }
} // namespace

SendFx::ReverbSetup SendFx::reverbSetup (int type, const float* p) const noexcept
{
    const auto& row = sendfx::reverbRows[std::clamp (type, 0, (int) send::cloud)];
    const float sr = sampleRate;
    ReverbSetup s {};

    s.size = row.sizeMin + (row.sizeMax - row.sizeMin) * input (row.size, p);
    const float v = input (row.decay, p);
    s.decayTime = 0.15f + row.decayScale * v * v;
    const float decaySamples = s.decayTime * sr;

    const float longest = (float) (verbLines[0].mask - 64);
    for (int k = 0; k < 8; ++k)
    {
        s.lineDelay[k] = std::min (sendfx::verbLineMs[k] * s.size * sr / 1000.0f, longest);
        s.lineGain[k] = std::pow (10.0f, -3.0f * s.lineDelay[k] / decaySamples);
    }

    s.damping = std::clamp (0.05f + 0.8f * input (row.damping, p), 0.0f, 0.9f);

    const float preDelayMs = input (row.preDelayMs, p);
    s.preDelay = preDelayMs > 0.0f ? std::max (preDelayMs * sr / 1000.0f, 1.0f) : 0.0f;

    for (int k = 0; k < 8; ++k)
        s.diffuserDelay[k] = std::max ((int) (sendfx::diffuserMs[k] * sr / 1000.0f), 2);
    s.diffusion = row.diffusion;

    s.modDepth = input (row.modulation, p) * 0.0009f * sr;
    s.lfoIncrement = (double) row.lfoHz / sr;

    s.dispersion = input (row.dispersion, p);
    s.shimmer = input (row.shimmer, p);

    if (type == send::gatedVerb)
    {
        s.gateHoldSamples = (sendfx::gateHoldBase + sendfx::gateHoldScale * p[1]) * sr;
        s.gateThreshold = sendfx::gateThresholdBase + sendfx::gateThresholdScale * p[3] * p[3];
    }
    return s;
}

void SendFx::reverb (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                     const float* p) noexcept
{
    const ReverbSetup s = reverbSetup (type, p);
    const bool hasPreDelay = s.preDelay > 0.0f;
    const bool isSpring = type == send::spring;
    const bool isGated = type == send::gatedVerb;
    const bool shimmers = s.shimmer > 0.0f;
    const Shifter octaveUp = shifter (2.0f);
    const float b = s.dispersion;
    const float c = s.damping;
    const float cd = s.diffusion;
    const float gateAttack = std::exp (-1.0f / (0.002f * sampleRate));
    const float gateRelease = std::exp (-1.0f / (0.012f * sampleRate));

    // State in locals for the call: the outputs could otherwise alias every member.
    Cursor lines[8] = { Cursor (verbLines[0]), Cursor (verbLines[1]), Cursor (verbLines[2]), Cursor (verbLines[3]),
                        Cursor (verbLines[4]), Cursor (verbLines[5]), Cursor (verbLines[6]), Cursor (verbLines[7]) };
    Cursor diffuse[8] = { Cursor (diffusers[0]), Cursor (diffusers[1]), Cursor (diffusers[2]), Cursor (diffusers[3]),
                          Cursor (diffusers[4]), Cursor (diffusers[5]), Cursor (diffusers[6]), Cursor (diffusers[7]) };
    Cursor pre[2] = { Cursor (preDelays[0]), Cursor (preDelays[1]) };
    Cursor shiftLeft (shiftL), shiftRight (shiftR);
    float lp[8], last[2] = { verbOut[0], verbOut[1] }, springIn[2][16], springOut[2][16];
    std::copy (std::begin (verbLp), std::end (verbLp), lp);
    std::copy (&springX[0][0], &springX[0][0] + 32, &springIn[0][0]);
    std::copy (&springY[0][0], &springY[0][0] + 32, &springOut[0][0]);
    float gain = gateGain, hold = gateHold, shiftPhaseLeft = shiftPhaseL, shiftPhaseRight = shiftPhaseR;
    double phase = verbPhase;

    // Only lines 0 and 5 move; the other taps and the pre-delay are split once per call.
    Cursor::Fraction fixedTaps[8];
    for (int k = 0; k < 8; ++k)
        fixedTaps[k] = lines[k].fraction (s.lineDelay[k]);
    const Cursor::Fraction preDelayTap = pre[0].fraction (s.preDelay);

    for (int i = 0; i < n; ++i)
    {
        float x[2] = { inL[i], inR[i] };

        if (isGated && std::abs (inL[i]) + std::abs (inR[i]) > s.gateThreshold)
            hold = s.gateHoldSamples;

        if (shimmers)
        {
            x[0] += s.shimmer * pitchShift (shiftLeft, shiftPhaseLeft, last[0], octaveUp);
            x[1] += s.shimmer * pitchShift (shiftRight, shiftPhaseRight, last[1], octaveUp);
        }

        // The two channels are independent: each stage runs on both, so their chains overlap.
        for (int ch = 0; ch < 2; ++ch)
        {
            pre[ch].write (x[ch]);
            if (hasPreDelay)
                x[ch] = pre[ch].tap (preDelayTap);
        }

        if (isSpring)
        {
            for (int j = 0; j < 16; ++j)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float y = -b * x[ch] + springIn[ch][j] + b * springOut[ch][j];
                    springIn[ch][j] = x[ch];
                    springOut[ch][j] = y;
                    x[ch] = y;
                }
        }

        for (int j = 0; j < 4; ++j)
            for (int ch = 0; ch < 2; ++ch)
            {
                Cursor& line = diffuse[ch * 4 + j];
                const float d = line.tap (s.diffuserDelay[ch * 4 + j]);
                const float t = x[ch] - cd * d;
                line.write (t);
                x[ch] = d + cd * t;
            }

        sendfx::advancePhase (phase, s.lfoIncrement);
        const float angle = (float) (sendfx::twoPi * phase);
        const float sn = std::sin (angle);
        const float cs = std::cos (angle);

        float a[8];
        float sum = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            float r;
            if (k == 0)
                r = lines[0].tapFrac (s.lineDelay[0] + s.modDepth * sn);
            else if (k == 5)
                r = lines[5].tapFrac (s.lineDelay[5] + s.modDepth * cs);
            else
                r = lines[k].tap (fixedTaps[k]);
            a[k] = s.lineGain[k] * sendfx::lowPass (lp[k], r, c);
            sum += a[k];
        }

        const float m = 0.25f * sum;
        for (int k = 0; k < 8; ++k)
            lines[k].write (a[k] - m + 0.5f * x[k & 1]);

        float left = 0.45f * (a[0] - a[2] + a[4] - a[6]);
        float right = 0.45f * (a[1] - a[3] + a[5] - a[7]);
        last[0] = left;
        last[1] = right;

        if (isGated)
        {
            if (hold > 0.0f)
            {
                hold -= 1.0f;
                gain += (1.0f - gateAttack) * (1.0f - gain);
            }
            else
            {
                gain += (1.0f - gateRelease) * (0.0f - gain);
            }
            left *= 1.6f * gain;
            right *= 1.6f * gain;
        }

        outL[i] = left;
        outR[i] = right;
    }

    std::copy (lp, lp + 8, verbLp);
    std::copy (&springIn[0][0], &springIn[0][0] + 32, &springX[0][0]);
    std::copy (&springOut[0][0], &springOut[0][0] + 32, &springY[0][0]);
    verbOut[0] = last[0];
    verbOut[1] = last[1];
    gateGain = gain;
    gateHold = hold;
    shiftPhaseL = shiftPhaseLeft;
    shiftPhaseR = shiftPhaseRight;
    verbPhase = phase;
}
} // namespace trv
