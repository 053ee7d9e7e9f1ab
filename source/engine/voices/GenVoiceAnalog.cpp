// The Analog, Analog FM and Virtual Analog voices: three oscillators, a metal source, noise bursts, click.
#include "engine/voices/GenVoice.h"

#include "engine/voices/AnalogTables.h"
#include "engine/dsp/InlineMath.h"
#include "engine/dsp/Saturator.h"
#include "engine/dsp/VectorClones.h"
#include "engine/voices/VoiceMath.h"
#include "model/Instruments.h"

#include <algorithm>
#include <cmath>

namespace trv
{
namespace
{
using voice::atLeast;
using voice::clampControl;
using voice::roundControl;
using inlinemath::select;

constexpr int32_t kVirtualAnalog = 2;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kHalfMaxStep = 0.45f;
constexpr int kStretch = GenVoice::kStretch;

// Phases that run past a cycle keep only their fraction: a step may exceed a whole cycle.
inline double wrap (double p) noexcept
{
    return (p >= 1.0 || p < 0.0) ? p - std::floor (p) : p;
}

// The width of an oscillator's band-limiting corrections: its step, at most kHalfMaxStep (NaN passes).
inline float stepWidth (float inc) noexcept
{
    const float a = std::fabs (inc);
    return select (kHalfMaxStep < a, kHalfMaxStep, a);
}

// Polynomial correction of a unit step at phase 0, spread over one step dt on each side. Both sides are
// computed and one is chosen, so that loops over the waves vectorise.
inline float blep (float p, float dt) noexcept
{
    const float tAfter = p / dt;
    const float tBefore = (p - 1.0f) / dt;
    const bool valid = dt > 0.0f;
    const float after = 2.0f * tAfter - tAfter * tAfter - 1.0f;
    const float before = tBefore * tBefore + 2.0f * tBefore + 1.0f;
    return select (valid & (p < dt), after, select (valid & (p > 1.0f - dt), before, 0.0f));
}

// Oscillator waves 0 sine, 1 triangle, 2 saw, 3 pulse; saw and pulse are band-limited by blep.
template <int Wave>
inline float oscWave (double phase, float dt, float pw) noexcept
{
    const float p = (float) phase;
    if constexpr (Wave == 0)
        return inlinemath::sin (kTwoPi * p);
    else if constexpr (Wave == 1)
        return select (p < 0.25f, 4.0f * p, select (p < 0.75f, 2.0f - 4.0f * p, 4.0f * p - 4.0f));
    else if constexpr (Wave == 2)
        return 2.0f * p - 1.0f - blep (p, dt);
    else
    {
        const float q0 = p + 1.0f - pw;
        const float q = select (q0 >= 1.0f, q0 - 1.0f, q0);
        return select (p < pw, 1.0f, -1.0f) + blep (p, dt) - blep (q, dt);
    }
}

inline float oscWave (int wave, double phase, float dt, float pw) noexcept
{
    switch (wave)
    {
        case 0: return oscWave<0> (phase, dt, pw);
        case 1: return oscWave<1> (phase, dt, pw);
        case 2: return oscWave<2> (phase, dt, pw);
        default: return oscWave<3> (phase, dt, pw);
    }
}

// The modulation oscillator's waves: sine, self-modulated sine, driven sine, held random steps.
template <int Wave>
inline float modWave (double phase, float held) noexcept
{
    if constexpr (Wave == 3)
        return held;
    const float s = inlinemath::sin (kTwoPi * (float) phase);
    if constexpr (Wave == 0)
        return s;
    else if constexpr (Wave == 1)
        return inlinemath::sin (kTwoPi * (float) phase + 2.5f * s);
    else
        return saturate (4.0f * s);
}

// Inlined into the callers so that their vector copies vectorise these loops too.
template <int Wave>
[[gnu::always_inline]] inline void modWaves (const double* phases, const float* held, float* o3, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        o3[i] = modWave<Wave> (phases[i], held[i]);
}

TRV_VECTOR_CLONES void modWaves (int wave, const double* phases, const float* held, float* o3, int count) noexcept
{
    switch (wave)
    {
        case 0: modWaves<0> (phases, held, o3, count); break;
        case 1: modWaves<1> (phases, held, o3, count); break;
        case 2: modWaves<2> (phases, held, o3, count); break;
        default: modWaves<3> (phases, held, o3, count); break;
    }
}

// A phase stepped by inc[i] per sample, each sample's phase kept: the serial part of an oscillator, so
// that its waves can then be evaluated side by side.
inline void advance (double& phase, const float* inc, double* phases, int count) noexcept
{
    double p = phase;
    for (int i = 0; i < count; ++i)
    {
        p = wrap (p + inc[i]);
        phases[i] = p;
    }
    phase = p;
}

template <int Wave>
[[gnu::always_inline]] inline void oscWaves (const double* phases, const float* inc, float pw, float* w,
                                             int count) noexcept
{
    for (int i = 0; i < count; ++i)
        w[i] = oscWave<Wave> (phases[i], stepWidth (inc[i]), pw);
}

// An oscillator over a stretch: its phase steps by inc[i]; its wave goes to w.
TRV_VECTOR_CLONES void runOscillator (int wave, double& phase, const float* inc, float pw, float* w, int count) noexcept
{
    double phases[kStretch];
    advance (phase, inc, phases, count);
    switch (wave)
    {
        case 0: oscWaves<0> (phases, inc, pw, w, count); break;
        case 1: oscWaves<1> (phases, inc, pw, w, count); break;
        case 2: oscWaves<2> (phases, inc, pw, w, count); break;
        default: oscWaves<3> (phases, inc, pw, w, count); break;
    }
}

// The phase chains of several voices, stepped in one loop so that they overlap.
template <int Voices>
[[gnu::always_inline]] inline void advanceVoices (double* const* phases, const float (*inc)[kStretch],
                                                  double (*at)[kStretch], int count) noexcept
{
    double p[Voices];
    for (int j = 0; j < Voices; ++j)
        p[j] = *phases[j];
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < Voices; ++j)
        {
            p[j] = wrap (p[j] + inc[j][i]);
            at[j][i] = p[j];
        }
    for (int j = 0; j < Voices; ++j)
        *phases[j] = p[j];
}

// Oscillator 1's voices over a stretch, voice j stepping by ratios[j] x step[i]; their waves sum into a.
TRV_VECTOR_CLONES void runVoices (int wave, double* const* phases, const float* ratios, int voices, const float* step,
                                  float pw, float* a, int count) noexcept
{
    float inc[4][kStretch];
    double at[4][kStretch];
    for (int j = 0; j < voices; ++j)
        for (int i = 0; i < count; ++i)
            inc[j][i] = ratios[j] * step[i];
    switch (voices)
    {
        case 2: advanceVoices<2> (phases, inc, at, count); break;
        case 3: advanceVoices<3> (phases, inc, at, count); break;
        default: advanceVoices<4> (phases, inc, at, count); break;
    }

    float w[kStretch];
    for (int j = 0; j < voices; ++j)
    {
        float* const to = j == 0 ? a : w;
        switch (wave)
        {
            case 0: oscWaves<0> (at[j], inc[j], pw, to, count); break;
            case 1: oscWaves<1> (at[j], inc[j], pw, to, count); break;
            case 2: oscWaves<2> (at[j], inc[j], pw, to, count); break;
            default: oscWaves<3> (at[j], inc[j], pw, to, count); break;
        }
        if (j > 0)
            for (int i = 0; i < count; ++i)
                a[i] += w[i];
    }
}

// Frequency ratios of oscillator 1's voices: unison (one, or three when detuned) or a chord row.
int oscillatorRatios (int chord, float detune, float ratios[4]) noexcept
{
    if (chord == 0)
    {
        ratios[0] = 1.0f;
        if (detune <= 0.01f)
            return 1;
        ratios[1] = 1.0f + 0.018f * detune;
        ratios[2] = 1.0f - 0.017f * detune;
        return 3;
    }
    const float e = 0.006f * detune;
    int count = 0;
    for (int k = 0; k < 4 && kChordTab[chord][k] >= 0; ++k, ++count)
        ratios[k] = ((k % 2) == 0 ? 1.0f - e : 1.0f + e) * std::exp2 ((float) kChordTab[chord][k] / 12.0f);
    return count;
}
} // namespace

void GenVoice::setUpAnalog() noexcept
{
    clapLeft = roundControl (ctrl[23], 1, 8) - 1;
    clapDelay = rate * atLeast (ctrl[24], 0.001f);
}

TRV_VECTOR_CLONES void GenVoice::renderAnalog (float* out, int n) noexcept
{
    const float fs = rate;
    const float r = freq / def->freq;

    const int wave1 = roundControl (ctrl[0], 0, 3);
    const float level1 = atLeast (ctrl[1], 0.0f);
    const int wave2 = roundControl (ctrl[2], 0, 3);
    const float level2 = atLeast (ctrl[3], 0.0f);
    const float pulseWidth = clampControl (ctrl[5], 0.05f, 0.95f);
    const bool sync = ctrl[6] > 0.5f;
    const float fm2to1 = atLeast (ctrl[7], 0.0f);
    const float metalLevel = clampControl (ctrl[8], 0.0f, 1.5f);
    const float noiseLevel = clampControl (ctrl[10], 0.0f, 2.0f);
    const int noiseMode = roundControl (ctrl[11], 0, 2);
    const float noiseRes = clampControl (ctrl[13], 0.0f, 0.95f);
    const float level3 = clampControl (ctrl[14], 0.0f, 1.5f);
    const int wave3 = roundControl (ctrl[15], 0, 3);
    const float ratio3 = clampControl (ctrl[16], 0.1f, 16.0f);
    const float fm3 = atLeast (ctrl[17], 0.0f);
    const float pitchAmt = ctrl[18];
    const float clickLevel = atLeast (ctrl[20], 0.0f);
    const float clapGap = atLeast (ctrl[24], 0.001f);
    const float drive = clampControl (ctrl[25], 0.0f, 2.0f);
    const bool pitchToNoise = ctrl[29] > 0.5f;

    // 1-2. Base frequency (Analog kinds detune each hit by up to 4 cents) and oscillator 2's ratio.
    const float f0 = engine == kVirtualAnalog ? freq : freq * hitDetune (4.0f * detuneRand / 1200.0f);
    const float m2 = osc2Ratio (ctrl[4] / 12.0f);

    // 3. Decays.
    const float pitchFactor = pitchDecay (ctrl[19], fs);
    const float fmFactor = fmDecay (2.5f * ctrl[19] + 0.01f, fs);
    const float clickFactor = clickDecay (0.004f, fs);
    const float ampFactor = ampDecay (ctrl[21] * decayScale, fs);
    const float noiseFactor = noiseDecay (ctrl[22] * decayScale, fs);
    const float burstFactor = burstDecay (std::max (1.2f * clapGap, 0.004f), fs);

    // 4. Oscillator 1's voices.
    const int chord = roundControl (ctrl[27], 0, 7);
    const float detune = clampControl (ctrl[26], 0.0f, 1.0f);
    if (chord != voiceRatios.chord || detune != voiceRatios.detune)
    {
        voiceRatios.chord = chord;
        voiceRatios.detune = detune;
        voiceRatios.count = oscillatorRatios (chord, detune, voiceRatios.ratios);
    }
    const float* const ratios = voiceRatios.ratios;
    const int numVoices = voiceRatios.count;
    const float voiceGain = 1.0f / std::sqrt ((float) numVoices);

    // 5-7. Filters, designed once per call and following the note.
    float noiseCut = atLeast (ctrl[12], 40.0f) * r;
    if (pitchToNoise)
        noiseCut *= std::exp2 (pitchEnv * pitchAmt / 12.0f);
    noiseSvf.design (noiseCut, 2.0f - 1.98f * noiseRes, fs);
    metalSvf.design (atLeast (ctrl[9], 200.0f) * r, 1.604f, fs);
    const float hpCut = ctrl[28] * r;
    const bool outputHighPass = hpCut > 30.0f;
    if (outputHighPass)
        hpSvf.design (hpCut, 2.0f, fs);

    // 8. Drive.
    const float preGain = 6.0f * drive + 1.0f;
    const float normaliser = 1.0f / saturate (preGain);
    const bool plainSum = engine == kVirtualAnalog;

    // 9. Which sources run.
    const bool osc3Runs = fm3 > 0.0f || level3 > 0.0f;
    const bool osc2Runs = fm2to1 > 0.0f || level2 > 0.0f || sync;
    const bool oscRuns = level1 + level2 + level3 > 0.0f;
    const bool pitchMoves = ! pitchToNoise && pitchAmt != 0.0f;
    const bool metalRuns = metalLevel > 0.0f;
    const bool noiseRuns = noiseLevel > 0.0f;

    double metalInc[6] {};
    if (metalRuns)
        for (int k = 0; k < 6; ++k)
            metalInc[k] = (double) (freq * 0.5f * kMetalRatios[k] / fs);
    const float noiseGain = noiseMode == 1 ? 2.0f * noiseRes + 1.0f : 1.0f;

    // The call runs stage by stage over stretches of up to kStretch samples, each stage a plain loop
    // whose choices (waves, which sources run) are made once outside it. Every sample sees the same
    // arithmetic, in the same order, as a loop doing all stages per sample would.
    Stretch s;
    for (int done = 0; nextStretch (out, n, done, s);)
    {
        float* const dest = s.dest;
        const float* const gain = s.gain;
        const int count = s.count, decayFrom = s.decayFrom;

        // Envelopes, each at its value before the sample's own decay step. Without oscillator 3 the noise
        // takes every random draw, so its draws run here too: the two chains overlap.
        float pitchAt[kStretch], fmAt[kStretch], clickAt[kStretch], ampAt[kStretch], noiseAt[kStretch];
        float noiseRaw[kStretch];
        const bool noiseAhead = noiseRuns && ! osc3Runs;
        {
            float pe = pitchEnv, fe = fmEnv, ce = clickEnv, ae = ampEnv, ne = noiseEnv, delay = clapDelay;
            int32_t bursts = clapLeft;
            uint32_t x32 = rng;
            for (int i = 0; i < count; ++i)
            {
                if (noiseAhead)
                    noiseRaw[i] = voice::signedOf (voice::nextRandom (x32));
                pitchAt[i] = pe;
                fmAt[i] = fe;
                clickAt[i] = ce;
                ampAt[i] = ae;
                noiseAt[i] = ne;
                pe *= pitchFactor;
                fe *= fmFactor;
                ce *= clickFactor;
                if (i >= decayFrom)
                    ae *= ampFactor;
                if (bursts > 0)
                {
                    ne *= burstFactor;
                    delay -= 1.0f;
                    if (delay <= 0.0f)
                    {
                        ne = 1.0f;
                        --bursts;
                        delay = clapGap * fs;
                    }
                }
                else if (i >= decayFrom)
                    ne *= noiseFactor;
            }
            pitchEnv = pe;
            fmEnv = fe;
            clickEnv = ce;
            ampEnv = ae;
            noiseEnv = ne;
            clapDelay = delay;
            clapLeft = bursts;
            rng = x32;
        }

        float f[kStretch];
        if (pitchMoves)
            for (int i = 0; i < count; ++i)
                f[i] = f0 * inlinemath::exp2 (pitchAt[i] * pitchAmt / 12.0f);
        else
            std::fill_n (f, count, f0);

        // Oscillator 3's phase, and then the random draws in the order a per-sample loop takes them: the
        // held step at a wrap of oscillator 3, then the noise sample.
        float o3[kStretch];
        if (osc3Runs)
        {
            uint32_t x32 = rng;
            double p3 = phase3;
            float held = shValue;
            double p3At[kStretch];
            float heldAt[kStretch];
            for (int i = 0; i < count; ++i)
            {
                p3 += ratio3 * f[i] / fs;
                if (p3 >= 1.0)
                {
                    p3 = wrap (p3);
                    held = voice::signedOf (voice::nextRandom (x32));
                }
                p3At[i] = p3;
                heldAt[i] = held;
                if (noiseRuns)
                    noiseRaw[i] = voice::signedOf (voice::nextRandom (x32));
            }
            rng = x32;
            phase3 = p3;
            shValue = held;
            modWaves (wave3, p3At, heldAt, o3, count);
        }
        else
        {
            std::fill_n (o3, count, 0.0f);
        }

        // Oscillators 2 and 1. Hard sync restarts oscillator 2 from oscillator 1 within the sample,
        // so with sync both run in one loop.
        float o2[kStretch], osc[kStretch];
        if (oscRuns && level1 > 0.0f && sync)
        {
            double p1 = phase, p2 = phase2;
            float last2 = out2;
            for (int i = 0; i < count; ++i)
            {
                if (osc2Runs)
                {
                    const float inc2 = (fmAt[i] * fm3 * o3[i] * 0.5f + 1.0f) * m2 * f[i] / fs;
                    p2 = wrap (p2 + inc2);
                    last2 = oscWave (wave2, p2, stepWidth (inc2), pulseWidth);
                }
                o2[i] = last2;
                const float step = f[i] / fs * ((fm2to1 * last2 + fm3 * o3[i]) * fmAt[i] + 1.0f);
                const float inc = ratios[0] * step;
                p1 += inc;
                if (p1 >= 1.0)
                {
                    p1 = wrap (p1);
                    p2 = p1 * m2;
                }
                else if (p1 < 0.0)
                    p1 = wrap (p1);
                float a = oscWave (wave1, p1, stepWidth (inc), pulseWidth);
                for (int j = 1; j < numVoices; ++j)
                {
                    const float incj = ratios[j] * step;
                    double& pj = unisonPhase[j - 1];
                    pj = wrap (pj + incj);
                    a += oscWave (wave1, pj, stepWidth (incj), pulseWidth);
                }
                a *= voiceGain;
                osc[i] = (o3[i] * level3 + a * level1 + last2 * level2) * ampAt[i];
            }
            phase = p1;
            phase2 = p2;
            out2 = last2;
        }
        else
        {
            if (osc2Runs)
            {
                float inc2[kStretch];
                for (int i = 0; i < count; ++i)
                    inc2[i] = (fmAt[i] * fm3 * o3[i] * 0.5f + 1.0f) * m2 * f[i] / fs;
                runOscillator (wave2, phase2, inc2, pulseWidth, o2, count);
                if (count > 0)
                    out2 = o2[count - 1];
            }
            else
            {
                std::fill_n (o2, count, out2);
            }

            if (oscRuns)
            {
                float a[kStretch];
                if (level1 > 0.0f)
                {
                    float step[kStretch];
                    for (int i = 0; i < count; ++i)
                        step[i] = f[i] / fs * ((fm2to1 * o2[i] + fm3 * o3[i]) * fmAt[i] + 1.0f);
                    if (numVoices == 1)
                    {
                        float inc[kStretch];
                        for (int i = 0; i < count; ++i)
                            inc[i] = ratios[0] * step[i];
                        runOscillator (wave1, phase, inc, pulseWidth, a, count);
                    }
                    else
                    {
                        double* const phases[4] = { &phase, &unisonPhase[0], &unisonPhase[1], &unisonPhase[2] };
                        runVoices (wave1, phases, ratios, numVoices, step, pulseWidth, a, count);
                    }
                    for (int i = 0; i < count; ++i)
                        a[i] *= voiceGain;
                }
                else
                {
                    std::fill_n (a, count, 0.0f);
                }
                for (int i = 0; i < count; ++i)
                    osc[i] = (o3[i] * level3 + a[i] * level1 + o2[i] * level2) * ampAt[i];
            }
            else
            {
                std::fill_n (osc, count, 0.0f);
            }
        }

        // The metal squares ahead of the filters: the six phases depend only on themselves, so they step
        // side by side, four to a vector; two idle lanes stand at 0.75, where they never wrap or count.
        float squares[kStretch];
        if (metalRuns)
        {
            using Lanes = double __attribute__ ((vector_size (32)));
            Lanes low = { metalPhase[0], metalPhase[1], metalPhase[2], metalPhase[3] };
            Lanes high = { metalPhase[4], metalPhase[5], 0.75, 0.75 };
            const Lanes lowInc = { metalInc[0], metalInc[1], metalInc[2], metalInc[3] };
            const Lanes highInc = { metalInc[4], metalInc[5], 0.0, 0.0 };
            // Each phase steps by less than a cycle (the played frequency is at most 0.45 x rate), so
            // one subtraction wraps it; the squares sum to an even whole number from -6 to 6.
            for (int i = 0; i < count; ++i)
            {
                low += lowInc;
                high += highInc;
                low = low >= 1.0 ? low - 1.0 : low;
                high = high >= 1.0 ? high - 1.0 : high;
                const auto up = (low < 0.5) + (high < 0.5); // -1 per phase in its first half
                squares[i] = (float) (-2 * (int) (up[0] + up[1] + up[2] + up[3]) - 6);
            }
            for (int k = 0; k < 4; ++k)
                metalPhase[k] = low[k];
            metalPhase[4] = high[0];
            metalPhase[5] = high[1];
        }

        float x[kStretch];
        for (int i = 0; i < count; ++i)
            x[i] = clickAt[i] * clickLevel + osc[i];

        // The metal and noise filters each wait on their own previous sample; one loop runs both so
        // that their chains overlap.
        if (metalRuns && noiseRuns)
        {
            Svf mf = metalSvf, nf = noiseSvf;
            for (int i = 0; i < count; ++i)
            {
                const float metal = mf.step (squares[i] / 6.0f).high * metalLevel * noiseAt[i] * 1.6f;
                const SvfOut o = nf.step (noiseRaw[i]);
                const float filtered = noiseMode == 0 ? o.low : (noiseMode == 1 ? o.band : o.high);
                x[i] = (x[i] + metal) + filtered * noiseGain * noiseLevel * noiseAt[i];
            }
            metalSvf = mf;
            noiseSvf = nf;
        }
        else if (metalRuns)
        {
            Svf mf = metalSvf;
            for (int i = 0; i < count; ++i)
                x[i] += mf.step (squares[i] / 6.0f).high * metalLevel * noiseAt[i] * 1.6f;
            metalSvf = mf;
        }
        else if (noiseRuns)
        {
            Svf nf = noiseSvf;
            for (int i = 0; i < count; ++i)
            {
                const SvfOut o = nf.step (noiseRaw[i]);
                const float filtered = noiseMode == 0 ? o.low : (noiseMode == 1 ? o.band : o.high);
                x[i] += filtered * noiseGain * noiseLevel * noiseAt[i];
            }
            noiseSvf = nf;
        }

        if (drive > 0.0f)
            for (int i = 0; i < count; ++i)
                x[i] = saturate (x[i] * preGain) * normaliser;
        else if (! plainSum)
            for (int i = 0; i < count; ++i)
                x[i] = saturate (x[i]);

        if (outputHighPass)
        {
            Svf hf = hpSvf;
            for (int i = 0; i < count; ++i)
                x[i] = hf.step (x[i]).high;
            hpSvf = hf;
        }

        for (int i = 0; i < count; ++i)
            dest[i] += x[i] * gain[i];
    }
    if (s.releaseEnded)
        return;

    if (stage == 2 && clapLeft <= 0)
    {
        const float remaining = clickLevel * clickEnv + (oscRuns ? ampEnv : 0.0f)
                                + (metalLevel + noiseLevel > 0.0f ? noiseEnv : 0.0f);
        if (remaining < 0.0001f)
            active = false;
    }
}

} // namespace trv
