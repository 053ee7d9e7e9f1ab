// Delay family: tempo-synced time with a 50 ms glide, seven ways of feeding and tapping two long lines.
#include "engine/SendFx.h"

#include <algorithm>
#include <cmath>
#include "engine/Saturator.h"
#include "engine/SendFxBlocks.h"
#include "engine/SendFxTables.h"

namespace trv
{
float SendFx::delayTarget (int type, float timeControl, double bpm) const noexcept
{
    const int index = sendfx::controlStep (timeControl * 11.0f, 11);
    float samples = (float) (sendfx::delayBeats[index] * 60.0 / std::max (bpm, 20.0) * sampleRate);

    // The reverse heads read up to 2E + 2 back; past half the line they would stop reversing.
    const float longest = type == send::reverseDelay ? 0.5f * (float) (echoL.mask - 4)
                                                     : (float) (echoL.mask - 64);
    return samples < 16.0f ? 16.0f : std::min (samples, longest);
}

void SendFx::delay (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                    const float* p, double bpm) noexcept
{
    const float sr = sampleRate;
    const float target = delayTarget (type, p[0], bpm);
    if (echoTime < 0.0f)
        echoTime = target;
    const float glide = 1.0f - std::exp (-1.0f / (0.05f * sr));

    const float fb = type == send::dubEcho ? p[1] * 1.12f : p[1] * 0.95f;
    const float tone = sendfx::onePoleCoef (400.0f * std::exp2 (5.5f * p[2]), sr);

    switch (type)
    {
        case send::stereoDelay:
        {
            const float rightScale = 1.0f - 0.3f * p[3];
            for (int i = 0; i < n; ++i)
            {
                echoTime += (target - echoTime) * glide;
                const float e = echoTime;
                const float rL = echoL.tapFrac (e);
                const float rR = echoR.tapFrac (e * rightScale);
                echoL.write (sendfx::lowPass (echoLp[0], rL, tone) * fb + inL[i]);
                echoR.write (sendfx::lowPass (echoLp[1], rR, tone) * fb + inR[i]);
                outL[i] = rL;
                outR[i] = rR;
            }
            break;
        }

        case send::pingPong:
        {
            const float w = 0.5f + 0.5f * p[3];
            for (int i = 0; i < n; ++i)
            {
                echoTime += (target - echoTime) * glide;
                const float e = echoTime;
                const float m = 0.5f * (inL[i] + inR[i]);
                const float rL = echoL.tapFrac (e);
                const float rR = echoR.tapFrac (e);
                echoL.write (sendfx::lowPass (echoLp[1], rR, tone) * fb + m);
                echoR.write (sendfx::lowPass (echoLp[0], rL, tone));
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
            const float g = tape ? 1.5f : 1.0f + 5.0f * p[3];
            const float wow = tape ? p[3] : 0.0f;
            const double wowStep = 0.7 / sr;
            for (int i = 0; i < n; ++i)
            {
                echoTime += (target - echoTime) * glide;
                const float e = echoTime;
                sendfx::advancePhase (wowPhase, wowStep);
                const float mod = 1.0f + wow * (0.004f * (float) std::sin (sendfx::twoPi * wowPhase)
                                                + 0.0012f * (float) std::sin (sendfx::twoPi * 7.3 * wowPhase));
                const float rL = echoL.tapFrac (e * mod);
                const float rR = echoR.tapFrac (e * mod * 1.003f);
                const float hL = sendfx::highPass (echoHp[0], sendfx::lowPass (echoLp[0], rL, tone), lowCut);
                const float hR = sendfx::highPass (echoHp[1], sendfx::lowPass (echoLp[1], rR, tone), lowCut);
                echoL.write (saturate (inL[i] + saturate (hL * g) / g * fb));
                echoR.write (saturate (inR[i] + saturate (hR * g) / g * fb));
                outL[i] = rL;
                outR[i] = rR;
            }
            break;
        }

        case send::multiTap:
        {
            const float k = 2.0f * p[3] - 1.0f;
            const float a = std::abs (k);
            const float g1 = k > 0.0f ? 1.0f - 0.9f * k : 1.0f;
            const float g2 = k > 0.0f ? 1.0f - 0.6f * k : 1.0f - 0.3f * a;
            const float g3 = k > 0.0f ? 1.0f - 0.3f * k : 1.0f - 0.6f * a;
            const float g4 = k > 0.0f ? 1.0f : 1.0f - 0.9f * a;
            for (int i = 0; i < n; ++i)
            {
                echoTime += (target - echoTime) * glide;
                const float u = echoTime / 4.0f;
                const float t1 = echoL.tapFrac (u);
                const float t2 = echoL.tapFrac (2.0f * u);
                const float t3 = echoL.tapFrac (3.0f * u);
                const float t4 = echoL.tapFrac (4.0f * u);
                outL[i] = g1 * t1 + g3 * t3;
                outR[i] = g2 * t2 + g4 * t4;
                echoL.write (sendfx::lowPass (echoLp[0], t4, tone) * fb + 0.5f * (inL[i] + inR[i]));
            }
            break;
        }

        case send::reverseDelay:
        {
            const float w = 0.5f + 0.5f * p[3];
            for (int i = 0; i < n; ++i)
            {
                echoTime += (target - echoTime) * glide;
                const float e = echoTime;
                sendfx::advancePhase (reversePhase, 1.0f / e);
                const float h1 = reversePhase;
                float h2 = h1 + 0.5f;
                if (h2 >= 1.0f)
                    h2 -= 1.0f;
                const float y1 = echoL.tapFrac (2.0f * e * h1 + 2.0f) * (0.5f - 0.5f * std::cos (sendfx::twoPiF * h1));
                const float y2 = echoL.tapFrac (2.0f * e * h2 + 2.0f) * (0.5f - 0.5f * std::cos (sendfx::twoPiF * h2));
                echoL.write (sendfx::lowPass (echoLp[0], y1 + y2, tone) * fb * 0.7f + 0.5f * (inL[i] + inR[i]));
                outL[i] = w * y1 + (1.0f - w) * y2;
                outR[i] = w * y2 + (1.0f - w) * y1;
            }
            break;
        }

        default: // pitch delay
        {
            const int semitones = sendfx::controlStep (p[3] * 24.0f, 24);
            const Shifter shift = shifter (std::exp2 ((float) semitones / 12.0f));
            for (int i = 0; i < n; ++i)
            {
                echoTime += (target - echoTime) * glide;
                const float e = echoTime;
                const float rL = echoL.tapFrac (e);
                const float rR = echoR.tapFrac (e);
                const float sL = pitchShift (shiftL, shiftPhaseL, sendfx::lowPass (echoLp[0], rL, tone), shift);
                const float sR = pitchShift (shiftR, shiftPhaseR, sendfx::lowPass (echoLp[1], rR, tone), shift);
                echoL.write (sL * fb + inL[i]);
                echoR.write (sR * fb + inR[i]);
                outL[i] = rL;
                outR[i] = rR;
            }
            break;
        }
    }
}
} // namespace trv
