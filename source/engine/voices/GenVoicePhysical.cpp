// The Physical voice: modal resonator banks, plucked and blown waveguides and a shaker.
#include "engine/voices/GenVoice.h"

#include "engine/dsp/InlineMath.h"
#include "engine/dsp/VectorClones.h"
#include "engine/voices/PhysicalTables.h"
#include "engine/voices/VoiceMath.h"
#include "model/Instruments.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trv
{
namespace
{
using voice::atLeast;
using voice::clampControl;
using voice::roundControl;

constexpr int kStretch = GenVoice::kStretch;
constexpr int kMaxModes = GenVoice::kMaxModes;
constexpr int kLineMask = GenVoice::kWorkSize - 1;
constexpr int kString = 4, kTube = 5, kShaker = 6;
constexpr float kPi = 3.14159265358979f;
// Longest exciter the set-up counts, in samples (about 6 hours at 48 kHz): any longer breath would not
// fit the counter.
constexpr float kLongestExcitation = 1.0e9f;

// What a stretch of the waveguide reads: exciter, loop and wires coefficients.
struct Waveguide
{
    float beta, excFactor, loopGain, lowpass, delay, wiresLevel, wiresFactor, pitchFactor;
};

// What a stretch of the modal models and the shaker reads.
struct Modal
{
    float beta, excFactor, noiseMix, grainChance, shakeFactor, wiresLevel, wiresFactor, pitchFactor;
};

// The delay line, read D samples behind the write position, through a low-passed loop of gain G.
template <bool Tube, bool Wires>
[[gnu::always_inline]] inline void runWaveguide (GenVoice& v, const Waveguide& k,
                                                 const GenVoice::Stretch& stretch) noexcept
{
    const float* const gain = stretch.gain;
    float* const dest = stretch.dest;
    const int count = stretch.count;
    float* const line = v.work.data();
    uint32_t x32 = v.rng;
    int32_t excLeft = v.excLeft, writePos = v.writePos;
    float excLp = v.excLp, excEnv = v.excEnv, loopLp = v.loopLp, noiseEnv = v.noiseEnv, peak = v.peak,
          pitchEnv = v.pitchEnv;
    Svf wires = v.noiseSvf;
    for (int i = 0; i < count; ++i)
    {
        float e = 0.0f;
        if (excLeft > 0)
        {
            --excLeft;
            excLp = excLp * k.beta + voice::signedOf (voice::nextRandom (x32)) * (1.0f - k.beta);
            e = excLp * 1.6f;
            if constexpr (Tube)
                e *= excEnv * 0.6f;
            excEnv *= k.excFactor;
        }

        // The read position may round up to a whole line length, so both taps wrap by the mask.
        float r = (float) writePos - k.delay;
        if (r < 0.0f)
            r += (float) GenVoice::kWorkSize;
        const int at = (int) r;
        const float frac = r - (float) at;
        const float a = line[at & kLineMask];
        const float b = line[(at + 1) & kLineMask];
        loopLp = loopLp * k.lowpass + (a + (b - a) * frac) * (1.0f - k.lowpass);
        const float y = loopLp * k.loopGain + e;
        line[writePos] = y;
        writePos = (writePos + 1) & kLineMask;

        float o = 0.7f * y;
        if constexpr (Wires)
        {
            o += wires.step (voice::signedOf (voice::nextRandom (x32))).high * k.wiresLevel * noiseEnv * 0.6f;
            noiseEnv *= k.wiresFactor;
        }
        dest[i] += o * gain[i];
        peak = std::max (0.9995f * peak, std::abs (y));
        pitchEnv *= k.pitchFactor;
    }
    v.rng = x32;
    v.excLeft = excLeft;
    v.writePos = writePos;
    v.excLp = excLp;
    v.excEnv = excEnv;
    v.loopLp = loopLp;
    v.noiseEnv = noiseEnv;
    v.peak = peak;
    v.pitchEnv = pitchEnv;
    v.noiseSvf = wires;
}

// The exciter (a struck impulse and noise, or the shaker's random grains) into twelve two-pole
// resonators, then the wires. The resonators run four to a vector, idle ones with all coefficients 0;
// each waits only on its own last two samples. Stage by stage over the stretch, each loop waits only on
// its own chain.
template <bool Shaker, bool Wires>
[[gnu::always_inline]] inline void runModal (GenVoice& v, const Modal& k, const GenVoice::Stretch& stretch) noexcept
{
    const float* const gain = stretch.gain;
    float* const dest = stretch.dest;
    const int count = stretch.count, decayFrom = stretch.decayFrom;
    using Modes = float __attribute__ ((vector_size (16)));
    constexpr int kVectors = kMaxModes / 4;
    Modes y1[kVectors], y2[kVectors], in[kVectors], c1[kVectors], c2[kVectors], weight[kVectors];
    std::memcpy (y1, v.y1, sizeof (y1));
    std::memcpy (y2, v.y2, sizeof (y2));
    std::memcpy (in, v.inGain, sizeof (in));
    std::memcpy (c1, v.c1, sizeof (c1));
    std::memcpy (c2, v.c2, sizeof (c2));
    std::memcpy (weight, v.modeGain, sizeof (weight));

    // The exciter and the wires' noise first: they share the random draws, one chain.
    float x[kStretch], noise[kStretch];
    uint32_t x32 = v.rng;
    int32_t excLeft = v.excLeft;
    float excLp = v.excLp, excEnv = v.excEnv, shakeEnv = v.shakeEnv, noiseEnv = v.noiseEnv, peak = v.peak,
          pitchEnv = v.pitchEnv;
    Svf wires = v.noiseSvf;
    for (int i = 0; i < count; ++i)
    {
        if constexpr (Shaker)
        {
            x[i] = 0.0f;
            if (voice::unitOf (voice::nextRandom (x32)) < k.grainChance * shakeEnv)
                x[i] = voice::signedOf (voice::nextRandom (x32)) * shakeEnv * 0.9f;
            if (i >= decayFrom)
                shakeEnv *= k.shakeFactor;
        }
        else
        {
            float x0 = voice::signedOf (voice::nextRandom (x32)) * k.noiseMix * excEnv * 0.5f;
            if (excLeft > 0)
            {
                --excLeft;
                x0 += 3.0f * (1.0f - k.noiseMix);
            }
            excLp = excLp * k.beta + x0 * (1.0f - k.beta);
            x[i] = excLp;
            excEnv *= k.excFactor;
        }
        if constexpr (Wires)
        {
            noise[i] = wires.step (voice::signedOf (voice::nextRandom (x32))).high * k.wiresLevel * noiseEnv;
            noiseEnv *= k.wiresFactor;
        }
        pitchEnv *= k.pitchFactor;
    }

    float sums[kStretch];
    for (int i = 0; i < count; ++i)
    {
        Modes sum = {};
        for (int j = 0; j < kVectors; ++j)
        {
            // The new sample waits only on c1 x y1: the rest is known a sample ahead.
            const Modes y = (in[j] * x[i] - c2[j] * y2[j]) + c1[j] * y1[j];
            y2[j] = y1[j];
            y1[j] = y;
            sum += y * weight[j];
        }
        sums[i] = ((sum[0] + sum[1]) + (sum[2] + sum[3])) * (Shaker ? 0.8f : 0.9f);
    }

    for (int i = 0; i < count; ++i)
    {
        float s = sums[i];
        if constexpr (Wires)
            s += noise[i];
        dest[i] += s * gain[i];
        peak = std::max (0.9995f * peak, std::abs (s));
    }
    std::memcpy (v.y1, y1, sizeof (y1));
    std::memcpy (v.y2, y2, sizeof (y2));
    v.rng = x32;
    v.excLeft = excLeft;
    v.excLp = excLp;
    v.excEnv = excEnv;
    v.shakeEnv = shakeEnv;
    v.noiseEnv = noiseEnv;
    v.peak = peak;
    v.pitchEnv = pitchEnv;
    v.noiseSvf = wires;
}

// The resonators' coefficients for the played frequency f. Ratios, radii and weights depend on the
// model's controls only and are worked out again when one of those changes; the rest follows f.
void tuneModes (GenVoice& v, int model, int modes, float inharm, float damping, float decay, float strikePos,
                float tilt, float f) noexcept
{
    GenVoice::ModeTuning& t = v.modeTuning;
    const float fs = v.rate;
    const bool shaker = model == kShaker;
    const int count = shaker ? 6 : modes;
    if (! (model == t.model && count == t.count && inharm == t.inharm && damping == t.damping && decay == t.decay
           && strikePos == t.strikePos && tilt == t.tilt && fs == t.rate))
    {
        t = {};
        t.model = model;
        t.count = count;
        t.inharm = inharm;
        t.damping = damping;
        t.decay = decay;
        t.strikePos = strikePos;
        t.tilt = tilt;
        t.rate = fs;
        const float* const row = kModeRatios[shaker ? 4 : model];
        const float slope = -1.2f * (1.3f - tilt);
        for (int k = 0; k < count; ++k)
        {
            const float q = row[k];
            float ratio, ringTime, strike;
            if (shaker)
            {
                ratio = (q - 1.0f) * (inharm + 0.4f) + 1.0f;
                ringTime = (1.0f - damping) * 0.02f + 0.004f;
                strike = 1.0f;
            }
            else
            {
                ratio = std::pow (q, 1.0f + 0.25f * inharm);
                ringTime = decay / ((ratio - row[0]) * 3.0f * damping + 1.0f);
                strike = std::abs (std::sin ((float) (k + 1) * kPi * strikePos)) + 0.15f;
            }
            t.ratio[k] = ratio;
            t.radius[k] = std::exp (-6.9078f / (std::max (ringTime, 0.002f) * fs));
            t.weight[k] = std::pow ((float) (k + 1), slope) * strike;
        }
    }
    if (f == t.freq)
        return;
    t.freq = f;
    for (int k = 0; k < kMaxModes; ++k)
    {
        const float fk = f * t.ratio[k];
        const bool sounds = k < t.count && fk <= 0.45f * fs; // higher modes would alias
        float s = 0.0f, c = 0.0f;
        inlinemath::sinCos (sounds ? 2.0f * kPi * fk / fs : 0.0f, s, c);
        const float radius = t.radius[k];
        v.inGain[k] = sounds ? s : 0.0f;
        v.c1[k] = sounds ? 2.0f * radius * c : 0.0f;
        v.c2[k] = sounds ? radius * radius : 0.0f;
        v.modeGain[k] = sounds ? t.weight[k] : 0.0f;
    }
}
} // namespace

void GenVoice::setUpPhysical() noexcept
{
    const int model = roundControl (ctrl[0], 0, 6);
    const float period = rate / freq;
    float length = 1.0f;
    if (model == kTube)
        length = std::max (4.0f * atLeast (ctrl[5], 0.002f) * rate, period);
    else if (model == kString)
        length = period;
    excLeft = (int) std::min (length, kLongestExcitation);
}

TRV_VECTOR_CLONES void GenVoice::renderPhysical (float* out, int n) noexcept
{
    const float fs = rate;
    const float r = freq / def->freq;

    const int model = roundControl (ctrl[0], 0, 6);
    const bool waveguide = model == kString || model == kTube;
    if (waveguide && work.size() < (size_t) kWorkSize)
    {
        active = false; // a voice whose line was never sized can't play a waveguide
        return;
    }
    const float damping = clampControl (ctrl[1], 0.0f, 1.0f);
    const float inharm = clampControl (ctrl[2], 0.0f, 1.5f);
    const float noiseMix = clampControl (ctrl[3], 0.0f, 1.0f);
    const float brightness = clampControl (ctrl[4], 0.0f, 1.0f);
    const float excDec = atLeast (ctrl[5], 0.002f);
    const float strikePos = clampControl (ctrl[6], 0.02f, 0.5f);
    const float decay = atLeast (ctrl[7] * decayScale, 0.01f);
    const float pitchAmt = voice::pitchDepth (ctrl[8]);
    const float wiresLevel = clampControl (ctrl[10], 0.0f, 2.0f);
    const int modes = roundControl (ctrl[13], 1, 12);
    const float tilt = clampControl (ctrl[14], 0.0f, 1.3f);
    const float density = clampControl (ctrl[15], 0.0f, 1.5f);
    const bool wires = wiresLevel > 0.0f;

    // 1-2. The pitch moves once per call; exciter, pitch and wires decays; the wires' high-pass.
    const float f = pitchAmt != 0.0f ? freq * inlinemath::exp2 (pitchAmt * pitchEnv / 12.0f) : freq;
    const float beta = excLowpass (-2.0f * kPi * 200.0f * excBrightness (6.5f * brightness) / fs);
    const float excFactor = excDecay (excDec, fs);
    const float pitchFactor = pitchDecay (ctrl[9], fs);
    const float wiresFactor = noiseDecay (ctrl[11] * decayScale, fs);
    if (wires)
        noiseSvf.design (atLeast (ctrl[12], 100.0f) * r, 1.802f, fs);

    // 3-4. The loop, or the resonators.
    Waveguide guide {};
    Modal modal {};
    if (waveguide)
    {
        const float length = (model == kTube ? 0.5f : 1.0f) * fs / f;
        const float loopGain = loopDecay (-6.9078f * length / (decay * fs));
        guide = { beta, excFactor, model == kTube ? -loopGain : loopGain, std::min (0.9f * damping, 0.95f),
                  clampControl (length - 0.5f - 0.45f * damping, 2.0f, (float) (kWorkSize - 4)),
                  wiresLevel, wiresFactor, pitchFactor };
    }
    else
    {
        tuneModes (*this, model, modes, inharm, damping, decay, strikePos, tilt, f);
        modal = { beta, excFactor, noiseMix, 48000.0f / fs * (0.09f * density + 0.004f),
                  shakeDecay (decay, fs), wiresLevel, wiresFactor, pitchFactor };
    }

    Stretch s;
    for (int done = 0; nextStretch (out, n, done, s);)
    {
        if (model == kString)
            wires ? runWaveguide<false, true> (*this, guide, s) : runWaveguide<false, false> (*this, guide, s);
        else if (model == kTube)
            wires ? runWaveguide<true, true> (*this, guide, s) : runWaveguide<true, false> (*this, guide, s);
        else if (model == kShaker)
            wires ? runModal<true, true> (*this, modal, s) : runModal<true, false> (*this, modal, s);
        else
            wires ? runModal<false, true> (*this, modal, s) : runModal<false, false> (*this, modal, s);
    }
    if (s.releaseEnded)
        return;

    if (stage == 2)
    {
        const bool quiet = peak < 0.0002f;
        if (waveguide ? quiet && excLeft <= 0 : quiet && (model != kShaker || shakeEnv < 0.001f))
            active = false;
    }
}
} // namespace trv
