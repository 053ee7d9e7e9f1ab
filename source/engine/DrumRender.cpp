// Track rendering for one chunk: voice controls, the voices, and the track's level into the main mix.
#include "engine/DrumEngine.h"

#include "model/Instruments.h"
#include "model/ParamDefs.h"
#include "model/VoicePatch.h"

#include <algorithm>
#include <cmath>

namespace trv
{
// Renders one chunk of every sounding track into the main mix. Each track's effective values are
// worked out first, then turned into controls for its current main and layer voices. Its voices
// share one scratch buffer, which is scaled by the track's level and added at the chunk's offset.
// That buffer limits n to kChunk samples.
void DrumEngine::renderChunk (int offset, int n)
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        Track& tr = tracks[t];
        computeEff (t);

        bool sounding = false;
        for (const auto& v : tr.voices)
            sounding = sounding || v.active;
        if (! sounding)
            continue;

        const float* eff = tr.eff;
        const float a = std::clamp (eff[TrackParam::a], 0.0f, 1.0f);
        const float b = std::clamp (eff[TrackParam::b], 0.0f, 1.0f);
        const float c = std::clamp (eff[TrackParam::c], 0.0f, 1.0f);
        const float pitch = eff[TrackParam::pitch];
        // Maps decay 0..1 to a factor centred on 1: 0 gives 1/8, 0.5 gives 1 and 1 gives 8.
        const float decayScale = std::exp2 (6.0f * (std::clamp (eff[TrackParam::decay], 0.0f, 1.0f) - 0.5f));
        const float attack = eff[TrackParam::atk];
        const float hold = eff[TrackParam::hold];

        float controls[32];
        float freqMul = 1.0f;
        GenVoice& main = tr.voices[tr.mainVoice];
        if (tr.mainDef != nullptr && main.active)
        {
            buildPatch (*tr.mainDef, tr.mainMut, a, b, c, controls, freqMul);
            const float freq = tr.mainDef->freq * freqMul * std::exp2 ((tr.note + pitch) / 12.0f);
            main.setControls (controls, freq, decayScale, attack, hold, blockBpm);
        }
        GenVoice& layer = tr.voices[tr.layerVoice];
        if (tr.layerDef != nullptr && layer.active)
        {
            const InstDef& ld = *tr.layerDef;
            // The layer uses its own instrument's default macros, so the track's a, b and c shape
            // only the main voice.
            buildPatch (ld, tr.layerMut, ld.macros[0].def, ld.macros[1].def, ld.macros[2].def, controls, freqMul);
            const float freq = ld.freq * freqMul * std::exp2 ((tr.note + pitch + eff[TrackParam::laypitch]) / 12.0f);
            layer.setControls (controls, freq, decayScale, attack, hold, blockBpm);
        }

        std::fill_n (chunkBuf, n, 0.0f);
        // Renders all four voices, not just the current pair, so an earlier hit can ring on under
        // a new one.
        for (auto& v : tr.voices)
            v.render (chunkBuf, n);

        const bool muted = global (GlobalParam::mute1 + t) > 0.5f;
        const float vol = std::clamp (eff[TrackParam::vol], 0.0f, 1.5f);
        // Squared level: 0.5 gives 0.325, 1 gives 1.3. A muted track still renders, so its voices
        // keep advancing and unmuting picks them up mid-sound.
        const float g = muted ? 0.0f : vol * vol * 1.3f;
        float* l = mainL.data() + offset;
        float* r = mainR.data() + offset;
        for (int i = 0; i < n; ++i)
        {
            l[i] += chunkBuf[i] * g;
            r[i] += chunkBuf[i] * g;
        }
    }
}
} // namespace trv
