// Renders one voice of each analog instrument and of the Sampler and Stretch as the track does and reports
// how much faster than real time.
#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

#include "engine/voices/GenVoice.h"
#include "model/VoicePatch.h"
#include "plugin/SampleData.h"

// One voice of instrument `index` at its macro defaults, in chunks of 32 samples, retriggered whenever it
// ends; 512 samples per iteration.
static void renderVoice (benchmark::State& state, int index, const trv::SampleData* sample)
{
    juce::ScopedNoDenormals noDenormals;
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
                voice.trigger (def, 1.0f, 0, sample, seed++);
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

static void BM_AnalogVoice (benchmark::State& state) { renderVoice (state, (int) state.range (0), nullptr); }
BENCHMARK (BM_AnalogVoice)->DenseRange (0, 23)->Unit (benchmark::kMicrosecond);

// A four-second 220 Hz tone at 44.1 kHz, resampled to the voice's rate like a loaded file.
static const trv::SampleData& benchSample()
{
    static const trv::SampleData s = [] {
        trv::SampleData d;
        d.rate = 44100.0;
        d.data.resize (4 * 44100);
        for (size_t i = 0; i < d.data.size(); ++i)
            d.data[i] = 0.8f * (float) std::sin (2.0 * M_PI * 220.0 * (double) i / d.rate);
        return d;
    }();
    return s;
}

// The Sampler (46) and the Stretch (48).
static void BM_SampleVoice (benchmark::State& state) { renderVoice (state, (int) state.range (0), &benchSample()); }
BENCHMARK (BM_SampleVoice)->Arg (46)->Arg (48)->Unit (benchmark::kMicrosecond);
