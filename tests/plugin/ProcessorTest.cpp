// The processor's host answers, bus-layout rules and callback guards, checked in process.
#include <gtest/gtest.h>

#include "plugin/DrumProcessor.h"

#include "model/DefaultProject.h"

#include <cstring>

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layoutOf (Set input, Set main, std::vector<Set> tracks)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (main);
    for (auto& t : tracks)
        layout.outputBuses.add (t);
    return layout;
}

std::vector<Set> tracksWith (int index, Set set)
{
    std::vector<Set> tracks (8, Set::disabled());
    tracks[(size_t) index] = set;
    return tracks;
}
} // namespace

TEST (ProcessorHost, AnswersTheHostsQuestions)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TarvikProcessor p;
    EXPECT_EQ (p.getName(), "Korvane");
    EXPECT_EQ (p.getTailLengthSeconds(), 6.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    for (int index : { -1, 0, 1, 63, 1000 })
    {
        p.setCurrentProgram (index);
        p.changeProgramName (index, "Renamed");
        EXPECT_EQ (p.getProgramName (index), "Project") << index;
        EXPECT_EQ (p.getCurrentProgram(), 0) << index;
    }
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    EXPECT_NE (editor, nullptr);
}

TEST (ProcessorHost, DeclaresItsBuses)
{
    TarvikProcessor p;
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 9);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Main");
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    for (int b = 1; b <= 8; ++b)
    {
        auto* bus = p.getBus (false, b);
        EXPECT_EQ (bus->getName(), "Track " + juce::String (b));
        EXPECT_FALSE (bus->isEnabled()) << b;
        EXPECT_EQ (bus->getLastEnabledLayout(), Set::stereo()) << b;
    }
}

TEST (ProcessorHost, AcceptsOnlyStereoMainAndStereoOrDisabledTrackBuses)
{
    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    juce::AudioProcessor::BusesLayout noOutputs;
    noOutputs.inputBuses.add (Set::stereo());
    const auto off = std::vector<Set> (8, Set::disabled());
    const Case cases[] = {
        { "default", layoutOf (Set::stereo(), Set::stereo(), off), true },
        { "main mono", layoutOf (Set::stereo(), Set::mono(), off), false },
        { "main disabled", layoutOf (Set::stereo(), Set::disabled(), off), false },
        { "main 5.1", layoutOf (Set::stereo(), Set::create5point1(), off), false },
        { "no main bus", noOutputs, false },
        { "input mono", layoutOf (Set::mono(), Set::stereo(), off), true },
        { "input disabled", layoutOf (Set::disabled(), Set::stereo(), off), true },
        { "input six channels", layoutOf (Set::create5point1(), Set::stereo(), off), false },
        { "no input bus", noInput, true },
        { "track 4 stereo", layoutOf (Set::stereo(), Set::stereo(), tracksWith (3, Set::stereo())), true },
        { "track 4 mono", layoutOf (Set::stereo(), Set::stereo(), tracksWith (3, Set::mono())), false },
        { "track 8 quad", layoutOf (Set::stereo(), Set::stereo(), tracksWith (7, Set::quadraphonic())), false },
        { "every track stereo", layoutOf (Set::stereo(), Set::stereo(), std::vector<Set> (8, Set::stereo())), true },
    };
    TarvikProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

// Before preparation the engine's buffers do not exist; an empty block has nothing to render.
// Either way the outputs are silent and the host's MIDI input is not echoed back.
TEST (ProcessorCallback, UnpreparedOrEmptyBlocksClearOutputsAndMidi)
{
    struct Case
    {
        const char* what;
        bool prepare;
        int samples;
    };
    const Case cases[] = {
        { "processBlock before prepareToPlay", false, 512 },
        { "one sample before prepareToPlay", false, 1 },
        { "empty block before prepareToPlay", false, 0 },
        { "empty block after prepareToPlay", true, 0 },
    };
    for (const auto& c : cases)
    {
        TarvikProcessor p;
        if (c.prepare)
            p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), c.samples);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, c.samples);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 0);
        p.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty()) << c.what;
        if (c.samples > 0)
        {
            EXPECT_EQ (buffer.getMagnitude (0, c.samples), 0.0f) << c.what;
        }
    }
}

// The editor and the audio callback reach every parameter through these tables; a crossed pointer
// would make one knob move another track's sound.
TEST (ProcessorParameters, TablesAddressTheHostParametersInHostOrder)
{
    TarvikProcessor p;
    const auto& all = p.getParameters();
    ASSERT_EQ (all.size(), 341);
    auto check = [&] (juce::RangedAudioParameter* param, std::atomic<float>* raw, int index, const juce::String& id) {
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param->getParameterID(), id);
        EXPECT_EQ (param->getParameterIndex(), index) << id;
        const auto& range = param->getNormalisableRange();
        const float plain = range.convertFrom0to1 (0.75f);
        param->setValueNotifyingHost (0.75f);
        EXPECT_NEAR (raw->load(), range.snapToLegalValue (plain), 1e-4f * (range.end - range.start)) << id;
    };
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            check (p.trackParams[t][k], p.trackRaw[t][k], t * trv::kNumTrackParams + k, trv::trackParamId (t, k));
    for (int g = 0; g < trv::kNumGlobalParams; ++g)
        check (p.globalParams[g], p.globalRaw[g], 288 + g, trv::globalDef (g).id);
}

// A fresh processor plays the default project with kit 0 in its parameters and the default note links.
TEST (ProcessorConstruction, StartsWithTheDefaultProjectKitZeroAndTheNoteLinks)
{
    TarvikProcessor p;
    ASSERT_NE (p.project, nullptr);
    trv::Project reference;
    trv::initProject (reference);
    EXPECT_EQ (std::memcmp (p.project.get(), &reference, sizeof (trv::Project)), 0);
    EXPECT_EQ (p.curKit, 0);
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            EXPECT_FLOAT_EQ (p.trackRaw[t][k]->load(), p.project->kits[0].values[t][k]) << trv::trackParamId (t, k);
    for (int g = 0; g < trv::kNumGlobalParams; ++g)
        EXPECT_FLOAT_EQ (p.globalRaw[g]->load(), trv::globalDef (g).def) << trv::globalDef (g).id;
    for (int n = 0; n < 128; ++n)
    {
        const int linked = n >= 36 && n <= 43 ? trv::MidiMap::kPlayTrack + n - 36 : 0;
        EXPECT_EQ (p.midiMap.note[n].load(), linked) << "note " << n;
        EXPECT_EQ (p.midiMap.cc[n].load(), 0) << "controller " << n;
    }
}
