// Renders one voice of an instrument as the track does and reports how much faster than real time it runs.
#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/voices/GenVoice.h"
#include "model/VoicePatch.h"
#include "omb/WavetableBank.h"
#include "plugin/SampleData.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;
constexpr int kChunk = 32, kChunksPerCall = 16;

// One voice of def with the given mutation, retriggered whenever it ends; `slots` override patch values.
void renderVoice (benchmark::State& state, const trv::InstDef& def, int mutation,
                  const std::vector<std::pair<int, float>>& slots = {}, const trv::SampleData* sample = nullptr)
{
    juce::ScopedNoDenormals noDenormals;
    trv::GenVoice voice;
    voice.rate = kRate;
    voice.work.assign (trv::GenVoice::kWorkSize, 0.0f);
    float out[kChunk] {};
    float ctrl[trv::GenVoice::kNumControls];
    unsigned seed = 1;
    for (auto _ : state)
    {
        for (int c = 0; c < kChunksPerCall; ++c)
        {
            if (! voice.active)
                voice.trigger (def, 1.0f, 0, sample, seed++);
            float freqMul = 1.0f;
            trv::buildPatch (def, mutation, def.macros[0].def, def.macros[1].def, def.macros[2].def, ctrl, freqMul);
            for (auto [slot, value] : slots)
                ctrl[slot] = value;
            voice.setControls (ctrl, def.freq * freqMul, 1.0f, 0.0f, 0.0f, 120.0);
            voice.render (out, kChunk);
        }
        benchmark::DoNotOptimize (out[0]);
    }
    state.SetLabel (def.name);
    state.counters["x_realtime"] = benchmark::Counter (double (kChunk * kChunksPerCall) / kRate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

const trv::InstDef& named (const char* name) { return trv::instrument (trv::findInstrument (name)); }

constexpr int kFeedback = 5; // the FM mutation "Feedback"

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
    renderVoice (state, trv::instrument ((int) state.range (0)), 0);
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

    renderVoice (state, def, 0, { { 11, 1.0f }, { 12, 0.5f } }); // fold and detune
}
BENCHMARK (BM_WavetableVoice)->DenseRange (24, 29)->Unit (benchmark::kMicrosecond);

// The heavy kinds of the stress case: FM with feedback and the twelve-mode Plate and Bell.
static void BM_FmCymbalFeedback (benchmark::State& state) { renderVoice (state, named ("FM Cymbal"), kFeedback); }
BENCHMARK (BM_FmCymbalFeedback)->Unit (benchmark::kMicrosecond);

static void BM_FmBassFeedback (benchmark::State& state) { renderVoice (state, named ("FM Bass"), kFeedback); }
BENCHMARK (BM_FmBassFeedback)->Unit (benchmark::kMicrosecond);

static void BM_PlateTwelveModes (benchmark::State& state)
{
    renderVoice (state, named ("Plate"), 0, { { 13, 12.0f } });
}
BENCHMARK (BM_PlateTwelveModes)->Unit (benchmark::kMicrosecond);

static void BM_BellModalTwelveModes (benchmark::State& state)
{
    renderVoice (state, named ("Bell Modal"), 0, { { 13, 12.0f } });
}
BENCHMARK (BM_BellModalTwelveModes)->Unit (benchmark::kMicrosecond);

static void BM_Pluck (benchmark::State& state) { renderVoice (state, named ("Pluck"), 0); }
BENCHMARK (BM_Pluck)->Unit (benchmark::kMicrosecond);

static void BM_Shaker (benchmark::State& state) { renderVoice (state, named ("Shaker"), 0); }
BENCHMARK (BM_Shaker)->Unit (benchmark::kMicrosecond);

// The Sampler (46) and the Stretch (48).
static void BM_SampleVoice (benchmark::State& state)
{
    renderVoice (state, trv::instrument ((int) state.range (0)), 0, {}, &benchSample());
}
BENCHMARK (BM_SampleVoice)->Arg (46)->Arg (48)->Unit (benchmark::kMicrosecond);
