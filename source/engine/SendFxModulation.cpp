// Modulation family: chorus, flanger and phaser on one slow oscillator, and the ring modulator.
#include "engine/SendFx.h"

#include <algorithm>
#include <cmath>
#include "engine/Saturator.h"
#include "engine/SendFxBlocks.h"
#include "engine/SendFxTables.h"

namespace trv
{
// The phaser keeps its own all-pass state, while chorus and flanger write into the echo lines that
// delay() uses. Both branches share the oscillator phase and the one-sample feedback in modFb.
void SendFx::modulation (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                         const float* p) noexcept
{
    const float sr = sampleRate;
    // The oscillator runs from 0.05 Hz at p[0] = 0 to about 4.85 Hz at 1.
    const double rateStep = 0.05 * std::exp2 (6.6 * p[0]) / sr;

    // State in locals for the call: the outputs could otherwise alias every member.
    double phase = modPhase;
    float fb[2] = { modFb[0], modFb[1] };

    if (type == send::phaser)
    {
        const float k = 0.85f * p[2];
        const float depth = 2.2f * p[1];
        // At p[3] = 1 the right channel's sweep is a quarter cycle ahead of the left.
        const double quarterOffset = 0.25 * p[3];
        const float maxHz = 0.45f * sr;
        const float piOverRate = 3.14159265f / sr;
        float stageIn[2][6], stageOut[2][6];
        // Two channels of six stages are copied as one run of 12 floats.
        std::copy (&phaserX[0][0], &phaserX[0][0] + 12, &stageIn[0][0]);
        std::copy (&phaserY[0][0], &phaserY[0][0] + 12, &stageOut[0][0]);
        for (int i = 0; i < n; ++i)
        {
            sendfx::advancePhase (phase, rateStep);
            const float in[2] = { inL[i], inR[i] };
            float out[2];
            for (int c = 0; c < 2; ++c)
            {
                float x = in[c] + k * fb[c];
                const float sweep = std::sin ((float) (sendfx::twoPi * (phase + quarterOffset * c)));
                // The sweep is centred on 800 Hz, and at full depth it spans 2.2 octaves each way,
                // about 174 to 3676 Hz. The cap at 0.45 of the rate keeps the tangent below its
                // pole at half the rate.
                const float hz = std::min (200.0f * std::exp2 (2.0f + depth * sweep), maxHz);
                const float t = std::tan (piOverRate * hz);
                // For a positive t this lies strictly between -1 and 1, which keeps the all-pass
                // stages stable. At a quarter of the rate t is 1 and a is 0.
                const float a = (t - 1.0f) / (t + 1.0f);
                for (int j = 0; j < 6; ++j)
                {
                    // A first-order all-pass: it turns the phase and leaves the level alone. Both
                    // stored values belong to the previous sample, so they are replaced only after
                    // y is computed.
                    const float y = a * x + stageIn[c][j] - a * stageOut[c][j];
                    stageIn[c][j] = x;
                    stageOut[c][j] = y;
                    x = y;
                }
                // The last stage's output returns to the input one sample later, scaled by k. No
                // dry signal is added here.
                fb[c] = x;
                out[c] = x;
            }
            outL[i] = out[0];
            outR[i] = out[1];
        }
        std::copy (&stageIn[0][0], &stageIn[0][0] + 12, &phaserX[0][0]);
        std::copy (&stageOut[0][0], &stageOut[0][0] + 12, &phaserY[0][0]);
    }
    else
    {
        const auto& shape = type == send::chorus ? sendfx::chorusDelay : sendfx::flangerDelay;
        const float k = shape.feedbackScale * p[2];
        const float sweep = shape.sweepSeconds * sr * p[1];
        const float base = shape.baseSeconds * sr;
        const bool isChorus = type == send::chorus;
        // At p[3] = 1 the right sweep is half a cycle away, so one side lengthens while the other
        // shortens.
        const double widthOffset = 0.5 * p[3];
        Cursor left (echoL), right (echoR);

        for (int i = 0; i < n; ++i)
        {
            sendfx::advancePhase (phase, rateStep);
            const float wL = 0.5f + 0.5f * std::sin ((float) (sendfx::twoPi * phase));
            const float wR = 0.5f + 0.5f * std::sin ((float) (sendfx::twoPi * (phase + widthOffset)));

            // The new sample goes in before the taps are read, so the feedback used here is that
            // of the previous sample.
            left.put (inL[i] + k * fb[0]);
            right.put (inR[i] + k * fb[1]);

            // wL runs from 0 to 1, so the delay moves between base and base + sweep. The extra
            // sample keeps the tap at least one behind the sample just put.
            const float r1L = left.tapFrac (sweep * wL + base + 1.0f);
            const float r1R = right.tapFrac (sweep * wR + base + 1.0f);
            fb[0] = saturate (r1L);
            fb[1] = saturate (r1R);

            if (isChorus)
            {
                // The second chorus voice sweeps against the first: its delay is shortest when the
                // first one's is longest, on a base 1.6 times as long.
                const float r2L = left.tapFrac (sweep * (1.0f - wL) + 1.6f * base + 1.0f);
                const float r2R = right.tapFrac (sweep * (1.0f - wR) + 1.6f * base + 1.0f);
                outL[i] = 0.7f * (r1L + r2L);
                outR[i] = 0.7f * (r1R + r2R);
            }
            else
            {
                outL[i] = r1L;
                outR[i] = r1R;
            }

            // The lines move on only after all taps, because these are measured from the sample
            // just put.
            left.step();
            right.step();
        }
    }

    modPhase = phase;
    modFb[0] = fb[0];
    modFb[1] = fb[1];
}

void SendFx::ringMod (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const float sr = sampleRate;
    // The carrier runs from 20 Hz at p[0] = 0 to 5120 Hz at 1. With p[1] = 1 the 2 Hz oscillator
    // bends it by two octaves each way, up to 20480 Hz.
    const double carrierHz = 20.0 * std::exp2 (8.0 * p[0]);
    const float lfoOctaves = 2.0f * p[1];
    // Up to a quarter cycle between the two carriers; at p[3] = 0 both sides are multiplied by the
    // same sine.
    const double stereoOffset = 1.5707963267948966 * p[3];
    const float tone = sendfx::onePoleCoef (300.0f * std::exp2 (6.0f * p[2]), sr);
    const double lfoStep = 2.0 / sr;

    double lfoPhase = modPhase, carrierPhase = ringPhase;
    float lpL = outLp[0], lpR = outLp[1];
    for (int i = 0; i < n; ++i)
    {
        sendfx::advancePhase (lfoPhase, lfoStep);
        const float lfo = std::sin ((float) (sendfx::twoPi * lfoPhase));
        // The swept carrier can pass the rate at low sample rates: wrap fully.
        carrierPhase += carrierHz * std::exp2 (lfoOctaves * lfo) / sr;
        carrierPhase -= std::floor (carrierPhase);
        const double angle = sendfx::twoPi * carrierPhase;
        // The angle stays in double until the wrap is done, so the float sine gets a small
        // argument with its fraction intact.
        const float cL = std::sin ((float) angle);
        const float cR = std::sin ((float) (angle + stereoOffset));
        outL[i] = sendfx::lowPass (lpL, inL[i] * cL, tone);
        outR[i] = sendfx::lowPass (lpR, inR[i] * cR, tone);
    }
    // This phase is shared with modulation(), so a change between the types carries on from the
    // same point.
    modPhase = lfoPhase;
    ringPhase = carrierPhase;
    outLp[0] = lpL;
    outLp[1] = lpR;
}
} // namespace trv
