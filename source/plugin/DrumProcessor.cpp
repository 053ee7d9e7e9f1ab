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

void TarvikProcessor::prepareToPlay (double, int) {}
void TarvikProcessor::releaseResources() {}

bool TarvikProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void TarvikProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    midi.clear();
}

juce::AudioProcessorEditor* TarvikProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarvikProcessor();
}
