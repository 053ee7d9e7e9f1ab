// TarvikProcessor: construction, host answers, bus layouts and the audio callback.
#include "plugin/DrumProcessor.h"

juce::AudioProcessor::BusesProperties TarvikProcessor::makeBuses()
{
    auto buses = BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput ("Main", juce::AudioChannelSet::stereo(), true);
    for (int t = 1; t <= 8; ++t)
        buses = buses.withOutput ("Track " + juce::String (t), juce::AudioChannelSet::stereo(), false);
    return buses;
}

TarvikProcessor::TarvikProcessor() : juce::AudioProcessor (makeBuses()) {}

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
