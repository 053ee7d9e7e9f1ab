// The processor in process: host answers, bus layouts, parameters, construction and the audio callback's glue.
#include <gtest/gtest.h>

#include "plugin/FakeHost.h"

#include "model/DefaultProject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <thread>

namespace
{
using Set = juce::AudioChannelSet;

// Bus order carries the meaning: the main output is bus 0 and tracks[i] becomes output bus i + 1.
// A disabled set still takes its place, so eight entries always give nine output buses.
juce::AudioProcessor::BusesLayout layoutOf (Set input, Set main, std::vector<Set> tracks)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (main);
    for (auto& t : tracks)
        layout.outputBuses.add (t);
    return layout;
}

// The index counts from zero and is not checked, so it must be 0 to 7; tracksWith (3, set) changes
// output bus 4, the one named "Track 4".
std::vector<Set> tracksWith (int index, Set set)
{
    std::vector<Set> tracks (8, Set::disabled());
    tracks[(size_t) index] = set;
    return tracks;
}
} // namespace

TEST (ProcessorHost, AnswersTheHostsQuestions)
{
    // Declared first so that JUCE's message manager exists before the editor is made and goes away
    // after both the editor and the processor.
    juce::ScopedJuceInitialiser_GUI juce;
    TarvikProcessor p;
    EXPECT_EQ (p.getName(), "Korvane");
    EXPECT_EQ (p.getTailLengthSeconds(), 6.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    // There is one program, so -1, 1, 63 and 1000 are out of range. Selecting or renaming them
    // must be as harmless as for 0: the name stays "Project" and the current program stays 0.
    for (int index : { -1, 0, 1, 63, 1000 })
    {
        p.setCurrentProgram (index);
        p.changeProgramName (index, "Renamed");
        EXPECT_EQ (p.getProgramName (index), "Project") << index;
        EXPECT_EQ (p.getCurrentProgram(), 0) << index;
    }
    // createEditor hands ownership to the caller. Declared after p, the editor is destroyed before
    // the processor it refers to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    EXPECT_NE (editor, nullptr);
}

TEST (ProcessorHost, DeclaresItsBuses)
{
    TarvikProcessor p;
    // The counts are asserted, not just expected, because getBus gives null past the last bus and
    // the lines below dereference it.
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
        // The current layout of a disabled bus is the disabled set, so the stereo default has to
        // be read from the last enabled layout.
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
    // This layout has neither an input nor any track bus. Accepting it shows that the track buses
    // may be absent altogether, not just disabled.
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
    // One processor can serve all the cases because isBusesLayoutSupported only answers a question
    // and applies no layout.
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
        // A new processor for each case keeps "before prepareToPlay" true; a shared one would stay
        // prepared or carry state over.
        TarvikProcessor p;
        if (c.prepare)
            p.prepareToPlay (48000.0, 512);
        // Disabled buses add no channels, so the default layout gives a two-channel buffer here.
        juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), c.samples);
        // The fill of 0.5 makes the silence check mean something: a callback that returned early
        // without clearing would leave it in place.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, c.samples);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 0);
        p.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty()) << c.what;
        // An empty block has no samples to measure, so those cases check only that the MIDI is
        // gone.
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
    // Indices run from 0 to 340. The track parameters take 0 to 287, which leaves 53 for the
    // global ones.
    ASSERT_EQ (all.size(), 341);
    // Writes through the host's parameter and reads through the raw pointer. If the two belonged
    // to different parameters, the raw value would not follow the write.
    auto check = [&] (juce::RangedAudioParameter* param, std::atomic<float>* raw, int index, const juce::String& id) {
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param->getParameterID(), id);
        EXPECT_EQ (param->getParameterIndex(), index) << id;
        const auto& range = param->getNormalisableRange();
        // This value is not yet rounded to the parameter's step, while the stored one is, hence
        // the snap below. In an unskewed range of 0 to 10 with step 1, 0.75 gives 7.5, which snaps
        // to 8.
        const float plain = range.convertFrom0to1 (0.75f);
        param->setValueNotifyingHost (0.75f);
        // The tolerance grows with the range: a width of 100 allows an error of 0.01, a width of 1
        // only 0.0001.
        EXPECT_NEAR (raw->load(), range.snapToLegalValue (plain), 1e-4f * (range.end - range.start)) << id;
    };
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            check (p.trackParams[t][k], p.trackRaw[t][k], t * trv::kNumTrackParams + k, trv::trackParamId (t, k));
    // The global parameters follow the last track's. 288 is written out, so adding a track or a
    // track parameter fails here until the number is changed too.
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
    // Every byte counts, padding included, so the constructor must leave the project just as
    // initProject fills it, even between the fields.
    EXPECT_EQ (std::memcmp (p.project.get(), &reference, sizeof (trv::Project)), 0);
    EXPECT_EQ (p.curKit, 0);
    // Checks that the kit's values were really pushed into the parameters. The float comparison
    // forgives the rounding of a trip through the normalised range.
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            EXPECT_FLOAT_EQ (p.trackRaw[t][k]->load(), p.project->kits[0].values[t][k]) << trv::trackParamId (t, k);
    for (int g = 0; g < trv::kNumGlobalParams; ++g)
        EXPECT_FLOAT_EQ (p.globalRaw[g]->load(), trv::globalDef (g).def) << trv::globalDef (g).id;
    for (int n = 0; n < 128; ++n)
    {
        // Eight notes from 36 up play the tracks in order: note 38 gives kPlayTrack + 2. Other
        // notes hold 0, and so do all the controllers.
        const int linked = n >= 36 && n <= 43 ? trv::MidiMap::kPlayTrack + n - 36 : 0;
        EXPECT_EQ (p.midiMap.note[n].load(), linked) << "note " << n;
        EXPECT_EQ (p.midiMap.cc[n].load(), 0) << "controller " << n;
    }
}

// What the play head says becomes the engine's tempo and transport; the standalone player's never does.
TEST (ProcessorCallback, PlayHeadDrivesTheEngineUnlessStandalone)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        bool standalone;
        bool hasHead;
        double tempo; // 0: no tempo given
        double ppq;   // NaN with hasPpq: a broken position
        bool hasPpq;
        bool playing;
        double expectedBpm;
        bool expectedRunning;
    };
    // A missing or broken tempo gives 124. Running needs both the playing flag and a usable
    // position, so playing with no position or a NaN one counts as stopped, though the tempo of
    // 200 is still taken.
    const Case cases[] = {
        { "host tempo and transport", false, true, 200.0, 3.0, true, true, 200.0, true },
        { "host stopped", false, true, 200.0, 3.0, true, false, 200.0, false },
        { "playing without a position", false, true, 200.0, 0.0, false, true, 200.0, false },
        { "playing at a position that is not a number", false, true, 200.0, nan, true, true, 200.0, false },
        { "tempo that is not a number", false, true, nan, 3.0, true, false, 124.0, false },
        { "no tempo", false, true, 0.0, 3.0, true, false, 124.0, false },
        { "no play head", false, false, 0.0, 0.0, false, false, 124.0, false },
        { "standalone player with a tempo", true, true, 200.0, 0.0, false, false, 124.0, false },
    };
    for (const auto& c : cases)
    {
        // The AudioProcessor constructor reads this static setting, so it must be set before the
        // processor is built. It is put back right afterwards, or later processors would count as
        // standalone too.
        if (c.standalone)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        TarvikProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        FakeHost host (processor, 48000.0, 512);
        host.prepare (512);
        // NaN differs from 0, so the broken tempo is still handed over as given and the callback
        // itself has to reject it.
        host.head.hasTempo = c.tempo != 0.0;
        host.head.bpm = c.tempo;
        host.head.hasPpq = c.hasPpq;
        host.head.ppq = c.ppq;
        host.head.playing = c.playing;
        // Comes after FakeHost is built, so that the callback finds no play head whatever was
        // installed before.
        if (! c.hasHead)
            processor.setPlayHead (nullptr);
        host.block (512);
        EXPECT_EQ (processor.engine.bpm.load(), c.expectedBpm) << c.what;
        EXPECT_EQ (processor.engine.running.load(), c.expectedRunning) << c.what;
    }
}

// A host block beyond the prepared size runs as several engine calls; each note still plays at its own
// sample, not at the end of the first call.
TEST (ProcessorCallback, NotesOfALongHostBlockPlayAtTheirOwnSample)
{
    constexpr int hostBlock = 8192; // four engine calls of 2048 for a preparation of 512
    // 2047 and 2048 lie on either side of the first seam between engine calls. 8100 falls in the
    // fourth call, which starts at 6144, and its window up to 8132 still fits in the block.
    const int noteAt[] = { 0, 700, 2047, 2048, 3000, 6500, 8100 };
    for (const int at : noteAt)
    {
        // Built anew for each position, so no tail of an earlier note can be taken for the start
        // of this one.
        TarvikProcessor processor;
        FakeHost host (processor, 48000.0, hostBlock);
        host.prepare (512);
        // With the transport stopped, the pattern adds no hits of its own and the first sound
        // comes from the MIDI note.
        host.head.playing = false;
        host.midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 120), at);
        host.block (hostBlock);

        const float* out = host.buffer.getReadPointer (0);
        const auto sounding = std::find_if (out, out + hostBlock, [] (float x) { return std::abs (x) > 1e-6f; });
        ASSERT_NE (sounding, out + hostBlock) << "note at " << at;
        EXPECT_GE (sounding - out, at) << "nothing sounds before the note";
        // The 32 samples allow for a soft onset. A note sent at 700 but moved to the end of the
        // first call would start at 2047, far beyond the limit of 732.
        EXPECT_LT (sounding - out, at + 32) << "the note at " << at << " sounds where it was sent";
    }
}

// The engine only adds into track outputs, so the callback clears an enabled track bus before it renders.
TEST (ProcessorCallback, EnabledTrackBusesStartFromSilence)
{
    TarvikProcessor processor;
    auto layout = processor.getBusesLayout();
    // Output bus 0 is the main one, so index 3 is "Track 3". The layout is changed before
    // preparation, which then sees the enabled bus.
    layout.outputBuses.getReference (3) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    FakeHost host (processor, 48000.0, 512);
    host.head.playing = false;
    host.prepare (512);
    // Two main channels plus two for the enabled track bus; the seven disabled buses add none.
    ASSERT_EQ (host.buffer.getNumChannels(), 4);
    host.buffer.setSize (4, 512);
    // Stands for whatever a host may leave in its buffer. Adding into it without clearing would
    // leave 0.25 in the track channels.
    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill (host.buffer.getWritePointer (ch), 0.25f, 512);
    // No note is sent and the transport is stopped, so the right result is exact silence on all
    // four channels.
    processor.processBlock (host.buffer, host.midi);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ (host.buffer.getMagnitude (ch, 0, 512), 0.0f) << "channel " << ch;
}

// Each host input channel reaches the engine, which plays their mono mix: a stereo input sounds as its
// mid signal on both channels would, a mono input as its one channel (whatever the buffer's second
// channel holds).
TEST (ProcessorCallback, HostInputChannelsReachTheEngine)
{
    // heardAs is (left + right) / 2 for a stereo bus: (0.375 - 0.125) / 2 = 0.125. On the mono bus
    // it is the left value alone; mixing in the unused 0.5 would give 0.375.
    struct Case { const char* what; bool monoBus; float left, right, heardAs; };
    // These values and their halves are exact in binary floating point, so the mixes can be
    // compared without a tolerance.
    const Case cases[] = {
        { "stereo", false, 0.375f, -0.125f, 0.125f },
        { "right only", false, 0.0f, 0.25f, 0.125f },
        { "left only", false, 0.25f, 0.0f, 0.125f },
        { "mono bus", true, 0.25f, 0.5f, 0.25f },
    };
    // Track 1 plays the host input straight through; the transport stands still.
    auto render = [] (bool monoBus, float left, float right) {
        TarvikProcessor processor;
        if (monoBus)
        {
            // Only the input turns mono. The stereo output keeps the buffer at two channels, so
            // channel 1 can still be filled with a value that must not be heard.
            auto layout = processor.getBusesLayout();
            layout.inputBuses.getReference (0) = Set::mono();
            EXPECT_TRUE (processor.setBusesLayout (layout));
        }
        // The values are in the parameters' own units, while setValueNotifyingHost takes 0 to 1,
        // so each goes through convertTo0to1 first.
        for (const auto& [k, value] : { std::pair { trv::TrackParam::inst, 49.0f }, { trv::TrackParam::mut, 0.0f } })
        {
            auto* param = processor.trackParams[0][k];
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        }
        FakeHost host (processor, 48000.0, 512);
        host.head.playing = false;
        host.prepare (512);
        std::vector<float> out;
        for (int block = 0; block < 8; ++block)
        {
            // The callback renders into the buffer that brought the input, so the input has to be
            // written again before each block.
            juce::FloatVectorOperations::fill (host.buffer.getWritePointer (0), left, 512);
            juce::FloatVectorOperations::fill (host.buffer.getWritePointer (1), right, 512);
            processor.processBlock (host.buffer, host.midi);
            for (int ch = 0; ch < 2; ++ch)
                out.insert (out.end(), host.buffer.getReadPointer (ch), host.buffer.getReadPointer (ch) + 512);
        }
        return out;
    };
    for (const auto& c : cases)
    {
        const auto heard = render (c.monoBus, c.left, c.right);
        // Compares all 8192 samples for equality, so two fresh processors with the same input must
        // render exactly alike.
        EXPECT_EQ (heard, render (false, c.heardAs, c.heardAs)) << c.what;
        // Two silent renders would also be equal; this makes sure that the input was really heard.
        EXPECT_GT (*std::max_element (heard.begin(), heard.end()), 0.01f) << c.what;
    }
}

// A host may prepare again from another thread while its audio thread runs blocks under the callback
// lock, as JUCE's wrappers do; the preparation must wait rather than resize buffers in use.
TEST (ProcessorCallback, PreparationOnAnotherThreadWaitsForTheRunningBlock)
{
    TarvikProcessor processor;
    // Prepared before the thread starts, so its first block already meets a ready engine.
    processor.prepareToPlay (48000.0, 512);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        while (! stop)
        {
            buffer.clear();
            // Held for the whole block and released at the end of each pass, which is when a
            // waiting preparation can get in.
            const juce::ScopedLock wrapperGuard (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });
    // The remainders of 2 and 3 run through all four pairs of rate and block size every six
    // passes. The rate changes on each pass, and after a preparation for 256 the 4096-sample
    // blocks are longer than the prepared size.
    for (int i = 0; i < 60; ++i)
        processor.prepareToPlay (i % 2 == 0 ? 96000.0 : 44100.0, i % 3 == 0 ? 4096 : 256);
    // The thread uses the processor and the locals by reference, so it has to end before they go;
    // a std::thread still joinable at destruction would end the program.
    stop = true;
    audio.join();
    // Without a single block, the preparations would have had nothing to wait for.
    EXPECT_GT (blocks.load(), 0);
}
