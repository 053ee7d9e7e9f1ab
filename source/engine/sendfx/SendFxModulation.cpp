// Modulation family: chorus, flanger and phaser on one slow oscillator, and the ring modulator.
#include "engine/sendfx/SendFx.h"

#include <algorithm>
#include <cmath>
#include "engine/dsp/InlineMath.h"
#include "engine/dsp/Saturator.h"
#include "engine/sendfx/SendFxBlocks.h"
#include "engine/sendfx/SendFxTables.h"

namespace trv
{
using sendfx::maxRun;

// The oscillator's step in cycles per sample. The rate rises exponentially from 0.05 Hz at 0 to
// about 4.85 Hz at 1.
double SendFx::modulationStep (float rate) const noexcept
{
    return 0.05 * std::exp2 (6.6 * rate) / sampleRate;
}

// In runs: the oscillator's phases first, then its waves and everything they set, then the audio.
void SendFx::modulation (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                         const float* p) noexcept
{
    const float sr = sampleRate;
    const double rateStep = modulationStep (p[0]);

    // State in locals for the call: the outputs could otherwise alias every member.
    double phase = modPhase;
    float fb[2] = { modFb[0], modFb[1] };

    if (type == send::phaser)
    {
        const float k = 0.85f * p[2];
        // The sweep's reach in octaves around 800 Hz, which is 200 * 2^2. At full depth it runs
        // from about 174 Hz to 3676 Hz.
        const float depth = 2.2f * p[1];
        const double quarterOffset = 0.25 * p[3];
        // The limit keeps the tangent's argument at or below 0.45 pi. Close to half the sample
        // rate the tangent would grow without bound.
        const float maxHz = 0.45f * sr;
        const float piOverRate = 3.14159265f / sr;
        float stageIn[2][6], stageOut[2][6];
        std::copy (&phaserX[0][0], &phaserX[0][0] + 12, &stageIn[0][0]);
        std::copy (&phaserY[0][0], &phaserY[0][0] + 12, &stageOut[0][0]);
        for (int start = 0; start < n; start += maxRun)
        {
            const int m = std::min (maxRun, n - start);

            // The sweep sets each sample's allpass coefficient, the right channel a quarter offset.
            float coef[2][maxRun];
            // The array first holds angles and then, in the next loop, the coefficients made from
            // them. The phase moves once per sample for both channels, so only the offset
            // separates them.
            for (int i = 0; i < m; ++i)
            {
                sendfx::advancePhase (phase, rateStep);
                for (int c = 0; c < 2; ++c)
                    coef[c][i] = (float) (sendfx::twoPi * (phase + quarterOffset * c));
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < m; ++i)
                {
                    const float sweep = inlinemath::sin (coef[c][i]);
                    const float swept = 200.0f * inlinemath::exp2 (2.0f + depth * sweep);
                    const float t = inlinemath::tan (piOverRate * inlinemath::select (maxHz < swept, maxHz, swept));
                    // A first-order allpass coefficient from the corner frequency. At 800 Hz and
                    // 48 kHz, t is about 0.0524 and the coefficient about -0.90.
                    coef[c][i] = (t - 1.0f) / (t + 1.0f);
                }

            for (int i = 0; i < m; ++i)
            {
                const float in[2] = { inL[start + i], inR[start + i] };
                float out[2];
                for (int c = 0; c < 2; ++c)
                {
                    // The feedback is the last stage's output from the previous sample, so the
                    // loop contains one sample of delay.
                    float x = in[c] + k * fb[c];
                    const float a = coef[c][i];
                    for (int j = 0; j < 6; ++j)
                    {
                        // Each stage needs its own previous input and output, so both are stored
                        // before its output becomes the next stage's input. An allpass changes
                        // phase but not level; the notches appear only where this output meets the
                        // dry signal or its own feedback.
                        const float y = a * x + stageIn[c][j] - a * stageOut[c][j];
                        stageIn[c][j] = x;
                        stageOut[c][j] = y;
                        x = y;
                    }
                    fb[c] = x;
                    out[c] = x;
                }
                outL[start + i] = out[0];
                outR[start + i] = out[1];
            }
        }
        std::copy (&stageIn[0][0], &stageIn[0][0] + 12, &phaserX[0][0]);
        std::copy (&stageOut[0][0], &stageOut[0][0] + 12, &phaserY[0][0]);
    }
    else
    {
        // Chorus and flanger: taps reach at least the base delay back, so a run's taps come before its
        // writes; each write feeds back the previous sample's saturated first tap.
        const auto& shape = type == send::chorus ? sendfx::chorusDelay : sendfx::flangerDelay;
        const float k = shape.feedbackScale * p[2];
        const float sweep = shape.sweepSeconds * sr * p[1];
        const float base = shape.baseSeconds * sr;
        const bool isChorus = type == send::chorus;
        // At p[3] = 1 the right channel is half a cycle behind or ahead, so one side's delay is
        // longest when the other's is shortest.
        const double widthOffset = 0.5 * p[3];
        // The two lines are the ones the delay family uses, so their contents and write positions
        // are shared with it.
        Line* lines[2] = { &echoL, &echoR };
        const float* in[2] = { inL, inR };
        float* out[2] = { outL, outR };

        for (int start = 0; start < n;)
        {
            // The oscillator scales the sweep by 0 to 1, so the shortest tap is base + 1, less the
            // sweep's size if that is negative.
            const int m = sendfx::runLength (base + 1.0f + std::min (sweep, 0.0f), n - start);
            float angle[2][maxRun];
            for (int i = 0; i < m; ++i)
            {
                sendfx::advancePhase (phase, rateStep);
                angle[0][i] = (float) (sendfx::twoPi * phase);
                angle[1][i] = (float) (sendfx::twoPi * (phase + widthOffset));
            }
            for (int c = 0; c < 2; ++c)
            {
                float first[maxRun], second[maxRun], delay[maxRun];
                for (int i = 0; i < m; ++i)
                {
                    // The angle is replaced by the wave in the range 0 to 1, which the chorus
                    // needs again for its second tap.
                    angle[c][i] = 0.5f + 0.5f * inlinemath::sin (angle[c][i]);
                    delay[i] = sweep * angle[c][i] + base + 1.0f;
                }
                tapLine (*lines[c], delay, false, first, m);
                if (isChorus)
                {
                    // The second voice moves the opposite way around a base 1.6 times as long, so
                    // one tap's pitch rises while the other's falls. The array can be reused
                    // because the first tap has already been read.
                    for (int i = 0; i < m; ++i)
                        delay[i] = sweep * (1.0f - angle[c][i]) + 1.6f * base + 1.0f;
                    tapLine (*lines[c], delay, false, second, m);
                }

                {
                    LineRun written (*lines[c], m);
                    for (int i = 0; i < m; ++i)
                    {
                        // The write uses the feedback value before the next statement replaces it,
                        // which is what delays it by a sample. Across runs and calls the last
                        // value carries over in fb and modFb.
                        written[i] = in[c][start + i] + k * fb[c];
                        fb[c] = saturate (first[i]);
                    }
                }
                if (isChorus)
                    for (int i = 0; i < m; ++i)
                        out[c][start + i] = 0.7f * (first[i] + second[i]);
                else
                    std::copy (first, first + m, out[c] + start);
            }
            start += m;
        }
    }

    // The ring modulator uses the same phase member for its own LFO.
    modPhase = phase;
    modFb[0] = fb[0];
    modFb[1] = fb[1];
}

namespace
{
    // The ring modulator's carrier: a 2 Hz LFO bends its rate by up to lfoOctaves either way.
    struct RingCarrier
    {
        // The base rate runs from 20 Hz to 5120 Hz. With the full two octaves of bend it can go
        // from a quarter to four times that, so up to 20480 Hz.
        double hz, stereoOffset, lfoStep;
        float lfoOctaves, sampleRate;

        // The stereo offset is an angle in radians, at most a quarter turn, whereas the LFO step
        // counts in cycles.
        RingCarrier (const float* p, float rate)
            : hz (20.0 * std::exp2 (8.0 * p[0])), stereoOffset (1.5707963267948966 * p[3]), lfoStep (2.0 / rate),
              lfoOctaves (2.0f * p[1]), sampleRate (rate)
        {
        }

        // The carrier's angles of a run, left and right.
        void angles (double& lfoPhase, double& carrierPhase, float (*carrier)[maxRun], int m) const noexcept
        {
            // Holds the LFO's angles first and then the rate factors made from them. The first
            // loop carries the running phase, so the sines and powers can be computed in a loop
            // without that dependence.
            float bend[maxRun];
            for (int i = 0; i < m; ++i)
            {
                sendfx::advancePhase (lfoPhase, lfoStep);
                bend[i] = (float) (sendfx::twoPi * lfoPhase);
            }
            for (int i = 0; i < m; ++i)
                bend[i] = inlinemath::exp2 (lfoOctaves * inlinemath::sin (bend[i]));

            // The swept carrier can pass the rate at low sample rates: wrap fully.
            for (int i = 0; i < m; ++i)
            {
                carrierPhase += hz * bend[i] / sampleRate;
                carrierPhase -= sendfx::floorOf (carrierPhase);
                const double angle = sendfx::twoPi * carrierPhase;
                carrier[0][i] = (float) angle;
                carrier[1][i] = (float) (angle + stereoOffset);
            }
        }
    };
} // namespace

// Multiplies the input by the carrier and low-passes the product. The phases continue from the
// members across calls, so the carrier has no break at a block edge.
void SendFx::ringMod (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const RingCarrier ring (p, sampleRate);
    // The cutoff runs from 300 Hz to 19.2 kHz, to tame the sum frequencies the multiplication
    // adds.
    const float tone = sendfx::onePoleCoef (300.0f * std::exp2 (6.0f * p[2]), sampleRate);

    double lfoPhase = modPhase, carrierPhase = ringPhase;
    float lpL = outLp[0], lpR = outLp[1];
    for (int start = 0; start < n; start += maxRun)
    {
        const int m = std::min (maxRun, n - start);
        float carrier[2][maxRun];
        // Both phases are passed by reference and come back advanced by m samples. The array holds
        // angles at this point; the loop below turns them into the carrier's sines.
        ring.angles (lfoPhase, carrierPhase, carrier, m);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < m; ++i)
                carrier[c][i] = inlinemath::sin (carrier[c][i]);

        for (int i = 0; i < m; ++i)
        {
            const float left = sendfx::lowPass (lpL, inL[start + i] * carrier[0][i], tone);
            const float right = sendfx::lowPass (lpR, inR[start + i] * carrier[1][i], tone);
            outL[start + i] = left;
            outR[start + i] = right;
        }
    }
    modPhase = lfoPhase;
    ringPhase = carrierPhase;
    outLp[0] = lpL;
    outLp[1] = lpR;
}

// The carrier runs on through silence; its sine and the filter wait for sound.
void SendFx::idleRingMod (int n, const float* p) noexcept
{
    const RingCarrier ring (p, sampleRate);
    for (int start = 0; start < n; start += maxRun)
    {
        float carrier[2][maxRun];
        // The members are passed directly and so advance in place, through the same arithmetic as
        // in ringMod. The angles themselves are thrown away.
        ring.angles (modPhase, ringPhase, carrier, std::min (maxRun, n - start));
    }
}
} // namespace trv
