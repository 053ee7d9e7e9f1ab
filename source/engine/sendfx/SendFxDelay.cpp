// Delay family: tempo-synced time with a 50 ms glide, seven ways of feeding and tapping two long lines.
#include "engine/sendfx/SendFx.h"

#include <algorithm>
#include <cmath>
#include "engine/dsp/InlineMath.h"
#include "engine/dsp/Saturator.h"
#include "engine/sendfx/SendFxBlocks.h"
#include "engine/sendfx/SendFxTables.h"

namespace trv
{
namespace
{
    using sendfx::maxRun;

    // The coefficient of a one-pole glide with a 50 ms time constant. At 48 kHz that is 2400
    // samples, so a step covers about 0.0417 % of the remaining distance, and 2400 steps cover
    // about 63 % of it.
    float glideCoefficient (float sampleRate) noexcept { return 1.0f - std::exp (-1.0f / (0.05f * sampleRate)); }

    // Phases here count in cycles, so 0.7 over the sample rate is 0.7 turns a second. delay and
    // idleDelay both take their step from this function, which keeps the wow moving at one speed
    // with or without audio.
    double wowIncrement (float sampleRate) noexcept { return 0.7 / sampleRate; }

    // The test is exact equality on purpose: it asks whether float rounding swallows the next
    // step, not whether the target is reached. At 24000 samples with a target of 24001 and a 48
    // kHz glide, the step of 0.0004 is less than half the float spacing of 0.002, so the time
    // rests there, one sample short.
    bool glideSettled (float time, float target, float glide) noexcept
    {
        return time + (target - time) * glide == time;
    }

    // The glided delay time for each sample of a run. Once a step no longer moves the time it never will,
    // so a settled time is held without stepping; the result tells whether the run has one time.
    bool glideRun (float& time, float target, float glide, float* out, int count) noexcept
    {
        if (glideSettled (time, target, glide))
        {
            // The array is filled even for a settled time, because callers scale the times sample
            // by sample or divide by them.
            std::fill (out, out + count, time);
            return true;
        }
        // The step comes before the store, so the first sample already has a moved time. idleDelay
        // steps in the same order, which keeps both paths on the same values.
        for (int i = 0; i < count; ++i)
        {
            time += (target - time) * glide;
            out[i] = time;
        }
        // False also covers a glide that settles partway through the run, since the earlier
        // samples still had other times. The next run then finds it settled.
        return false;
    }
} // namespace

// The loop gain for a full turn of the delay. Dub echo reaches 1.12 at p[1] = 1, above unity, and
// relies on the saturation in its write path; the other types stop at 0.95, so their repeats fade.
float SendFx::delayFeedback (int type, const float* p) noexcept
{
    return type == send::dubEcho ? p[1] * 1.12f : p[1] * 0.95f;
}

// Turns the control into whole semitones and then a frequency ratio: 12 semitones give 2, 7 give
// about 1.498. Both delay and idleDelay build their shifter here, so the phases advance by the
// same step in either.
SendFx::Shifter SendFx::pitchShifter (float semitoneControl) const noexcept
{
    const int semitones = sendfx::controlStep (semitoneControl * 24.0f, 24);
    return shifter (std::exp2 ((float) semitones / 12.0f));
}

// Moves on what runs by itself in delay, namely the glided time and the phases of the given type,
// without touching the lines or filters. Its steps have to match those of delay, or the sound
// would resume with a different time or phase than continuous processing gives.
void SendFx::idleDelay (int n, int type, const float* p, double bpm) noexcept
{
    const float target = delayTarget (type, p[0], bpm);
    // A negative time means none has been set yet. The first call then starts right at the target
    // instead of gliding up from a meaningless value; delay does the same.
    if (echoTime < 0.0f)
        echoTime = target;
    const float glide = glideCoefficient (sampleRate);
    float time = echoTime;
    // Once a glide step leaves the time where it is, every later one does too.
    int glided = 0;
    // The loop ends as soon as the time settles, so a long idle stretch costs only as many steps
    // as the glide has left.
    for (; glided < n && ! glideSettled (time, target, glide); ++glided)
    {
        // The time moves first and the phase then advances by the reciprocal of the new time, the
        // same order as in delay.
        time += (target - time) * glide;
        if (type == send::reverseDelay)
            sendfx::advancePhase (reversePhase, 1.0f / time);
    }
    // The remaining samples share one time, so a single call covers them. If the glide filled the
    // whole stretch, the count is 0.
    if (type == send::reverseDelay)
        sendfx::advancePhase (reversePhase, 1.0f / time, n - glided);
    echoTime = time;

    // Dub echo has no audible wow, but delay advances this phase for it too, so it has to advance
    // here as well.
    if (type == send::tapeEcho || type == send::dubEcho)
        sendfx::advancePhase (wowPhase, wowIncrement (sampleRate), n);
    if (type == send::pitchDelay)
    {
        // Only the phase step is needed here; with no audio, the shifter's lines stay as they are.
        const float step = pitchShifter (p[3]).phaseStep;
        sendfx::wrapPhase (shiftPhaseL, step, n);
        sendfx::wrapPhase (shiftPhaseR, step, n);
    }
}

// Converts a stepped choice of note length into samples, then holds it within what the line can
// store. The result is the glide's target, not the time in use.
float SendFx::delayTarget (int type, float timeControl, double bpm) const noexcept
{
    const int index = sendfx::controlStep (timeControl * 11.0f, 11);
    const double tempo = bpm >= 20.0 ? bpm : 20.0; // a non-finite tempo counts as the slowest
    // Beats times 60 over the tempo gives seconds. One beat at 120 bpm lasts 0.5 s, or 24000
    // samples at 48 kHz.
    const float samples = (float) (sendfx::delayBeats[index] * 60.0 / tempo * sampleRate);

    // The reverse heads read up to 2E + 2 back; past half the line they would stop reversing.
    const float longest = type == send::reverseDelay ? 0.5f * (float) (echoL.mask - 4)
                                                     : (float) (echoL.mask - 64);
    // The floor of 16 keeps the multi-tap's quarter taps at least 4 samples long and the reverse
    // delay's phase step of 1 / time at no more than 1/16.
    return samples < 16.0f ? 16.0f : std::min (samples, longest);
}

// In runs: the glided times, then every tap of the run (each reaches further back than the run), then the
// filters and feedback sample by sample, and the line writes. The reverse delay's heads can read what the
// same run writes, so it keeps to one sample at a time after its heads are laid out.
TRV_VECTOR_CLONES void SendFx::delay (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                    const float* p, double bpm) noexcept
{
    const float sr = sampleRate;
    const float target = delayTarget (type, p[0], bpm);
    if (echoTime < 0.0f)
        echoTime = target;
    const float glide = glideCoefficient (sr);

    const float fb = delayFeedback (type, p);
    // The cutoff rises exponentially, from 400 Hz at p[2] = 0 to about 18.1 kHz at 1.
    const float tone = sendfx::onePoleCoef (400.0f * std::exp2 (5.5f * p[2]), sr);

    // The time and filter states live in locals during the call and go back to the members after
    // the switch, so a new case must update these and not the members.
    float time = echoTime;
    float lpL = echoLp[0], lpR = echoLp[1];
    // A glide moves steadily from the time towards the target, so the smaller of the two bounds
    // every time in the coming run. The factor scales that bound to the case's shortest tap.
    const auto shortestOf = [&] (float factor) { return std::min (time, target) * factor; };

    // The next run with both lines tapped at the glided time; gives the run's length.
    const auto tapBothAtTime = [&] (int remaining, float* rL, float* rR) {
        // The length has to be known before glideRun moves the time. No tap is shorter than the
        // run, so none needs a sample that this run has yet to write.
        const int m = sendfx::runLength (shortestOf (1.0f), remaining);
        float e[maxRun];
        const bool oneTime = glideRun (time, target, glide, e, m);
        tapLine (echoL, e, oneTime, rL, m);
        tapLine (echoR, e, oneTime, rR, m);
        return m;
    };

    switch (type)
    {
        case send::stereoDelay:
        {
            // Shortens the right echo by up to 30 %: at p[3] = 1 a left time of 24000 samples
            // gives 16800 on the right.
            const float rightScale = 1.0f - 0.3f * p[3];
            for (int start = 0; start < n;)
            {
                const int m = sendfx::runLength (shortestOf (std::min (1.0f, rightScale)), n - start);
                float e[maxRun], eR[maxRun], rL[maxRun], rR[maxRun];
                // One flag serves both channels, since a constant scale keeps a constant time
                // constant.
                const bool oneTime = glideRun (time, target, glide, e, m);
                for (int i = 0; i < m; ++i)
                    eR[i] = e[i] * rightScale;
                tapLine (echoL, e, oneTime, rL, m);
                tapLine (echoR, eR, oneTime, rR, m);
                {
                    // The block ends both writers before the loop comes round to tap the lines
                    // again. The other cases scope theirs the same way.
                    LineRun left (echoL, m), right (echoR, m);
                    for (int i = 0; i < m; ++i)
                    {
                        // The filter sits only in the feedback, while the output is the bare tap.
                        // The first echo therefore comes back at full bandwidth, and further
                        // repeats pass the filter once more each time.
                        left[i] = sendfx::lowPass (lpL, rL[i], tone) * fb + inL[start + i];
                        right[i] = sendfx::lowPass (lpR, rR[i], tone) * fb + inR[start + i];
                    }
                }
                std::copy (rL, rL + m, outL + start);
                std::copy (rR, rR + m, outR + start);
                start += m;
            }
            break;
        }

        case send::pingPong:
        {
            // Ranges from 0.5, where both outputs are the same mix, to 1, where each side hears
            // only its own line. The two weights add up to 1.
            const float w = 0.5f + 0.5f * p[3];
            for (int start = 0; start < n;)
            {
                float rL[maxRun], rR[maxRun];
                const int m = tapBothAtTime (n - start, rL, rR);
                {
                    LineRun left (echoL, m), right (echoR, m);
                    for (int i = 0; i < m; ++i)
                    {
                        const float mono = 0.5f * (inL[start + i] + inR[start + i]);
                        // The input enters only the left line, and each line is fed from the
                        // other. A click sounds on the left after T, on the right after 2T and on
                        // the left again after 3T; the feedback gain applies once in that round
                        // trip, on the way back to the left.
                        left[i] = sendfx::lowPass (lpR, rR[i], tone) * fb + mono;
                        right[i] = sendfx::lowPass (lpL, rL[i], tone);
                    }
                }
                for (int i = 0; i < m; ++i)
                {
                    outL[start + i] = w * rL[i] + (1.0f - w) * rR[i];
                    outR[start + i] = w * rR[i] + (1.0f - w) * rL[i];
                }
                start += m;
            }
            break;
        }

        case send::tapeEcho:
        case send::dubEcho:
        {
            const bool tape = type == send::tapeEcho;
            // Tape has a fixed 90 Hz low cut; dub raises its own with the tone control, from 60 Hz
            // to 480 Hz.
            const float lowCut = sendfx::onePoleCoef (tape ? 90.0f : 60.0f * std::exp2 (3.0f * p[2]), sr);
            const float g = tape ? 1.5f : 1.0f + 5.0f * p[3];
            const float wow = tape ? p[3] : 0.0f;
            const double wowStep = wowIncrement (sr);
            // The wow bends the taps by at most 0.52 % either way.
            const float widest = 1.0f - std::abs (wow) * 0.0052f;
            double phase = wowPhase;
            float hpL = echoHp[0], hpR = echoHp[1];
            for (int start = 0; start < n;)
            {
                const int m = sendfx::runLength (shortestOf (widest), n - start);
                float e[maxRun], eL[maxRun], eR[maxRun], rL[maxRun], rR[maxRun];
                const bool oneTime = glideRun (time, target, glide, e, m);
                float slow[maxRun], fast[maxRun];
                // The phase advances even when the wow depth is 0, so raising the depth later
                // picks up a running oscillator. idleDelay counts on this too.
                for (int i = 0; i < m; ++i)
                {
                    sendfx::advancePhase (phase, wowStep);
                    slow[i] = (float) (sendfx::twoPi * phase);
                    fast[i] = (float) (sendfx::twoPi * 7.3 * phase);
                }
                if (wow != 0.0f)
                    for (int i = 0; i < m; ++i)
                    {
                        const float mod
                            = 1.0f + wow * (0.004f * inlinemath::sin (slow[i]) + 0.0012f * inlinemath::sin (fast[i]));
                        eL[i] = e[i] * mod;
                        // The right tap is 0.3 % longer, which sets the sides apart: 72 samples at
                        // a time of 24000. Being longer, it needs no share in the run length
                        // bound.
                        eR[i] = e[i] * mod * 1.003f;
                    }
                else
                    for (int i = 0; i < m; ++i)
                    {
                        eL[i] = e[i] * 1.0f;
                        eR[i] = e[i] * 1.0f * 1.003f;
                    }
                // The wow gives every sample its own time, so a settled glide counts as one time
                // only while the depth is 0.
                tapLine (echoL, eL, oneTime && wow == 0.0f, rL, m);
                tapLine (echoR, eR, oneTime && wow == 0.0f, rR, m);
                {
                    LineRun left (echoL, m), right (echoR, m);
                    for (int i = 0; i < m; ++i)
                    {
                        const float hL = sendfx::highPass (hpL, sendfx::lowPass (lpL, rL[i], tone), lowCut);
                        const float hR = sendfx::highPass (hpR, sendfx::lowPass (lpR, rR[i], tone), lowCut);
                        // The drive is divided out again after the inner saturation, so it shapes
                        // the repeats more than it raises their level. The outer saturation takes
                        // input and feedback together, so the line holds only saturated signal
                        // even with dub feedback above 1.
                        left[i] = saturate (inL[start + i] + saturate (hL * g) / g * fb);
                        right[i] = saturate (inR[start + i] + saturate (hR * g) / g * fb);
                    }
                }
                std::copy (rL, rL + m, outL + start);
                std::copy (rR, rR + m, outR + start);
                start += m;
            }
            wowPhase = phase;
            echoHp[0] = hpL;
            echoHp[1] = hpR;
            break;
        }

        case send::multiTap:
        {
            // Tilts the four tap levels around an even middle. At k = 1 they rise as 0.1, 0.4,
            // 0.7, 1; at k = -1 they fall as 1, 0.7, 0.4, 0.1; at k = 0 all four are 1.
            const float k = 2.0f * p[3] - 1.0f;
            const float a = std::abs (k);
            const float g1 = k > 0.0f ? 1.0f - 0.9f * k : 1.0f;
            const float g2 = k > 0.0f ? 1.0f - 0.6f * k : 1.0f - 0.3f * a;
            const float g3 = k > 0.0f ? 1.0f - 0.3f * k : 1.0f - 0.6f * a;
            const float g4 = k > 0.0f ? 1.0f : 1.0f - 0.9f * a;
            for (int start = 0; start < n;)
            {
                // The first tap sits at a quarter of the time, so it limits the run.
                const int m = sendfx::runLength (shortestOf (0.25f), n - start);
                float e[maxRun], d[4][maxRun], t[4][maxRun];
                const bool oneTime = glideRun (time, target, glide, e, m);
                for (int i = 0; i < m; ++i)
                {
                    const float u = e[i] / 4.0f;
                    d[0][i] = u;
                    d[1][i] = 2.0f * u;
                    d[2][i] = 3.0f * u;
                    d[3][i] = 4.0f * u;
                }
                for (int j = 0; j < 4; ++j)
                    tapLine (echoL, d[j], oneTime, t[j], m);
                {
                    LineRun left (echoL, m);
                    // Only the left line is used, fed with the mono input. Only the last tap feeds
                    // back, so the whole four-tap pattern repeats once per full delay time.
                    for (int i = 0; i < m; ++i)
                        left[i] = sendfx::lowPass (lpL, t[3][i], tone) * fb + 0.5f * (inL[start + i] + inR[start + i]);
                }
                for (int i = 0; i < m; ++i)
                {
                    outL[start + i] = g1 * t[0][i] + g3 * t[2][i];
                    outR[start + i] = g2 * t[1][i] + g4 * t[3][i];
                }
                start += m;
            }
            break;
        }

        case send::reverseDelay:
        {
            const float w = 0.5f + 0.5f * p[3];
            float phase = reversePhase;
            // A cursor writes sample by sample, as the heads come within two samples of the write
            // position and a run of deferred writes would be too late for them.
            Cursor left (echoL);
            for (int start = 0; start < n; start += maxRun)
            {
                const int m = std::min (maxRun, n - start);
                float e[maxRun], head[maxRun], halfCos[maxRun];
                glideRun (time, target, glide, e, m);
                for (int i = 0; i < m; ++i)
                {
                    // One cycle lasts one delay time. The tap distance 2 * e * h grows by 2 a
                    // sample while the line moves on by 1, so the head travels backwards at normal
                    // speed.
                    sendfx::advancePhase (phase, 1.0f / e[i]);
                    head[i] = phase;
                }
                // The heads are half a cycle apart: the second window is the first one's complement.
                for (int i = 0; i < m; ++i)
                    halfCos[i] = 0.5f * inlinemath::cos (sendfx::twoPiF * head[i]);
                for (int j = 0; j < m; ++j)
                {
                    const int i = start + j;
                    const float h1 = head[j];
                    float h2 = h1 + 0.5f;
                    if (h2 >= 1.0f)
                        h2 -= 1.0f;
                    // The window is 0 at phase 0, exactly where the head jumps from its furthest
                    // reach back to 2 samples, so the jump is not heard. The other head is then at
                    // full level.
                    const float y1 = left.tapFrac (2.0f * e[j] * h1 + 2.0f) * (0.5f - halfCos[j]);
                    const float y2 = left.tapFrac (2.0f * e[j] * h2 + 2.0f) * (0.5f + halfCos[j]);
                    // Both heads are read before the write. The extra 0.7 limits the loop gain to
                    // 0.665 at full feedback.
                    left.write (sendfx::lowPass (lpL, y1 + y2, tone) * fb * 0.7f + 0.5f * (inL[i] + inR[i]));
                    outL[i] = w * y1 + (1.0f - w) * y2;
                    outR[i] = w * y2 + (1.0f - w) * y1;
                }
            }
            reversePhase = phase;
            break;
        }

        default: // pitch delay
        {
            const Shifter shift = pitchShifter (p[3]);
            float phaseL = shiftPhaseL, phaseR = shiftPhaseR;
            for (int start = 0; start < n;)
            {
                float rL[maxRun], rR[maxRun];
                const int m = tapBothAtTime (n - start, rL, rR);
                ShifterHeads headsL, headsR;
                shifterHeads (phaseL, shift, shiftL.mask, headsL, m);
                shifterHeads (phaseR, shift, shiftR.mask, headsR, m);
                {
                    Cursor shiftLeft (shiftL), shiftRight (shiftR);
                    LineRun left (echoL, m), right (echoR, m);
                    for (int i = 0; i < m; ++i)
                    {
                        // The shifter sits inside the feedback loop, after the filter, and the
                        // output is taken before it. The first echo keeps its pitch, the second is
                        // shifted once and the third twice: with 12 semitones, one and then two
                        // octaves up.
                        const float sL = pitchShift (shiftLeft, sendfx::lowPass (lpL, rL[i], tone), headsL, i);
                        const float sR = pitchShift (shiftRight, sendfx::lowPass (lpR, rR[i], tone), headsR, i);
                        left[i] = sL * fb + inL[start + i];
                        right[i] = sR * fb + inR[start + i];
                    }
                }
                std::copy (rL, rL + m, outL + start);
                std::copy (rR, rR + m, outR + start);
                start += m;
            }
            shiftPhaseL = phaseL;
            shiftPhaseR = phaseR;
            break;
        }
    }

    echoTime = time;
    echoLp[0] = lpL;
    echoLp[1] = lpR;
}
} // namespace trv
