// Renders one voice of each analog and wavetable instrument, and of the Sampler and Stretch, as the track
// does and reports how much faster than real time.
#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/voices/GenVoice.h"
#include "model/VoicePatch.h"
#include "omb/WavetableBank.h"
#include "plugin/SampleData.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
// Hits of the instrument chunk by chunk, a new one whenever the last has ended; `adjust` edits the
// controls the patch gives before every chunk.
template <typename Adjust>
void playHits (benchmark::State& state, const trv::InstDef& def, Adjust adjust,
               const trv::SampleData* sample = nullptr)
{
    juce::ScopedNoDenormals noDenormals;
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
            adjust (ctrl);
            voice.setControls (ctrl, def.freq * freqMul, 1.0f, 0.0f, 0.0f, 120.0);
            voice.render (out, chunk);
        }
        benchmark::DoNotOptimize (out[0]);
    }
    state.SetLabel (def.name);
    state.counters["x_realtime"] = benchmark::Counter (double (chunk * chunksPerCall) / rate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

// A four-second 220 Hz tone at 44.1 kHz, resampled to the voice's rate like a loaded file.
const trv::SampleData& benchSample()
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
} // namespace

static void BM_AnalogVoice (benchmark::State& state)
{
    playHits (state, trv::instrument ((int) state.range (0)), [] (float*) {});
}
BENCHMARK (BM_AnalogVoice)->DenseRange (0, 23)->Unit (benchmark::kMicrosecond);

// The wavetable instruments with the folder and the detuned second read on, each on its own built table.
static void BM_WavetableVoice (benchmark::State& state)
{
    const trv::InstDef& def = trv::instrument ((int) state.range (0));
    const omb::WavetableBank::Handle bank;
    float ctrl[trv::GenVoice::kNumControls];
    float freqMul = 1.0f;
    trv::buildPatch (def, 0, def.macros[0].def, def.macros[1].def, def.macros[2].def, ctrl, freqMul);
    const int table = (int) ctrl[0];
    while (table != 0 && omb::WavetableBank::get (table) == omb::WavetableBank::get (0))
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    playHits (state, def, [] (float* controls) {
        controls[11] = 1.0f; // fold
        controls[12] = 0.5f; // detune
    });
}
BENCHMARK (BM_WavetableVoice)->DenseRange (24, 29)->Unit (benchmark::kMicrosecond);

// The Sampler (46) and the Stretch (48).
static void BM_SampleVoice (benchmark::State& state)
{
    playHits (state, trv::instrument ((int) state.range (0)), [] (float*) {}, &benchSample());
}
BENCHMARK (BM_SampleVoice)->Arg (46)->Arg (48)->Unit (benchmark::kMicrosecond);
