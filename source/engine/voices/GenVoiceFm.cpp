// The FM voice: four sine operators in six algorithms with feedback, decays, pitch envelope, noise and click.
#include "engine/voices/GenVoice.h"

#include "engine/dsp/InlineMath.h"
#include "engine/dsp/VectorClones.h"
#include "engine/voices/VoiceMath.h"
#include "model/Instruments.h"

#include <algorithm>
#include <cmath>

namespace trv
{
namespace
{
using inlinemath::sin;
using inlinemath::sinSoon;
using voice::atLeast;
using voice::clampControl;

constexpr int kStretch = GenVoice::kStretch;
constexpr float kTwoPi = 6.28318530717959f;
// How many samples operator 4 runs ahead of operator 2 where it feeds it (algorithms 0 and 1).
constexpr int kLead = 2;

// What the operators read over a stretch: each operator's phase angles and envelope values, its level as
// a modulator (an index in radians) and as a carrier (at most 1), and the feedback depth.
struct Operators
{
    float angle[4][kStretch];
    float env[4][kStretch];
    float level[4], heard[4];
    float fb;
};

// The high-passed noise, drawn while the feedback chains run so that its own chain overlaps theirs.
struct Noise
{
    bool runs;
    float level;
    const float* env;
    Svf& filter;
    uint32_t& rng;
    float out[kStretch];
};

// An operator's self-feedback: its output o = sin (angle + fb x state) goes back into the state as
// state := (o x env + state) / 2. Each sample waits on the last one's sine, so the sine's offset
// g = fb x state runs alongside in double, g := o x fb x env / 2 + g / 2: the same terms but for
// rounding, with only two steps between one sine and the next.
struct Feedback
{
    float fb, state;
    double offset;

    [[gnu::always_inline]] float operator() (float angle, float env) noexcept
    {
        const double o = sinSoon ((double) angle + offset);
        offset = o * (0.5 * (double) (fb * env)) + 0.5 * offset;
        const float out = (float) o;
        state = (out * env + state) * 0.5f;
        return out;
    }
};

// The operators' sum over a stretch into v. The feedback operators run sample by sample, each waiting on
// its own previous sample; operator 4, and what it feeds in algorithms 0 and 1, go ahead of operator 2 so
// that the two chains overlap. The operators nothing waits on then run over the whole stretch.
template <int Algorithm>
TRV_VECTOR_CLONES void operatorSum (const Operators& op, Feedback& fed4, Feedback& fed2, Noise& noise, float* v,
                                    int count) noexcept
{
    const auto& a = op.angle;
    const auto& e = op.env;
    const float* const l = op.level;
    const float* const h = op.heard;
    float m2[kStretch], m3[kStretch], m4[kStretch];
    Feedback feedback4 = fed4, feedback2 = fed2;

    // Operator 4 of sample i, scaled as a modulator (or, in algorithm 5, as a carrier), and the noise.
    Svf nf = noise.filter;
    uint32_t x32 = noise.rng;
    auto op4 = [&] (int i) noexcept TRV_INLINE_LAMBDA {
        if (noise.runs)
            noise.out[i] = nf.step (voice::signedOf (voice::nextRandom (x32))).high * noise.level * noise.env[i];
        m4[i] = feedback4 (a[3][i], e[3][i]) * (Algorithm == 5 ? h[3] : l[3]) * e[3][i];
    };
    auto op2 = [&] (int i, float in2) noexcept TRV_INLINE_LAMBDA {
        m2[i] = feedback2 (a[1][i] + in2, e[1][i]) * l[1] * e[1][i];
    };

    if constexpr (Algorithm <= 1)
    {
        // Algorithm 0: 4 > 3 > 2 > 1, operator 3 a sample ahead of 2. Algorithm 1: 3 > 2 and 4 > 2, 2 > 1.
        auto op3 = [&] (int i) noexcept TRV_INLINE_LAMBDA {
            m3[i] = (float) sinSoon ((double) (a[2][i] + m4[i])) * l[2] * e[2][i];
        };
        if constexpr (Algorithm == 1)
            for (int i = 0; i < count; ++i)
                m3[i] = sin (a[2][i]) * l[2] * e[2][i];
        for (int i = 0; i < std::min (kLead, count); ++i)
            op4 (i);
        if (Algorithm == 0 && count > 0)
            op3 (0);
        for (int i = 0; i < count; ++i)
        {
            if (i + kLead < count)
                op4 (i + kLead);
            if (Algorithm == 0 && i + 1 < count)
                op3 (i + 1);
            op2 (i, Algorithm == 0 ? m3[i] : m3[i] + m4[i]);
        }
        for (int i = 0; i < count; ++i)
            v[i] = sin (a[0][i] + m2[i]) * h[0] * e[0][i];
    }
    else if constexpr (Algorithm <= 3)
    {
        for (int i = 0; i < count; ++i)
        {
            op4 (i);
            op2 (i, 0.0f);
        }
        if constexpr (Algorithm == 2) // 4 > 3, 3 > 1 and 2 > 1
            for (int i = 0; i < count; ++i)
            {
                const float mod3 = sin (a[2][i] + m4[i]) * l[2] * e[2][i];
                v[i] = sin (a[0][i] + mod3 + m2[i]) * h[0] * e[0][i];
            }
        else // 2 > 1 and 4 > 3, two carriers
            for (int i = 0; i < count; ++i)
                v[i] = sin (a[0][i] + m2[i]) * h[0] * e[0][i] + sin (a[2][i] + m4[i]) * h[2] * e[2][i];
    }
    else
    {
        for (int i = 0; i < count; ++i)
            op4 (i);
        if constexpr (Algorithm == 4) // 4 > 1, 4 > 2 and 4 > 3
            for (int i = 0; i < count; ++i)
                v[i] = sin (a[0][i] + m4[i]) * h[0] * e[0][i]
                       + 0.5f * (sin (a[1][i] + m4[i]) * h[1] * e[1][i] + sin (a[2][i] + m4[i]) * h[2] * e[2][i]);
        else // four carriers
            for (int i = 0; i < count; ++i)
                v[i] = sin (a[0][i]) * h[0] * e[0][i]
                       + 0.5f * (m4[i] + sin (a[1][i]) * h[1] * e[1][i] + sin (a[2][i]) * h[2] * e[2][i]);
    }
    noise.filter = nf;
    noise.rng = x32;
    fed4 = feedback4;
    fed2 = feedback2;
}

// The four operator phases, stepped side by side, four to a vector; each sample's angles go to op.
[[gnu::always_inline]] inline void stepPhases (double* phases, const double* perHz, const float* f, Operators& op,
                                               int count) noexcept
{
    using Lanes = double __attribute__ ((vector_size (32)));
    Lanes p = { phases[0], phases[1], phases[2], phases[3] };
    const Lanes step = { perHz[0], perHz[1], perHz[2], perHz[3] };
    for (int i = 0; i < count; ++i)
    {
        p += step * (double) f[i];
        p = p >= 1.0 ? p - 1.0 : p;
        const auto over = p >= 1.0; // a step of more than a cycle: only steep pitch sweeps get here
        if (over[0] | over[1] | over[2] | over[3])
            for (int k = 0; k < 4; ++k)
                p[k] -= std::floor (p[k]);
        for (int k = 0; k < 4; ++k)
            op.angle[k][i] = kTwoPi * (float) p[k];
    }
    for (int k = 0; k < 4; ++k)
        phases[k] = p[k];
}
} // namespace

TRV_VECTOR_CLONES void GenVoice::renderFm (float* out, int n) noexcept
{
    const float fs = rate;
    const float r = freq / def->freq;

    const int algorithm = voice::roundControl (ctrl[0], 0, 5);
    Operators op;
    double perHz[4];
    float opFactor[4];
    for (int k = 0; k < 4; ++k)
    {
        perHz[k] = (double) clampControl (ctrl[1 + k], 0.1f, 32.0f) / (double) fs;
        op.level[k] = clampControl (ctrl[5 + k], 0.0f, 12.0f);
        op.heard[k] = std::min (op.level[k], 1.0f);
        opFactor[k] = opDecay[k] (ctrl[9 + k] * decayScale, fs);
    }
    op.fb = clampControl (ctrl[13], 0.0f, 2.0f) * 1.4f;
    const float pitchAmt = voice::pitchDepth (ctrl[14]);
    const float pitchFactor = pitchDecay (ctrl[15], fs);
    const float noiseLevel = clampControl (ctrl[16], 0.0f, 2.0f);
    const float noiseFactor = noiseDecay (ctrl[17] * decayScale, fs);
    const float clickLevel = atLeast (ctrl[19], 0.0f);
    const float clickFactor = clickDecay (0.004f, fs);
    const bool noiseRuns = noiseLevel > 0.0f;
    if (noiseRuns)
        noiseSvf.design (atLeast (ctrl[18], 100.0f) * r, 1.802f, fs);

    // The feedback offsets go on from the last call's unless the depth has moved.
    if (op.fb != fbOffsetDepth)
    {
        fbOffset4 = (double) op.fb * fb4;
        fbOffset2 = (double) op.fb * fb2;
    }
    Feedback feedback4 { op.fb, fb4, fbOffset4 }, feedback2 { op.fb, fb2, fbOffset2 };

    Stretch s;
    for (int done = 0; nextStretch (out, n, done, s);)
    {
        const int count = s.count;

        // Envelopes, each at its value before the sample's own decay step.
        float pitchAt[kStretch], clickAt[kStretch], noiseAt[kStretch];
        {
            float pe = pitchEnv, ce = clickEnv, ne = noiseEnv;
            float oe[4] = { opEnv[0], opEnv[1], opEnv[2], opEnv[3] };
            for (int i = 0; i < count; ++i)
            {
                pitchAt[i] = pe;
                clickAt[i] = ce;
                noiseAt[i] = ne;
                pe *= pitchFactor;
                ce *= clickFactor;
                for (int k = 0; k < 4; ++k)
                    op.env[k][i] = oe[k];
                if (i >= s.decayFrom)
                {
                    ne *= noiseFactor;
                    for (int k = 0; k < 4; ++k)
                        oe[k] *= opFactor[k];
                }
            }
            pitchEnv = pe;
            clickEnv = ce;
            noiseEnv = ne;
            std::copy (oe, oe + 4, opEnv);
        }

        float f[kStretch];
        if (pitchAmt != 0.0f)
            for (int i = 0; i < count; ++i)
                f[i] = freq * inlinemath::exp2 (pitchAt[i] * pitchAmt / 12.0f);
        else
            std::fill_n (f, count, freq);
        stepPhases (opPhase, perHz, f, op, count);

        float v[kStretch];
        Noise noise { noiseRuns, noiseLevel, noiseAt, noiseSvf, rng, {} };
        switch (algorithm)
        {
            case 0: operatorSum<0> (op, feedback4, feedback2, noise, v, count); break;
            case 1: operatorSum<1> (op, feedback4, feedback2, noise, v, count); break;
            case 2: operatorSum<2> (op, feedback4, feedback2, noise, v, count); break;
            case 3: operatorSum<3> (op, feedback4, feedback2, noise, v, count); break;
            case 4: operatorSum<4> (op, feedback4, feedback2, noise, v, count); break;
            default: operatorSum<5> (op, feedback4, feedback2, noise, v, count); break;
        }
        if (noiseRuns)
            for (int i = 0; i < count; ++i)
                v[i] += noise.out[i];

        for (int i = 0; i < count; ++i)
            s.dest[i] += (clickAt[i] * clickLevel + v[i]) * s.gain[i];
    }
    fb4 = feedback4.state;
    fb2 = feedback2.state;
    fbOffset4 = feedback4.offset;
    fbOffset2 = feedback2.offset;
    fbOffsetDepth = op.fb;

    if (active && stage == 2)
    {
        // What the carriers of the algorithm still sound.
        float remaining = op.heard[0] * opEnv[0] + (noiseRuns ? noiseEnv : 0.0f);
        if (algorithm >= 3)
            remaining += op.heard[2] * opEnv[2];
        if (algorithm >= 4)
            remaining += op.heard[1] * opEnv[1];
        if (algorithm >= 5)
            remaining += op.heard[3] * opEnv[3];
        if (remaining < 0.0001f)
            active = false;
    }
}
} // namespace trv
