// The audio callback neither allocates, frees, locks nor waits, while playing with MIDI in and out.
#include <gtest/gtest.h>

#include "plugin/FakeHost.h"

#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>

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

    auto set = [] (juce::RangedAudioParameter* p, float plain) { p->setValueNotifyingHost (p->convertTo0to1 (plain)); };
    using namespace trv::GlobalParam;
    set (processor.globalParams[eqon], 1.0f);
    for (int b = 0; b < 8; ++b)
        set (processor.globalParams[eq1 + b], b % 2 == 0 ? 6.0f : -6.0f);
    set (processor.globalParams[compon], 1.0f);
    set (processor.globalParams[fx1to2], 0.5f);
    set (processor.globalParams[mfilter], 0.3f);
    set (processor.globalParams[mdrive], 0.4f);
    {
        const juce::SpinLock::ScopedLockType lock (processor.engine.lock);
        for (auto& track : processor.project->patterns[0].tracks)
            for (auto& step : track.steps)
            {
                step.on = 1;
                step.repeats = 3;
            }
    }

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
