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
    // A row entry with a negative control index is a constant; otherwise the control moves it
    // linearly from base to base + scale.
    float input (const sendfx::RowInput& in, const float* p) noexcept
    {
        return in.control < 0 ? in.base : in.base + in.scale * p[in.control];
    }

    // Lines of one size that the reverb writes together on every sample: one position serves them all.
    template <int N>
    class LineGroup
    {
    public:
        using Fraction = SendFx::Cursor::Fraction;

        // Mask and position come from the first line alone, so all N lines must have the same size
        // and stand at the same position.
        explicit LineGroup (SendFx::Line* group) noexcept : lines (group), mask (group[0].mask), pos (group[0].pos)
        {
            for (int k = 0; k < N; ++k)
                data[k] = group[k].data.data();
        }

        // The advanced position reaches the lines only here, so they are out of date while the
        // group is alive.
        ~LineGroup()
        {
            for (int k = 0; k < N; ++k)
                lines[k].pos = pos;
        }

        // A copy would write its own position back when destroyed and could undo the progress of
        // the other.
        LineGroup (const LineGroup&) = delete;
        LineGroup& operator= (const LineGroup&) = delete;

        Fraction fraction (float delay) const noexcept { return SendFx::Cursor::fractionFor (delay, mask); }
        // pos is the slot the next put fills. Before that put, m samples back is exactly the value
        // written m samples ago; the mask wraps a negative index round.
        float tap (int k, int m) const noexcept { return data[k][(pos - m) & mask]; }
        float tap (int k, Fraction f) const noexcept
        {
            return SendFx::Cursor::interpolate (data[k][(pos - f.back) & mask], data[k][(pos - f.back + 1) & mask], f);
        }
        float tapFrac (int k, float delay) const noexcept { return tap (k, fraction (delay)); }
        void put (int k, float x) noexcept { data[k][pos] = x; }
        void advance() noexcept { pos = (pos + 1) & mask; }

    private:
        SendFx::Line* lines;
        float* data[N];
        int mask;
        int pos;
    };
} // namespace

// Turns the type's table row and the controls into plain numbers once per call, so the sample loop
// does no table work. Fields a type does not use stay zero.
SendFx::ReverbSetup SendFx::reverbSetup (int type, const float* p) const noexcept
{
    const auto& row = sendfx::reverbRows[std::clamp (type, 0, (int) send::cloud)];
    const float sr = sampleRate;
    ReverbSetup s {};

    s.size = row.sizeMin + (row.sizeMax - row.sizeMin) * input (row.size, p);
    const float v = input (row.decay, p);
    // Squaring the control gives finer steps for short decays; the shortest is 0.15 s.
    s.decayTime = 0.15f + row.decayScale * v * v;
    const float decaySamples = s.decayTime * sr;

    const float longest = (float) (verbLines[0].mask - 64);
    for (int k = 0; k < 8; ++k)
    {
        s.lineDelay[k] = std::min (sendfx::verbLineMs[k] * s.size * sr / 1000.0f, longest);
        // The gain that loses 60 dB over the decay time whatever the line's length: 2400 samples
        // in a decay of 96000 give 10^-0.075, about 0.84. It uses the capped delay, so a capped
        // line still decays at the right speed.
        s.lineGain[k] = std::pow (10.0f, -3.0f * s.lineDelay[k] / decaySamples);
    }

    s.damping = std::clamp (0.05f + 0.8f * input (row.damping, p), 0.0f, 0.9f);

    const float preDelayMs = input (row.preDelayMs, p);
    // Zero means no pre-delay at all. Otherwise at least 1 is needed, because the tap is read
    // after the advance, when one sample back is the sample just written.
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

// The path per sample is gate trigger, shimmer, pre-delay, spring all-passes, diffusers, feedback
// network and output gate. The order matters: the gate listens to the dry input, and the shimmer
// uses the previous sample's output.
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
    // The share of the distance left after each sample, for time constants of 2 ms opening and 12
    // ms closing.
    const float gateAttack = std::exp (-1.0f / (0.002f * sampleRate));
    const float gateRelease = std::exp (-1.0f / (0.012f * sampleRate));

    // State in locals for the call: the outputs could otherwise alias every member.
    LineGroup<8> lines (verbLines);
    LineGroup<8> diffuse (diffusers);
    LineGroup<2> pre (preDelays);
    Cursor shiftLeft (shiftL), shiftRight (shiftR);
    float lp[8], last[2] = { verbOut[0], verbOut[1] }, springIn[2][16], springOut[2][16];
    std::copy (std::begin (verbLp), std::end (verbLp), lp);
    std::copy (&springX[0][0], &springX[0][0] + 32, &springIn[0][0]);
    std::copy (&springY[0][0], &springY[0][0] + 32, &springOut[0][0]);
    float gain = gateGain, hold = gateHold, shiftPhaseLeft = shiftPhaseL, shiftPhaseRight = shiftPhaseR;
    double phase = verbPhase;

    // Only lines 0 and 5 move; the other taps and the pre-delay are split once per call.
    Cursor::Fraction fixedTaps[8];
    for (int k = 0; k < 8; ++k)
        fixedTaps[k] = lines.fraction (s.lineDelay[k]);
    const Cursor::Fraction preDelayTap = pre.fraction (s.preDelay);

    for (int i = 0; i < n; ++i)
    {
        float x[2] = { inL[i], inR[i] };

        // Each loud sample restarts the full hold time, so the gate stays open for as long as the
        // input keeps passing the threshold.
        if (isGated && std::abs (inL[i]) + std::abs (inR[i]) > s.gateThreshold)
            hold = s.gateHoldSamples;

        if (shimmers)
        {
            x[0] += s.shimmer * pitchShift (shiftLeft, shiftPhaseLeft, last[0], octaveUp);
            x[1] += s.shimmer * pitchShift (shiftRight, shiftPhaseRight, last[1], octaveUp);
        }

        // The two channels are independent: each stage runs on both, so their chains overlap.
        pre.put (0, x[0]);
        // The line is written even when the pre-delay is off, so its contents are current once it
        // is turned on.
        pre.put (1, x[1]);
        pre.advance();
        if (hasPreDelay)
        {
            x[0] = pre.tap (0, preDelayTap);
            x[1] = pre.tap (1, preDelayTap);
        }

        if (isSpring)
        {
            for (int j = 0; j < 16; ++j)
                for (int ch = 0; ch < 2; ++ch)
                {
                    // Sixteen first-order all-passes in a row delay some frequencies more than
                    // others, which smears a click into a chirp. At b = 0 each stage is a plain
                    // delay of one sample.
                    const float y = -b * x[ch] + springIn[ch][j] + b * springOut[ch][j];
                    springIn[ch][j] = x[ch];
                    springOut[ch][j] = y;
                    x[ch] = y;
                }
        }

        for (int j = 0; j < 4; ++j)
            for (int ch = 0; ch < 2; ++ch)
            {
                // Diffusers 0 to 3 serve the left channel and 4 to 7 the right.
                const int k = ch * 4 + j;
                const float d = diffuse.tap (k, s.diffuserDelay[k]);
                // An all-pass with the long delay inside: it spreads a click over time without
                // colouring the steady sound. The tap is read before put, so its delay is exact.
                const float t = x[ch] - cd * d;
                diffuse.put (k, t);
                x[ch] = d + cd * t;
            }
        diffuse.advance();

        sendfx::advancePhase (phase, s.lfoIncrement);
        const float angle = (float) (sendfx::twoPi * phase);
        const float sn = std::sin (angle);
        const float cs = std::cos (angle);

        float a[8];
        // Sine and cosine keep the two moving lines a quarter cycle apart, one feeding the left
        // output and the other the right.
        a[0] = lines.tapFrac (0, s.lineDelay[0] + s.modDepth * sn);
        a[5] = lines.tapFrac (5, s.lineDelay[5] + s.modDepth * cs);
        for (int k : { 1, 2, 3, 4, 6, 7 })
            a[k] = lines.tap (k, fixedTaps[k]);
        float sum = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            a[k] = s.lineGain[k] * sendfx::lowPass (lp[k], a[k], c);
            sum += a[k];
        }

        // The Householder mix subtracts a quarter of the sum from each line and keeps the total
        // energy. Eight values of 1 give m = 2 and come back as eight of -1. The decay therefore
        // comes from the line gains and damping alone.
        const float m = 0.25f * sum;
        for (int k = 0; k < 8; ++k)
            lines.put (k, a[k] - m + 0.5f * x[k & 1]);
        lines.advance();

        float left = 0.45f * (a[0] - a[2] + a[4] - a[6]);
        float right = 0.45f * (a[1] - a[3] + a[5] - a[7]);
        // Taken before the gate, so the shimmer feedback does not depend on whether the gate is
        // open.
        last[0] = left;
        last[1] = right;

        if (isGated)
        {
            if (hold > 0.0f)
            {
                hold -= 1.0f;
                gain += (1.0f - gateAttack) * (1.0f - gain);
            }
            else
            {
                gain += (1.0f - gateRelease) * (0.0f - gain);
            }
            // The gate acts on the output only; the network behind it keeps ringing while it is
            // closed. The 1.6 raises the level of the open gate.
            left *= 1.6f * gain;
            right *= 1.6f * gain;
        }

        outL[i] = left;
        outR[i] = right;
    }

    // The line positions need no copy here, as the LineGroup destructors store them.
    std::copy (lp, lp + 8, verbLp);
    std::copy (&springIn[0][0], &springIn[0][0] + 32, &springX[0][0]);
    std::copy (&springOut[0][0], &springOut[0][0] + 32, &springY[0][0]);
    verbOut[0] = last[0];
    verbOut[1] = last[1];
    gateGain = gain;
    gateHold = hold;
    shiftPhaseL = shiftPhaseLeft;
    shiftPhaseR = shiftPhaseRight;
    verbPhase = phase;
}
} // namespace trv
