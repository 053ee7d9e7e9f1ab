// The Sample voice: Sampler, Slicer and Stretch playback of a pool sample, with crush, drive and decays.
#include "engine/voices/GenVoice.h"

#include "engine/dsp/InlineMath.h"
#include "engine/dsp/Saturator.h"
#include "engine/voices/SampleTables.h"
#include "engine/voices/VoiceMath.h"
#include "model/Instruments.h"
#include "plugin/SampleData.h"

#include <algorithm>
#include <cmath>

namespace trv
{
namespace
{
using voice::clampControl;
using voice::roundControl;

constexpr int kSlicerMode = 1, kStretchMode = 2;
constexpr double kEdgeFade = 48.0; // frames faded in and out at both edges of a Sampler or Slicer region
constexpr double kTwoPi = 6.283185307179586;

// 0 Sampler, 1 Slicer, 2 Stretch; anything else plays as the Sampler.
int playMode (float control) noexcept { return roundControl (control, -1, 3); }

// A sample the voice can play: at least four frames at a real rate.
bool playable (const SampleData* s) noexcept
{
    return s != nullptr && s->data.size() >= 4 && s->rate >= 1.0 && std::isfinite (s->rate);
}

// The sample at fractional frame x by four-point Catmull-Rom, neighbours held to the ends. x is held to
// 0..n first, so any position (NaN, infinite, far outside) reads inside the data.
inline float cubic (const float* d, int64_t n, double x) noexcept
{
    x = x >= 0.0 ? std::min (x, (double) n) : 0.0;
    const int64_t i = (int64_t) x;
    const float t = (float) (x - (double) i);
    float p0, p1, p2, p3;
    if (i >= 1 && i + 2 < n)
    {
        p0 = d[i - 1];
        p1 = d[i];
        p2 = d[i + 1];
        p3 = d[i + 2];
    }
    else
    {
        const auto at = [d, n] (int64_t k) { return d[std::clamp<int64_t> (k, 0, n - 1)]; };
        p0 = at (i - 1);
        p1 = at (i);
        p2 = at (i + 1);
        p3 = at (i + 2);
    }
    const float a = 0.5f * (p3 - p0) + 1.5f * (p1 - p2);
    const float b = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    const float c = 0.5f * (p2 - p0);
    return ((a * t + b) * t + c) * t + p1;
}

// x moved by whole lengths n into 0..n; what no move brings there (NaN, infinite) restarts at 0.
inline double wrapInto (double x, double n) noexcept
{
    if (x >= 0.0 && x < n)
        return x;
    const double w = x - n * std::floor (x / n);
    return (w >= 0.0 && w < n) ? w : 0.0;
}

// Loop length in beats for a sample B beats long: the power of two from 1 to 64 it fits best.
double loopBeats (double lengthInBeats) noexcept
{
    double beats = 1.0;
    while (beats < 64.0 && ! (lengthInBeats <= 1.5 * beats))
        beats *= 2.0;
    return beats;
}

// Rate and bit reduction, then drive: the last steps of every sample before its gain.
struct SampleShaper
{
    bool crushOn, driveOn;
    float rateStep, levels, preGain, normaliser;
    float phase, held;

    float operator() (float x) noexcept
    {
        if (crushOn)
        {
            phase += rateStep;
            if (phase >= 1.0f)
            {
                // Below 48 kHz the step can exceed 1: wrap fully so the phase stays in 0..1.
                phase -= std::floor (phase);
                const float scaled = x * levels;
                held = std::trunc (scaled + std::copysign (0.49999997f, scaled)) / levels;
            }
            x = held;
        }
        if (driveOn)
            x = saturate (x * preGain) * normaliser;
        return x;
    }
};
} // namespace

void GenVoice::setUpSample() noexcept
{
    const int64_t frames = (int64_t) sample->data.size();
    if (frames < 4)
        return; // render turns the voice off
    const double length = (double) frames;
    const int mode = playMode (ctrl[0]);

    double start = (float) frames * clampControl (ctrl[1], 0.0f, 0.999f);
    if (mode == kStretchMode)
    {
        regionStart = start;
        regionEnd = std::max (length, start + 2.0);
    }
    else
    {
        double end = length;
        if (mode == kSlicerMode)
        {
            const auto& onsets = sample->onsets;
            const int division = roundControl (ctrl[5], 0, 6);
            // A sample without onsets plays as one slice over its whole length.
            const int64_t count = division > 0 ? kSliceCounts[division]
                                               : std::max<int64_t> ((int64_t) onsets.size(), 1);
            int64_t k = (int64_t) inlinemath::nearestEven ((float) (count - 1) * clampControl (ctrl[4], 0.0f, 1.0f))
                        + note;
            k = ((k % count) + count) % count;
            if (division > 0)
            {
                start = length * (double) k / (double) count;
                end = length * (double) (k + 1) / (double) count;
            }
            else
            {
                // Onsets past the end or below 0 are held to the sample.
                const auto onset = [&] (int64_t j) { return std::clamp ((double) onsets[(size_t) j], 0.0, length); };
                start = onsets.empty() ? 0.0 : onset (k);
                end = k + 1 < (int64_t) onsets.size() ? onset (k + 1) : length;
            }
        }
        end = (end - start) * clampControl (ctrl[2], 0.005f, 1.0f) + start;
        regionStart = start;
        regionEnd = std::max (end, start + 2.0);
    }

    const double from = ctrl[3] > 0.5f ? regionEnd - 1.0 : regionStart;
    pos = head = grainA = grainB = from;
    grainPhase = 0.0;
}

void GenVoice::renderSample (float* out, int n) noexcept
{
    if (! playable (sample))
    {
        active = false;
        return;
    }

    const float* const d = sample->data.data();
    const int64_t frames = (int64_t) sample->data.size();
    const double length = (double) frames;
    const double sr = sample->rate;
    const float fs = rate;
    const int mode = playMode (ctrl[0]);
    const bool loop = ctrl[8] > 0.5f;
    const double dir = ctrl[3] > 0.5f ? -1.0 : 1.0;

    const float pitchAmt = ctrl[9];
    const bool pitchMoves = pitchAmt != 0.0f;
    const float pitchFactor = pitchDecay (ctrl[10], fs);
    const float ampTime = ctrl[12] * decayScale;
    const float ampFactor = ampTime > 24.0f ? 1.0f : ampDecay (ampTime, fs);

    const float crush = clampControl (ctrl[11], 0.0f, 1.0f);
    const float drive = clampControl (ctrl[13], 0.0f, 1.0f);
    const float slow = 1.0f - 0.97f * crush;
    const float preGain = 5.0f * drive + 1.0f;
    SampleShaper shape { crush > 0.0f, drive > 0.0f, 48000.0f / fs * slow * slow * std::sqrt (slow),
                         inlinemath::exp2 (16.0f - 12.0f * crush), preGain, 1.0f / saturate (preGain),
                         smpCrushPhase, smpHeld };

    // Source frames per output sample; the note shifts the pitch by resampling.
    const double r = (double) freq / (double) def->freq;
    const double inc = r * sr / fs;

    const float relFactor = releaseFactor();
    Gate gs = gateFor();
    float pe = pitchEnv, ae = ampEnv;
    bool done = false;

    // The frame of every sample: gate, pitch bend, the mode's sample (which may end the playback), crush
    // and drive, gain, then the envelopes.
    const auto play = [&] (auto&& nextSample) {
        for (int i = 0; i < n && ! done; ++i)
        {
            const float g = gs.step (relFactor);
            if (g < 0.0f)
                break;
            const float bend = pitchMoves ? inlinemath::exp2 (pe * pitchAmt / 12.0f) : 1.0f;
            out[i] += shape (nextSample (bend)) * ae * g;
            pe *= pitchFactor;
            if (gs.stage == 2)
                ae *= ampFactor;
        }
    };

    if (mode != kStretchMode)
    {
        const double lo = regionStart, hi = regionEnd, span = hi - lo;
        const double step = inc * dir;
        double p = pos;
        play ([&] (float bend) {
            float x = cubic (d, frames, p);
            const double m = std::min (hi - p, p - lo);
            if (m < kEdgeFade)
                x *= (float) std::max (m / kEdgeFade, 0.0);

            p += bend * step;
            if (! (p >= lo && p < hi))
            {
                if (loop)
                    p += p < lo ? span : -span;
                else
                    done = true;
                if (! (p >= lo && p < hi))
                    p = lo;
            }
            return x;
        });
        pos = p;
    }
    else
    {
        const double beats = loopBeats (length / sr * bpm / 60.0);
        const double tempo = bpm >= 20.0 ? bpm : 20.0;
        const int speed = roundControl (ctrl[6], 0, 4);
        const double headStep = kStretchSpeeds[speed] * length / (beats * 60.0 / tempo * fs) * dir;
        const double grainSeconds = 0.012 + 0.1 * clampControl (ctrl[7], 0.0f, 1.0f);
        const double grainFrames = grainSeconds * sr;
        const double phaseStep = sr / (grainFrames * fs);
        // A grain glides at the played pitch; a vanishing increment stills it.
        const double reachPerBend = grainFrames * r * (inc / std::max (inc, 0.000001)) * dir;

        double ph = grainPhase, ga = grainA, gb = grainB, hd = head;
        // The windows' cosine turns with the grain phase: a rotation per sample in place of a cosine.
        double cosA = std::cos (kTwoPi * ph), sinA = std::sin (kTwoPi * ph);
        const double turnCos = std::cos (kTwoPi * phaseStep), turnSin = std::sin (kTwoPi * phaseStep);
        play ([&] (float bend) {
            const double reach = reachPerBend * bend;
            const double phB = ph + 0.5 >= 1.0 ? ph - 0.5 : ph + 0.5;
            const float sA = cubic (d, frames, wrapInto (ga + reach * ph, length));
            const float sB = cubic (d, frames, wrapInto (gb + reach * phB, length));
            // Grain B runs half a cycle behind, so its Hann window is the complement of grain A's.
            const float c = (float) cosA;
            const float x = (0.5f - 0.5f * c) * sA + (0.5f + 0.5f * c) * sB;
            const double turned = cosA * turnCos - sinA * turnSin;
            sinA = sinA * turnCos + cosA * turnSin;
            cosA = turned;

            const bool firstHalf = ph < 0.5;
            ph += phaseStep;
            if (ph >= 1.0)
            {
                ph -= 1.0;
                ga = hd;
            }
            if (firstHalf && ph >= 0.5)
                gb = hd;

            hd += headStep;
            if (! (hd >= 0.0 && hd < length))
            {
                if (loop)
                    hd = wrapInto (hd, length);
                else
                    done = true;
            }
            return x;
        });
        grainPhase = ph;
        grainA = ga;
        grainB = gb;
        head = hd;
    }

    pitchEnv = pe;
    ampEnv = ae;
    smpCrushPhase = shape.phase;
    smpHeld = shape.held;
    storeGate (gs);
    if (done)
    {
        finished = true;
        active = false;
    }
    else if (stage == 2 && ampEnv < 0.0001f)
    {
        active = false;
    }
}
} // namespace trv
