// The audio callback neither allocates, frees, locks nor waits, while playing with MIDI in and out.
#include <gtest/gtest.h>

#include "model/Instruments.h"
#include "plugin/FakeHost.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Stores through a volatile pointer so the compiler cannot drop an allocation that is never used.
void* volatile escape = nullptr;

// A processor in a host whose own transport stands still, prepared for blocks of 512.
struct StillHost
{
    juce::ScopedJuceInitialiser_GUI juce;
    TarvikProcessor processor;
    FakeHost host { processor, 48000.0, 4096 };

    StillHost()
    {
        host.head.playing = false;
        host.prepare (512);
    }
};

void expectNoneOnTheAudioThread (const RealTimeCounts& tally, const char* what = "")
{
    EXPECT_EQ (tally.allocations, 0) << what;
    EXPECT_EQ (tally.frees, 0) << what;
    EXPECT_EQ (tally.mutexLocks, 0) << what;
    EXPECT_EQ (tally.waits, 0) << what;
}

void set (juce::RangedAudioParameter* p, float plain)
{
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

// Every step of pattern 0 on, with repeats, on every track.
void everyStepOn (TarvikProcessor& processor, int repeats)
{
    const juce::SpinLock::ScopedLockType lock (processor.engine.lock);
    for (auto& track : processor.project->patterns[0].tracks)
        for (auto& step : track.steps)
        {
            step.on = 1;
            step.repeats = repeats;
            step.chance = 100;
            step.cond = 0;
        }
}

// A second of a decaying tone with a few onsets, for the sample kinds to play.
std::shared_ptr<trv::SampleData> makeSample (float freq)
{
    auto sample = std::make_shared<trv::SampleData>();
    sample->rate = 48000.0;
    sample->data.resize (48000);
    for (size_t i = 0; i < sample->data.size(); ++i)
    {
        const double t = (double) (i % 12000) / 48000.0;
        sample->data[i] = (float) (0.8 * std::exp (-8.0 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * freq * t));
    }
    sample->findOnsets();
    return sample;
}
} // namespace

// The watch itself must see what it is meant to catch, or the tests below prove nothing.
TEST (RealTimeWatch, SeesAllocationsLocksAndWaits)
{
    std::mutex mutex;
    RealTimeCounts c;
    {
        RealTimeWatch watch;
        escape = new int (3);
        delete static_cast<int*> (escape);
        escape = std::malloc (16);
        std::free (escape);
        { std::lock_guard<std::mutex> guard (mutex); }
        { const juce::CriticalSection section; const juce::ScopedLock guard (section); }
        juce::Thread::sleep (1);
        c = watch.counts();
    }
    EXPECT_EQ (c.allocations, realTimeWatchSeesMalloc() ? 2 : 1);
    EXPECT_EQ (c.frees, realTimeWatchSeesMalloc() ? 2 : 1);
    EXPECT_GE (c.mutexLocks, 2);
    EXPECT_GE (c.waits, 1);

    // Other threads (the timer, the wavetable builder) are not the audio thread and are not counted.
    std::atomic<bool> go { false }, done { false };
    std::thread other ([&] {
        while (! go)
            ;
        escape = new int (4);
        delete static_cast<int*> (escape);
        done = true;
    });
    RealTimeCounts whileOtherAllocates;
    {
        RealTimeWatch watch;
        go = true;
        while (! done)
            ;
        whileOtherAllocates = watch.counts();
    }
    other.join();
    EXPECT_EQ (whileOtherAllocates.allocations, 0);
}

// Playing with every output bus on, MIDI in and out, and host blocks of every size, including ones the
// processor cuts into several engine calls.
TEST (RealTime, ProcessBlockNeverAllocatesLocksOrWaits)
{
    juce::ScopedJuceInitialiser_GUI juce;
    struct Case
    {
        const char* what;
        bool hostPlays;
        bool allBuses;
    };
    const Case cases[] = {
        { "host transport, every bus", true, true },
        { "internal transport, main bus only", false, false },
    };
    for (const auto& c : cases)
    {
        TarvikProcessor processor;
        if (c.allBuses)
        {
            ASSERT_TRUE (processor.enableAllBuses());
        }
        FakeHost host (processor, 48000.0, 4096);
        host.head.playing = c.hostPlays;
        host.prepare (512);
        processor.engine.playing = ! c.hostPlays;
        processor.globalParams[trv::GlobalParam::midiout]->setValueNotifyingHost (1.0f);

        RealTimeCounts tally;
        const int sizes[] = { 512, 1, 17, 4096, 511, 2048, 3000, 64 };
        for (int i = 0; i < 3000; ++i)
        {
            if (i % 3 == 0)
                host.midi.addEvent (juce::MidiMessage::noteOn (1, 36 + i % 30, (juce::uint8) (20 + i % 100)), i % 8);
            if (i % 7 == 0)
                host.midi.addEvent (juce::MidiMessage::controllerEvent (1, 1 + i % 100, i % 128), 0);
            if (i % 500 == 0)
                host.midi.addEvent (juce::MidiMessage::programChange (1, i / 500), 0);
            host.block (sizes[i % 8], &tally);
            host.midi.clear();
        }
        EXPECT_GT (processor.engine.hitCount[0].load(), 0) << c.what;
        expectNoneOnTheAudioThread (tally, c.what);
    }
}

// Every voice sounding through both sends while their types cycle through all 22 as they ring, with the
// equaliser and compressor working, and a bus that turns non-finite restarting on the audio thread.
TEST (RealTime, EveryEffectRingingAllocatesNothing)
{
    StillHost still;
    auto& processor = still.processor;
    auto& host = still.host;
    processor.engine.playing = true;

    using namespace trv::GlobalParam;
    set (processor.globalParams[eqon], 1.0f);
    for (int b = 0; b < 8; ++b)
        set (processor.globalParams[eq1 + b], b % 2 == 0 ? 6.0f : -6.0f);
    set (processor.globalParams[compon], 1.0f);
    set (processor.globalParams[fx1to2], 0.5f);
    set (processor.globalParams[mfilter], 0.3f);
    set (processor.globalParams[mdrive], 0.4f);
    everyStepOn (processor, 3);

    RealTimeCounts tally;
    const int sizes[] = { 512, 1, 17, 4096, 511, 2048, 3000, 64 };
    for (int i = 0; i < 1200; ++i)
    {
        // A new instrument pair on one track per block: every analog kind, mutation and layer comes round.
        const int t = i % trv::kNumTracks;
        set (processor.trackParams[t][trv::TrackParam::inst], (float) (i % 24));
        set (processor.trackParams[t][trv::TrackParam::mut], (float) (i % 12));
        set (processor.trackParams[t][trv::TrackParam::layinst], (float) ((i / 8) % 25));
        set (processor.trackParams[t][trv::TrackParam::fx1], 0.8f);
        set (processor.trackParams[t][trv::TrackParam::fx2], 0.8f);
        set (processor.globalParams[fx1type], (float) ((i / 4) % 22));
        set (processor.globalParams[fx2type], (float) ((i / 6 + 11) % 22));
        // A parameter no host would send: bus 1 answers with NaN and both buses restart.
        processor.globalRaw[fx1p1]->store (i % 100 == 50 ? std::numeric_limits<float>::quiet_NaN() : 0.5f);
        host.block (sizes[i % 8], &tally);
    }
    EXPECT_GT (processor.engine.hitCount[7].load(), 0);
    expectNoneOnTheAudioThread (tally);
}

// Stopping until every tail has ended, so that the idle tracks, the send buses and the master chain take
// their shortcuts through silence, then playing again: none of it allocates, locks or waits either.
TEST (RealTime, SleepingThroughSilenceAndWakingAllocateNothing)
{
    StillHost still;
    auto& processor = still.processor;
    auto& host = still.host;
    const auto asleep = [&processor] {
        const auto& e = processor.engine;
        return e.fx1.dormant && e.fx2.dormant && e.master.rested;
    };

    RealTimeCounts tally;
    for (int round = 0; round < 2; ++round)
    {
        processor.engine.playing = true;
        const int sizes[] = { 512, 17, 4096, 300 };
        for (int i = 0; i < 400; ++i)
            host.block (sizes[i % 4], &tally);
        EXPECT_FALSE (asleep()) << round;
        processor.engine.playing = false;
        for (int i = 0; i < 8000 && ! asleep(); ++i)
            host.block (512, &tally);
        EXPECT_TRUE (asleep()) << round;
        for (int i = 0; i < 100; ++i)
            host.block (sizes[i % 4], &tally);
    }
    expectNoneOnTheAudioThread (tally);
}

// Every instrument at every mutation, with a layer, sounds on the tracks in turn, the sample kinds playing a
// pool sample. The one lock allowed is the wavetable bank's wake-up when a voice first asks for a table
// that is not built: the bank counts those wake-ups, and the locks must be exactly as many.
TEST (RealTime, EveryInstrumentAndMutationLocksOnlyToWakeTheWavetableBank)
{
    StillHost still;
    auto& processor = still.processor;
    auto& host = still.host;
    processor.setPool (5, makeSample (220.0f));
    everyStepOn (processor, 3);
    processor.engine.playing = true;

    RealTimeCounts tally;
    const int wakeUpsBefore = omb::WavetableBank::wakeUps();
    const int sizes[] = { 512, 1, 17, 4096, 511, 2048, 64 };
    for (int i = 0; i < trv::kNumInstruments * trv::kNumMutations; ++i)
    {
        // Track t takes instrument i / 12 at mutation i % 12, under a layer of another kind.
        const int t = i % trv::kNumTracks;
        auto* const* p = processor.trackParams[t];
        set (p[trv::TrackParam::inst], (float) (i / trv::kNumMutations));
        set (p[trv::TrackParam::mut], (float) (i % trv::kNumMutations));
        set (p[trv::TrackParam::layinst], (float) (1 + (i * 7) % trv::kNumInstruments));
        set (p[trv::TrackParam::sample], 5.0f);
        host.block (sizes[i % 7], &tally);
    }
    const int wakeUps = omb::WavetableBank::wakeUps() - wakeUpsBefore;
    EXPECT_GT (wakeUps, 0) << "the mutations that switch tables ask for tables not built yet";
    EXPECT_LE (wakeUps, omb::Wavetable::kNumTables - 16) << "once per table at most, the warm-up's aside";
    EXPECT_EQ (tally.mutexLocks, wakeUps);
    EXPECT_EQ (tally.allocations, 0);
    EXPECT_EQ (tally.frees, 0);
    EXPECT_EQ (tally.waits, 0);
    for (int t = 0; t < trv::kNumTracks; ++t)
        EXPECT_GT (processor.engine.hitCount[t].load(), 0) << t;
}

// A hit on a table the bank has not built plays table 0 and asks for its own: the block that first asks
// takes the bank's wake-up lock, once, and no block after it locks again, neither while the table builds
// nor once it plays.
TEST (RealTime, AMissingWavetableWakesTheBankOnceAndNothingElse)
{
    StillHost still;
    auto& processor = still.processor;
    auto& host = still.host;
    // "HH Glitch" with its "Glitch" mutation plays table 75, which no processor asks for up front. Looking
    // it up asks for it too, so the test looks only once the audio thread has asked.
    constexpr int table = 75;
    const auto published = [] { return omb::WavetableBank::get (table) != omb::WavetableBank::get (0); };
    const int wakeUpsBefore = omb::WavetableBank::wakeUps();
    ASSERT_EQ (wakeUpsBefore, 15) << "a bank of its own, asked for the warm-up tables alone";
    {
        const juce::SpinLock::ScopedLockType lock (processor.engine.lock);
        for (auto& track : processor.project->patterns[0].tracks)
            for (auto& step : track.steps)
                step = trv::Step();
        for (auto& step : processor.project->patterns[0].tracks[0].steps)
            step.on = 1;
    }
    set (processor.trackParams[0][trv::TrackParam::inst], (float) trv::findInstrument ("HH Glitch"));
    set (processor.trackParams[0][trv::TrackParam::mut], 9.0f);
    set (processor.trackParams[0][trv::TrackParam::layinst], 0.0f);
    processor.engine.playing = true;

    int lockingBlocks = 0, blocksWhilePublished = 0;
    RealTimeCounts tally;
    for (int i = 0; i < 20000 && blocksWhilePublished < 200; ++i)
    {
        RealTimeCounts block;
        host.block (512, &block);
        lockingBlocks += block.mutexLocks > 0 ? 1 : 0;
        tally.allocations += block.allocations;
        tally.frees += block.frees;
        tally.mutexLocks += block.mutexLocks;
        tally.waits += block.waits;
        if (omb::WavetableBank::wakeUps() > wakeUpsBefore && published())
            ++blocksWhilePublished;
        else
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    EXPECT_EQ (blocksWhilePublished, 200) << "the table was built and played";
    EXPECT_EQ (omb::WavetableBank::wakeUps() - wakeUpsBefore, 1);
    EXPECT_EQ (tally.mutexLocks, 1);
    EXPECT_EQ (lockingBlocks, 1);
    EXPECT_EQ (tally.allocations, 0);
    EXPECT_EQ (tally.frees, 0);
    EXPECT_EQ (tally.waits, 0);
}

// The message thread replaces a pool sample while the sample kinds play it: the voices let go of the old
// sample at the next block, and the audio thread never frees it; the timer frees it later.
TEST (RealTime, SwappingAPlayingPoolSampleFreesNothingOnTheAudioThread)
{
    StillHost still;
    auto& processor = still.processor;
    auto& host = still.host;
    constexpr int slot = 3;
    for (int t = 0; t < trv::kNumTracks; ++t)
    {
        auto* const* p = processor.trackParams[t];
        set (p[trv::TrackParam::inst], (float) (trv::findInstrument ("Sampler") + t % 3)); // Sampler, Slicer, Stretch
        set (p[trv::TrackParam::sample], (float) slot);
        set (p[trv::TrackParam::layinst], 0.0f);
    }
    everyStepOn (processor, 4);
    processor.engine.playing = true;

    RealTimeCounts tally;
    std::vector<std::weak_ptr<trv::SampleData>> replaced;
    for (int round = 0; round < 12; ++round)
    {
        auto sample = makeSample (110.0f * (float) (round + 1));
        replaced.push_back (sample);
        processor.setPool (slot, std::move (sample));
        for (int i = 0; i < 30; ++i)
            host.block (i % 2 == 0 ? 512 : 301, &tally);
    }
    EXPECT_GT (processor.engine.hitCount[0].load(), 0);
    expectNoneOnTheAudioThread (tally);
    for (size_t k = 0; k + 1 < replaced.size(); ++k)
        EXPECT_FALSE (replaced[k].expired()) << "sample " << k << " waits, retired, for the timer";

    processor.freeRetiredSamples (juce::Time::getMillisecondCounter() + 3600000u);
    for (size_t k = 0; k + 1 < replaced.size(); ++k)
        EXPECT_TRUE (replaced[k].expired()) << "sample " << k << " is freed once no voice plays it";
    EXPECT_FALSE (replaced.back().expired()) << "the sample in the slot stays";
}

// Live recording into a running pattern: notes, pad hits and knob moves written as steps and locks, until
// steps hold all eight locks.
TEST (RealTime, LiveRecordingAllocatesNothing)
{
    StillHost still;
    auto& processor = still.processor;
    auto& host = still.host;
    processor.engine.playing = true;
    processor.engine.recording = true;
    processor.engine.knobRecHold = 0;

    RealTimeCounts tally;
    const int sizes[] = { 512, 1, 17, 4096, 511, 2048, 3000, 64 };
    for (int i = 0; i < 2000; ++i)
    {
        if (i % 3 == 0)
            host.midi.addEvent (juce::MidiMessage::noteOn (1, 36 + i % 8, (juce::uint8) (20 + i % 100)), 0);
        if (i % 5 == 0)
            host.midi.addEvent (juce::MidiMessage::noteOn (1, 48 + i % 40, (juce::uint8) 90), 0);
        if (i % 11 == 0)
            processor.engine.playMask = 1 << (i % 8);
        // Three knobs of one track a block, all 36 of every track coming round.
        for (int j = 0; j < 3; ++j)
        {
            const int k = (i * 3 + j) % trv::kNumTrackParams;
            auto* p = processor.trackParams[(i / 12) % trv::kNumTracks][k];
            p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.25f : 0.75f);
        }
        host.block (sizes[i % 8], &tally);
        host.midi.clear();
    }
    int steps = 0, fullSteps = 0;
    for (const auto& track : processor.project->patterns[processor.engine.curPattern.load()].tracks)
        for (const auto& step : track.steps)
        {
            steps += step.on;
            fullSteps += step.lockCount == trv::kMaxLocks ? 1 : 0;
        }
    EXPECT_GT (steps, 16);
    EXPECT_GT (fullSteps, 0);
    expectNoneOnTheAudioThread (tally);
}

// Sampling takes through to finished: the audio input for its full 30 seconds, then a resample take of one
// pattern pass while the transport runs.
TEST (RealTime, SamplingAllocatesNothing)
{
    StillHost still;
    auto& processor = still.processor;
    auto& host = still.host;
    auto& engine = processor.engine;
    const int sizes[] = { 512, 1, 17, 4096, 511, 2048, 3000, 64 };
    struct Take { const char* what; int source; bool running; float input; int wantLength; };
    const Take takes[] = {
        { "audio input", 0, false, 0.5f, 30 * 48000 },
        { "resample", 1, true, 0.0f, -1 },
    };
    for (const auto& take : takes)
    {
        engine.playing = take.running;
        host.inputLevel = take.input;
        engine.recStop = false;
        engine.recSource = take.source;
        engine.recLength = 0;
        engine.recState = 1;

        RealTimeCounts tally;
        for (int i = 0; i < 4000 && engine.recState.load() != 3; ++i)
            host.block (sizes[i % 8], &tally);
        EXPECT_EQ (engine.recState.load(), 3) << take.what;
        if (take.wantLength > 0)
            EXPECT_EQ (engine.recLength.load(), take.wantLength) << take.what;
        else
            EXPECT_GT (engine.recLength.load(), 48000) << take.what;
        expectNoneOnTheAudioThread (tally, take.what);
        engine.recState = 0; // what the processor's timer does once it has the take
    }
}
