// TarvikProcessor: construction, host answers, bus layouts and the audio callback.
#include "plugin/DrumProcessor.h"

#include "editor/TarvikEditor.h"
#include "model/DefaultProject.h"
#include "model/HostParams.h"

juce::AudioProcessor::BusesProperties TarvikProcessor::makeBuses()
{
    auto buses = BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput ("Main", juce::AudioChannelSet::stereo(), true);
    for (int t = 1; t <= 8; ++t)
        buses = buses.withOutput ("Track " + juce::String (t), juce::AudioChannelSet::stereo(), false);
    return buses;
}

juce::AudioProcessorValueTreeState::ParameterLayout TarvikProcessor::makeParameterLayout()
{
    // A track parameter resets to factory kit 0's sound, not to its definition's default.
    trv::Kit kit;
    trv::initKit (kit, 0);
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int t = 0; t < trv::kNumTracks; ++t)
    {
        const juce::String n (t + 1);
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> ("track" + n, "Track " + n, "|");
        for (int k = 0; k < trv::kNumTrackParams; ++k)
        {
            const auto& def = trv::trackDef (k);
            group->addChild (trv::makeParam (def, trv::trackParamId (t, k), "T" + n + " " + def.name, kit.values[t][k]));
        }
        layout.add (std::move (group));
    }
    for (int g = 0; g < trv::kNumGlobalParams; ++g)
    {
        const auto& def = trv::globalDef (g);
        layout.add (trv::makeParam (def, def.id, def.name, def.def));
    }
    return layout;
}

TarvikProcessor::TarvikProcessor()
    : juce::AudioProcessor (makeBuses()), apvts (*this, nullptr, "TARVIK", makeParameterLayout())
{
    midiMap.installDefaults();
    // WAV, AIFF, FLAC, Ogg Vorbis, then JUCE's own MP3 decoder standing in for the platform's decoders.
    formatManager.registerBasicFormats();
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
        {
            const auto id = trv::trackParamId (t, k);
            trackParams[t][k] = apvts.getParameter (id);
            trackRaw[t][k] = apvts.getRawParameterValue (id);
        }
    for (int g = 0; g < trv::kNumGlobalParams; ++g)
    {
        const juce::String id (trv::globalDef (g).id);
        globalParams[g] = apvts.getParameter (id);
        globalRaw[g] = apvts.getRawParameterValue (id);
    }
    project = std::make_unique<trv::Project>();
    trv::initProject (*project);
    engine.project = project.get();
    // Variant 0 of every family, built early on the bank's thread; nothing waits for them.
    for (int table = 0; table < omb::Wavetable::kNumTables; table += 8)
        omb::WavetableBank::request (table);
    makeFactorySamples();
    engine.midiMap = &midiMap;
    controlsFile = userFolder().getChildFile ("Controller.txt");
    readControls();
    // Last, so that no tick sees a partly built processor.
    startTimer (20);
}

TarvikProcessor::~TarvikProcessor()
{
    // A host may delete the processor on a thread of its own while the message thread runs timers.
    teardownHold.hold();
    stopTimer();
}

void TarvikProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The wrappers hold the callback lock around processBlock; holding it here keeps a
    // preparation on another thread from resizing buffers under a running callback.
    const juce::ScopedLock callbackGuard (getCallbackLock());
    const juce::ScopedLock takeGuard (takeBufferLock);
    maxBlock = juce::jmax (samplesPerBlock, 2048);
    {
        const juce::SpinLock::ScopedLockType engineGuard (engine.lock);
        engine.prepare (sampleRate, maxBlock);
        inBufL.assign ((size_t) maxBlock, 0.0f);
        inBufR.assign ((size_t) maxBlock, 0.0f);
        subBlockMidi.ensureSize (16384);
        hostMidi.ensureSize (16384);
    }
    prepared = true;
}

void TarvikProcessor::readPlayHead (trv::DrumEngine::IO& io)
{
    auto* head = getPlayHead();
    if (head == nullptr)
        return;
    const auto position = head->getPosition();
    if (! position.hasValue())
        return;
    // A tempo or position that is not a finite number counts as not given.
    const auto tempo = position->getBpm();
    if (tempo.hasValue() && std::isfinite (*tempo) && *tempo > 0.0)
    {
        io.hostInfo = true;
        io.bpm = *tempo;
    }
    const auto ppq = position->getPpqPosition();
    const bool hasPpq = ppq.hasValue() && std::isfinite (*ppq);
    if (hasPpq)
        io.ppq = *ppq;
    io.hostPlaying = position->getIsPlaying() && hasPpq;
}

void TarvikProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int samples = buffer.getNumSamples();
    if (! prepared || samples == 0)
    {
        // Whatever is left in the MIDI buffer goes back to the host as output: never echo input.
        buffer.clear();
        midi.clear();
        return;
    }

    float trackSnapshot[trv::kNumTracks][trv::kNumTrackParams];
    float globalSnapshot[trv::kNumGlobalParams];
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            trackSnapshot[t][k] = trackRaw[t][k]->load (std::memory_order_relaxed);
    for (int g = 0; g < trv::kNumGlobalParams; ++g)
        globalSnapshot[g] = globalRaw[g]->load (std::memory_order_relaxed);

    trv::DrumEngine::IO io;
    readPlayHead (io);
    // The standalone player's tempo never overrides the tempo parameter.
    if (wrapperType == wrapperType_Standalone)
        io.hostInfo = false;

    // Channels of one bus inside the buffer; a bus that is off, missing or not backed by the buffer has none.
    auto busChannels = [&] (bool isInput, int bus, float** channels, int wanted) {
        const int count = getChannelCountOfBus (isInput, bus);
        const int have = juce::jmin (count, wanted);
        for (int ch = 0; ch < have; ++ch)
        {
            const int index = getChannelIndexInProcessBlockBuffer (isInput, bus, ch);
            if (index >= buffer.getNumChannels())
                return 0;
            channels[ch] = buffer.getWritePointer (index);
        }
        return count;
    };
    float* input[2] {};
    float* mainOut[2] {};
    float* trackOut[trv::kNumTracks][2] {};
    const int inCh = busChannels (true, 0, input, 2);
    const int mainCh = busChannels (false, 0, mainOut, 2);
    bool trackOn[trv::kNumTracks] {};
    for (int b = 1; b <= trv::kNumTracks; ++b)
    {
        if (busChannels (false, b, trackOut[b - 1], 2) < 2)
            continue;
        trackOn[b - 1] = true;
        // The engine only adds into track outputs; a bus aliasing the input keeps it until it is copied.
        if (! (inCh > 0 && trackOut[b - 1][0] == input[0]))
        {
            juce::FloatVectorOperations::clear (trackOut[b - 1][0], samples);
            juce::FloatVectorOperations::clear (trackOut[b - 1][1], samples);
        }
    }

    // The rate the engine was prepared with, which its own clock uses too.
    const double beatsPerSample = (io.bpm / 60.0) / juce::jmax (engine.sampleRate, 1.0);
    for (int pos = 0; pos < samples; pos += maxBlock)
    {
        const int n = juce::jmin (samples - pos, maxBlock);
        io.inL = io.inR = nullptr;
        if (inCh > 0)
        {
            juce::FloatVectorOperations::copy (inBufL.data(), input[0] + pos, n);
            io.inL = inBufL.data();
        }
        if (inCh > 1)
        {
            juce::FloatVectorOperations::copy (inBufR.data(), input[1] + pos, n);
            io.inR = inBufR.data();
        }
        io.out[0][0] = mainCh > 0 ? mainOut[0] + pos : nullptr;
        io.out[0][1] = mainCh > 1 ? mainOut[1] + pos : nullptr;
        for (int t = 0; t < trv::kNumTracks; ++t)
        {
            io.out[t + 1][0] = trackOn[t] ? trackOut[t][0] + pos : nullptr;
            io.out[t + 1][1] = trackOn[t] ? trackOut[t][1] + pos : nullptr;
        }
        io.numSamples = n;
        // A block within the prepared size runs in place. A longer one is cut into sub-blocks, each
        // given the host's events that fall in it, at its own offsets, so a late note plays late.
        if (samples <= maxBlock)
        {
            io.midi = &midi;
            engine.process (io, trackSnapshot, globalSnapshot);
        }
        else
        {
            if (pos == 0)
            {
                // Events outside the block count at its nearest end, as within one call.
                hostMidi.clear();
                for (const auto m : midi)
                    hostMidi.addEvent (m.data, m.numBytes, juce::jlimit (0, samples - 1, m.samplePosition));
                midi.clear();
            }
            subBlockMidi.clear();
            subBlockMidi.addEvents (hostMidi, pos, n, -pos);
            io.midi = &subBlockMidi;
            engine.process (io, trackSnapshot, globalSnapshot);
            midi.addEvents (subBlockMidi, 0, n, pos);
        }
        io.ppq += n * beatsPerSample;
    }
}

juce::AudioProcessorEditor* TarvikProcessor::createEditor()
{
    return new TarvikEditor (*this);
}

bool TarvikProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto stereo = juce::AudioChannelSet::stereo();
    if (layouts.getMainOutputChannelSet() != stereo)
        return false;
    if (! layouts.inputBuses.isEmpty())
    {
        const auto input = layouts.inputBuses.getReference (0);
        if (! input.isDisabled() && input != juce::AudioChannelSet::mono() && input != stereo)
            return false;
    }
    for (int b = 1; b < layouts.outputBuses.size(); ++b)
    {
        const auto track = layouts.outputBuses.getReference (b);
        if (! track.isDisabled() && track != stereo)
            return false;
    }
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarvikProcessor();
}
