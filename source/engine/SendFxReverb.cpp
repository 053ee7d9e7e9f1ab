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

    for (int i = 0; i < n; ++i)
    {
        float x[2] = { inL[i], inR[i] };

        if (isGated && std::abs (inL[i]) + std::abs (inR[i]) > s.gateThreshold)
            gateHold = s.gateHoldSamples;

        if (shimmers)
        {
            x[0] += s.shimmer * pitchShift (shiftL, shiftPhaseL, verbOut[0], octaveUp);
            x[1] += s.shimmer * pitchShift (shiftR, shiftPhaseR, verbOut[1], octaveUp);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            float v = x[ch];

            preDelays[ch].write (v);
            if (hasPreDelay)
                v = preDelays[ch].tapFrac (s.preDelay);

            if (isSpring)
            {
                for (int j = 0; j < 16; ++j)
                {
                    const float y = -b * v + springX[ch][j] + b * springY[ch][j];
                    springX[ch][j] = v;
                    springY[ch][j] = y;
                    v = y;
                }
            }

            for (int j = 0; j < 4; ++j)
            {
                Line& line = diffusers[ch * 4 + j];
                const float d = line.tap (s.diffuserDelay[ch * 4 + j]);
                const float t = v - cd * d;
                line.write (t);
                v = d + cd * t;
            }
            x[ch] = v;
        }

        sendfx::advancePhase (verbPhase, s.lfoIncrement);
        const double angle = sendfx::twoPi * verbPhase;
        const float sn = (float) std::sin (angle);
        const float cs = (float) std::cos (angle);

        float a[8];
        float sum = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            float d = s.lineDelay[k];
            if (k == 0)
                d += s.modDepth * sn;
            else if (k == 5)
                d += s.modDepth * cs;
            a[k] = s.lineGain[k] * sendfx::lowPass (verbLp[k], verbLines[k].tapFrac (d), c);
            sum += a[k];
        }

        const float m = 0.25f * sum;
        for (int k = 0; k < 8; ++k)
            verbLines[k].write (a[k] - m + 0.5f * x[k & 1]);

        float left = 0.45f * (a[0] - a[2] + a[4] - a[6]);
        float right = 0.45f * (a[1] - a[3] + a[5] - a[7]);
        verbOut[0] = left;
        verbOut[1] = right;

        if (isGated)
        {
            if (gateHold > 0.0f)
            {
                gateHold -= 1.0f;
                gateGain += (1.0f - gateAttack) * (1.0f - gateGain);
            }
            else
            {
                gateGain += (1.0f - gateRelease) * (0.0f - gateGain);
            }
            left *= 1.6f * gateGain;
            right *= 1.6f * gateGain;
        }

        outL[i] = left;
        outR[i] = right;
    }
}
} // namespace trv
