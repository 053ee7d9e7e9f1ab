// Renders one voice of each analog instrument as the track does and reports how much faster than real time.
#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/voices/GenVoice.h"
#include "model/VoicePatch.h"

static void BM_AnalogVoice (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int index = (int) state.range (0);
    const trv::InstDef& def = trv::instrument (index);
    constexpr float rate = 48000.0f;
    constexpr int chunk = 32, chunksPerCall = 16;

    trv::GenVoice voice;
    voice.rate = rate;
    voice.work.assign (trv::GenVoice::kWorkSize, 0.0f);
    float out[chunk] {};
    float ctrl[trv::GenVoice::kNumControls];
    unsigned seed = 1;
    for (auto _ : state)
    {
        for (int c = 0; c < chunksPerCall; ++c)
        {
            if (! voice.active)
                voice.trigger (def, 1.0f, 0, nullptr, seed++);
            float freqMul = 1.0f;
            trv::buildPatch (def, 0, def.macros[0].def, def.macros[1].def, def.macros[2].def, ctrl, freqMul);
            voice.setControls (ctrl, def.freq * freqMul, 1.0f, 0.0f, 0.0f, 120.0);
            voice.render (out, chunk);
        }
        benchmark::DoNotOptimize (out[0]);
    }
    state.SetLabel (def.name);
    state.counters["x_realtime"] = benchmark::Counter (double (chunk * chunksPerCall) / rate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_AnalogVoice)->DenseRange (0, 23)->Unit (benchmark::kMicrosecond);
