// Reverb family: pre-delay, diffusers and an eight-line Householder feedback network, per-type rows.
#include "engine/sendfx/SendFx.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include "engine/dsp/InlineMath.h"
#include "engine/sendfx/SendFxBlocks.h"
#include "engine/sendfx/SendFxTables.h"

namespace trv
{
namespace
{
    using sendfx::maxRun;

    float input (const sendfx::RowInput& in, const float* p) noexcept
    {
        return in.control < 0 ? in.base : in.base + in.scale * p[in.control];
    }
} // namespace

float SendFx::reverbShimmer (int type, const float* p) const noexcept
{
    return input (sendfx::reverbRows[std::clamp (type, 0, (int) send::cloud)].shimmer, p);
}

double SendFx::reverbLfoStep (int type) const noexcept
{
    return (double) sendfx::reverbRows[std::clamp (type, 0, (int) send::cloud)].lfoHz / sampleRate;
}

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
    s.lfoIncrement = reverbLfoStep (type);

    s.dispersion = input (row.dispersion, p);
    s.shimmer = reverbShimmer (type, p);

    if (type == send::gatedVerb)
    {
        s.gateHoldSamples = (sendfx::gateHoldBase + sendfx::gateHoldScale * p[1]) * sr;
        s.gateThreshold = sendfx::gateThresholdBase + sendfx::gateThresholdScale * p[3] * p[3];
    }
    return s;
}

namespace
{
    // Sixteen first-order allpasses in series over a run of both channels, in place. The stages form
    // four groups of four, and at step t group g works on sample t - g: the eight groups of the two
    // channels then don't wait on each other, while each sample still passes the stages in order. A
    // stage's y = -b x + x1 + b y1 is taken as (x1 - b x) + b y1, the same sums.
    void disperse (float* const* v, int m, float b, float (*lastIn)[16], float (*lastOut)[16]) noexcept
    {
        constexpr int groups = 4, perGroup = 4;
        float x1[perGroup][2][groups], y1[perGroup][2][groups];
        for (int c = 0; c < 2; ++c)
            for (int g = 0; g < groups; ++g)
                for (int s = 0; s < perGroup; ++s)
                {
                    x1[s][c][g] = lastIn[c][perGroup * g + s];
                    y1[s][c][g] = lastOut[c][perGroup * g + s];
                }
        float carry[2][groups] = {};
        for (int t = 0; t < m + groups - 1; ++t)
        {
            // Each group takes what the one before it gave at the previous step.
            float in[2][groups];
            for (int c = 0; c < 2; ++c)
            {
                in[c][0] = v[c][std::min (t, m - 1)];
                for (int g = 1; g < groups; ++g)
                    in[c][g] = carry[c][g - 1];
            }
            // Groups before the run's start or past its end keep their state.
            const bool allRun = t >= groups - 1 && t < m;
            for (int s = 0; s < perGroup; ++s)
            {
                float y[2][groups];
                for (int c = 0; c < 2; ++c)
                    for (int g = 0; g < groups; ++g)
                        y[c][g] = (x1[s][c][g] - b * in[c][g]) + b * y1[s][c][g];
                for (int c = 0; c < 2; ++c)
                    for (int g = 0; g < groups; ++g)
                    {
                        if (allRun || (t - g >= 0 && t - g < m))
                        {
                            x1[s][c][g] = in[c][g];
                            y1[s][c][g] = y[c][g];
                        }
                        in[c][g] = y[c][g];
                    }
            }
            for (int c = 0; c < 2; ++c)
            {
                std::copy (in[c], in[c] + groups, carry[c]);
                if (t >= groups - 1)
                    v[c][t - (groups - 1)] = carry[c][groups - 1];
            }
        }
        for (int c = 0; c < 2; ++c)
            for (int g = 0; g < groups; ++g)
                for (int s = 0; s < perGroup; ++s)
                {
                    lastIn[c][perGroup * g + s] = x1[s][c][g];
                    lastOut[c][perGroup * g + s] = y1[s][c][g];
                }
    }

    using Lines = float __attribute__ ((vector_size (32))); // one float of each of the eight lines

    // Eight rows of eight floats turned into eight columns, in place.
    [[gnu::always_inline]] inline void transpose (Lines* r) noexcept
    {
        const Lines t0 = __builtin_shufflevector (r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
        const Lines t1 = __builtin_shufflevector (r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
        const Lines t2 = __builtin_shufflevector (r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
        const Lines t3 = __builtin_shufflevector (r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
        const Lines t4 = __builtin_shufflevector (r[4], r[5], 0, 8, 1, 9, 4, 12, 5, 13);
        const Lines t5 = __builtin_shufflevector (r[4], r[5], 2, 10, 3, 11, 6, 14, 7, 15);
        const Lines t6 = __builtin_shufflevector (r[6], r[7], 0, 8, 1, 9, 4, 12, 5, 13);
        const Lines t7 = __builtin_shufflevector (r[6], r[7], 2, 10, 3, 11, 6, 14, 7, 15);
        const Lines u0 = __builtin_shufflevector (t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
        const Lines u1 = __builtin_shufflevector (t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
        const Lines u2 = __builtin_shufflevector (t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
        const Lines u3 = __builtin_shufflevector (t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
        const Lines u4 = __builtin_shufflevector (t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
        const Lines u5 = __builtin_shufflevector (t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
        const Lines u6 = __builtin_shufflevector (t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
        const Lines u7 = __builtin_shufflevector (t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
        r[0] = __builtin_shufflevector (u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
        r[1] = __builtin_shufflevector (u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
        r[2] = __builtin_shufflevector (u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
        r[3] = __builtin_shufflevector (u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
        r[4] = __builtin_shufflevector (u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
        r[5] = __builtin_shufflevector (u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
        r[6] = __builtin_shufflevector (u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
        r[7] = __builtin_shufflevector (u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
    }

    // The damping filters lp = lp c + in over m samples of the eight lines, each output times its line's
    // gain into out. The eight recursions step as one vector, fed eight samples at a time through a
    // transposition: the same sums, lane by lane, as one line at a time.
    [[gnu::always_inline]] inline void dampLines (const float (*in)[maxRun], float (*out)[maxRun], int m, float* lp,
                                                  float c, const float* gains) noexcept
    {
        Lines state, gain;
        std::copy (lp, lp + 8, (float*) &state);
        std::copy (gains, gains + 8, (float*) &gain);
        int i = 0;
        for (; i + 8 <= m; i += 8)
        {
            Lines rows[8];
            for (int k = 0; k < 8; ++k)
                std::copy (in[k] + i, in[k] + i + 8, (float*) &rows[k]);
            transpose (rows);
            for (Lines& sample : rows)
            {
                state = state * c + sample;
                sample = gain * state;
            }
            transpose (rows);
            for (int k = 0; k < 8; ++k)
                std::copy ((const float*) &rows[k], (const float*) &rows[k] + 8, out[k] + i);
        }
        std::copy ((const float*) &state, (const float*) &state + 8, lp);
        for (; i < m; ++i)
            for (int k = 0; k < 8; ++k)
            {
                lp[k] = lp[k] * c + in[k][i];
                out[k][i] = gains[k] * lp[k];
            }
    }
} // namespace

// The network runs in spans: every line's taps reach further back than a span, so a span's taps and
// outputs come first, then the input side (shimmer, pre-delay, spring, diffusers) over the whole span, and
// last the line writes. Each sample still sees exactly the values it would see one at a time.
TRV_VECTOR_CLONES void SendFx::reverb (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                     const float* p) noexcept
{
    const ReverbSetup s = reverbSetup (type, p);
    const bool hasPreDelay = s.preDelay > 0.0f;
    const bool isSpring = type == send::spring;
    const bool isGated = type == send::gatedVerb;
    const bool shimmers = s.shimmer > 0.0f;
    const Shifter octaveUp = shifter (2.0f);
    const float c = s.damping;
    const float cd = s.diffusion;
    const float gateAttack = std::exp (-1.0f / (0.002f * sampleRate));
    const float gateRelease = std::exp (-1.0f / (0.012f * sampleRate));

    // The eight lines, the eight diffusers and the two pre-delays are each written together, once per
    // sample, so each group shares one position.
    const int lineMask = verbLines[0].mask, diffuserMask = diffusers[0].mask, preMask = preDelays[0].mask;
    int linePos = verbLines[0].pos, diffuserPos = diffusers[0].pos, prePos = preDelays[0].pos;
    float* line[8];
    float* diffuser[8];
    for (int k = 0; k < 8; ++k)
    {
        line[k] = verbLines[k].data.data();
        diffuser[k] = diffusers[k].data.data();
    }
    float* pre[2] = { preDelays[0].data.data(), preDelays[1].data.data() };
    Cursor shiftLeft (shiftL), shiftRight (shiftR);
    float lp[8], last[2] = { verbOut[0], verbOut[1] };
    std::copy (std::begin (verbLp), std::end (verbLp), lp);
    float gain = gateGain, hold = gateHold, shiftPhaseLeft = shiftPhaseL, shiftPhaseRight = shiftPhaseR;
    double phase = verbPhase;

    // Only lines 0 and 5 move; the other taps and the pre-delay are split once per call.
    sendfx::Fraction fixedTaps[8];
    for (int k = 0; k < 8; ++k)
        fixedTaps[k] = sendfx::splitDelay (s.lineDelay[k], lineMask);
    const sendfx::Fraction preDelayTap = sendfx::splitDelay (s.preDelay, preMask);

    // A span may not reach the samples it writes itself: shorter than every line tap (a tap of back b
    // reads up to b - 1 samples ago) and every diffuser.
    int spanLength = maxRun;
    for (int k : { 1, 2, 3, 4, 6, 7 })
        spanLength = std::min (spanLength, fixedTaps[k].back - 1);
    const float shortestMoving = std::min (s.lineDelay[0], s.lineDelay[5]) - std::abs (s.modDepth);
    spanLength = sendfx::runLength (shortestMoving, spanLength);
    for (int k = 0; k < 8; ++k)
        spanLength = std::min (spanLength, s.diffuserDelay[k]);
    spanLength = std::max (spanLength, 1);

    // The largest of what each group of lines was written, as bits (see sendfx::magnitudeBits). Looked for
    // only where it may matter: over silent input (any other call leaves the lines loud, see process), once
    // the damping filters, which follow the taps, have come down near the bound.
    const bool measure = quietInput && sendfx::writePeak (verbLp, 8) <= 1e6f * sendfx::settleBound;
    const int32_t unmeasured = measure ? 0 : sendfx::magnitudeBits (std::numeric_limits<float>::infinity());
    int32_t preWritten = unmeasured, diffuserWritten = unmeasured, lineWritten = unmeasured;
    for (int start = 0; start < n; start += spanLength)
    {
        const int m = std::min (spanLength, n - start);
        float scratch[maxRun + 1], writeScratch[maxRun];

        // Modulation of lines 0 and 5, in quadrature.
        float angle[maxRun], sn[maxRun], cs[maxRun];
        double phases[maxRun];
        sendfx::advancePhase (phase, s.lfoIncrement, phases, m);
        for (int i = 0; i < m; ++i)
            angle[i] = (float) (sendfx::twoPi * phases[i]);
        // Without depth the sweep adds nothing to the two delays, whatever its value: the phase runs on, the
        // sines are skipped.
        if (s.modDepth != 0.0f)
            for (int i = 0; i < m; ++i)
                inlinemath::sinCos (angle[i], sn[i], cs[i]);
        else
        {
            std::fill (sn, sn + m, 0.0f);
            std::fill (cs, cs + m, 0.0f);
        }

        // Taps of the span, before any of its writes, taken straight into the damping filters' input
        // term r (1 - c).
        const float toDamp = 1.0f - c;
        float damped[8][maxRun];
        for (int k : { 1, 2, 3, 4, 6, 7 })
        {
            const float* raw = sendfx::readRun (line[k], lineMask, linePos - fixedTaps[k].back, scratch, m + 1);
            const double w = fixedTaps[k].weight;
            for (int i = 0; i < m; ++i)
                damped[k][i] = sendfx::interpolate (raw[i], raw[i + 1], w) * toDamp;
        }
        for (const auto& [k, sweep] : { std::pair { 0, sn }, std::pair { 5, cs } })
        {
            float delay[maxRun];
            for (int i = 0; i < m; ++i)
                delay[i] = s.lineDelay[k] + s.modDepth * sweep[i];
            sendfx::tapRun (line[k], lineMask, linePos, delay, false, damped[k], m);
            for (int i = 0; i < m; ++i)
                damped[k][i] *= toDamp;
        }

        // The damping filters, eight recursions side by side, and the lines' gains.
        float a[8][maxRun], mix[maxRun], out[2][maxRun];
        dampLines (damped, a, m, lp, c, s.lineGain);

        // The Householder mix and the outputs.
        for (int i = 0; i < m; ++i)
        {
            mix[i] = 0.25f * (a[0][i] + a[1][i] + a[2][i] + a[3][i] + a[4][i] + a[5][i] + a[6][i] + a[7][i]);
            out[0][i] = 0.45f * (a[0][i] - a[2][i] + a[4][i] - a[6][i]);
            out[1][i] = 0.45f * (a[1][i] - a[3][i] + a[5][i] - a[7][i]);
        }

        // The input side. The shimmer feeds the previous sample's output back an octave up.
        float x[2][maxRun];
        std::copy (inL + start, inL + start + m, x[0]);
        std::copy (inR + start, inR + start + m, x[1]);
        if (shimmers)
        {
            ShifterHeads headsL, headsR;
            shifterHeads (shiftPhaseLeft, octaveUp, shiftL.mask, headsL, m);
            shifterHeads (shiftPhaseRight, octaveUp, shiftR.mask, headsR, m);
            for (int i = 0; i < m; ++i)
            {
                x[0][i] += s.shimmer * pitchShift (shiftLeft, last[0], headsL, i);
                x[1][i] += s.shimmer * pitchShift (shiftRight, last[1], headsR, i);
                last[0] = out[0][i];
                last[1] = out[1][i];
            }
        }
        else
        {
            last[0] = out[0][m - 1];
            last[1] = out[1][m - 1];
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            // The pre-delay is written first; its tap then reads the span's own writes where it is short.
            float* v = x[ch];
            float* written = sendfx::writeRun (pre[ch], preMask, prePos, scratch, m);
            std::copy (v, v + m, written);
            if (measure)
                preWritten = std::max (preWritten, sendfx::magnitudeBits (sendfx::writePeak (v, m)));
            sendfx::finishWrite (pre[ch], preMask, prePos, written, m);
            if (hasPreDelay && preDelayTap.back >= 2)
            {
                const float* raw = sendfx::readRun (pre[ch], preMask, prePos + 1 - preDelayTap.back, scratch, m + 1);
                for (int i = 0; i < m; ++i)
                    v[i] = sendfx::interpolate (raw[i], raw[i + 1], preDelayTap.weight);
            }
            // else no stage, or a delay of exactly one sample: each sample reads itself (weight 0 on the next)
        }

        if (isSpring)
        {
            float* const channels[2] = { x[0], x[1] };
            disperse (channels, m, s.dispersion, springX, springY);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            float* v = x[ch];
            for (int j = 0; j < 4; ++j)
            {
                float* ring = diffuser[ch * 4 + j];
                // The run's writes never reach its own taps, so t goes straight into the ring.
                const int back = s.diffuserDelay[ch * 4 + j];
                const float* d = sendfx::readRun (ring, diffuserMask, diffuserPos - back, scratch, m);
                float* to = sendfx::writeRun (ring, diffuserMask, diffuserPos, writeScratch, m);
                for (int i = 0; i < m; ++i)
                {
                    const float t = v[i] - cd * d[i];
                    to[i] = t;
                    v[i] = d[i] + cd * t;
                }
                if (measure)
                    diffuserWritten = std::max (diffuserWritten, sendfx::magnitudeBits (sendfx::writePeak (to, m)));
                sendfx::finishWrite (ring, diffuserMask, diffuserPos, to, m);
            }
        }

        // Line writes: each line takes its own output less the mix, plus half of its side's input.
        for (int k = 0; k < 8; ++k)
        {
            float* to = sendfx::writeRun (line[k], lineMask, linePos, scratch, m);
            for (int i = 0; i < m; ++i)
                to[i] = a[k][i] - mix[i] + 0.5f * x[k & 1][i];
            if (measure)
                lineWritten = std::max (lineWritten, sendfx::magnitudeBits (sendfx::writePeak (to, m)));
            sendfx::finishWrite (line[k], lineMask, linePos, to, m);
        }

        if (isGated)
            for (int i = 0; i < m; ++i)
            {
                if (std::abs (inL[start + i]) + std::abs (inR[start + i]) > s.gateThreshold)
                    hold = s.gateHoldSamples;
                if (hold > 0.0f)
                {
                    hold -= 1.0f;
                    gain += (1.0f - gateAttack) * (1.0f - gain);
                }
                else
                {
                    gain += (1.0f - gateRelease) * (0.0f - gain);
                }
                outL[start + i] = out[0][i] * (1.6f * gain);
                outR[start + i] = out[1][i] * (1.6f * gain);
            }
        else
        {
            std::copy (out[0], out[0] + m, outL + start);
            std::copy (out[1], out[1] + m, outR + start);
        }

        linePos = (linePos + m) & lineMask;
        diffuserPos = (diffuserPos + m) & diffuserMask;
        prePos = (prePos + m) & preMask;
    }

    for (int k = 0; k < 8; ++k)
    {
        verbLines[k].pos = linePos;
        verbLines[k].noteWrites (std::bit_cast<float> (lineWritten), n);
        diffusers[k].pos = diffuserPos;
        diffusers[k].noteWrites (std::bit_cast<float> (diffuserWritten), n);
    }
    for (auto& line : preDelays)
    {
        line.pos = prePos;
        line.noteWrites (std::bit_cast<float> (preWritten), n);
    }
    std::copy (lp, lp + 8, verbLp);
    verbOut[0] = last[0];
    verbOut[1] = last[1];
    gateGain = gain;
    gateHold = hold;
    shiftPhaseL = shiftPhaseLeft;
    shiftPhaseR = shiftPhaseRight;
    verbPhase = phase;
}
} // namespace trv
