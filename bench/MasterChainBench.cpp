// The master chain per compressor mode at 48 kHz in 512-sample calls; each iteration renders one second.
#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>
#include "engine/master/MasterChain.h"
#include "engine/sendfx/SendFx.h"
#include "model/Names.h"
#include "model/ParamDefs.h"

// Renders one second of decaying noise bursts per iteration through one MasterChain and two
// SendFx, in the compressor mode the benchmark argument selects. All three are prepared once,
// before the timing, so their state runs on from one iteration into the next.
static void BM_MasterChainSecondOfAudio (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    namespace GP = trv::GlobalParam;
    const int mode = (int) state.range (0);
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int second = 48000;

    // Drum-like input: a decaying burst every 6000 samples, so the compressor attacks and releases.
    std::vector<float> drums (second);
    uint32_t seed = 1;
    for (int i = 0; i < second; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float) (seed >> 8) / 8388608.0f - 1.0f;
        // The envelope falls to e^-4, about 0.018, by the end of a burst. One second holds exactly
        // eight bursts, so starting over at sample 0 continues the pattern without a break.
        drums[(size_t) i] = 0.9f * noise * std::exp (-(float) (i % 6000) / 1500.0f);
    }

    // The first twelve back the pointers in b and the last two take the output; resizing a vector
    // later would leave those pointers dangling.
    std::vector<std::vector<float>> buffers (14, std::vector<float> (block, 0.0f));
    auto* d = buffers.data();
    const trv::MasterBuffers b { d[0].data(), d[1].data(), d[2].data(), d[3].data(), d[4].data(), d[5].data(),
                                 d[6].data(), d[7].data(), d[8].data(), d[9].data(), d[10].data(), d[11].data() };
    trv::SendFx fx1, fx2;
    fx1.prepare (rate);
    fx2.prepare (rate);
    trv::MasterChain chain;
    chain.prepare (rate);
    float g[trv::kNumGlobalParams];
    for (int i = 0; i < trv::kNumGlobalParams; ++i)
        g[i] = trv::globalDef (i).def;
    // Only the compressor: the sends return nothing and the equaliser is flat.
    g[GP::fx1ret] = g[GP::fx2ret] = g[GP::fx1to2] = 0.0f;
    g[GP::fx1type] = g[GP::fx2type] = (float) trv::send::bitcrusher;
    g[GP::compon] = 1.0f;
    g[GP::compmode] = (float) mode;

    for (auto _ : state)
    {
        for (int start = 0; start < second; start += block)
        {
            // 48000 is not a multiple of 512: after 93 full blocks the last call gets 384 samples.
            const int n = std::min (block, second - start);
            std::copy_n (drums.data() + start, n, b.mainL);
            std::copy_n (drums.data() + start, n, b.mainR);
            chain.process (b, n, fx1, fx2, g, 124.0, d[12].data(), d[13].data());
        }
        benchmark::DoNotOptimize (d[12].data());
        benchmark::ClobberMemory();
    }
    state.SetLabel (trv::Names::compModes[mode].toStdString());
    // An iteration is one second of audio, so 2 ms per iteration would show as 500.
    state.counters["x_realtime"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_MasterChainSecondOfAudio)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
