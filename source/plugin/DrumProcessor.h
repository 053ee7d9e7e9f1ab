// The host-facing processor: buses, parameters, audio callback and host answers.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class TarvikProcessor : public juce::AudioProcessor
{
public:
    TarvikProcessor();
    ~TarvikProcessor() override;

    const juce::String getName() const override { return "Korvane"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 6.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Project"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Largest sub-block handed to the engine in one call.
    int maxBlock = 2048;

private:
    static BusesProperties makeBuses();

    // Set once prepareToPlay has sized everything; a host may call processBlock earlier.
    std::atomic<bool> prepared { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikProcessor)
};
