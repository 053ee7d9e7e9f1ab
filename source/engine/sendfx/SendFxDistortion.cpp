// Overdrive, wavefolder, bitcrusher and the resonator's four tuned combs.
#include "engine/sendfx/SendFx.h"

#include <algorithm>
#include <cmath>
#include "engine/dsp/InlineMath.h"
#include "engine/dsp/Saturator.h"
#include "engine/sendfx/SendFxBlocks.h"
#include "engine/sendfx/SendFxTables.h"
#include "model/SeedMath.h"

namespace trv
{
// Per channel the signal passes a high-pass, gain and bias, the curve, removal of the bias's
// offset, and a low-pass scaled by 0.6. Both filters keep their state in outHp and outLp between
// calls.
void SendFx::drive (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                    const float* p) noexcept
{
    const float sr = sampleRate;
    const float tone = sendfx::onePoleCoef (500.0f * std::exp2 (5.3f * p[1]), sr);
    // The square gives finer control at the low end: 20 Hz at p[3] = 0, 220 Hz at 0.5 and 820 Hz
    // at 1.
    const float lowCut = sendfx::onePoleCoef (20.0f + 800.0f * p[3] * p[3], sr);
    const float* in[2] = { inL, inR };
    float* out[2] = { outL, outR };
    const bool fold = type == send::wavefolder;

    // The offset is the curve at the bias alone, so silence stays exactly silent.
    const float g = fold ? (1.0f + 10.0f * p[0]) * 1.5707963f : 1.0f + 40.0f * p[0];
    // The bias makes the curve uneven for the two signs of the signal. It spans -1 to 1 for the
    // fold and -0.6 to 0.6 for the overdrive, with none at p[2] = 0.5.
    const float b = fold ? 2.0f * p[2] - 1.0f : 1.2f * (p[2] - 0.5f);
    const float o = fold ? inlinemath::sin (b) : saturate (b);

    for (int c = 0; c < 2; ++c)
    {
        const float* x = in[c];
        float* y = out[c];
        float hp = outHp[c], lp = outLp[c];
        if (fold)
            // The fold's sines as a plain pass between the two filters.
            for (int start = 0; start < n; start += sendfx::maxRun)
            {
                // Each filter sample depends on the one before, so the filters get loops of their
                // own and leave the sine loop free of such dependence.
                const int m = std::min (sendfx::maxRun, n - start);
                float folded[sendfx::maxRun];
                for (int i = 0; i < m; ++i)
                    folded[i] = g * sendfx::highPass (hp, x[start + i], lowCut) + b;
                for (int i = 0; i < m; ++i)
                    folded[i] = inlinemath::sin (folded[i]);
                for (int i = 0; i < m; ++i)
                    y[start + i] = 0.6f * sendfx::lowPass (lp, folded[i] - o, tone);
            }
        else
            for (int i = 0; i < n; ++i)
                y[i] = 0.6f * sendfx::lowPass (lp, saturate (g * sendfx::highPass (hp, x[i], lowCut) + b) - o, tone);
        outHp[c] = hp;
        outLp[c] = lp;
    }
}

namespace
{
    // The bitcrusher's sample-and-hold clock: one random draw and one jittered step a sample; true when the
    // clock takes a new sample.
    struct CrushClock
    {
        // The step is the share of a hold period that passes per sample. Scaling by 48000 over the
        // rate keeps the hold rate the same in hertz: with p[0] = 0 it is 1 at 48 kHz and 0.5 at
        // 96 kHz.
        float step, jitter;

        explicit CrushClock (const float* p, float sampleRate)
            : step (std::pow (1.0f - 0.97f * p[0], 2.5f) * 48000.0f / sampleRate), jitter (0.7f * p[3])
        {
        }

        bool tick (uint32_t& x, float& phase) const noexcept
        {
            // The factor is 2^-32, which maps the 32-bit draw to 0..1. At full jitter the step is
            // then scaled by 0.3 to 1.7. The draw happens even at zero jitter, so the random
            // sequence depends only on the sample count.
            const float r = (float) nextRandom (x) * 2.3283064e-10f;
            phase += step * (1.0f + (2.0f * r - 1.0f) * jitter);
            if (phase < 1.0f)
                return false;
            // A step can exceed 1, so whole periods are dropped together: a phase of 2.3 leaves
            // 0.3 and still takes just one new sample.
            phase -= std::floor (phase);
            return true;
        }
    };
} // namespace

void SendFx::crusher (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const CrushClock clock (p, sampleRate);
    // The steps per unit fall from 65536 to 8. With 8, an input of 0.3 becomes round(2.4) / 8 =
    // 0.25.
    const float levels = std::exp2 (16.0f - 13.0f * p[1]);
    const float tone = sendfx::onePoleCoef (600.0f * std::exp2 (5.0f * p[2]), sampleRate);

    uint32_t x = rng;
    float phase = crushPhase, heldL = held[0], heldR = held[1], lpL = outLp[0], lpR = outLp[1];
    for (int i = 0; i < n; ++i)
    {
        if (clock.tick (x, phase))
        {
            heldL = std::round (inL[i] * levels) / levels;
            heldR = std::round (inR[i] * levels) / levels;
        }
        // The filter runs on every sample, not just on new ones, since it smooths the stairs of
        // the held value.
        outL[i] = sendfx::lowPass (lpL, heldL, tone);
        outR[i] = sendfx::lowPass (lpR, heldR, tone);
    }
    rng = x;
    crushPhase = phase;
    held[0] = heldL;
    held[1] = heldR;
    outLp[0] = lpL;
    outLp[1] = lpR;
}

// The clock runs on through silence; a new sample of silence holds 0.
void SendFx::idleCrusher (int n, const float* p) noexcept
{
    const CrushClock clock (p, sampleRate);
    uint32_t x = rng;
    float phase = crushPhase;
    bool resampled = false;
    // The tick has to stand left of the ||; the other way round, a first hit would stop the clock
    // and the random draws for the rest of the block.
    for (int i = 0; i < n; ++i)
        resampled = clock.tick (x, phase) || resampled;
    rng = x;
    crushPhase = phase;
    if (resampled)
        held[0] = held[1] = 0.0f;
}

void SendFx::resonator (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const float sr = sampleRate;
    const int note = 28 + sendfx::controlStep (p[0] * 48.0f, 48);
    // Note 69 is 440 Hz, so the lowest note, 28, is about 41.2 Hz. A comb with ratio 1 is then
    // about 1165 samples long at 48 kHz.
    const float hz = 440.0f * std::exp2 ((float) (note - 69) / 12.0f);
    const float* ratios = sendfx::resonatorChords[sendfx::controlStep (p[2] * 5.0f, 5)];

    float d[4];
    for (int k = 0; k < 4; ++k)
        d[k] = std::min (std::max (sr / (ratios[k] * hz), 2.0f), (float) (combs[k].mask - 4));

    // Stays between 0.8 and 0.995, below 1, so the ringing dies away however long it is set.
    const float g = 0.8f + 0.195f * p[1];
    const float c = std::clamp (0.85f * p[3], 0.0f, 0.9f);

    // Each comb reaches at least two samples back: a run shorter than the shortest comb is tapped, then
    // written.
    float lp[4] = { combLp[0], combLp[1], combLp[2], combLp[3] };
    for (int start = 0; start < n;)
    {
        const int m = sendfx::runLength (std::min ({ d[0], d[1], d[2], d[3] }), n - start);
        float rung[4][sendfx::maxRun];
        for (int k = 0; k < 4; ++k)
        {
            // The comb length is fixed for the call, so the tap gets a single time and the flag
            // that says so, not an array of times.
            tapLine (combs[k], d + k, true, rung[k], m);
            const float* x = k % 2 == 0 ? inL + start : inR + start;
            LineRun written (combs[k], m);
            for (int i = 0; i < m; ++i)
            {
                // The filtered tap replaces the raw one, so the feedback and the output below use
                // the same signal. Even combs take the left input and feed the left output, odd
                // ones the right.
                rung[k][i] = sendfx::lowPass (lp[k], rung[k][i], c);
                written[i] = saturate (x[i] + g * rung[k][i]);
            }
        }
        for (int i = 0; i < m; ++i)
        {
            outL[start + i] = 0.35f * (rung[0][i] + rung[2][i]);
            outR[start + i] = 0.35f * (rung[1][i] + rung[3][i]);
        }
        start += m;
    }
    std::copy (lp, lp + 4, combLp);
}
} // namespace trv
