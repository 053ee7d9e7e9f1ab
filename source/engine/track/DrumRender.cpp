// The track render chain: per chunk and track, LFO, voice controls, voices, live input, tone chain and mix.
#include "engine/DrumEngine.h"

#include "engine/dsp/InlineMath.h"
#include "engine/dsp/VectorClones.h"
#include "engine/voices/VoiceMath.h"
#include "model/Instruments.h"
#include "model/Names.h"
#include "model/ParamDefs.h"
#include "model/VoicePatch.h"

#include <algorithm>
#include <cmath>

namespace trv
{
namespace
{
using voice::clampControl;
using voice::roundControl;

constexpr float kPi = 3.14159265358979f;
constexpr float kSideGain = 1.4142f; // equal-power pan: a hard-panned side's gain, 1.0 per side at the centre
constexpr double kTailSeconds = 0.25;
constexpr double kCombTailSeconds = 2.0; // the comb's feedback rings on long after the voices

// The values of one chunk that the LFO may move, read from the effective values.
struct Working
{
    float pitch, a, b, c, decay, res, vol, pan, fx1, fx2, insamt, insparam;
    float cutoffOffset = 0.0f; // octaves

    explicit Working (const float* eff)
        : pitch (eff[TrackParam::pitch]), a (eff[TrackParam::a]), b (eff[TrackParam::b]), c (eff[TrackParam::c]),
          decay (eff[TrackParam::decay]), res (eff[TrackParam::res]), vol (eff[TrackParam::vol]),
          pan (eff[TrackParam::pan]), fx1 (eff[TrackParam::fx1]), fx2 (eff[TrackParam::fx2]),
          insamt (eff[TrackParam::insamt]), insparam (eff[TrackParam::insparam])
    {
    }
};

// LFO targets in the order of the target choice list.
namespace LfoDest
{
enum : int { off, pitch, a, b, c, decay, cutoff, resonance, volume, pan, fx1, fx2, insAmount, insParam };
}

// Steps the track's LFO by `chunks` chunks of n samples and returns its value after the last, when it is
// heard: a wave of no amount, or towards no target, moves nothing and is not evaluated (but for "Drift",
// which glides as it is evaluated).
float stepLfo (DrumLfo& lfo, DrumEngine::Track::LfoStep& step, const float* eff, double bpm, double sampleRate,
               int n, int chunks, bool heard)
{
    const int sync = roundControl (eff[TrackParam::lfosync], 0, 14);
    const float freeRate = eff[TrackParam::lforate];
    if (sync != step.sync || n != step.n || (sync >= 1 ? bpm != step.bpm : ! (freeRate == step.freeRate)))
    {
        const double rate = sync >= 1 ? bpm / 60.0 / Names::lfoSyncBeats[sync] : (double) freeRate;
        step = { sync, n, freeRate, bpm, rate * n / sampleRate };
    }
    const double inc = step.inc;
    const int mode = roundControl (eff[TrackParam::lfomode], 0, DrumLfo::kModeOneShot);
    // A wave past either end of the list stays out of range, which reads as 0.
    const int wave = roundControl (eff[TrackParam::lfowave], -1, DrumLfo::kNumWaves);
    if (wave == DrumLfo::kDriftWave) // glides once per chunk
    {
        float value = 0.0f;
        for (int k = 0; k < chunks; ++k)
        {
            lfo.advance (inc, mode);
            value = lfo.value (wave, inc);
        }
        return value;
    }
    if (chunks > 1)
        lfo.advanceChunks (inc, mode, chunks - 1);
    lfo.advance (inc, mode);
    return heard ? lfo.value (wave, inc) : 0.0f;
}

void applyLfo (Working& w, int target, float v)
{
    using namespace LfoDest;
    switch (target)
    {
        case pitch:     w.pitch += 24.0f * v; break;
        case a:         w.a += v; break;
        case b:         w.b += v; break;
        case c:         w.c += v; break;
        case decay:     w.decay += 0.5f * v; break;
        case cutoff:    w.cutoffOffset = 5.0f * v; break;
        case resonance: w.res += 0.5f * v; break;
        case volume:    w.vol *= std::max (1.0f + v, 0.0f); break;
        case pan:       w.pan += v; break;
        case fx1:       w.fx1 += v; break;
        case fx2:       w.fx2 += v; break;
        case insAmount: w.insamt += v; break;
        case insParam:  w.insparam += v; break;
        default:        break;
    }
}

struct Gains
{
    float g, left, right; // the track's gain with its mute, and the panned targets of each side
};

Gains gainTargets (DrumEngine::Track& tr, const Working& w, bool muted)
{
    const float vol = clampControl (w.vol, 0.0f, 1.5f);
    const float g = muted ? 0.0f : vol * vol * 1.3f;
    const float angle = (clampControl (w.pan, -1.0f, 1.0f) + 1.0f) * kPi / 4.0f;
    if (angle != tr.panAngle) // the pan rarely moves: its sine and cosine are kept
    {
        tr.panAngle = angle;
        tr.panSin = std::sin (angle);
        tr.panCos = std::cos (angle);
    }
    return { g, g * kSideGain * tr.panCos, g * kSideGain * tr.panSin };
}

// The patch of an instrument, mutation and macros, built again only when one of them moved.
const DrumEngine::Track::KeptPatch& keptPatch (DrumEngine::Track::KeptPatch& kept, const InstDef& def, int mutation,
                                               float a, float b, float c)
{
    if (! (&def == kept.def && mutation == kept.mutation && a == kept.a && b == kept.b && c == kept.c))
    {
        buildPatch (def, mutation, a, b, c, kept.controls, kept.freqMul);
        kept.def = &def;
        kept.mutation = mutation;
        kept.a = a, kept.b = b, kept.c = c;
    }
    return kept;
}

// Refreshes the controls of the track's two latest voices; the released ones keep their last controls.
void refreshVoiceControls (DrumEngine::Track& tr, const Working& w, const float* eff, float decayScale, double bpm)
{
    const float attack = eff[TrackParam::atk];
    const float hold = eff[TrackParam::hold];
    GenVoice& mainVoice = tr.voices[tr.mainVoice];
    if (tr.mainDef != nullptr && mainVoice.active)
    {
        const auto& patch = keptPatch (tr.mainPatch, *tr.mainDef, tr.mainMut, w.a, w.b, w.c);
        const float freq = tr.mainDef->freq * patch.freqMul * tr.mainTranspose (((float) tr.note + w.pitch) / 12.0f);
        mainVoice.setControls (patch.controls, freq, decayScale, attack, hold, bpm);
    }
    GenVoice& layerVoice = tr.voices[tr.layerVoice];
    if (tr.layerDef != nullptr && layerVoice.active)
    {
        const InstDef& ld = *tr.layerDef;
        const auto& patch = keptPatch (tr.layerPatch, ld, tr.layerMut, ld.macros[0].def, ld.macros[1].def,
                                       ld.macros[2].def);
        const float transpose = (float) tr.note + w.pitch + eff[TrackParam::laypitch];
        const float freq = ld.freq * patch.freqMul * tr.layerTranspose (transpose / 12.0f);
        layerVoice.setControls (patch.controls, freq, decayScale, attack, hold, bpm);
    }
}

// Adds the host input through the Audio Input kind's controls: thru, or a gate that each hit opens
// (inEnv 1) and that closes by 60 dB over the gate time.
void addLiveInput (float* buf, const float* in, int n, const float* controls, float decayScale, float rate,
                   float& inEnv)
{
    const float gain = clampControl (controls[2], 0.0f, 4.0f);
    if (controls[0] > 0.5f)
    {
        const float k = voice::decayFactor (std::max (controls[1], 0.01f) * decayScale, rate);
        for (int i = 0; i < n; ++i)
        {
            buf[i] += in[i] * gain * inEnv;
            inEnv *= k;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            buf[i] += in[i] * gain;
    }
}

ToneControls toneControls (const float* eff, const Working& w)
{
    ToneControls tone;
    tone.drive = eff[TrackParam::drive];
    tone.flttype = roundControl (eff[TrackParam::flttype], 0, 2);
    tone.cutoff = eff[TrackParam::cutoff];
    tone.res = w.res;
    tone.fltenv = eff[TrackParam::fltenv];
    tone.fltdec = eff[TrackParam::fltdec];
    tone.cutoffOffset = w.cutoffOffset;
    // Any type outside the list stays out of range, which the chain plays as "Off".
    tone.instype = roundControl (eff[TrackParam::instype], -1, Insert::punch + 1);
    tone.insamt = w.insamt;
    tone.insparam = w.insparam;
    return tone;
}

// Where one track's chunk goes, each pointer at the chunk's first sample; null when not routed there.
struct Destinations
{
    float* mainL = nullptr;
    float* mainR = nullptr;
    float* busL = nullptr;
    float* busR = nullptr;
    float* fx1L;
    float* fx1R;
    float* fx2L;
    float* fx2R;
    float send1, send2;
};

[[gnu::always_inline]] inline void addInto (float* out, const float* x, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] += x[i];
}

[[gnu::always_inline]] inline void addScaled (float* out, const float* x, float amount, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] += x[i] * amount;
}

// Pans the mono chunk with gains that move linearly from gains[] to their targets, reached on the last
// sample, and adds it to the destinations. Returns the chunk's peak; gains[] ends at the targets. A fixed
// length, that of a whole chunk, lets the loops run without their checks for short or odd lengths.
template <int FixedLength>
[[gnu::always_inline]] inline float mixChunk (const float* x, int length, float gains[2], float targetL, float targetR,
                                             const Destinations& d)
{
    const int n = FixedLength > 0 ? FixedLength : length;
    const float stepL = (targetL - gains[0]) / (float) n;
    const float stepR = (targetR - gains[1]) / (float) n;
    float l[DrumEngine::kChunk];
    float r[DrumEngine::kChunk];
    for (int i = 0; i < n; ++i)
    {
        const float moved = (float) (i + 1);
        l[i] = (gains[0] + stepL * moved) * x[i];
        r[i] = (gains[1] + stepR * moved) * x[i];
    }
    const float peak = std::max (inlinemath::peakOf (l, n), inlinemath::peakOf (r, n));
    gains[0] = targetL;
    gains[1] = targetR;

    if (d.mainL != nullptr)
    {
        addInto (d.mainL, l, n);
        addInto (d.mainR, r, n);
    }
    if (d.busL != nullptr)
    {
        addInto (d.busL, l, n);
        addInto (d.busR, r, n);
    }
    if (d.send1 > 0.0f)
    {
        addScaled (d.fx1L, l, d.send1, n);
        addScaled (d.fx1R, r, d.send1, n);
    }
    if (d.send2 > 0.0f)
    {
        addScaled (d.fx2L, l, d.send2, n);
        addScaled (d.fx2R, r, d.send2, n);
    }
    return peak;
}

TRV_VECTOR_CLONES float mixOut (const float* x, int n, float gains[2], float targetL, float targetR,
                                  const Destinations& d)
{
    if (n == DrumEngine::kChunk)
        return mixChunk<DrumEngine::kChunk> (x, n, gains, targetL, targetR, d);
    return mixChunk<0> (x, n, gains, targetL, targetR, d);
}
} // namespace

// Steps track t's LFO by `chunks` chunks of n samples; returns what it moves its target by (eff holds the
// effective values already).
float DrumEngine::trackLfo (int t, int n, int chunks, int target)
{
    Track& tr = tracks[t];
    const float amount = tr.eff[TrackParam::lfoamt];
    const bool heard = target != LfoDest::off && amount != 0.0f;
    const float value = stepLfo (tr.lfo, tr.lfoStep, tr.eff, blockBpm, sampleRate, n, chunks, heard);
    return heard ? value * amount : 0.0f;
}

void DrumEngine::settleIdle (int t)
{
    Track& tr = tracks[t];
    const int chunks = tr.idleChunks;
    tr.idleLength = 0;
    tr.idleChunks = 0;
    if (chunks == 0)
        return;
    // The chunks saw the same effective values, length and tempo as the one that opened the stretch.
    const float* eff = tr.eff;
    Working w (eff);
    const int target = roundControl (eff[TrackParam::lfodest], 0, LfoDest::insParam);
    applyLfo (w, target, trackLfo (t, tr.lfoStep.n, chunks, target));
    const Gains gains = gainTargets (tr, w, global (GlobalParam::mute1 + t) > 0.5f);
    tr.panGain[0] = gains.left;
    tr.panGain[1] = gains.right;
    for (int k = 0; k < chunks && tr.level != 0.0f; ++k)
        tr.level *= 0.85f;
    trackLevel[t].store (tr.level);
}

void DrumEngine::renderChunk (int offset, int n)
{
    // Further chunks of an idle stretch are only counted: with nothing sounding, a chunk changes the LFO, the
    // pan gains and the meter alone, and settleIdle steps those for all of them together.
    for (int t = 0; t < kNumTracks; ++t)
        if (tracks[t].idleLength == n)
            ++tracks[t].idleChunks;
        else
            renderTrackChunk (t, offset, n);
}

void DrumEngine::renderTrackChunk (int t, int offset, int n)
{
    Track& tr = tracks[t];
    if (tr.idleLength != 0)
        settleIdle (t);

    // The effective values change only with the call's values and at the track's events.
    if (! tr.effFresh)
        computeEff (t);
    const float* eff = tr.eff;

    Working w (eff);
    const int target = roundControl (eff[TrackParam::lfodest], 0, LfoDest::insParam);
    applyLfo (w, target, trackLfo (t, n, 1, target));

    const InstDef& def = instrument (roundControl (eff[TrackParam::inst], 0, kNumInstruments - 1));
    const bool liveInput = def.engine == Engine::Input && io->inL != nullptr;

    const Gains gains = gainTargets (tr, w, global (GlobalParam::mute1 + t) > 0.5f);
    const float g = gains.g;
    const float targetL = gains.left;
    const float targetR = gains.right;

    const bool voiceActive = std::any_of (std::begin (tr.voices), std::end (tr.voices),
                                          [] (const GenVoice& v) { return v.active; });
    const bool sounding = voiceActive || liveInput;
    if (! sounding && tr.tail <= 0)
    {
        tr.panGain[0] = targetL;
        tr.panGain[1] = targetR;
        tr.level *= 0.85f;
        trackLevel[t].store (tr.level);
        // Until an event for this track or the end of the call, its chunks stay idle like this one.
        if (! renderInFull)
            tr.idleLength = n;
        return;
    }

    std::fill_n (chunkBuf, n, 0.0f);
    w.a = clampControl (w.a, 0.0f, 1.0f);
    w.b = clampControl (w.b, 0.0f, 1.0f);
    w.c = clampControl (w.c, 0.0f, 1.0f);
    const float decayScale = tr.decayStretch (6.0f * (clampControl (w.decay, 0.0f, 1.0f) - 0.5f));
    refreshVoiceControls (tr, w, eff, decayScale, blockBpm);
    GenVoice::renderPair (tr.voices[0], tr.voices[1], chunkBuf, n);
    GenVoice::renderPair (tr.voices[2], tr.voices[3], chunkBuf, n);

    // The input adds to the voices, so an Audio Input track can still sound a layer.
    if (liveInput)
    {
        float controls[kNumControls];
        float freqMul = 1.0f;
        buildPatch (def, roundControl (eff[TrackParam::mut], 0, kNumMutations - 1), w.a, w.b, w.c, controls,
                    freqMul);
        addLiveInput (chunkBuf, inMono.data() + offset, n, controls, decayScale, (float) sampleRate, tr.inEnv);
    }

    const ToneControls tone = toneControls (eff, w);
    tr.tone.process (chunkBuf, n, tone);

    // "Individual" without a host bus plays through the main mix.
    const int route = roundControl (eff[TrackParam::out], -1, 3);
    float* const* bus = io->out[t + 1];
    const bool hasBus = bus[0] != nullptr && bus[1] != nullptr;
    Destinations to;
    if (! (hasBus && route == 1))
    {
        to.mainL = mainL.data() + offset;
        to.mainR = mainR.data() + offset;
    }
    if (hasBus && (route == 1 || route == 2))
    {
        to.busL = bus[0] + offset;
        to.busR = bus[1] + offset;
    }
    to.fx1L = fx1InL.data() + offset;
    to.fx1R = fx1InR.data() + offset;
    to.fx2L = fx2InL.data() + offset;
    to.fx2R = fx2InR.data() + offset;
    to.send1 = clampControl (w.fx1, 0.0f, 1.0f);
    to.send2 = clampControl (w.fx2, 0.0f, 1.0f);
    const float peak = mixOut (chunkBuf, n, tr.panGain, targetL, targetR, to);

    // The compressor keys on the mono chunk at the track's gain: no pan, no ramp, silent when muted.
    if (scTrack == t)
        for (int i = 0; i < n; ++i)
            scBuf[(size_t) (offset + i)] = chunkBuf[i] * g;

    tr.level = std::max (tr.level * 0.93f, peak);
    trackLevel[t].store (tr.level);

    if (sounding)
        tr.tail = (int) (sampleRate * (tone.instype == Insert::comb ? kCombTailSeconds : kTailSeconds));
    else
        tr.tail -= n;
}
} // namespace trv
