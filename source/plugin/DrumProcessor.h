// The host-facing processor: buses, parameters, audio callback and host answers.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/DrumEngine.h"
#include "model/DrumData.h"
#include "model/ParamDefs.h"
#include "omb/WavetableBank.h"
#include "plugin/MessageThreadHold.h"
#include "plugin/MidiMap.h"
#include "plugin/SampleData.h"

class TarvikProcessor : public juce::AudioProcessor, public juce::Timer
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
    // The saved state is not built yet: nothing is written and nothing is read.
    void getStateInformation (juce::MemoryBlock& dest) override { dest.reset(); }
    void setStateInformation (const void*, int) override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void timerCallback() override;

    // Puts sample (empty clears) into a slot of 0..63; the old sample is retired, not freed. Message thread.
    void setPool (int slot, std::shared_ptr<trv::SampleData> sample);
    // Decodes file into the given slot, or the first empty one for a negative slot. Returns the text to show,
    // empty on success (slotOut is then the slot used).
    juce::String loadSampleFile (const juce::File& file, int& slotOut, int slot);
    // The timer's last step: frees the retired samples that are old enough at `now` (the millisecond
    // counter) and that no voice still plays.
    void freeRetiredSamples (juce::uint32 now);
    // "Korvane" in the user's Music folder, created when missing.
    static juce::File userFolder();

    // Kit and instrument operations, on the message thread. selectInstrument puts instrument index (any
    // index, clamped) on track 0..7 with its macro defaults, and a factory sample when a sample instrument
    // finds its slot empty.
    void selectInstrument (int track, int index);
    // Copies the live track parameters into kit curKit; its name stays.
    void storeCurrentKit();
    // Writes and notifies all 288 track parameters from kit, without gestures.
    void loadKitToParams (const trv::Kit& kit);
    // Makes kit (clamped to 0..63) current, storing the old one first.
    void selectKit (int kit);

private:
    // First, so that it is destroyed last: see the destructor.
    MessageThreadHold teardownHold;

public:
    juce::AudioProcessorValueTreeState apvts;
    trv::DrumEngine engine;
    juce::RangedAudioParameter* trackParams[trv::kNumTracks][trv::kNumTrackParams] {};
    juce::RangedAudioParameter* globalParams[trv::kNumGlobalParams] {};
    juce::AudioFormatManager formatManager;
    // Installed and removed by the editor; called only from the message thread while set.
    std::function<void (const juce::String&)> onStatus;
    trv::MidiMap midiMap;
    // Advanced whenever project, selections and parameters were replaced as a whole.
    std::atomic<int> stateGeneration { 0 };
    // Keeps the shared wavetable bank alive; constructed before anything that can play a wavetable.
    omb::WavetableBank::Handle wavetables;
    // Created once and never re-seated: new contents are copied over it under the engine's lock.
    std::unique_ptr<trv::Project> project;
    std::atomic<float>* trackRaw[trv::kNumTracks][trv::kNumTrackParams] {};
    std::atomic<float>* globalRaw[trv::kNumGlobalParams] {};
    // The kit the track parameters belong to (message thread only).
    int curKit = 0;
    // The editor's copy buffers; the processor only creates and frees them.
    std::unique_ptr<trv::Kit> kitClipboard;
    std::unique_ptr<trv::Pattern> patternClipboard;
    std::unique_ptr<trv::TrackSeq> trackClipboard;
    // The sample pool, changed only through setPool; the engine reads the same samples through plain pointers.
    std::array<std::shared_ptr<trv::SampleData>, trv::DrumEngine::kPoolSlots> pool;
    // Replaced samples with the millisecond counter at their replacement, freed by the timer.
    std::vector<std::pair<unsigned int, std::shared_ptr<trv::SampleData>>> retiredSamples;
    // Copies of one sub-block's input: in place, the engine's main output overwrites the input channels.
    std::vector<float> inBufL, inBufR;
    // MIDI out of every sub-block after the first, moved into the host's buffer at the sub-block's offset.
    juce::MidiBuffer subBlockMidi;
    // Largest sub-block handed to the engine in one call.
    int maxBlock = 2048;

private:
    static BusesProperties makeBuses();
    static juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout();
    void readPlayHead (trv::DrumEngine::IO& io);
    void makeFactorySamples();

    // Set once prepareToPlay has sized everything; a host may call processBlock earlier.
    std::atomic<bool> prepared { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikProcessor)
};
