// Loads the built VST3 and LV2 bundles through JUCE's own hosting classes, as a DAW would.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
struct HostedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

HostedPlugin loadFirst (juce::AudioPluginFormat& format, const juce::String& path)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);
    HostedPlugin result;
    if (found.isEmpty())
    {
        result.error = "no plug-in found in " + path;
        return result;
    }
    result.instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, result.error);
    return result;
}

void expectKorvaneShape (juce::AudioPluginInstance& p)
{
    EXPECT_EQ (p.getName(), "Korvane");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_GE (p.getBusCount (true), 1);
    EXPECT_GE (p.getBusCount (false), 1);
    EXPECT_EQ (p.getChannelCountOfBus (false, 0), 2);
}
} // namespace

TEST (HostLoad, Vst3LoadsAsInstrumentWithMidi)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    auto hosted = loadFirst (format, KORVANE_VST3_PATH);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    expectKorvaneShape (*hosted.instance);
}

TEST (HostLoad, Lv2LoadsAsInstrumentWithMidi)
{
#if KORVANE_SANITIZE
    GTEST_SKIP() << "JUCE's LV2 host code crashes inside lilv under AddressSanitizer";
#endif
    juce::ScopedJuceInitialiser_GUI juce;
    juce::LV2PluginFormat format;
    juce::FileSearchPath paths (juce::File (KORVANE_LV2_PATH).getParentDirectory().getFullPathName());
    auto ids = format.searchPathsForPlugins (paths, false, false);
    ASSERT_FALSE (ids.isEmpty());
    auto hosted = loadFirst (format, ids[0]);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    expectKorvaneShape (*hosted.instance);
}
