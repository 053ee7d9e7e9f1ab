// Offline hit render: one instrument hit with a private voice, added into a 44.1 kHz buffer.
#include "engine/DrumEngine.h"

#include "model/Instruments.h"
#include "model/VoicePatch.h"

#include <algorithm>
#include <cmath>

namespace trv
{
void DrumEngine::renderHit (std::vector<float>& out, int offset, const char* instrumentName, int mutation,
                            float pitch, float decay, float level)
{
    const int inst = findInstrument (instrumentName);
    if (offset < 0 || inst < 0 || offset >= (int) out.size())
        return;
    const InstDef& def = instrument (inst);
    // A negative mutation would read before the instrument's gain row; it plays as the base mutation.
    const int mut = std::clamp (mutation, 0, kNumMutations - 1);

    GenVoice voice;
    voice.rate = 44100.0f;
    voice.work.assign ((size_t) GenVoice::kWorkSize, 0.0f);
    voice.trigger (def, level * kVarGain[inst][mut], 0, nullptr, (unsigned) offset + 4242u);

    float controls[GenVoice::kNumControls];
    float freqMul = 1.0f;
    buildPatch (def, mut, def.macros[0].def, def.macros[1].def, def.macros[2].def, controls, freqMul);
    const float freq = def.freq * freqMul * std::exp2 (pitch / 12.0f);
    const float decayScale = std::exp2 ((decay - 0.5f) * 6.0f);

    // The controls go in before every chunk, as the track chain feeds a sounding voice without modulation.
    for (int pos = offset; voice.active && pos < (int) out.size(); pos += kChunk)
    {
        const int n = std::min ((int) out.size() - pos, kChunk);
        voice.setControls (controls, freq, decayScale, 0.0f, 0.0f, 120.0);
        voice.render (out.data() + pos, n);
    }
}
} // namespace trv
