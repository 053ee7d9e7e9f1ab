// Overdrive, wavefolder, bitcrusher and the resonator's four tuned combs.
#include "engine/SendFx.h"

#include <algorithm>
#include <cmath>
#include "engine/Saturator.h"
#include "engine/SendFxBlocks.h"
#include "engine/SendFxTables.h"

namespace trv
{
// Each channel goes through high-pass, biased curve and low-pass in turn. The left channel is
// finished before the right is read, so outL must not be the same buffer as inR. The low-pass
// state outLp is shared with the crusher and the ring modulator.
void SendFx::drive (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                    const float* p) noexcept
{
    const float sr = sampleRate;
    const float tone = sendfx::onePoleCoef (500.0f * std::exp2 (5.3f * p[1]), sr);
    // Squaring p[3] gives finer control at the low end: 20 Hz at 0, 220 Hz at 0.5, 820 Hz at 1.
    const float lowCut = sendfx::onePoleCoef (20.0f + 800.0f * p[3] * p[3], sr);
    const float* in[2] = { inL, inR };
    float* out[2] = { outL, outR };

    // The offset is the curve at the bias alone, so silence stays exactly silent.
    if (type == send::overdrive)
    {
        const float g = 1.0f + 40.0f * p[0];
        // A centred p[2] gives no bias; towards either end the bias reaches 0.6 and the curve
        // treats the two half-waves differently.
        const float b = 1.2f * (p[2] - 0.5f);
        const float o = saturate (b);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float v = sendfx::highPass (outHp[c], in[c][i], lowCut);
                out[c][i] = 0.6f * sendfx::lowPass (outLp[c], saturate (g * v + b) - o, tone);
            }
    }
    else
    {
        // The factor is pi / 2: with p[0] = 0 and no bias an input of 1 just reaches the top of
        // the sine. Anything beyond folds back down.
        const float g = (1.0f + 10.0f * p[0]) * 1.5707963f;
        const float b = 2.0f * p[2] - 1.0f;
        const float o = std::sin (b);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float v = sendfx::highPass (outHp[c], in[c][i], lowCut);
                out[c][i] = 0.6f * sendfx::lowPass (outLp[c], std::sin (g * v + b) - o, tone);
            }
    }
}

void SendFx::crusher (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    // The number of new held values per sample. At 48 kHz it is 1 for p[0] = 0, so every sample is
    // taken, and about 0.19 for 0.5, one in roughly five.
    const float step = std::pow (1.0f - 0.97f * p[0], 2.5f) * 48000.0f / sampleRate;
    // Steps per unit of level, from 65536 at p[1] = 0 down to 8 at 1, where values round to
    // multiples of 0.125.
    const float levels = std::exp2 (16.0f - 13.0f * p[1]);
    const float jitter = 0.7f * p[3];
    const float tone = sendfx::onePoleCoef (600.0f * std::exp2 (5.0f * p[2]), sampleRate);

    for (int i = 0; i < n; ++i)
    {
        // A xorshift generator: rng must never be zero, or it would stay zero. The factor below is
        // 2^-32, which brings r to 0..1.
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        const float r = (float) rng * 2.3283064e-10f;

        crushPhase += step * (1.0f + (2.0f * r - 1.0f) * jitter);
        if (crushPhase >= 1.0f)
        {
            // The step can exceed 1 through jitter or a rate below 48 kHz, so all whole parts are
            // dropped: 2.4 leaves 0.4.
            crushPhase -= std::floor (crushPhase);
            held[0] = std::round (inL[i] * levels) / levels;
            held[1] = std::round (inR[i] * levels) / levels;
        }
        outL[i] = sendfx::lowPass (outLp[0], held[0], tone);
        outR[i] = sendfx::lowPass (outLp[1], held[1], tone);
    }
}

void SendFx::resonator (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const float sr = sampleRate;
    // Notes 28 to 76, with 69 at 440 Hz. Note 28 is about 41.2 Hz, so a ratio of 1 at 48 kHz needs
    // a comb of about 1165 samples.
    const int note = 28 + sendfx::controlStep (p[0] * 48.0f, 48);
    const float hz = 440.0f * std::exp2 ((float) (note - 69) / 12.0f);
    const float* ratios = sendfx::resonatorChords[sendfx::controlStep (p[2] * 5.0f, 5)];

    float d[4];
    for (int k = 0; k < 4; ++k)
        d[k] = std::min (std::max (sr / (ratios[k] * hz), 2.0f), (float) (combs[k].mask - 4));

    // The loop gain ends at 0.995, below 1, so the combs always ring out.
    const float g = 0.8f + 0.195f * p[1];
    const float c = std::clamp (0.85f * p[3], 0.0f, 0.9f);

    for (int i = 0; i < n; ++i)
    {
        const float x[2] = { inL[i], inR[i] };
        for (int k = 0; k < 4; ++k)
        {
            const float lp = sendfx::lowPass (combLp[k], combs[k].tapFrac (d[k]), c);
            // Even combs take the left input and odd ones the right. The outputs below are summed
            // from the filter states in the same pairing.
            combs[k].write (saturate (x[k & 1] + g * lp));
        }
        outL[i] = 0.35f * (combLp[0] + combLp[2]);
        outR[i] = 0.35f * (combLp[1] + combLp[3]);
    }
}
} // namespace trv
