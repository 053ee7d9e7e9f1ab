// A host's MIDI notes, played into a running and recording processor, become steps of its saved project.
#include <gtest/gtest.h>

#include "plugin/FakeHost.h"

TEST (LiveRecordingHost, ANotePlayedThroughProcessBlockBecomesAStep)
{
    // The host plays at 120 BPM from beat 0 (a tick is 6000 samples at 48 kHz); note 38 plays track 3
    // 10 ms before step 4, as the host delivers it in whatever block holds that sample.
    juce::ScopedJuceInitialiser_GUI juce;
    for (int blockSize : { 64, 512, 2048 })
    {
        TarvikProcessor processor;
        FakeHost host (processor, 48000.0, 4096);
        host.head.bpm = 120.0;
        host.head.ppq = 0.0;
        host.prepare (blockSize);
        processor.engine.recording = true;
        const int pattern = processor.engine.curPattern.load();
        auto& track = processor.project->patterns[pattern].tracks[2];
        {
            const juce::SpinLock::ScopedLockType lock (processor.engine.lock);
            for (auto& step : track.steps)
                step = {};
        }

        const juce::int64 noteAt = 4 * 6000 - 480;
        while (host.samplePos + blockSize <= noteAt)
            host.block (blockSize);
        host.midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 90), (int) (noteAt - host.samplePos));
        host.block (blockSize);
        host.midi.clear();

        // The step is read back from the saved state, as a host reloading its song would see it.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        TarvikProcessor reloaded;
        reloaded.setStateInformation (state.getData(), (int) state.getSize());
        const auto& saved = reloaded.project->patterns[pattern].tracks[2];
        std::vector<int> on;
        for (int s = 0; s < trv::kNumSteps; ++s)
            if (saved.steps[s].on != 0)
                on.push_back (s);
        ASSERT_EQ (on, std::vector<int> { 4 }) << blockSize;
        EXPECT_EQ ((int) saved.steps[4].vel, 90) << blockSize;
        EXPECT_EQ ((int) saved.steps[4].micro, -4) << blockSize;
    }
}
