// The Wavetable voice: a scanned 32-frame table with fold, phase distortion, detune, sub, crush, noise and click.
#include "engine/voices/GenVoice.h"

#include "engine/dsp/InlineMath.h"
#include "engine/dsp/VectorClones.h"
#include "engine/voices/VoiceMath.h"
#include "model/Instruments.h"
#include "omb/WavetableBank.h"

#include <algorithm>
#include <cmath>

namespace trv
{
namespace
{
using voice::atLeast;
using voice::clampControl;
using voice::roundControl;
using voice::wrap;
using Table = omb::Wavetable;

constexpr float kTwoPi = 6.28318530717959f;
constexpr float kHalfPi = 1.57079632679490f;
constexpr int kFrameStride = Table::kLevels * Table::kRow; // floats from one frame's row to the next one's

// The lowest level whose top harmonic, 1024 >> level, is at most h (the last level below 16).
int mipLevel (float h) noexcept
{
    int level = 0;
    while (level < Table::kLevels - 1 && h < (float) ((Table::kCycle / 2) >> level))
        ++level;
    return level;
}

// wrap for phases within a cycle of 0..1, as selects so that loops over it vectorise.
inline float wrapNear (float p) noexcept
{
    return inlinemath::select (p < 0.0f, p + 1.0f, inlinemath::select (p >= 1.0f, p - 1.0f, p));
}

// A row's sample position for read phase p, inside 0..2048 so that sample i + 1 exists (NaN reads at 0).
inline float readPosition (float p) noexcept
{
    return (p >= 0.0f ? std::min (p, 0.999999f) : 0.0f) * (float) Table::kCycle;
}

// Frame a's row at position x, blended by t towards frame b's, both linearly interpolated.
inline float readFrames (const float* rowA, const float* rowB, float t, float x) noexcept
{
    const int i = (int) x;
    const float within = x - (float) i;
    const float a = rowA[i] + (rowA[i + 1] - rowA[i]) * within;
    if (! (t > 0.0f))
        return a;
    const float b = rowB[i] + (rowB[i + 1] - rowB[i]) * within;
    return a + (b - a) * t;
}
} // namespace

TRV_VECTOR_CLONES void GenVoice::renderWavetable (float* out, int n) noexcept
{
    // A table not built yet plays table 0 while the bank builds it; without any bank there is nothing
    // to play.
    const Table* const table = omb::WavetableBank::get (roundControl (ctrl[0], 0, Table::kNumTables - 1));
    if (table == nullptr)
    {
        active = false;
        return;
    }

    const float fs = rate;
    const float r = freq / def->freq;
    const float scanPos = ctrl[1];
    const float scanAmt = ctrl[2];
    const float pitchAmt = ctrl[4];
    const float subLevel = clampControl (ctrl[7], 0.0f, 1.5f);
    const float noiseLevel = clampControl (ctrl[8], 0.0f, 2.0f);
    const float fold = clampControl (ctrl[11], 0.0f, 2.0f);
    const float detune = clampControl (ctrl[12], 0.0f, 1.0f);
    const float crush = clampControl (ctrl[13], 0.0f, 0.98f);
    const float phaseDist = clampControl (ctrl[14], 0.0f, 1.5f);
    const float clickLevel = atLeast (ctrl[15], 0.0f);

    const float pitchFactor = pitchDecay (ctrl[5], fs);
    const float scanFactor = scanDecay (ctrl[3], fs);
    const float ampFactor = ampDecay (ctrl[6] * decayScale, fs);
    const float noiseFactor = noiseDecay (ctrl[9] * decayScale, fs);
    const float clickFactor = clickDecay (0.004f, fs);

    const bool noiseRuns = noiseLevel > 0.0f;
    if (noiseRuns)
        noiseSvf.design (atLeast (ctrl[10], 100.0f) * r, 1.802f, fs);

    // The level that reads no harmonic above 0.45 x fs at the start of the call; the folder widens the
    // band, and a downward sweep keeps the level of the unswept pitch.
    const float topPitch = std::exp2 (atLeast (pitchAmt * pitchEnv, 0.0f) / 12.0f) * freq;
    const float band = 0.45f * fs / std::max ((2.0f * fold + 1.0f) * topPitch, 1.0f);
    const float* const rows = table->row (0, mipLevel (band));

    const float crushStep = 48000.0f / fs * std::max ((1.0f - crush) * (1.0f - crush) * (1.0f - crush), 0.003f);
    const float foldGain = (3.0f * fold + 1.0f) * kHalfPi;
    const float detuneRatio = 1.0f + 0.012f * detune;
    const float distortion = 0.16f * phaseDist;
    const bool pitchMoves = pitchAmt != 0.0f;

    // The call runs stage by stage over stretches of up to kStretch samples, each stage a plain loop
    // whose choices are made once outside it; every sample sees the arithmetic of the per-sample steps
    // in their order.
    Stretch s;
    for (int done = 0; nextStretch (out, n, done, s);)
    {
        float* const dest = s.dest;
        const float* const gain = s.gain;
        const int count = s.count, decayFrom = s.decayFrom;

        // Envelopes, each at its value before the sample's own decay step.
        float pitchAt[kStretch], scanAt[kStretch], clickAt[kStretch], ampAt[kStretch], noiseAt[kStretch];
        {
            float pe = pitchEnv, se = scanEnv, ce = clickEnv, ae = ampEnv, ne = noiseEnv;
            for (int i = 0; i < count; ++i)
            {
                pitchAt[i] = pe;
                scanAt[i] = se;
                clickAt[i] = ce;
                ampAt[i] = ae;
                noiseAt[i] = ne;
                pe *= pitchFactor;
                se *= scanFactor;
                ce *= clickFactor;
                if (i >= decayFrom)
                {
                    ae *= ampFactor;
                    ne *= noiseFactor;
                }
            }
            pitchEnv = pe;
            scanEnv = se;
            clickEnv = ce;
            ampEnv = ae;
            noiseEnv = ne;
        }

        float inc[kStretch];
        if (pitchMoves)
            for (int i = 0; i < count; ++i)
                inc[i] = freq * inlinemath::exp2 (pitchAt[i] * pitchAmt / 12.0f) / fs;
        else
            std::fill_n (inc, count, freq / fs);

        // The three phases step side by side, so that their chains overlap; the second read's and the
        // sub's phases are kept only while they sound.
        float readAt[kStretch], detunedAt[kStretch], subAt[kStretch];
        {
            double p1 = phase, p2 = detunePhase, p3 = subPhase;
            for (int i = 0; i < count; ++i)
            {
                p1 = wrap (p1 + inc[i]);
                p2 = wrap (p2 + inc[i] * detuneRatio);
                p3 = wrap (p3 + inc[i] * 0.5f);
                readAt[i] = (float) p1;
                detunedAt[i] = (float) p2;
                subAt[i] = (float) p3;
            }
            phase = p1;
            if (detune > 0.0f)
                detunePhase = p2;
            if (subLevel > 0.0f)
                subPhase = p3;
        }
        if (phaseDist > 0.0f)
            for (int i = 0; i < count; ++i)
                readAt[i] = wrapNear (readAt[i] + distortion * inlinemath::sin (kTwoPi * readAt[i]));

        float position[kStretch];
        for (int i = 0; i < count; ++i)
            position[i] = clampControl (scanPos + scanAmt * scanAt[i], 0.0f, 1.0f) * (float) (Table::kFrames - 1);

        float y[kStretch];
        for (int i = 0; i < count; ++i)
        {
            const int a = (int) position[i];
            const float t = position[i] - (float) a;
            const float* const rowA = rows + a * kFrameStride;
            const float* const rowB = rows + (std::min (a, Table::kFrames - 2) + 1) * kFrameStride;
            y[i] = readFrames (rowA, rowB, t, readPosition (readAt[i]));
            if (detune > 0.0f)
                y[i] = (y[i] + readFrames (rowA, rowB, t, readPosition (detunedAt[i]))) * 0.62f;
        }

        if (fold > 0.0f)
            for (int i = 0; i < count; ++i)
                y[i] = inlinemath::sin (y[i] * foldGain);
        if (subLevel > 0.0f)
            for (int i = 0; i < count; ++i)
                y[i] += inlinemath::sin (kTwoPi * subAt[i]) * subLevel;
        for (int i = 0; i < count; ++i)
            y[i] *= ampAt[i];

        if (noiseRuns)
        {
            Svf nf = noiseSvf;
            uint32_t x32 = rng;
            for (int i = 0; i < count; ++i)
                y[i] += nf.step (voice::signedOf (voice::nextRandom (x32))).high * noiseLevel * noiseAt[i];
            noiseSvf = nf;
            rng = x32;
        }

        float z[kStretch];
        for (int i = 0; i < count; ++i)
            z[i] = clickAt[i] * clickLevel + y[i];

        if (crush > 0.0f)
        {
            // Below 48 kHz the step may exceed 1: only the fraction carries on.
            float held = crushHeld, crushPh = crushPhase;
            for (int i = 0; i < count; ++i)
            {
                crushPh += crushStep;
                if (crushPh >= 1.0f)
                {
                    crushPh -= std::floor (crushPh);
                    held = z[i];
                }
                else
                {
                    z[i] = held;
                }
            }
            crushHeld = held;
            crushPhase = crushPh;
        }

        for (int i = 0; i < count; ++i)
            dest[i] += z[i] * gain[i];
    }

    if (stage == 2 && ampEnv + (noiseRuns ? noiseEnv : 0.0f) < 0.0001f)
        active = false;
}
} // namespace trv
