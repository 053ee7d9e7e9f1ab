// TarvikProcessor: construction, host answers, bus layouts and the audio callback.
#include "plugin/DrumProcessor.h"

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
}

TarvikProcessor::~TarvikProcessor() = default;

void TarvikProcessor::prepareToPlay (double, int samplesPerBlock)
{
    // The wrappers hold the callback lock around processBlock; holding it here keeps a
    // preparation on another thread from resizing buffers under a running callback.
    const juce::ScopedLock callbackGuard (getCallbackLock());
    maxBlock = juce::jmax (samplesPerBlock, 2048);
    prepared = true;
}

void TarvikProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    if (! prepared || buffer.getNumSamples() == 0)
    {
        // Whatever is left in the MIDI buffer goes back to the host as output: never echo input.
        buffer.clear();
        midi.clear();
        return;
    }
    buffer.clear();
    midi.clear();
}

juce::AudioProcessorEditor* TarvikProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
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
