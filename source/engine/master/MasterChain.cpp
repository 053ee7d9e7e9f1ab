// The master chain, one stage after another over the whole call.
#include "engine/master/MasterChain.h"

#include "engine/dsp/InlineMath.h"
#include "engine/dsp/Saturator.h"
#include "engine/sendfx/SendFx.h"
#include "engine/dsp/VectorClones.h"
#include "model/ParamDefs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace trv
{
namespace
{
// Samples per span of the compressor's stages.
constexpr int compSpan = 256;

// A choice value truncated to an index inside lo..hi.
int choiceIndex (float value, int lo, int hi) noexcept
{
    if (! (value > (float) lo))
        return lo;
    return value >= (float) hi ? hi : (int) value;
}

bool finite (float a, float b) noexcept { return std::isfinite (a) && std::isfinite (b); }

// Filter states this small count as at rest. The filters are linear and stable, so what such states give is
// below 1e-12 for ever after, even through the largest makeup, drive and volume. They need the bound: with
// FTZ on, a filter's last tiny values can hold still instead of reaching zero.
constexpr float restBound = 1e-20f;

bool atRest (std::initializer_list<float> states) noexcept
{
    return std::all_of (states.begin(), states.end(), [] (float s) { return std::abs (s) <= restBound; });
}

bool silent (const float* left, const float* right, int n) noexcept
{
    return inlinemath::allZero (left, n) && inlinemath::allZero (right, n);
}

// Runs each sample through N bands in order, both channels. The 2N recursions, one per band and side, are
// staggered: at step t band k works on sample t - k, fed by what band k - 1 gave the step before, so that a
// step is one pass over 2N independent lanes, which vectorises, while every sample still meets the bands in
// order with the same arithmetic. The bands work on local copies: the channel buffers could otherwise alias
// their states.
template <int N>
TRV_VECTOR_CLONES void cascade (Biquad* bands, float* left, float* right, int n) noexcept
{
    constexpr int lanes = 2 * N; // lane c N + k: band k of side c
    float b0[lanes], b1[lanes], b2[lanes], a1[lanes], a2[lanes], z1[lanes], z2[lanes];
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < N; ++k)
        {
            const Biquad& q = bands[k];
            const int j = c * N + k;
            b0[j] = q.b0, b1[j] = q.b1, b2[j] = q.b2, a1[j] = q.a1, a2[j] = q.a2;
            z1[j] = q.z1[c], z2[j] = q.z2[c];
        }

    // A step reads its inputs from one buffer and leaves lane j's output at j + 1 of the other, where the
    // next step finds it; lanes 0 and N, the first bands, take the samples instead.
    float buffers[2][lanes + 1] {};
    const auto step = [&] (const float* x, float* given, int t) {
        if (t >= N - 1 && t < n)
            for (int j = 0; j < lanes; ++j)
            {
                const float y = b0[j] * x[j] + z1[j];
                z1[j] = b1[j] * x[j] - a1[j] * y + z2[j];
                z2[j] = b2[j] * x[j] - a2[j] * y;
                given[j + 1] = y;
            }
        else // bands before the first sample or past the last keep their states
            for (int j = 0; j < lanes; ++j)
            {
                const float y = b0[j] * x[j] + z1[j];
                if (t - j % N >= 0 && t - j % N < n)
                {
                    z1[j] = b1[j] * x[j] - a1[j] * y + z2[j];
                    z2[j] = b2[j] * x[j] - a2[j] * y;
                }
                given[j + 1] = y;
            }
    };
    for (int t = 0; t < n + N - 1; ++t)
    {
        float* x = buffers[t & 1];
        float* given = buffers[(t + 1) & 1];
        x[0] = left[std::min (t, n - 1)];
        x[N] = right[std::min (t, n - 1)];
        step (x, given, t);
        if (t >= N - 1)
        {
            left[t - (N - 1)] = given[N];
            right[t - (N - 1)] = given[lanes];
        }
    }
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < N; ++k)
        {
            bands[k].z1[c] = z1[c * N + k];
            bands[k].z2[c] = z2[c * N + k];
        }
}

// Compressor settings of one mode (the compressor-mode choice list).
struct CompSettings
{
    float knee, ratio, attack, release, threshold;
    bool glue, crush;
};

CompSettings settingsFor (int mode, float thr, float ratio, float atk, float rel) noexcept
{
    switch (mode)
    {   //                knee   ratio                  attack                release     threshold
        case 1:  return { 2.0f,  ratio * 1.5f,          std::max (atk, 20.0f), rel,        thr,        false, false }; // Punch
        case 2:  return { 10.0f, std::min (ratio, 4.0f), atk,                  rel,        thr,        true,  false }; // Glue
        case 3:  return { 3.0f,  ratio * 3.0f,          0.5f,                  rel * 2.0f, thr - 6.0f, false, false }; // Pump
        case 4:  return { 0.5f,  std::max (ratio, 20.0f), 0.1f,                rel,        thr,        false, true };  // Crush
        default: return { 6.0f,  ratio,                 atk,                   rel,        thr,        false, false }; // Clean
    }
}
} // namespace

void MasterChain::prepare (double rate) noexcept
{
    sampleRate = rate;
    eqRate = (float) rate;
    for (int b = 0; b < 8; ++b)
    {
        eqGain[b] = -99.0f; // the next call designs every band
        eq[b].clear();
    }
    compRate = (float) rate;
    compEnv = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        djLp[c].clear();
        djHp[c].clear();
    }
}

void MasterChain::process (const MasterBuffers& b, int n, SendFx& fx1, SendFx& fx2, const float* g, double bpm,
                           float* outL, float* outR) noexcept
{
    resetPoisonedState();
    mixSendReturns (b, n, fx1, fx2, g, bpm);

    // Silence through filters at rest stays (as good as) silence, and zero is a fixed point of every other
    // stage: only the compressor's envelope and the meters move.
    const bool eqOn = g[GlobalParam::eqon] > 0.5f;
    rested = ! renderInFull && silent (b.mainL, b.mainR, n) && (! eqOn || equaliserAtRest (g + GlobalParam::eq1))
             && djFilterAtRest (g[GlobalParam::mfilter]);
    if (rested)
    {
        if (g[GlobalParam::compon] > 0.5f)
            compress (b, n, g, true);
        else
            gainReduction = 0.0f;
        for (float& peak : outPeak)
            peak = std::max (peak * 0.9f, 0.0f);
        for (float* out : { outL, outR })
            if (out != nullptr)
                std::fill (out, out + n, 0.0f);
        return;
    }

    if (eqOn)
        equalise (b.mainL, b.mainR, n, g + GlobalParam::eq1);
    if (g[GlobalParam::compon] > 0.5f)
        compress (b, n, g, false);
    else
        gainReduction = 0.0f;
    djFilter (b.mainL, b.mainR, n, g[GlobalParam::mfilter]);
    if (g[GlobalParam::mdrive] > 0.001f)
        drive (b.mainL, b.mainR, n, g[GlobalParam::mdrive]);
    volumeAndMeters (b.mainL, b.mainR, n, g[GlobalParam::master]);

    if (outL != nullptr)
        std::copy (b.mainL, b.mainL + n, outL);
    if (outR != nullptr)
        std::copy (b.mainR, b.mainR + n, outR);
}

bool MasterChain::equaliserAtRest (const float* gains) noexcept
{
    if (! designBands (gains))
        return true;
    for (int band = 0; band < 8; ++band)
    {
        const Biquad& q = eq[band];
        if (std::abs (eqGain[band]) > 0.05f && ! atRest ({ q.z1[0], q.z1[1], q.z2[0], q.z2[1] }))
            return false;
    }
    return true;
}

bool MasterChain::djFilterAtRest (float knob) const noexcept
{
    if (! (std::abs (knob) > 0.02f))
        return true;
    const Svf* filters = knob < 0.0f ? djLp : djHp;
    return atRest ({ filters[0].s1, filters[0].s2, filters[1].s1, filters[1].s2 });
}

// A non-finite sample from a track would otherwise silence these filters until the next preparation.
void MasterChain::resetPoisonedState() noexcept
{
    for (auto& band : eq)
        if (! (finite (band.z1[0], band.z1[1]) && finite (band.z2[0], band.z2[1])))
            band.clear();
    if (! finite (compEnv, gainReduction))
        compEnv = gainReduction = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        if (! finite (djLp[c].s1, djLp[c].s2))
            djLp[c].clear();
        if (! finite (djHp[c].s1, djHp[c].s2))
            djHp[c].clear();
    }
}

TRV_VECTOR_CLONES void MasterChain::mixSendReturns (const MasterBuffers& b, int n, SendFx& fx1, SendFx& fx2,
                                                    const float* g, double bpm) noexcept
{
    using namespace GlobalParam;
    const float p1[4] = { g[fx1p1], g[fx1p2], g[fx1p3], g[fx1p4] };
    fx1.process (b.fx1InL, b.fx1InR, b.fx1OutL, b.fx1OutR, n, choiceIndex (g[fx1type], 0, 21), p1, bpm);

    // A dormant bus returned zeros: adding them changes nothing.
    const float into2 = g[fx1to2];
    if (into2 > 0.001f && ! fx1.dormant)
        for (int i = 0; i < n; ++i)
        {
            b.fx2InL[i] += b.fx1OutL[i] * into2;
            b.fx2InR[i] += b.fx1OutR[i] * into2;
        }

    const float p2[4] = { g[fx2p1], g[fx2p2], g[fx2p3], g[fx2p4] };
    fx2.process (b.fx2InL, b.fx2InR, b.fx2OutL, b.fx2OutR, n, choiceIndex (g[fx2type], 0, 21), p2, bpm);

    if (fx1.dormant && fx2.dormant)
        return;

    const float r1 = g[fx1ret] * g[fx1ret] * 2.0f;
    const float r2 = g[fx2ret] * g[fx2ret] * 2.0f;

    // Finite returns, the usual case, mix in one plain pass.
    int notFinite = 0;
    for (int i = 0; i < n; ++i)
        notFinite |= (int) ! std::isfinite (b.fx1OutL[i] * r1 + b.fx2OutL[i] * r2)
                     | (int) ! std::isfinite (b.fx1OutR[i] * r1 + b.fx2OutR[i] * r2);
    if (notFinite == 0)
    {
        for (int i = 0; i < n; ++i)
        {
            b.mainL[i] += b.fx1OutL[i] * r1 + b.fx2OutL[i] * r2;
            b.mainR[i] += b.fx1OutR[i] * r1 + b.fx2OutR[i] * r2;
        }
        return;
    }

    bool busesRestarted = false;
    for (int i = 0; i < n; ++i)
    {
        const float left = b.fx1OutL[i] * r1 + b.fx2OutL[i] * r2;
        const float right = b.fx1OutR[i] * r1 + b.fx2OutR[i] * r2;
        if (! finite (left, right))
        {
            // Restart both buses silent once; later bad samples of this call are only dropped.
            if (! busesRestarted)
            {
                fx1.prepare (sampleRate);
                fx2.prepare (sampleRate);
                busesRestarted = true;
            }
            continue;
        }
        b.mainL[i] += left;
        b.mainR[i] += right;
    }
}

bool MasterChain::designBands (const float* gains) noexcept
{
    bool anyBand = false;
    for (int band = 0; band < 8; ++band)
    {
        const float gain = gains[band];
        if (std::abs (gain - eqGain[band]) > 0.01f)
        {
            eqGain[band] = gain;
            setBand (eq[band], band, gain, eqRate);
        }
        anyBand = anyBand || std::abs (gain) > 0.05f;
    }
    return anyBand;
}

void MasterChain::equalise (float* left, float* right, int n, const float* gains) noexcept
{
    if (! designBands (gains))
        return;

    Biquad active[8];
    int bands[8];
    int count = 0;
    for (int band = 0; band < 8; ++band)
        if (std::abs (eqGain[band]) > 0.05f)
        {
            bands[count] = band;
            active[count++] = eq[band];
        }
    switch (count)
    {
        case 1: cascade<1> (active, left, right, n); break;
        case 2: cascade<2> (active, left, right, n); break;
        case 3: cascade<3> (active, left, right, n); break;
        case 4: cascade<4> (active, left, right, n); break;
        case 5: cascade<5> (active, left, right, n); break;
        case 6: cascade<6> (active, left, right, n); break;
        case 7: cascade<7> (active, left, right, n); break;
        default: cascade<8> (active, left, right, n); break;
    }
    for (int k = 0; k < count; ++k)
        eq[bands[k]] = active[k];
}

// In spans: the detector's target for every sample, then the envelope, the one serial part, then the
// gains and the mix. Arithmetic per sample as one at a time. Over a silent mix only the envelope moves: the
// gains would multiply zeros.
TRV_VECTOR_CLONES void MasterChain::compress (const MasterBuffers& b, int n, const float* g, bool silentMix) noexcept
{
    using namespace GlobalParam;
    const int source = choiceIndex (g[compsc], 0, 9);
    const int mode = choiceIndex (g[compmode], 0, 99); // values past the list fall to Clean
    const CompSettings s = settingsFor (mode, g[compthr], g[compratio], g[compatk], g[comprel]);
    const float attackCoef = std::exp (-1.0f / (std::max (s.attack, 0.05f) * 0.001f * compRate));
    const auto releaseCoef = [this] (float ms) { return std::exp (-1.0f / (std::max (ms, 5.0f) * 0.001f * compRate)); };
    const float fixedRelease = releaseCoef (s.release);

    // Glue's release follows the envelope, so its factor waits on the previous sample: the constants are
    // taken out of that chain. The release time rel x u, u = 1 + min (-0.15 env, 2), is held to at least
    // 5 ms, so the exponent -1 / (rel u 0.001 rate) is a / u held to at most the 5 ms one's magnitude.
    // From 8 kHz up it is within reach of a short series.
    const bool shortSeries = compRate >= 8000.0f;
    const bool positiveRelease = s.release > 0.0f;
    const float a = -1.0f / (s.release * 0.001f * compRate);
    const float shortest = -1.0f / (5.0f * 0.001f * compRate);
    const auto glueRelease = [&] (float envelope) {
        const float u = std::min (1.0f - 0.15f * envelope, 3.0f);
        const float x = positiveRelease && u > 0.0f ? std::max (a / u, shortest) : shortest;
        return shortSeries ? inlinemath::expNearZero (x) : std::exp (x);
    };
    const float slope = 1.0f - 1.0f / std::max (s.ratio, 1.0f);
    const float makeup = std::pow (10.0f, g[compgain] / 20.0f);
    const float mix = g[compmix];
    const float w = s.knee;

    // The static curve with its soft knee: the target reduction in dB, 0 or negative.
    const auto targetOf = [&] (float level) {
        const float over = 20.0f * inlinemath::log10 (level + 0.0000001f) - s.threshold;
        const float inKnee = -slope * (over + w / 2.0f) * (over + w / 2.0f) / (2.0f * w);
        const float belowTop = inlinemath::select (over > -w / 2.0f, inKnee, 0.0f);
        return inlinemath::select (over > w / 2.0f, -over * slope, belowTop);
    };
    // Levels below this are past the knee's foot, where the target is 0, with room to spare for the
    // rounding of the logarithm (a ten-thousandth, some 1e-3 dB).
    const float belowKnee = std::pow (10.0f, (s.threshold - w / 2.0f) / 20.0f) * 0.9999f - 0.0000001f;
    const auto coefOf = [&] (float env, float t) {
        if (env > t)
            return attackCoef;
        return s.glue ? glueRelease (env) : fixedRelease;
    };
    const auto follow = [&] (float env, float t) { return t + (env - t) * coefOf (env, t); };

    const float* side = source == 0 ? nullptr : source <= 8 ? b.scBuf : b.inMono;
    float env = compEnv, lowest = 0.0f, held = attackCoef;
    const bool silentDetector = silentMix && (side == nullptr || inlinemath::allZero (side, n));
    if (silentDetector)
    {
        // The detector sees silence: one target all through, which the envelope stays at once it gets there.
        const float t = targetOf (0.0f);
        for (int i = 0; i < n && env != t; ++i)
        {
            env = follow (env, t);
            lowest = std::min (lowest, env);
        }
        lowest = std::min (lowest, env);
    }
    for (int start = 0; start < (silentDetector ? 0 : n); start += compSpan)
    {
        const int m = std::min (compSpan, n - start);
        float* const channels[2] = { b.mainL + start, b.mainR + start };

        float level[compSpan];
        if (side == nullptr)
            for (int i = 0; i < m; ++i)
                level[i] = std::max (std::abs (channels[0][i]), std::abs (channels[1][i]));
        else
            for (int i = 0; i < m; ++i)
                level[i] = std::abs (side[start + i]) * 1.5f;

        // A span wholly below the knee has no reduction to aim at: its logarithms can wait.
        float target[compSpan];
        const bool zeroTargets = inlinemath::peakOf (level, m) < belowKnee;
        if (zeroTargets)
            std::fill (target, target + m, 0.0f);
        else
            for (int i = 0; i < m; ++i)
                target[i] = targetOf (level[i]);

        // A sample's coefficient waits on the envelope before it (in Glue through a long chain of its own),
        // yet it seldom differs from the one before. So the envelope steps on with the one before while the
        // sample's own is worked out beside it, off the envelope's path, and only where the two differ does
        // the step wait for it: the same steps, in a fraction of the time. Towards a target of 0 a step is
        // 0 + env x coefficient, the product itself unless that is a zero (a -0 turns +0), which the
        // general step takes.
        const auto holds = [&] (float t) {
            return std::bit_cast<uint32_t> (coefOf (env, t)) == std::bit_cast<uint32_t> (held);
        };
        float gain[compSpan];
        for (int i = 0; i < m;)
        {
            if (zeroTargets)
                for (; i < m && holds (0.0f) && env * held != 0.0f; ++i)
                {
                    env *= held;
                    gain[i] = env;
                    lowest = std::min (lowest, env);
                }
            else
                for (; i < m && holds (target[i]); ++i)
                {
                    env = target[i] + (env - target[i]) * held;
                    gain[i] = env;
                    lowest = std::min (lowest, env);
                }
            if (i < m)
            {
                held = coefOf (env, target[i]);
                env = target[i] + (env - target[i]) * held;
                gain[i++] = env;
                lowest = std::min (lowest, env);
            }
        }
        if (silentMix)
            continue;
        for (int i = 0; i < m; ++i)
            gain[i] = inlinemath::pow10 (gain[i] / 20.0f) * makeup;

        for (float* x : channels)
        {
            if (s.crush)
                for (int i = 0; i < m; ++i)
                {
                    const float wet = saturate (1.4f * (x[i] * gain[i])) / 1.4f;
                    x[i] += (wet - x[i]) * mix;
                }
            else
                for (int i = 0; i < m; ++i)
                {
                    const float wet = x[i] * gain[i];
                    x[i] += (wet - x[i]) * mix;
                }
        }
    }
    compEnv = env;
    // Deeper reduction shows half-way at once; recovery moves a tenth of the way per call.
    gainReduction = std::min (0.5f * (gainReduction + lowest), 0.9f * gainReduction + 0.1f * lowest);
}

void MasterChain::djFilter (float* left, float* right, int n, float knob) noexcept
{
    if (! (std::abs (knob) > 0.02f))
        return;
    const float rate = (float) sampleRate;
    const bool lowPass = knob < 0.0f;
    const float fc = lowPass ? std::min (20000.0f * std::exp2 (8.0f * knob), 0.45f * rate)
                             : 20.0f * std::exp2 (9.0f * knob);
    Svf* filters = lowPass ? djLp : djHp;
    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        Svf& f = filters[c];
        f.design (fc, 1.406f, rate);
        float* x = channels[c];
        for (int i = 0; i < n; ++i)
        {
            const SvfOut o = f.step (x[i]);
            x[i] = lowPass ? o.low : o.high;
        }
    }
}

void MasterChain::drive (float* left, float* right, int n, float amount) noexcept
{
    const float g = 1.0f + 8.0f * amount;
    const float norm = 0.6f / saturate (0.6f * g); // 0.6 in stays 0.6 out
    for (int i = 0; i < n; ++i)
    {
        left[i] = saturate (g * left[i]) * norm;
        right[i] = saturate (g * right[i]) * norm;
    }
}

TRV_VECTOR_CLONES void MasterChain::volumeAndMeters (float* left, float* right, int n, float master) noexcept
{
    const float v = master * master * 1.78f;
    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        float* x = channels[c];
        // Volume first, non-finite samples silenced.
        for (int i = 0; i < n; ++i)
        {
            const float y = x[i] * v;
            x[i] = inlinemath::select (std::isfinite (y), y, 0.0f);
        }
        float peak = inlinemath::peakOf (x, n);

        // The soft clip above 0.85, where anything reaches it; it never lets the output reach 1.
        if (peak > 0.85f)
        {
            peak = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                float y = x[i];
                const float a = std::abs (y);
                if (a > 0.85f)
                    y = std::copysign (0.85f + 0.15f * std::tanh ((a - 0.85f) / 0.15f), y);
                x[i] = y;
                peak = std::max (peak, std::abs (y));
            }
        }
        outPeak[c] = std::max (outPeak[c] * 0.9f, peak);
    }
}
} // namespace trv
