// Renders whole projects through the processor's processBlock and reports CPU time per second of audio.
#include <benchmark/benchmark.h>

#include "model/Instruments.h"
#include "engine/sendfx/SendFx.h"
#include "plugin/DrumProcessor.h"

#include <ctime>
#include <memory>
#include <string>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Measured: the most expensive analog instrument (BM_EightTracksOf below) and send types
// (BM_SendFxSecondOfAudio).
constexpr const char* kHeaviestAnalog = "Metal Hit";
// Measured: the most expensive instrument and mutation of the newer kinds, wavetable, FM, physical and sample
// (BM_EightTracksOfMutation below, timed and counted in instructions per block under callgrind): the FM
// voices lead, with their feedback chains of a serial sine a sample, and of them "FM Snare" with "Algo +3"
// (algorithm 0, 4 > 3 > 2 > 1, noise on); "FM Tom" with "Algo +3" and "FM Bass" with "Noisy" are within a
// few per cent of it. "Stretch" with "Crushed" runs more instructions but some 20 per cent faster, the
// heaviest wavetable case ("WT Stab", "Noisy") as fast, and the heaviest physical one ("Snare Modal")
// faster still.
constexpr const char* kHeaviestNewKind = "FM Snare";
constexpr int kHeaviestNewKindMutation = 10; // "Algo +3"
constexpr int kHeaviestSend1 = trv::send::shimmer;
constexpr int kHeaviestSend2 = trv::send::spring;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

void setPlain (juce::RangedAudioParameter* p, float value)
{
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// A processor as the standalone app runs it: prepared, internal transport playing, no play head.
struct Session
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<TarvikProcessor> processor = std::make_unique<TarvikProcessor>();
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    Session()
    {
        processor->setRateAndBufferSizeDetails (kRate, kBlock);
        processor->prepareToPlay (kRate, kBlock);
        buffer.setSize (juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()),
                        kBlock);
        midi.ensureSize (4096);
    }

    // Eight tracks of one instrument (at a mutation, its own macro defaults, no layer), every step of
    // pattern 0 on with eight repeats, both sends fed.
    void eightTracksOf (int instrument, int mutation = 0)
    {
        const trv::InstDef& def = trv::instrument (instrument);
        for (int t = 0; t < trv::kNumTracks; ++t)
        {
            auto* const* p = processor->trackParams[t];
            setPlain (p[trv::TrackParam::inst], (float) instrument);
            setPlain (p[trv::TrackParam::mut], (float) mutation);
            setPlain (p[trv::TrackParam::a], def.macros[0].def);
            setPlain (p[trv::TrackParam::b], def.macros[1].def);
            setPlain (p[trv::TrackParam::c], def.macros[2].def);
            setPlain (p[trv::TrackParam::layinst], 0.0f);
            setPlain (p[trv::TrackParam::fx1], 0.4f);
            setPlain (p[trv::TrackParam::fx2], 0.4f);
        }
        const juce::SpinLock::ScopedLockType lock (processor->engine.lock);
        for (auto& track : processor->project->patterns[0].tracks)
            for (auto& step : track.steps)
            {
                step.on = 1;
                step.repeats = 8;
                step.chance = 100;
                step.cond = 0;
            }
        processor->engine.curPattern = 0;
    }

    // Both send types, and an equaliser with every band away from flat (flat bands are skipped).
    void heavyMaster (int send1, int send2)
    {
        using namespace trv::GlobalParam;
        auto* const* g = processor->globalParams;
        setPlain (g[fx1type], (float) send1);
        setPlain (g[fx2type], (float) send2);
        setPlain (g[eqon], 1.0f);
        for (int b = 0; b < 8; ++b)
            setPlain (g[eq1 + b], b % 2 == 0 ? 3.0f : -2.0f);
        setPlain (g[compon], 1.0f);
    }

    // Pattern 0 reduced to a plain beat: kick on the quarters, snare on 2 and 4, hats on the eighths; the
    // other five tracks empty. The kit, sends and master stay as a new instance has them.
    void kickSnareHat (float tempo)
    {
        setPlain (processor->globalParams[trv::GlobalParam::tempo], tempo);
        const juce::SpinLock::ScopedLockType lock (processor->engine.lock);
        auto& tracks = processor->project->patterns[0].tracks;
        for (auto& track : tracks)
            for (auto& step : track.steps)
                step = trv::Step();
        for (int s = 0; s < 16; ++s)
        {
            tracks[0].steps[s].on = s % 4 == 0;
            tracks[1].steps[s].on = s % 8 == 4;
            tracks[2].steps[s].on = s % 2 == 0;
        }
        processor->engine.curPattern = 0;
    }

    void play() { processor->engine.playing = true; }

    void run (benchmark::State& state)
    {
        // Settle first: the parameter snapshot, voices and sends reach their steady load.
        for (int i = 0; i < 200; ++i)
            block();
        const double cpuStart = threadCpuSeconds();
        for (auto _ : state)
            block();
        const double cpuSeconds = threadCpuSeconds() - cpuStart;

        // This thread's own time: the wavetable builder and the timers are not the render.
        const double audioSeconds = (double) state.iterations() * kBlock / kRate;
        state.counters["cpu_ms_per_audio_s"] = 1000.0 * cpuSeconds / audioSeconds;
        state.counters["x_realtime"] = audioSeconds / cpuSeconds;
    }

    // What a host does each block: silent input, an empty MIDI buffer, then processBlock.
    void block()
    {
        buffer.clear();
        midi.clear();
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
};

// (a) The default project playing, as it comes up.
void BM_DefaultProjectPlaying (benchmark::State& state)
{
    Session s;
    s.play();
    s.run (state);
}
BENCHMARK (BM_DefaultProjectPlaying)->Unit (benchmark::kMicrosecond);

// A new instance left alone: transport stopped, nothing sounding, silent input.
void BM_Idle (benchmark::State& state)
{
    Session s;
    s.run (state);
}
BENCHMARK (BM_Idle)->Unit (benchmark::kMicrosecond);

// The same after the default project has played and stopped, once every tail has died away.
void BM_IdleAfterPlaying (benchmark::State& state)
{
    Session s;
    s.play();
    for (int i = 0; i < 400; ++i)
        s.block();
    s.processor->engine.playing = false;
    const auto& e = s.processor->engine;
    for (int i = 0; i < 20000 && ! (e.fx1.dormant && e.fx2.dormant && e.master.rested); ++i)
        s.block();
    s.run (state);
}
BENCHMARK (BM_IdleAfterPlaying)->Unit (benchmark::kMicrosecond);

// A light beat: kick, snare and hat of the default kit at 124 BPM.
void BM_Beat124 (benchmark::State& state)
{
    Session s;
    s.kickSnareHat (124.0f);
    s.play();
    s.run (state);
}
BENCHMARK (BM_Beat124)->Unit (benchmark::kMicrosecond);

// (b) The stress case: eight tracks of the heaviest analog instrument, every step on with 8 repeats,
// both sends on their most expensive types, equaliser and compressor on.
void BM_StressHeaviest (benchmark::State& state)
{
    Session s;
    s.eightTracksOf (trv::findInstrument (kHeaviestAnalog));
    s.heavyMaster (kHeaviestSend1, kHeaviestSend2);
    s.play();
    s.run (state);
    state.SetLabel (kHeaviestAnalog);
}
BENCHMARK (BM_StressHeaviest)->Unit (benchmark::kMicrosecond);

// (c) The same for the newer kinds: eight tracks of their heaviest instrument and mutation.
void BM_StressHeaviestNewKind (benchmark::State& state)
{
    Session s;
    s.eightTracksOf (trv::findInstrument (kHeaviestNewKind), kHeaviestNewKindMutation);
    s.heavyMaster (kHeaviestSend1, kHeaviestSend2);
    s.play();
    s.run (state);
    state.SetLabel (kHeaviestNewKind);
}
BENCHMARK (BM_StressHeaviestNewKind)->Unit (benchmark::kMicrosecond);

// The stress pattern per instrument (sends on the cheapest type), to find the heaviest.
void BM_EightTracksOf (benchmark::State& state)
{
    const int instrument = (int) state.range (0);
    Session s;
    s.eightTracksOf (instrument);
    s.heavyMaster (trv::send::bitcrusher, trv::send::bitcrusher);
    s.play();
    s.run (state);
    state.SetLabel (trv::instrument (instrument).name);
}
BENCHMARK (BM_EightTracksOf)->DenseRange (0, trv::kNumInstruments - 2)->Unit (benchmark::kMicrosecond);

// The same per mutation for the wavetable, FM, physical and sample instruments, whose mutations switch
// algorithms, tables, models, sources and play modes.
void BM_EightTracksOfMutation (benchmark::State& state)
{
    const int instrument = (int) state.range (0);
    Session s;
    s.eightTracksOf (instrument, (int) state.range (1));
    s.heavyMaster (trv::send::bitcrusher, trv::send::bitcrusher);
    s.play();
    s.run (state);
    state.SetLabel (std::string (trv::instrument (instrument).name) + " / "
                    + trv::mutationName (trv::instrument (instrument).engine, (int) state.range (1)));
}
BENCHMARK (BM_EightTracksOfMutation)
    ->ArgsProduct ({ benchmark::CreateDenseRange (trv::findInstrument ("WT Kick"), trv::findInstrument ("Stretch"), 1),
                     benchmark::CreateDenseRange (0, trv::kNumMutations - 1, 1) })
    ->Unit (benchmark::kMicrosecond);
} // namespace
