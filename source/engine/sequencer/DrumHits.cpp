// Hit triggering: step locks, choke groups, the main and layer voice pairs, LFO and envelope restarts.
#include "engine/DrumEngine.h"

#include "engine/dsp/EngineMath.h"
#include "engine/voices/VoiceMath.h"
#include "model/Instruments.h"
#include "model/ParamDefs.h"
#include "model/VoicePatch.h"

#include <algorithm>

namespace trv
{
namespace
{
// Turns one event into sounding voices. The handler swaps in the step's locks, recomputes the
// effective parameters, then reads them for the choke group, sample, gain and instruments, so
// these stages must keep their order. The main sound and the optional layer each alternate between
// two voices: the old one is marked as releasing while its partner is triggered, so a new hit
// doesn't cut the last one off.
void releaseIfActive (GenVoice& v)
{
    if (v.active)
        v.releasing = true;
}
} // namespace

void DrumEngine::handleEvent (const Event& e)
{
    const int t = e.track;
    Track& tr = tracks[t];

    // Locks last until the track's next event of either kind: a played note, whose step is -1,
    // clears them and sets none.
    if (tr.lockAny)
    {
        std::fill (std::begin (tr.lockOn), std::end (tr.lockOn), false);
        tr.lockAny = false;
    }
    if (e.step >= 0)
    {
        const Step& st = project->patterns[std::clamp (curPattern.load(), 0, kNumPatterns - 1)].tracks[t].steps[e.step];
        const int count = std::min<int> (st.lockCount, kMaxLocks);
        for (int i = 0; i < count; ++i)
        {
            const ParamLock& lk = st.locks[i];
            if (lk.param < kNumTrackParams)
            {
                tr.lockOn[lk.param] = true;
                tr.lockValue[lk.param] = lk.value;
                tr.lockAny = true;
            }
        }
    }
    tr.effFresh = false;
    // A lock-only step leaves with its locks stored: it triggers no voice and chokes no other
    // track.
    if (e.lockOnly)
        return;

    computeEff (t);
    const float* eff = tr.eff;
    const int inst = voice::roundControl (eff[TrackParam::inst], 0, 49);
    const InstDef& def = instrument (inst);

    const int group = voice::roundControl (eff[TrackParam::choke], 0, 1000);
    // Group 0 chokes nothing. Other tracks are compared by the values they last computed, and
    // their main and layer voices are both released.
    if (group > 0)
        for (int u = 0; u < kNumTracks; ++u)
            if (u != t && voice::roundControl (tracks[u].eff[TrackParam::choke], 0, 1000) == group)
                for (auto& v : tracks[u].voices)
                    releaseIfActive (v);

    const SampleData* smp = pool[voice::roundControl (eff[TrackParam::sample], 0, kPoolSlots - 1)];

    const float v = e.vel / 127.0f;
    const float vs = std::clamp (eff[TrackParam::velsens], 0.0f, 1.0f);
    // At full sensitivity the level is the velocity squared, so 64 gives about 0.25; at zero
    // sensitivity it is 1 whatever the velocity.
    const float level = vs * v * v + (1.0f - vs);

    releaseIfActive (tr.voices[tr.mainVoice]);
    tr.mainVoice ^= 1;
    tr.mainMut = voice::roundControl (eff[TrackParam::mut], 0, 11);
    tr.voices[tr.mainVoice].trigger (def, kVarGain[inst][tr.mainMut] * level, e.note, smp, mixHash (hitSerial++));
    tr.mainDef = &def;
    const bool slicer = def.engine == Engine::Sample && voice::roundControl (def.patch[0], -1000, 1000) == 1;
    tr.note = slicer ? 0 : e.note;

    releaseIfActive (tr.voices[tr.layerVoice]);
    // 0 means no layer; 1 to 50 select instruments 0 to 49. The old layer has been released in
    // either case.
    const int layer = voice::roundControl (eff[TrackParam::layinst], 0, 50);
    if (layer > 0)
    {
        const InstDef& ldef = instrument (layer - 1);
        tr.layerVoice = tr.layerVoice == 2 ? 3 : 2;
        tr.layerMut = voice::roundControl (eff[TrackParam::laymut], 0, 11);
        const float gain = level * kVarGain[layer - 1][tr.layerMut]
                           * std::clamp (eff[TrackParam::laylevel], 0.0f, 1.0f) * 1.3f;
        tr.voices[tr.layerVoice].trigger (ldef, gain, e.note, smp, mixHash (hitSerial++));
        tr.layerDef = &ldef;
    }
    else
    {
        tr.layerDef = nullptr;
    }

    if (voice::roundControl (eff[TrackParam::lfomode], -1000, 1000) != 0)
        tr.lfo.reset();
    tr.tone.fltEnv = 1.0f;
    tr.inEnv = 1.0f;
    hitCount[t].fetch_add (1);
    sendHitNote (t, e.offset, e.vel);
}
} // namespace trv
