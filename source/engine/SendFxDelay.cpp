// Delay family: tempo-synced time with a 50 ms glide, seven ways of feeding and tapping two long lines.
#include "engine/SendFx.h"

#include <algorithm>
#include <cmath>
#include "engine/Saturator.h"
#include "engine/SendFxBlocks.h"
#include "engine/SendFxTables.h"

namespace trv
{
namespace
{
    // Samples per run of the pitch delay's shifter heads.
    constexpr int maxSpan = 64;
} // namespace

// The time control picks one of the steps in delayBeats, and that many beats become samples: an
// entry of one beat at 120 bpm and 48 kHz gives 1 * 60 / 120 * 48000 = 24000.
float SendFx::delayTarget (int type, float timeControl, double bpm) const noexcept
{
    const int index = sendfx::controlStep (timeControl * 11.0f, 11);
    const double tempo = bpm >= 20.0 ? bpm : 20.0; // a non-finite tempo counts as the slowest
    const float samples = (float) (sendfx::delayBeats[index] * 60.0 / tempo * sampleRate);

    // The reverse heads read up to 2E + 2 back; past half the line they would stop reversing.
    const float longest = type == send::reverseDelay ? 0.5f * (float) (echoL.mask - 4)
                                                     : (float) (echoL.mask - 64);
    // The floor of 16 samples also keeps 1 / time finite in the reverse delay. For that type E is
    // at most half of mask - 4, so its furthest read, 2E + 2, is mask - 2 and still inside the
    // line.
    return samples < 16.0f ? 16.0f : std::min (samples, longest);
}

// Each type runs the same loop: glide the time, read the taps, then write input plus filtered
// feedback. Reading comes before writing, and the outputs carry the taps alone, without the dry
// input. The echo lines are also used by the chorus and flanger in modulation().
void SendFx::delay (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                    const float* p, double bpm) noexcept
{
    const float sr = sampleRate;
    const float target = delayTarget (type, p[0], bpm);
    // A negative echoTime makes the first call start at the target instead of gliding up to it.
    // Afterwards it moves only between targets of at least 16, so it stays positive.
    if (echoTime < 0.0f)
        echoTime = target;
    // The share of the remaining distance covered per sample: about 0.000417 at 48 kHz, so 63 % of
    // a change is done after 2400 samples. Jumping the tap instead would click.
    const float glide = 1.0f - std::exp (-1.0f / (0.05f * sr));

    // Dub echo can pass unity, 1.12 at p[1] = 1, which is why the saturate calls in its loop
    // matter. The other types stop at 0.95 so that their repeats die away.
    const float fb = type == send::dubEcho ? p[1] * 1.12f : p[1] * 0.95f;
    // The cutoff runs from 400 Hz at p[2] = 0 to about 18.1 kHz at 1. The filter sits in the
    // feedback path, so the first repeat is unfiltered and later ones are filtered once more per
    // pass.
    const float tone = sendfx::onePoleCoef (400.0f * std::exp2 (5.5f * p[2]), sr);

    // State in locals for the call: the outputs could otherwise alias every member.
    Cursor left (echoL), right (echoR);
    float time = echoTime;
    float lpL = echoLp[0], lpR = echoLp[1];

    switch (type)
    {
        case send::stereoDelay:
        {
            // At p[3] = 1 the right side repeats after 0.7 of the time, 16800 samples against
            // 24000 on the left.
            const float rightScale = 1.0f - 0.3f * p[3];
            for (int i = 0; i < n; ++i)
            {
                time += (target - time) * glide;
                const float rL = left.tapFrac (time);
                const float rR = right.tapFrac (time * rightScale);
                left.write (sendfx::lowPass (lpL, rL, tone) * fb + inL[i]);
                right.write (sendfx::lowPass (lpR, rR, tone) * fb + inR[i]);
                outL[i] = rL;
                outR[i] = rR;
            }
            break;
        }

        case send::pingPong:
        {
            // At p[3] = 0 both outputs get the same half-and-half mix; at 1 each line goes to its
            // own side only.
            const float w = 0.5f + 0.5f * p[3];
            for (int i = 0; i < n; ++i)
            {
                time += (target - time) * glide;
                const float m = 0.5f * (inL[i] + inR[i]);
                const float rL = left.tapFrac (time);
                const float rR = right.tapFrac (time);
                // The input enters the left line only, and each line feeds the other. With a time
                // of 24000 the echoes fall left at 24000, right at 48000 and left again at 72000.
                // The feedback gain is applied once per round trip, here and not on the way to the
                // right.
                left.write (sendfx::lowPass (lpR, rR, tone) * fb + m);
                right.write (sendfx::lowPass (lpL, rL, tone));
                outL[i] = w * rL + (1.0f - w) * rR;
                outR[i] = w * rR + (1.0f - w) * rL;
            }
            break;
        }

        case send::tapeEcho:
        case send::dubEcho:
        {
            const bool tape = type == send::tapeEcho;
            const float lowCut = sendfx::onePoleCoef (tape ? 90.0f : 60.0f * std::exp2 (3.0f * p[2]), sr);
            // p[3] is drive for the dub echo, g from 1 to 6, but wow depth for the tape echo,
            // whose drive is fixed. Dividing by g after the inner saturate takes the drive gain
            // out of the loop again.
            const float g = tape ? 1.5f : 1.0f + 5.0f * p[3];
            const float wow = tape ? p[3] : 0.0f;
            const double wowStep = 0.7 / sr;
            double phase = wowPhase;
            float hpL = echoHp[0], hpR = echoHp[1];
            for (int i = 0; i < n; ++i)
            {
                time += (target - time) * glide;
                sendfx::advancePhase (phase, wowStep);
                float mod = 1.0f;
                // The two sines swing the time by at most 0.52 % together, about 125 samples
                // either way on 24000. Without wow they are skipped.
                if (wow != 0.0f)
                    mod += wow * (0.004f * std::sin ((float) (sendfx::twoPi * phase))
                                  + 0.0012f * std::sin ((float) (sendfx::twoPi * 7.3 * phase)));
                const float rL = left.tapFrac (time * mod);
                // The right tap is 0.3 % longer, 72 samples on 24000, so the two sides drift apart
                // with each repeat.
                const float rR = right.tapFrac (time * mod * 1.003f);
                const float hL = sendfx::highPass (hpL, sendfx::lowPass (lpL, rL, tone), lowCut);
                const float hR = sendfx::highPass (hpR, sendfx::lowPass (lpR, rR, tone), lowCut);
                // The inner saturate shapes the repeat, the outer one the sum with the new input,
                // so nothing enters the line without passing the curve.
                left.write (saturate (inL[i] + saturate (hL * g) / g * fb));
                right.write (saturate (inR[i] + saturate (hR * g) / g * fb));
                outL[i] = rL;
                outR[i] = rR;
            }
            wowPhase = phase;
            echoHp[0] = hpL;
            echoHp[1] = hpR;
            break;
        }

        case send::multiTap:
        {
            // k tilts the tap levels. At p[3] = 0 the gains are 1, 0.7, 0.4, 0.1, at 0.5 all are
            // 1, and at 1 they are 0.1, 0.4, 0.7, 1.
            const float k = 2.0f * p[3] - 1.0f;
            const float a = std::abs (k);
            const float g1 = k > 0.0f ? 1.0f - 0.9f * k : 1.0f;
            const float g2 = k > 0.0f ? 1.0f - 0.6f * k : 1.0f - 0.3f * a;
            const float g3 = k > 0.0f ? 1.0f - 0.3f * k : 1.0f - 0.6f * a;
            const float g4 = k > 0.0f ? 1.0f : 1.0f - 0.9f * a;
            for (int i = 0; i < n; ++i)
            {
                time += (target - time) * glide;
                // The taps sit at quarters of the time on the left line, odd ones going to the
                // left output and even ones to the right.
                const float u = time / 4.0f;
                const float t1 = left.tapFrac (u);
                const float t2 = left.tapFrac (2.0f * u);
                const float t3 = left.tapFrac (3.0f * u);
                const float t4 = left.tapFrac (4.0f * u);
                outL[i] = g1 * t1 + g3 * t3;
                outR[i] = g2 * t2 + g4 * t4;
                // Feedback comes from the last tap before its gain g4, so the tilt does not change
                // how long the pattern repeats.
                left.write (sendfx::lowPass (lpL, t4, tone) * fb + 0.5f * (inL[i] + inR[i]));
            }
            break;
        }

        case send::reverseDelay:
        {
            const float w = 0.5f + 0.5f * p[3];
            float phase = reversePhase;
            for (int i = 0; i < n; ++i)
            {
                time += (target - time) * glide;
                // One cycle lasts time samples while a head's distance grows from 2 to 2E + 2. The
                // distance gains two samples for each one written, so the head walks backwards
                // through the sound at normal speed.
                sendfx::advancePhase (phase, 1.0f / time);
                const float h1 = phase;
                float h2 = h1 + 0.5f;
                if (h2 >= 1.0f)
                    h2 -= 1.0f;
                // Half a cycle apart: the second window is the first one's complement.
                const float halfCos = 0.5f * std::cos (sendfx::twoPiF * h1);
                // The window is zero at phase 0, where the head jumps from the far end back to the
                // near one, so the jump is silent. The other head is then half way with full
                // weight.
                const float y1 = left.tapFrac (2.0f * time * h1 + 2.0f) * (0.5f - halfCos);
                const float y2 = left.tapFrac (2.0f * time * h2 + 2.0f) * (0.5f + halfCos);
                // The feedback takes both heads whatever the width w, and the extra 0.7 lowers the
                // loop gain for this type.
                left.write (sendfx::lowPass (lpL, y1 + y2, tone) * fb * 0.7f + 0.5f * (inL[i] + inR[i]));
                outL[i] = w * y1 + (1.0f - w) * y2;
                outR[i] = w * y2 + (1.0f - w) * y1;
            }
            reversePhase = phase;
            break;
        }

        default: // pitch delay
        {
            // Whole semitones from 0 to 24: step 12 gives a ratio of 2, step 24 a ratio of 4.
            const int semitones = sendfx::controlStep (p[3] * 24.0f, 24);
            const Shifter shift = shifter (std::exp2 ((float) semitones / 12.0f));
            Cursor shiftLeft (shiftL), shiftRight (shiftR);
            float phaseL = shiftPhaseL, phaseR = shiftPhaseR;
            for (int start = 0; start < n; start += maxSpan)
            {
                // The head arrays have a fixed size, so a block is cut into runs: 150 samples go
                // as 64, 64 and 22. The phases carry over from run to run.
                const int m = std::min (maxSpan, n - start);
                float headL[maxSpan], cosL[maxSpan], headR[maxSpan], cosR[maxSpan];
                shifterHeads (phaseL, shift, headL, cosL, m);
                shifterHeads (phaseR, shift, headR, cosR, m);
                for (int j = 0; j < m; ++j)
                {
                    const int i = start + j;
                    time += (target - time) * glide;
                    const float rL = left.tapFrac (time);
                    const float rR = right.tapFrac (time);
                    const float sL = pitchShift (shiftLeft, sendfx::lowPass (lpL, rL, tone), headL[j], cosL[j], shift);
                    const float sR = pitchShift (shiftRight, sendfx::lowPass (lpR, rR, tone), headR[j], cosR[j], shift);
                    // The shifter sits inside the loop, so shifts add up. At 12 semitones the
                    // first repeat is unshifted, the second an octave up and the third two.
                    left.write (sL * fb + inL[i]);
                    right.write (sR * fb + inR[i]);
                    outL[i] = rL;
                    outR[i] = rR;
                }
            }
            shiftPhaseL = phaseL;
            shiftPhaseR = phaseR;
            break;
        }
    }

    // The types that use only the left line write lpR back as they loaded it.
    echoTime = time;
    echoLp[0] = lpL;
    echoLp[1] = lpR;
}
} // namespace trv
