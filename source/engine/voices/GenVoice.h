// One synthesis voice for every instrument kind: trigger, controls, gate, release, idle test and render.
#pragma once

#include "engine/dsp/Svf.h"
#include "engine/voices/VoiceMath.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace trv
{
struct InstDef;
struct SampleData;

struct GenVoice
{
    static constexpr int kNumControls = 32;
    static constexpr int kWorkSize = 8192;
    static constexpr int kStretch = 32; // samples per pass of the kinds' render stages

    // A stretch of a render call, at most kStretch samples, after their gate, release and gain steps.
    struct Stretch
    {
        float* dest = nullptr;     // where its samples are added
        int count = 0;             // how many play: fewer than the stretch when the release ends the voice
        int decayFrom = 0;         // the first of them, after its gate step, in the decay stage
        bool releaseEnded = false; // the voice has turned inactive in it
        float gain[kStretch];
    };

    // Starts a hit. level already holds velocity, mutation gain and layer gain.
    void trigger (const InstDef& def, float level, int note, const SampleData* sample, unsigned seed) noexcept;

    // Stores the controls for the next chunk; the first call after a trigger also sets up the kind.
    void setControls (const float controls[kNumControls], float freq, float decayScale, float attack, float hold,
                      double bpm) noexcept;

    // Adds n samples (1..32 from the engine; any n works) of the voice to out.
    void render (float* out, int n) noexcept;

    // Adds n samples of two voices to out as first.render and then second.render would, bit for bit. Two
    // sounding FM voices render together: their feedback chains, which wait on every sample's sine, overlap.
    static void renderPair (GenVoice& first, GenVoice& second, float* out, int n) noexcept
    {
        if (first.playsFm() && second.playsFm())
        {
            renderFmPair (first, second, out, n);
            return;
        }
        first.render (out, n);
        second.render (out, n);
    }

    // Common
    bool active = false;
    const InstDef* def = nullptr;
    float rate = 48000.0f;
    float ctrl[kNumControls] {};
    float freq = 100.0f;
    float decayScale = 1.0f;
    float level = 1.0f;
    double bpm = 120.0;
    int32_t note = 0;
    int32_t engine = 0;
    static constexpr int32_t kFmKind = 4; // engine of the FM instruments
    uint32_t rng = 0x12345678u;
    int32_t stage = 0; // 0 attack, 1 hold, 2 decay
    float gate = 0.0f;
    float attackInc = 1.0f;
    float holdLeft = 0.0f;
    float releaseGain = 1.0f;
    bool releasing = false;
    bool firstControls = false;
    float peak = 0.0f;

    // Oscillator and envelope state (phases in cycles)
    double phase = 0.0;
    double unisonPhase[3] {};
    double phase2 = 0.0;
    double phase3 = 0.0;
    double metalPhase[6] {};
    float ampEnv = 0.0f, noiseEnv = 0.0f, pitchEnv = 0.0f, fmEnv = 0.0f, clickEnv = 0.0f;
    float detuneRand = 0.0f;
    float shValue = 0.0f;
    float out2 = 0.0f;
    float clapDelay = 0.0f;
    int32_t clapLeft = 0;
    Svf noiseSvf, metalSvf, hpSvf;
    voice::KeptDecay pitchDecay, fmDecay, clickDecay, ampDecay, noiseDecay, burstDecay;
    voice::KeptExp2 hitDetune, osc2Ratio;
    // Oscillator 1's voice ratios, kept with the chord row and detune they were worked out for.
    struct VoiceRatios
    {
        int chord = -1;
        float detune = 0.0f;
        int count = 0;
        float ratios[4] {};
    } voiceRatios;

    // Wavetable
    float scanEnv = 0.0f, crushHeld = 0.0f, crushPhase = 1.0f;
    double detunePhase = 0.0, subPhase = 0.0;
    voice::KeptDecay scanDecay;

    // FM
    double opPhase[4] {};
    float opEnv[4] {};
    float fb4 = 0.0f, fb2 = 0.0f;
    voice::KeptDecay opDecay[4];
    // fb x fb4 and fb x fb2 as the operator loop carries them, in double, and the depth fb they were
    // carried with: a call at the same depth goes on from them, so that chunking doesn't change the sound.
    double fbOffset4 = 0.0, fbOffset2 = 0.0;
    float fbOffsetDepth = 0.0f;

    // Physical: up to twelve two-pole resonators, the exciter and the waveguide line
    static constexpr int kMaxModes = 12;
    float y1[kMaxModes] {}, y2[kMaxModes] {}, inGain[kMaxModes] {}, c1[kMaxModes] {}, c2[kMaxModes] {},
        modeGain[kMaxModes] {};
    float excEnv = 0.0f, excLp = 0.0f, loopLp = 0.0f, shakeEnv = 0.0f;
    std::vector<float> work; // kWorkSize floats, sized by the engine's preparation
    int32_t writePos = 0, excLeft = 0;
    voice::KeptDecay excDecay, shakeDecay;
    voice::KeptExp2 excBrightness;
    voice::KeptExp excLowpass, loopDecay;
    // The modes' frequency ratios, pole radii and weights, kept with the controls they were worked out
    // for, and the frequency the resonator coefficients were last tuned to: most calls repeat them all.
    struct ModeTuning
    {
        int model = -1, count = 0;
        float inharm = 0.0f, damping = 0.0f, decay = 0.0f, strikePos = 0.0f, tilt = 0.0f, rate = 0.0f;
        float freq = std::numeric_limits<float>::quiet_NaN();
        float ratio[kMaxModes] {}, radius[kMaxModes] {}, weight[kMaxModes] {};
    } modeTuning;

    // Sample
    const SampleData* sample = nullptr;
    double pos = 0.0, regionStart = 0.0, regionEnd = 0.0, grainA = 0.0, grainB = 0.0, grainPhase = 0.0,
           head = 0.0;
    float smpHeld = 0.0f, smpCrushPhase = 1.0f;
    bool finished = false;

private:
    // Gate, release and gain of a render call, held in locals while the call runs.
    struct Gate
    {
        int32_t stage;
        float gate, attackInc, holdLeft, releaseGain, level;
        bool releasing;
        bool ended = false; // the release has faded out: the voice turns inactive

        // The start of every sample: returns the sample's gain, or a negative value once the release ends.
        float step (float releaseFactor) noexcept
        {
            if (stage == 0)
            {
                gate += attackInc;
                if (gate >= 1.0f)
                {
                    gate = 1.0f;
                    stage = 1;
                }
            }
            else if (stage == 1)
            {
                holdLeft -= 1.0f;
                if (holdLeft <= 0.0f)
                    stage = 2;
            }

            if (releasing)
            {
                releaseGain *= releaseFactor;
                if (releaseGain < 0.0001f)
                {
                    ended = true;
                    return -1.0f;
                }
            }
            return releaseGain * gate * level;
        }
    };

    Gate gateFor() const noexcept { return { stage, gate, attackInc, holdLeft, releaseGain, level, releasing }; }

    void storeGate (const Gate& g) noexcept
    {
        stage = g.stage;
        gate = g.gate;
        holdLeft = g.holdLeft;
        releaseGain = g.releaseGain;
        if (g.ended)
            active = false;
    }

    // Steps s on to the next stretch of out[0..n), done samples being behind it. False when the call is
    // done or the release has ended the voice.
    bool nextStretch (float* out, int n, int& done, Stretch& s) noexcept;

    // The gate, release and gain steps of the next m samples (at most kStretch), each sample's gain into
    // gain. Returns how many samples play (fewer than m when the release ends among them) and sets
    // decayFrom to the first of them in the decay stage (m when there is none).
    int stretchGains (float* gain, int m, int& decayFrom) noexcept;

    // The release fade per sample: 0.9965 at 48 kHz, about 55 ms to silence at any rate.
    float releaseFactor() const noexcept { return 0.9965f - 0.0015f * (48000.0f / rate - 1.0f); }

    void setUpAnalog() noexcept;
    void renderAnalog (float* out, int n) noexcept;
    void renderWavetable (float* out, int n) noexcept;
    bool playsFm() const noexcept { return active && def != nullptr && engine == kFmKind; }

    struct FmRender;
    void renderFm (float* out, int n) noexcept;
    static void renderFmPair (GenVoice& first, GenVoice& second, float* out, int n) noexcept;
    void setUpPhysical() noexcept;
    void renderPhysical (float* out, int n) noexcept;
    void setUpSample() noexcept;
    void renderSample (float* out, int n) noexcept;
};
} // namespace trv
