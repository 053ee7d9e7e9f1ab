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
    bool runs = false;
    float level = 0.0f;
    const float* env;
    Svf& filter;
    uint32_t& rng;
    float out[kStretch]; // written before it is read, stretch by stretch

    Noise (const float* envelope, Svf& noiseFilter, uint32_t& state) noexcept
        : env (envelope), filter (noiseFilter), rng (state)
    {
    }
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
        return take (sinSoon ((double) angle + offset), env);
    }

    // The sine's argument, for a sine taken elsewhere.
    [[gnu::always_inline]] double argument (float angle) const noexcept { return (double) angle + offset; }

    // The output o of the sine of argument(): the state moves on.
    [[gnu::always_inline]] float take (double o, float env) noexcept
    {
        offset = o * (0.5 * (double) (fb * env)) + 0.5 * offset;
        const float out = (float) o;
        state = (out * env + state) * 0.5f;
        return out;
    }
};

// What the operators of one voice read and write over a stretch.
struct ChainWork
{
    Operators op;
    Feedback feedback4, feedback2;
    Noise noise;
    float v[kStretch];
    int count = 0;

    // The buffers are written before they are read, stretch by stretch: nothing is cleared here.
    ChainWork (const float* noiseEnv, Svf& noiseFilter, uint32_t& rng) noexcept : noise (noiseEnv, noiseFilter, rng)
    {
    }
};

// One voice's operators over a stretch. The feedback operators run sample by sample, each waiting on its
// own previous sample; operator 4, and what it feeds in algorithms 0 and 1, go ahead of operator 2 so that
// the chains overlap, and where two or three of them have a sample to take at once, one call of the lanes'
// sine serves them all, each lane computing what the scalar sine would. The operators nothing waits on
// then run over the whole stretch.
template <int Algorithm>
struct OperatorChains
{
    const Operators& op;
    Feedback& fed4;
    Feedback& fed2;
    Noise& noise;
    float* const v;
    const int count;
    Feedback feedback4 = fed4, feedback2 = fed2;
    Svf nf = noise.filter;
    uint32_t x32 = noise.rng;
    float m2[kStretch], m3[kStretch], m4[kStretch];

    explicit OperatorChains (ChainWork& w) noexcept
        : op (w.op), fed4 (w.feedback4), fed2 (w.feedback2), noise (w.noise), v (w.v), count (w.count)
    {
    }

    // How many steps take the lanes' sine; the rest of the samples follow in finish.
    int steps() const noexcept { return Algorithm <= 1 ? std::max (count - kLead, 0) : count; }

    // The noise of sample i, drawn alongside operator 4.
    [[gnu::always_inline]] void noiseOf (int i) noexcept
    {
        if (noise.runs)
            noise.out[i] = nf.step (voice::signedOf (voice::nextRandom (x32))).high * noise.level * noise.env[i];
    }

    // Operator 4 of sample i, scaled as a modulator (or, in algorithm 5, as a carrier), from its sine o.
    [[gnu::always_inline]] void take4 (int i, double o) noexcept
    {
        m4[i] = feedback4.take (o, op.env[3][i]) * (Algorithm == 5 ? op.heard[3] : op.level[3]) * op.env[3][i];
    }

    [[gnu::always_inline]] void op4 (int i) noexcept
    {
        noiseOf (i);
        take4 (i, sinSoon (feedback4.argument (op.angle[3][i])));
    }

    [[gnu::always_inline]] void take2 (int i, double o) noexcept
    {
        m2[i] = feedback2.take (o, op.env[1][i]) * op.level[1] * op.env[1][i];
    }

    [[gnu::always_inline]] void take3 (int i, double o) noexcept { m3[i] = (float) o * op.level[2] * op.env[2][i]; }

    // What modulates operator 2 in algorithms 0 and 1, and operator 3's sine's argument in algorithm 0.
    [[gnu::always_inline]] float in2 (int i) const noexcept { return Algorithm == 0 ? m3[i] : m3[i] + m4[i]; }
    [[gnu::always_inline]] double argument3 (int i) const noexcept { return (double) (op.angle[2][i] + m4[i]); }

    // Algorithm 0: 4 > 3 > 2 > 1, operator 3 a sample ahead of 2. Algorithm 1: 3 > 2 and 4 > 2, 2 > 1.
    [[gnu::always_inline]] void begin() noexcept
    {
        if constexpr (Algorithm <= 1)
        {
            if constexpr (Algorithm == 1)
                for (int i = 0; i < count; ++i)
                    m3[i] = sin (op.angle[2][i]) * op.level[2] * op.env[2][i];
            for (int i = 0; i < std::min (kLead, count); ++i)
                op4 (i);
            if (Algorithm == 0 && count > 0)
                take3 (0, sinSoon (argument3 (0)));
        }
    }

    [[gnu::always_inline]] void step (int i) noexcept
    {
        using inlinemath::Lanes;
        if constexpr (Algorithm <= 1)
        {
            const int ahead = i + kLead;
            noiseOf (ahead);
            const Lanes angles = { feedback4.argument (op.angle[3][ahead]), Algorithm == 0 ? argument3 (i + 1) : 0.0,
                                   feedback2.argument (op.angle[1][i] + in2 (i)), 0.0 };
            Lanes o;
            sinSoon (angles, o);
            take4 (ahead, o[0]);
            if constexpr (Algorithm == 0)
                take3 (i + 1, o[1]);
            take2 (i, o[2]);
        }
        else if constexpr (Algorithm <= 3)
        {
            noiseOf (i);
            const Lanes angles = { feedback4.argument (op.angle[3][i]), 0.0,
                                   feedback2.argument (op.angle[1][i] + 0.0f), 0.0 };
            Lanes o;
            sinSoon (angles, o);
            take4 (i, o[0]);
            take2 (i, o[2]);
        }
        else
        {
            op4 (i);
        }
    }

    // The samples left after the steps, then the carriers into v; the states go back.
    [[gnu::always_inline]] void finish() noexcept
    {
        const auto& a = op.angle;
        const auto& e = op.env;
        const float* const l = op.level;
        const float* const h = op.heard;
        if constexpr (Algorithm <= 1)
        {
            for (int i = steps(); i < count; ++i)
            {
                if (Algorithm == 0 && i + 1 < count)
                    take3 (i + 1, sinSoon (argument3 (i + 1)));
                take2 (i, sinSoon (feedback2.argument (a[1][i] + in2 (i))));
            }
            for (int i = 0; i < count; ++i)
                v[i] = sin (a[0][i] + m2[i]) * h[0] * e[0][i];
        }
        else if constexpr (Algorithm == 2) // 4 > 3, 3 > 1 and 2 > 1
            for (int i = 0; i < count; ++i)
            {
                const float mod3 = sin (a[2][i] + m4[i]) * l[2] * e[2][i];
                v[i] = sin (a[0][i] + mod3 + m2[i]) * h[0] * e[0][i];
            }
        else if constexpr (Algorithm == 3) // 2 > 1 and 4 > 3, two carriers
            for (int i = 0; i < count; ++i)
                v[i] = sin (a[0][i] + m2[i]) * h[0] * e[0][i] + sin (a[2][i] + m4[i]) * h[2] * e[2][i];
        else if constexpr (Algorithm == 4) // 4 > 1, 4 > 2 and 4 > 3
            for (int i = 0; i < count; ++i)
                v[i] = sin (a[0][i] + m4[i]) * h[0] * e[0][i]
                       + 0.5f * (sin (a[1][i] + m4[i]) * h[1] * e[1][i] + sin (a[2][i] + m4[i]) * h[2] * e[2][i]);
        else // four carriers
            for (int i = 0; i < count; ++i)
                v[i] = sin (a[0][i]) * h[0] * e[0][i]
                       + 0.5f * (m4[i] + sin (a[1][i]) * h[1] * e[1][i] + sin (a[2][i]) * h[2] * e[2][i]);
        noise.filter = nf;
        noise.rng = x32;
        fed4 = feedback4;
        fed2 = feedback2;
    }
};

// The operators' sum of one voice's stretch into its v, or of two voices' stretches together: the chains of
// two voices don't wait on each other, so their steps interleave. Flattened: every sine and filter inline.
template <int Algorithm>
[[gnu::flatten]] TRV_VECTOR_CLONES void operatorSums (ChainWork& first, ChainWork* second) noexcept
{
    OperatorChains<Algorithm> a (first);
    a.begin();
    if (second == nullptr)
    {
        for (int i = 0; i < a.steps(); ++i)
            a.step (i);
    }
    else
    {
        OperatorChains<Algorithm> b (*second);
        b.begin();
        const int both = std::min (a.steps(), b.steps());
        for (int i = 0; i < both; ++i)
        {
            a.step (i);
            b.step (i);
        }
        for (int i = both; i < b.steps(); ++i)
            b.step (i);
        for (int i = both; i < a.steps(); ++i)
            a.step (i);
        b.finish();
    }
    a.finish();
}

void runOperators (int algorithm, ChainWork& first, ChainWork* second) noexcept
{
    switch (algorithm)
    {
        case 0: operatorSums<0> (first, second); break;
        case 1: operatorSums<1> (first, second); break;
        case 2: operatorSums<2> (first, second); break;
        case 3: operatorSums<3> (first, second); break;
        case 4: operatorSums<4> (first, second); break;
        default: operatorSums<5> (first, second); break;
    }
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

// One voice's render call: its per-call setup, then stretch by stretch the envelopes and phases before the
// operators and the output after them, and last its states and idle test.
struct GenVoice::FmRender
{
    GenVoice& voice;
    float* const out;
    const int n;
    int done = 0;
    int algorithm;
    double perHz[4];
    float opFactor[4];
    float pitchAmt, pitchFactor, noiseLevel, noiseFactor, clickLevel, clickFactor;
    bool noiseRuns;
    Stretch s;
    // Envelopes, each at its value before the sample's own decay step.
    float pitchAt[kStretch], clickAt[kStretch], noiseAt[kStretch];
    ChainWork work;

    [[gnu::always_inline]] FmRender (GenVoice& v, float* output, int length) noexcept
        : voice (v), out (output), n (length), work (noiseAt, v.noiseSvf, v.rng)
    {
        const float fs = v.rate;
        const float r = v.freq / v.def->freq;
        const float* const ctrl = v.ctrl;
        Operators& op = work.op;

        algorithm = voice::roundControl (ctrl[0], 0, 5);
        for (int k = 0; k < 4; ++k)
        {
            perHz[k] = (double) clampControl (ctrl[1 + k], 0.1f, 32.0f) / (double) fs;
            op.level[k] = clampControl (ctrl[5 + k], 0.0f, 12.0f);
            op.heard[k] = std::min (op.level[k], 1.0f);
            opFactor[k] = v.opDecay[k] (ctrl[9 + k] * v.decayScale, fs);
        }
        op.fb = clampControl (ctrl[13], 0.0f, 2.0f) * 1.4f;
        pitchAmt = voice::pitchDepth (ctrl[14]);
        pitchFactor = v.pitchDecay (ctrl[15], fs);
        noiseLevel = clampControl (ctrl[16], 0.0f, 2.0f);
        noiseFactor = v.noiseDecay (ctrl[17] * v.decayScale, fs);
        clickLevel = atLeast (ctrl[19], 0.0f);
        clickFactor = v.clickDecay (0.004f, fs);
        noiseRuns = noiseLevel > 0.0f;
        work.noise.runs = noiseRuns;
        work.noise.level = noiseLevel;
        if (noiseRuns)
            v.noiseSvf.design (atLeast (ctrl[18], 100.0f) * r, 1.802f, fs);

        // The feedback offsets go on from the last call's unless the depth has moved.
        if (op.fb != v.fbOffsetDepth)
        {
            v.fbOffset4 = (double) op.fb * v.fb4;
            v.fbOffset2 = (double) op.fb * v.fb2;
        }
        work.feedback4 = { op.fb, v.fb4, v.fbOffset4 };
        work.feedback2 = { op.fb, v.fb2, v.fbOffset2 };
    }

    // Steps on to the next stretch and readies what its operators read; false once the call is done.
    [[gnu::always_inline]] bool nextStretch() noexcept
    {
        if (! voice.nextStretch (out, n, done, s))
            return false;
        const int count = s.count;
        work.count = count;
        Operators& op = work.op;
        {
            float pe = voice.pitchEnv, ce = voice.clickEnv, ne = voice.noiseEnv;
            float oe[4] = { voice.opEnv[0], voice.opEnv[1], voice.opEnv[2], voice.opEnv[3] };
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
            voice.pitchEnv = pe;
            voice.clickEnv = ce;
            voice.noiseEnv = ne;
            std::copy (oe, oe + 4, voice.opEnv);
        }

        float f[kStretch];
        const float freq = voice.freq;
        if (pitchAmt != 0.0f)
            for (int i = 0; i < count; ++i)
                f[i] = freq * inlinemath::exp2 (pitchAt[i] * pitchAmt / 12.0f);
        else
            std::fill_n (f, count, freq);
        stepPhases (voice.opPhase, perHz, f, op, count);
        return true;
    }

    // Adds the stretch's sum, noise and click into the output.
    [[gnu::always_inline]] void addStretch() noexcept
    {
        const int count = s.count;
        float* const v = work.v;
        if (noiseRuns)
            for (int i = 0; i < count; ++i)
                v[i] += work.noise.out[i];
        for (int i = 0; i < count; ++i)
            s.dest[i] += (clickAt[i] * clickLevel + v[i]) * s.gain[i];
    }

    [[gnu::always_inline]] void finish() noexcept
    {
        voice.fb4 = work.feedback4.state;
        voice.fb2 = work.feedback2.state;
        voice.fbOffset4 = work.feedback4.offset;
        voice.fbOffset2 = work.feedback2.offset;
        voice.fbOffsetDepth = work.op.fb;

        if (voice.active && voice.stage == 2)
        {
            // What the carriers of the algorithm still sound.
            const float* const heard = work.op.heard;
            const float* const opEnv = voice.opEnv;
            float remaining = heard[0] * opEnv[0] + (noiseRuns ? voice.noiseEnv : 0.0f);
            if (algorithm >= 3)
                remaining += heard[2] * opEnv[2];
            if (algorithm >= 4)
                remaining += heard[1] * opEnv[1];
            if (algorithm >= 5)
                remaining += heard[3] * opEnv[3];
            if (remaining < 0.0001f)
                voice.active = false;
        }
    }

    // Every stretch of the call, this voice alone.
    [[gnu::always_inline]] void run() noexcept
    {
        while (nextStretch())
        {
            runOperators (algorithm, work, nullptr);
            addStretch();
        }
        finish();
    }
};

TRV_VECTOR_CLONES void GenVoice::renderFm (float* out, int n) noexcept
{
    FmRender (*this, out, n).run();
}

TRV_VECTOR_CLONES void GenVoice::renderFmPair (GenVoice& first, GenVoice& second, float* out, int n) noexcept
{
    FmRender a (first, out, n), b (second, out, n);
    if (a.algorithm != b.algorithm)
    {
        a.run();
        b.run();
        return;
    }
    // Stretch by stretch, the first voice's samples added before the second's, as one call after the other
    // adds them.
    for (;;)
    {
        const bool firstRuns = a.nextStretch();
        const bool secondRuns = b.nextStretch();
        if (firstRuns && secondRuns)
            runOperators (a.algorithm, a.work, &b.work);
        else if (firstRuns)
            runOperators (a.algorithm, a.work, nullptr);
        else if (secondRuns)
            runOperators (b.algorithm, b.work, nullptr);
        else
            break;
        if (firstRuns)
            a.addStretch();
        if (secondRuns)
            b.addStretch();
    }
    a.finish();
    b.finish();
}
} // namespace trv
