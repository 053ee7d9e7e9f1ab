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
    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int size) override;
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

    // The saved state: the project blob, selections, parameter values and pool paths as one tree, which is
    // both the host state and a project file's content. Any thread; each holds serviceLock.
    juce::ValueTree makeState();
    // Applies a tree of type "Tarvik"; any other tree changes nothing.
    void restoreState (const juce::ValueTree& state);
    // Applies a project file. False, with the text to show in whyNot when given, when the file is
    // unreadable, too big or holds no state tree; nothing changes then.
    bool loadProject (const juce::File& file, juce::String* whyNot = nullptr);
    // Writes exactly the getStateInformation bytes to file, replacing it only once they are all written.
    bool saveProject (const juce::File& file);
    // ".korvane", or ".tarvik" of older versions.
    static bool isProjectFile (const juce::File& file);
    static constexpr juce::int64 kMaxProjectFileBytes = 64 * 1024 * 1024;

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

    // Controller links. controlName is the display text of a target code (empty for a code that names
    // nothing); saveControls writes the whole map to controlsFile, ignoring a failure.
    static juce::String controlName (int code);
    void saveControls();
    // Queues the 80 main knobs, one announced to the host per tick, so that a host can learn them.
    void sendMainKnobsToHost();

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
    // "Controller.txt" in the user folder, where midiMap is kept between runs.
    juce::File controlsFile;
    // Advanced whenever project, selections and parameters were replaced as a whole.
    std::atomic<int> stateGeneration { 0 };
    // Keeps the shared wavetable bank alive; constructed before anything that can play a wavetable.
    omb::WavetableBank::Handle wavetables;
    // Created once and never re-seated: new contents are copied over it under the engine's lock.
    std::unique_ptr<trv::Project> project;
    std::atomic<float>* trackRaw[trv::kNumTracks][trv::kNumTrackParams] {};
    std::atomic<float>* globalRaw[trv::kNumGlobalParams] {};
    // The kit the track parameters belong to (under serviceLock).
    int curKit = 0;
    // The editor's copy buffers; the processor only creates and frees them.
    std::unique_ptr<trv::Kit> kitClipboard;
    std::unique_ptr<trv::Pattern> patternClipboard;
    std::unique_ptr<trv::TrackSeq> trackClipboard;
    // Serialises what touches the pool, retiredSamples and curKit: the state calls on a host's thread, the
    // service timer and the pool and kit operations on the message thread. The audio thread never takes it.
    juce::CriticalSection serviceLock;
    // Held by a preparation, which may resize the engine's take buffer on a host's thread, and by the timer
    // while it copies a finished take out of that buffer. Nothing that calls the host runs under it.
    juce::CriticalSection takeBufferLock;
    // The sample pool, changed only through setPool; the engine reads the same samples through plain pointers.
    std::array<std::shared_ptr<trv::SampleData>, trv::DrumEngine::kPoolSlots> pool;
    // Replaced samples with the millisecond counter at their replacement, freed by the timer.
    std::vector<std::pair<unsigned int, std::shared_ptr<trv::SampleData>>> retiredSamples;
    // Copies of one sub-block's input: in place, the engine's main output overwrites the input channels.
    std::vector<float> inBufL, inBufR;
    // A host block longer than maxBlock is cut into sub-blocks: its MIDI input is set aside in hostMidi,
    // and each sub-block's share of it goes in, and its MIDI out comes back, through subBlockMidi.
    juce::MidiBuffer subBlockMidi;
    juce::MidiBuffer hostMidi;
    // Largest sub-block handed to the engine in one call.
    int maxBlock = 2048;
    // Number in the name of the next finished recording, shared by input and resample takes.
    int recordCount = 1;
    // Learning, on the message thread: the targets still to be linked, front first, and the sources
    // already linked in this run (a knob streaming values links once).
    std::vector<int> learnQueue;
    std::vector<int> learnedSources;
    // Parameters still to be announced to the host, front first.
    std::vector<juce::RangedAudioParameter*> knobQueue;

private:
    static BusesProperties makeBuses();
    static juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout();
    void readPlayHead (trv::DrumEngine::IO& io);
    void makeFactorySamples();
    void restoreSelections (const juce::ValueTree& state);
    void restoreParameters (const juce::ValueTree& saved);
    void restorePool (const juce::ValueTree& saved);

    // Controller links: reading controlsFile at construction, and one learning step for a MIDI entry
    // (kind 0 controller, 1 note-on).
    void readControls();
    void learnFrom (int kind, int number, int value);
    // The steps of the service timer, in tick order.
    void drainMidi();
    void handleMidi (int kind, int number, int value);
    void driveTrackParam (int track, int k, float normalised);
    void pressButton (int target);
    void sendQueuedKnob();
    void takeFinishedRecording();
    juce::String keepTake (std::shared_ptr<trv::SampleData> sample, bool resample);
    // Sends a status text to the editor, when one listens.
    void report (const juce::String& text);

    // Set once prepareToPlay has sized everything; a host may call processBlock earlier.
    std::atomic<bool> prepared { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikProcessor)
};
