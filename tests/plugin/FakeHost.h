// A scripted host for in-process processor tests: play head, buffers sized like a host's, MIDI in.
#pragma once

#include "plugin/DrumProcessor.h"
#include "plugin/RealTimeWatch.h"

// Reports a transport that plays from a given quarter note at a fixed tempo, advanced by the test.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    double bpm = 124.0;
    double ppq = 0.0;
    bool playing = true;
    bool hasTempo = true;
    bool hasPpq = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (hasTempo)
            info.setBpm (bpm);
        if (hasPpq)
            info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    void advance (int samples, double sampleRate) { ppq += samples * bpm / 60.0 / sampleRate; }
};

// Owns buffers large enough for every block a test asks for, so the host side never allocates mid-run.
struct FakeHost
{
    TarvikProcessor& processor;
    FakePlayHead head;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double rate = 48000.0;
    float inputLevel = 0.0f; // every input sample of every block
    juce::int64 samplePos = 0; // host sample position of the next block

    FakeHost (TarvikProcessor& p, double sampleRate, int maxSamples) : processor (p), rate (sampleRate)
    {
        processor.setPlayHead (&head);
        buffer.setSize (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                        maxSamples);
        midi.ensureSize (8192);
    }

    ~FakeHost() { processor.setPlayHead (nullptr); }

    // What a wrapper does before the first block.
    void prepare (int blockSize)
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    // One host block of n samples: the input holds inputLevel, the MIDI buffer what the test queued.
    // With a tally, what processBlock itself allocated, locked or waited for is added to it.
    void block (int n, RealTimeCounts* tally = nullptr)
    {
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        for (int ch = 0; ch < processor.getTotalNumInputChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), inputLevel, n);
        if (tally == nullptr)
        {
            processor.processBlock (buffer, midi);
        }
        else
        {
            RealTimeWatch watch;
            processor.processBlock (buffer, midi);
            const auto c = watch.counts();
            tally->allocations += c.allocations;
            tally->frees += c.frees;
            tally->mutexLocks += c.mutexLocks;
            tally->waits += c.waits;
        }
        head.advance (n, rate);
        samplePos += n;
    }
};
