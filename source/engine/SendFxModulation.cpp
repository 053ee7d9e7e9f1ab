// Modulation family: chorus, flanger and phaser on one slow oscillator, and the ring modulator.
#include "engine/SendFx.h"

#include <algorithm>
#include <cmath>
#include "engine/Saturator.h"
#include "engine/SendFxBlocks.h"
#include "engine/SendFxTables.h"

namespace trv
{
void SendFx::modulation (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                         const float* p) noexcept
{
    const float sr = sampleRate;
    const double rateStep = 0.05 * std::exp2 (6.6 * p[0]) / sr;
    const double widthOffset = 0.5 * p[3];

    if (type == send::phaser)
    {
        const float k = 0.85f * p[2];
        const float depth = 2.2f * p[1];
        const double quarterOffset = 0.25 * p[3];
        const float maxHz = 0.45f * sr;
        const float piOverRate = 3.14159265f / sr;
        for (int i = 0; i < n; ++i)
        {
            sendfx::advancePhase (modPhase, rateStep);
            const float in[2] = { inL[i], inR[i] };
            float out[2];
            for (int c = 0; c < 2; ++c)
            {
                float x = in[c] + k * modFb[c];
                const float sweep = (float) std::sin (sendfx::twoPi * (modPhase + quarterOffset * c));
                const float hz = std::min (200.0f * std::exp2 (2.0f + depth * sweep), maxHz);
                const float t = std::tan (piOverRate * hz);
                const float a = (t - 1.0f) / (t + 1.0f);
                for (int j = 0; j < 6; ++j)
                {
                    const float y = a * x + phaserX[c][j] - a * phaserY[c][j];
                    phaserX[c][j] = x;
                    phaserY[c][j] = y;
                    x = y;
                }
                modFb[c] = x;
                out[c] = x;
            }
            outL[i] = out[0];
            outR[i] = out[1];
        }
        return;
    }

    const auto& shape = type == send::chorus ? sendfx::chorusDelay : sendfx::flangerDelay;
    const float k = shape.feedbackScale * p[2];
    const float sweep = shape.sweepSeconds * sr * p[1];
    const float base = shape.baseSeconds * sr;
    const bool isChorus = type == send::chorus;

    for (int i = 0; i < n; ++i)
    {
        sendfx::advancePhase (modPhase, rateStep);
        const float wL = 0.5f + 0.5f * (float) std::sin (sendfx::twoPi * modPhase);
        const float wR = 0.5f + 0.5f * (float) std::sin (sendfx::twoPi * (modPhase + widthOffset));

        // Written first, advanced last: a tap of d reads the input of d samples ago.
        echoL.data[(std::size_t) echoL.pos] = inL[i] + k * modFb[0];
        echoR.data[(std::size_t) echoR.pos] = inR[i] + k * modFb[1];

        const float r1L = echoL.tapFrac (sweep * wL + base + 1.0f);
        const float r1R = echoR.tapFrac (sweep * wR + base + 1.0f);
        modFb[0] = saturate (r1L);
        modFb[1] = saturate (r1R);

        if (isChorus)
        {
            const float r2L = echoL.tapFrac (sweep * (1.0f - wL) + 1.6f * base + 1.0f);
            const float r2R = echoR.tapFrac (sweep * (1.0f - wR) + 1.6f * base + 1.0f);
            outL[i] = 0.7f * (r1L + r2L);
            outR[i] = 0.7f * (r1R + r2R);
        }
        else
        {
            outL[i] = r1L;
            outR[i] = r1R;
        }

        echoL.pos = (echoL.pos + 1) & echoL.mask;
        echoR.pos = (echoR.pos + 1) & echoR.mask;
    }
}

void SendFx::ringMod (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const float sr = sampleRate;
    const double carrierHz = 20.0 * std::exp2 (8.0 * p[0]);
    const float lfoOctaves = 2.0f * p[1];
    const double stereoOffset = 1.5707963267948966 * p[3];
    const float tone = sendfx::onePoleCoef (300.0f * std::exp2 (6.0f * p[2]), sr);
    const double lfoStep = 2.0 / sr;

    for (int i = 0; i < n; ++i)
    {
        sendfx::advancePhase (modPhase, lfoStep);
        const float lfo = (float) std::sin (sendfx::twoPi * modPhase);
        // The swept carrier can pass the rate at low sample rates: wrap fully.
        ringPhase += carrierHz * std::exp2 (lfoOctaves * lfo) / sr;
        ringPhase -= std::floor (ringPhase);
        const double angle = sendfx::twoPi * ringPhase;
        const float cL = (float) std::sin (angle);
        const float cR = (float) std::sin (angle + stereoOffset);
        outL[i] = sendfx::lowPass (outLp[0], inL[i] * cL, tone);
        outR[i] = sendfx::lowPass (outLp[1], inR[i] * cR, tone);
    }
}
} // namespace trv
