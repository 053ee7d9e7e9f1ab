// The voice frame shared by every kind: trigger, control intake, gate, release and the dispatch by kind.
#include "engine/voices/GenVoice.h"

#include "engine/voices/VoiceMath.h"
#include "model/Instruments.h"

#include <algorithm>

namespace trv
{
namespace
{
// Carries one voice from hit to silence: trigger resets the state, setControls must then run
// before the first render, and render hands each chunk to the renderer for the voice's kind.
// Renderers walk the chunk through nextStretch, which gets its per-sample gains from stretchGains;
// the gate state persists between calls, and a finished release clears active.
constexpr int32_t kAnalog = 0, kVirtualAnalog = 2, kWavetable = 3, kFm = GenVoice::kFmKind, kPhysical = 5, kSample = 6, kInput = 7;
static_assert (kFm == (int32_t) Engine::FM);
} // namespace

// Keeps pointers to the instrument and sample rather than copies, so both must outlive the voice's
// use of them.
void GenVoice::trigger (const InstDef& instrument, float hitLevel, int hitNote, const SampleData* hitSample,
                        unsigned seed) noexcept
{
    def = &instrument;
    engine = (int32_t) instrument.engine;
    level = hitLevel;
    note = hitNote;
    sample = hitSample;

    active = true;
    releasing = false;
    firstControls = true;
    releaseGain = 1.0f;
    stage = 0;
    gate = 0.0f;
    peak = 1.0f;

    phase = phase2 = phase3 = 0.0;
    std::fill (std::begin (unisonPhase), std::end (unisonPhase), 0.0);

    // One seed fixes the metal phases, the detune and the held step, in that draw order;
    // reordering the draws changes the sound of a given seed.
    uint32_t x = seed != 0 ? seed : 0x9E3779B9u;
    for (double& p : metalPhase)
        p = voice::unitOf (voice::nextRandom (x));
    detuneRand = voice::signedOf (voice::nextRandom (x));
    shValue = voice::signedOf (voice::nextRandom (x));
    rng = x;

    ampEnv = noiseEnv = pitchEnv = fmEnv = clickEnv = 1.0f;
    out2 = 0.0f;
    clapDelay = 0.0f;
    clapLeft = 0;
    noiseSvf.clear();
    metalSvf.clear();
    hpSvf.clear();

    scanEnv = 1.0f;
    crushHeld = 0.0f;
    crushPhase = 1.0f;
    detunePhase = 0.25;
    subPhase = 0.0;
    std::fill (std::begin (opPhase), std::end (opPhase), 0.0);
    std::fill (std::begin (opEnv), std::end (opEnv), 1.0f);
    fb4 = fb2 = 0.0f;
    fbOffset4 = fbOffset2 = 0.0;
    std::fill (std::begin (y1), std::end (y1), 0.0f);
    std::fill (std::begin (y2), std::end (y2), 0.0f);
    excEnv = 1.0f;
    excLp = loopLp = 0.0f;
    shakeEnv = 1.0f;
    writePos = excLeft = 0;

    if (engine == kPhysical)
        std::fill (work.begin(), work.end(), 0.0f);

    pos = 0.0;
    finished = false;
    grainA = grainB = grainPhase = 0.0;
    smpHeld = 0.0f;
    smpCrushPhase = 1.0f;
}

void GenVoice::setControls (const float controls[kNumControls], float newFreq, float newDecayScale, float attack,
                            float hold, double newBpm) noexcept
{
    std::copy (controls, controls + kNumControls, ctrl);
    // Written so that NaN falls to 8 Hz. The upper limit keeps the fastest metal square under one
    // cycle per sample: 0.45 x 0.5 x 3.897 is about 0.88.
    freq = newFreq >= 8.0f ? std::min (newFreq, 0.45f * rate) : 8.0f;
    decayScale = newDecayScale;
    bpm = newBpm;
    // Attacks under 0.5 ms open the gate on the first sample; 10 ms at 48 kHz steps by 1/480.
    attackInc = attack >= 0.0005f ? 1.0f / (attack * rate) : 1.0f;

    // Hold and the kind's setup are fixed at the hit; later chunks change only the values above.
    if (! firstControls)
        return;
    firstControls = false;
    // A NaN or negative hold would never count down and keep the voice in its hold stage for good.
    holdLeft = voice::atLeast (hold * rate, 0.0f);
    if (engine >= kAnalog && engine <= kVirtualAnalog)
        setUpAnalog();
    else if (engine == kPhysical)
        setUpPhysical();
    else if (engine == kSample && sample != nullptr)
        setUpSample();
}

int GenVoice::stretchGains (float* gain, int m, int& decayFrom) noexcept
{
    if (stage == 2 && ! releasing)
    {
        // Past attack and hold and not released, the usual case: the gain stands still.
        std::fill_n (gain, m, releaseGain * gate * level);
        decayFrom = 0;
        return m;
    }

    Gate gs = gateFor();
    const float relFactor = releaseFactor();
    decayFrom = m;
    int count = m;
    for (int i = 0; i < m; ++i)
    {
        gain[i] = gs.step (relFactor);
        if (gain[i] < 0.0f)
        {
            count = i;
            break;
        }
        // With an instant attack and no hold, sample 0 ends the attack, sample 1 ends the hold, so
        // decayFrom is 1.
        if (gs.stage == 2 && decayFrom == m)
            decayFrom = i;
    }
    storeGate (gs);
    return count;
}

bool GenVoice::nextStretch (float* out, int n, int& done, Stretch& s) noexcept
{
    if (s.releaseEnded || done >= n)
        return false;
    // A call for 70 samples runs as 32, 32 and 6.
    const int m = std::min (n - done, kStretch);
    s.dest = out + done;
    s.count = stretchGains (s.gain, m, s.decayFrom);
    // The count can be 0 when the release ends on the first sample, yet this still returns true,
    // so callers must accept an empty stretch.
    s.releaseEnded = s.count < m;
    done += m;
    return true;
}

void GenVoice::render (float* out, int n) noexcept
{
    if (! active || def == nullptr || engine < kAnalog || engine > kInput)
        return;

    switch (engine)
    {
        case kWavetable: renderWavetable (out, n); break;
        case kFm:        renderFm (out, n); break;
        case kPhysical:  renderPhysical (out, n); break;
        case kSample:    renderSample (out, n); break;
        case kInput:     active = false; break; // the track adds the live input itself
        // The range check above leaves only kinds 0 to 2 for this case.
        default:         renderAnalog (out, n); break;
    }
}

} // namespace trv
