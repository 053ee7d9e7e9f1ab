// The Wavetable voice: a scanned 32-frame table with fold, phase distortion, detune, sub, crush, noise and click.
#include "engine/voices/GenVoice.h"

#include "engine/dsp/InlineMath.h"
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

void GenVoice::renderWavetable (float* out, int n) noexcept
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
    // band, and a downward sweep never lowers the level.
    const float topPitch = std::exp2 (atLeast (pitchAmt * pitchEnv, 0.0f) / 12.0f) * freq;
    const float band = 0.45f * fs / std::max ((2.0f * fold + 1.0f) * topPitch, 1.0f);
    const float* const rows = table->row (0, mipLevel (band));

    const float crushStep = 48000.0f / fs * std::max ((1.0f - crush) * (1.0f - crush) * (1.0f - crush), 0.003f);
    const float foldGain = (3.0f * fold + 1.0f) * kHalfPi;
    const float detuneRatio = 1.0f + 0.012f * detune;
    const float distortion = 0.16f * phaseDist;
    const bool pitchMoves = pitchAmt != 0.0f;
    const float relFactor = releaseFactor();

    Gate gs = gateFor();
    double ph = phase, detunePh = detunePhase, subPh = subPhase;
    float pe = pitchEnv, se = scanEnv, ae = ampEnv, ne = noiseEnv, ce = clickEnv;
    float held = crushHeld, crushPh = crushPhase;
    uint32_t x32 = rng;
    Svf nf = noiseSvf;
    for (int i = 0; i < n; ++i)
    {
        const float g = gs.step (relFactor);
        if (g < 0.0f)
            break;

        const float f = pitchMoves ? freq * inlinemath::exp2 (pe * pitchAmt / 12.0f) : freq;
        const float inc = f / fs;
        ph = wrap (ph + inc);
        float p = (float) ph;
        if (phaseDist > 0.0f)
            p = (float) wrap (p + distortion * inlinemath::sin (kTwoPi * p));

        const float position = clampControl (scanPos + scanAmt * se, 0.0f, 1.0f) * (float) (Table::kFrames - 1);
        const int a = (int) position;
        const float t = position - (float) a;
        const float* const rowA = rows + a * kFrameStride;
        const float* const rowB = rows + (std::min (a, Table::kFrames - 2) + 1) * kFrameStride;

        float y = readFrames (rowA, rowB, t, readPosition (p));
        if (detune > 0.0f)
        {
            detunePh = wrap (detunePh + inc * detuneRatio);
            y = (y + readFrames (rowA, rowB, t, readPosition ((float) detunePh))) * 0.62f;
        }
        if (fold > 0.0f)
            y = inlinemath::sin (y * foldGain);
        if (subLevel > 0.0f)
        {
            subPh = wrap (subPh + inc * 0.5f);
            y += inlinemath::sin (kTwoPi * (float) subPh) * subLevel;
        }
        y *= ae;
        if (noiseRuns)
            y += nf.step (voice::signedOf (voice::nextRandom (x32))).high * noiseLevel * ne;

        float z = ce * clickLevel + y;
        if (crush > 0.0f)
        {
            // Below 48 kHz the step may exceed 1: only the fraction carries on.
            crushPh += crushStep;
            if (crushPh >= 1.0f)
            {
                crushPh -= std::floor (crushPh);
                held = z;
            }
            else
            {
                z = held;
            }
        }
        out[i] += z * g;

        pe *= pitchFactor;
        se *= scanFactor;
        ce *= clickFactor;
        if (gs.stage == 2)
        {
            ae *= ampFactor;
            ne *= noiseFactor;
        }
    }

    phase = ph;
    detunePhase = detunePh;
    subPhase = subPh;
    pitchEnv = pe;
    scanEnv = se;
    ampEnv = ae;
    noiseEnv = ne;
    clickEnv = ce;
    crushHeld = held;
    crushPhase = crushPh;
    rng = x32;
    noiseSvf = nf;
    storeGate (gs);
    if (gs.ended)
        return;

    if (stage == 2 && ampEnv + (noiseRuns ? noiseEnv : 0.0f) < 0.0001f)
        active = false;
}
} // namespace trv
