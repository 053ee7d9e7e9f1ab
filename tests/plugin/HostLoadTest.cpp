// Loads the built VST3 and LV2 bundles through JUCE's hosting classes, as a DAW with other plug-ins would.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "model/DefaultProject.h"
#include "model/Instruments.h"
#include "model/ParamDefs.h"
#include "plugin/EditedProject.h"
#include "plugin/TempFolders.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace
{
constexpr const char* kLv2Uri = "https://korvane.example/plugins/tarvik";
constexpr const char* kOtherLv2Uri = "http://decoy.example/plugins/analyzer";

// A home folder of its own whose ~/.lv2 holds another plug-in, one that lilv lists before ours, as on a
// musician's machine with other plug-ins installed. It stands in for HOME while it lives.
class HomeWithAnotherLv2
{
public:
    HomeWithAnotherLv2()
    {
        const auto bundle = home.getChildFile (".lv2").getChildFile ("Analyzer.lv2");
        bundle.createDirectory();
        bundle.getChildFile ("manifest.ttl").replaceWithText (juce::String (R"(
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<URI> a lv2:Plugin ; lv2:binary <analyzer.so> ; rdfs:seeAlso <analyzer.ttl> .
)").replace ("URI", kOtherLv2Uri));
        bundle.getChildFile ("analyzer.ttl").replaceWithText (juce::String (R"(
@prefix doap: <http://usefulinc.com/ns/doap#> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
<URI> a lv2:Plugin, lv2:AnalyserPlugin ; doap:name "Analyzer" ; lv2:optionalFeature lv2:hardRTCapable .
)").replace ("URI", kOtherLv2Uri));
        if (const char* h = std::getenv ("HOME"))
            oldHome = h;
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~HomeWithAnotherLv2()
    {
        if (oldHome.has_value())
            setenv ("HOME", oldHome->c_str(), 1);
        else
            unsetenv ("HOME");
        home.deleteRecursively();
    }

private:
    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("korvane-home-" + juce::Uuid().toString());
    std::optional<std::string> oldHome;
};

struct HostedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

// Loads the plug-in that `isOurs` picks from what the format finds under fileOrId.
HostedPlugin loadOurs (juce::AudioPluginFormat& format, const juce::String& fileOrId,
                       const std::function<bool (const juce::PluginDescription&)>& isOurs)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrId);
    HostedPlugin result;
    for (const auto* description : found)
        if (isOurs (*description))
        {
            result.instance = format.createInstanceFromDescription (*description, 48000.0, 512, result.error);
            return result;
        }
    result.error = "Korvane not found in " + fileOrId;
    return result;
}

HostedPlugin loadVst3()
{
    juce::VST3PluginFormat format;
    return loadOurs (format, KORVANE_VST3_PATH, [] (const juce::PluginDescription& d) {
        return d.fileOrIdentifier == KORVANE_VST3_PATH && d.name == "Korvane" && d.manufacturerName == "Korvane";
    });
}

// The host sees every LV2 plug-in of its default folders and of the built bundle's (absolute) parent
// folder; ours is the one with our URI.
HostedPlugin loadLv2()
{
    juce::LV2PluginFormat format;
    juce::FileSearchPath paths (juce::File (KORVANE_LV2_PATH).getParentDirectory().getFullPathName());
    const auto uris = format.searchPathsForPlugins (paths, false, false);
    if (! uris.contains (kLv2Uri))
        return { nullptr, "our URI is not among " + uris.joinIntoString (", ") };
    if (! uris.contains (kOtherLv2Uri))
        return { nullptr, "the other installed plug-in is not seen, so the choice is not tested" };
    return loadOurs (format, kLv2Uri, [] (const juce::PluginDescription& d) { return d.fileOrIdentifier == kLv2Uri; });
}

class HostLoad : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        hosted = juce::String (GetParam()) == "VST3" ? loadVst3() : loadLv2();
        ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    }

    juce::AudioPluginInstance& plugin() { return *hosted.instance; }

    HomeWithAnotherLv2 home;
    juce::ScopedJuceInitialiser_GUI juce;
    HostedPlugin hosted;
};

// What the host must show for one of the 341 parameters, taken from the definition tables.
struct ExpectedParam
{
    juce::String id;
    juce::String name;
    juce::String group; // empty for the globals, which sit outside any group
    const trv::PDef* def;
    float plainDefault;
};

std::vector<ExpectedParam> expectedParams()
{
    trv::Kit kit0;
    trv::initKit (kit0, 0);
    std::vector<ExpectedParam> all;
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
        {
            const auto& def = trv::trackDef (k);
            const juce::String n (t + 1);
            all.push_back ({ "t" + n + "_" + def.id, "T" + n + " " + def.name, "Track " + n, &def, kit0.values[t][k] });
        }
    for (int g = 0; g < trv::kNumGlobalParams; ++g)
    {
        const auto& def = trv::globalDef (g);
        all.push_back ({ def.id, def.name, {}, &def, def.def });
    }
    return all;
}

// The host-side id of a parameter: VST3 hosts see a 31-bit hash of the id, LV2 hosts the id behind the URI.
juce::String hostedId (const juce::String& format, juce::AudioProcessorParameter& p)
{
    const auto id = dynamic_cast<juce::HostedAudioProcessorParameter&> (p).getParameterID();
    return format == "VST3" ? id : id.fromLastOccurrenceOf (":", false, false);
}

juce::String vst3IdOf (const juce::String& id)
{
    return juce::String ((juce::int64) ((juce::uint32) id.hashCode() & 0x7fffffffu));
}

juce::String groupNameOf (const juce::AudioProcessorParameterGroup& tree, juce::AudioProcessorParameter* p)
{
    for (auto* group : tree.getSubgroups (true))
        if (group->getParameters (false).contains (p))
            return group->getName();
    return {};
}

// Parameters the wrappers add by themselves: the bypass switch and VST3's MIDI controller stand-ins.
bool addedByWrapper (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter* p)
{
    return p == plugin.getBypassParameter() || p->getName (100).startsWith ("MIDI CC ");
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample (ch, i);
            if (! std::isfinite (x))
                return std::numeric_limits<float>::infinity();
            peak = std::max (peak, std::abs (x));
        }
    return peak;
}

// The plug-in's own state inside what a host saves: VST3 hosts keep the component's bytes in base64 inside
// an XML element, LV2 hosts keep the state property's base64 text inside a Turtle preset.
constexpr const char* kLv2StateKey = ":StateString> \"";

juce::MemoryBlock pluginStateIn (const juce::String& format, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock bytes;
    if (format == "VST3")
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml != nullptr && xml->getChildByName ("IComponent") != nullptr)
            bytes.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    }
    else
    {
        const auto text = hostState.toString();
        bytes.fromBase64Encoding (text.fromFirstOccurrenceOf (kLv2StateKey, false, false).upToFirstOccurrenceOf ("\"", false, false));
    }
    return bytes;
}

// What a host would hold had it saved the plug-in with state as the plug-in's own bytes.
juce::MemoryBlock hostStateWith (const juce::String& format, juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    juce::MemoryBlock hostState;
    if (format == "VST3")
    {
        juce::XmlElement xml ("VST3PluginState");
        xml.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (xml, hostState);
        return hostState;
    }
    plugin.getStateInformation (hostState);
    const auto text = hostState.toString();
    const auto head = text.upToFirstOccurrenceOf (kLv2StateKey, true, false);
    const auto tail = text.fromFirstOccurrenceOf (kLv2StateKey, false, false).fromFirstOccurrenceOf ("\"", true, false);
    const auto joined = head + state.toBase64Encoding() + tail;
    return { joined.toRawUTF8(), joined.getNumBytesAsUTF8() };
}

// The normalised value of each of our parameters, by the host's id.
std::map<juce::String, float> ownValues (const juce::String& format, juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, float> values;
    for (auto* q : plugin.getParameters())
        if (! addedByWrapper (plugin, q))
            values[hostedId (format, *q)] = q->getValue();
    return values;
}

// Processes a few blocks, as a running host does between the calls a test makes.
void runBlocks (juce::AudioPluginInstance& p)
{
    juce::AudioBuffer<float> buffer (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), 512);
    for (int i = 0; i < 4; ++i)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }
}

// Two silent blocks, then a note on track 1: each of the `blocks` blocks from the note on goes to take.
template <typename Take>
void playTrack1Hit (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& buffer, int blocks, Take&& take)
{
    for (int b = -2; b < blocks; ++b)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);
        p.processBlock (buffer, midi);
        if (b >= 0)
            take (buffer);
    }
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Formats, HostLoad, ::testing::Values ("VST3", "LV2"));

TEST_P (HostLoad, LoadsAsAnInstrumentWithMidiAndItsBuses)
{
    auto& p = plugin();
    EXPECT_EQ (p.getName(), "Korvane");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    if (juce::String (GetParam()) == "VST3")
    {
        EXPECT_EQ (p.getTailLengthSeconds(), 6.0) << "LV2 has no tail to report";
    }
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 9);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getChannelCountOfBus (true, 0), 2);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Main");
    EXPECT_EQ (p.getChannelCountOfBus (false, 0), 2);
    for (int b = 1; b <= 8; ++b)
        EXPECT_EQ (p.getBus (false, b)->getName(), "Track " + juce::String (b));
}

// A DAW asks before it changes buses; the answers come from the plug-in itself.
TEST (HostLoadLayouts, Vst3AnswersLayoutQuestions)
{
    using Set = juce::AudioChannelSet;
    juce::ScopedJuceInitialiser_GUI juce;
    auto hosted = loadVst3();
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& p = *hosted.instance;
    const auto base = p.getBusesLayout();
    EXPECT_EQ (base.getMainOutputChannelSet(), Set::stereo());
    for (int b = 1; b <= 8; ++b)
        EXPECT_TRUE (base.getChannelSet (false, b).isDisabled()) << "track bus " << b << " is off by default";

    struct Case
    {
        const char* what;
        bool isInput;
        int bus;
        Set set;
        bool accepted;
    };
    const Case cases[] = {
        { "main mono", false, 0, Set::mono(), false },
        { "main 5.1", false, 0, Set::create5point1(), false },
        { "input mono", true, 0, Set::mono(), true },
        { "input six channels", true, 0, Set::create5point1(), false },
        { "track 4 stereo", false, 4, Set::stereo(), true },
        { "track 4 mono", false, 4, Set::mono(), false },
        { "track 8 stereo", false, 8, Set::stereo(), true },
    };
    for (const auto& c : cases)
    {
        auto layout = base;
        (c.isInput ? layout.inputBuses : layout.outputBuses).getReference (c.bus) = c.set;
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST_P (HostLoad, SurvivesPrepareProcessReleaseAtEveryRateAndBlockSize)
{
    auto& p = plugin();
    {
        // Some hosts send a block before they prepare; it must not crash or echo its MIDI.
        juce::AudioBuffer<float> early (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), 256);
        early.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
        p.processBlock (early, midi);
        EXPECT_TRUE (std::isfinite (peakOf (early)));
    }
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 1, 7, 64, 333, 512, 1024, 2048, 4096 })
        {
            p.prepareToPlay (rate, block);
            juce::AudioBuffer<float> buffer (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()),
                                             block);
            const int calls = juce::jmax (4, 16384 / block);
            for (int i = 0; i < calls; ++i)
            {
                buffer.clear();
                juce::MidiBuffer midi;
                if (i % 4 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (i / 4) % 8, (juce::uint8) 110), 0);
                p.processBlock (buffer, midi);
                ASSERT_TRUE (std::isfinite (peakOf (buffer))) << rate << " Hz, block " << block << ", call " << i;
            }
            p.releaseResources();
        }
}

// A DAW shows the name, group and default of each parameter and resets it to that default.
TEST_P (HostLoad, Shows341ParametersWithTheirIdsNamesGroupsAndDefaults)
{
    auto& p = plugin();
    const juce::String format (GetParam());
    juce::Array<juce::AudioProcessorParameter*> own;
    for (auto* q : p.getParameters())
        if (! addedByWrapper (p, q))
            own.add (q);
    ASSERT_EQ (own.size(), 341);

    std::map<juce::String, juce::AudioProcessorParameter*> byId;
    for (auto* q : own)
        byId[hostedId (format, *q)] = q;
    const auto expected = expectedParams();
    // The defaults really are the kit's: track 1 of kit 0 does not play the first instrument.
    ASSERT_NE (expected[trv::TrackParam::inst].plainDefault, trv::trackDef (trv::TrackParam::inst).def);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        const auto hostId = format == "VST3" ? vst3IdOf (e.id) : e.id;
        ASSERT_EQ (byId.count (hostId), 1u) << e.id;
        auto* q = byId[hostId];
        // VST3 keeps the plug-in's order; LV2 hosts sort ports their own way.
        if (format == "VST3")
        {
            EXPECT_EQ (q, own[(int) i]) << e.id << " at " << i;
        }
        EXPECT_EQ (q->getName (100), e.name) << e.id;
        EXPECT_EQ (groupNameOf (p.getParameterTree(), q), e.group) << e.id;
        const auto text = q->getText (q->getDefaultValue(), 100);
        switch (e.def->kind)
        {
            case trv::ParamKind::Choice:
            {
                const int last = e.def->choices->size() - 1;
                EXPECT_EQ (juce::roundToInt (q->getDefaultValue() * (float) last), (int) e.plainDefault) << e.id;
                EXPECT_EQ (text, e.def->choices->getReference ((int) e.plainDefault)) << e.id;
                break;
            }
            case trv::ParamKind::Bool:
                EXPECT_EQ (text, e.plainDefault > 0.5f ? "On" : "Off") << e.id;
                break;
            case trv::ParamKind::Float:
                EXPECT_NEAR (text.getFloatValue(), e.plainDefault, 1e-4f * (e.def->max - e.def->min)) << e.id << " " << text;
                break;
        }
    }
}

// Every instrument but the live input, at every mutation, played on track 1 by a MIDI note as a DAW
// would: each hit is audible, finite and within full scale after the master chain.
TEST_P (HostLoad, EveryInstrumentAtEveryMutationPlaysAHit)
{
    auto& p = plugin();
    const juce::String format (GetParam());
    juce::AudioProcessorParameter* inst = nullptr;
    juce::AudioProcessorParameter* mut = nullptr;
    for (auto* q : p.getParameters())
    {
        const auto id = addedByWrapper (p, q) ? juce::String() : hostedId (format, *q);
        if (id == (format == "VST3" ? vst3IdOf ("t1_inst") : "t1_inst"))
            inst = q;
        if (id == (format == "VST3" ? vst3IdOf ("t1_mut") : "t1_mut"))
            mut = q;
    }
    ASSERT_NE (inst, nullptr);
    ASSERT_NE (mut, nullptr);

    constexpr double rate = 48000.0;
    constexpr int block = 512, blocks = 94; // about a second after the note
    juce::AudioBuffer<float> buffer (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), block);
    for (int i = 0; i < trv::kNumInstruments - 1; ++i)
        for (int m = 0; m < trv::kNumMutations; ++m)
        {
            // A fresh preparation silences whatever the previous case left ringing.
            p.prepareToPlay (rate, block);
            inst->setValue ((float) i / (float) (trv::kNumInstruments - 1));
            mut->setValue ((float) m / (float) (trv::kNumMutations - 1));
            float peak = 0.0f;
            playTrack1Hit (p, buffer, blocks, [&] (const auto& b) { peak = std::max (peak, peakOf (b)); });
            const auto what = juce::String (trv::instrument (i).name) + ", mutation " + juce::String (m);
            EXPECT_TRUE (std::isfinite (peak)) << what;
            EXPECT_GT (peak, 0.01f) << what << " is not audible";
            EXPECT_LE (peak, 1.0f) << what;
            p.releaseResources();
        }
}

namespace
{
juce::AudioProcessorParameter* findHosted (juce::AudioPluginInstance& p, const juce::String& format, const char* id)
{
    const auto hostId = format == "VST3" ? vst3IdOf (id) : juce::String (id);
    for (auto* q : p.getParameters())
        if (! addedByWrapper (p, q) && hostedId (format, *q) == hostId)
            return q;
    return nullptr;
}

// The main output's left channel for half a second after a note on track 1.
std::vector<float> renderTrack1Hit (juce::AudioPluginInstance& p)
{
    constexpr int block = 512, blocks = 47;
    p.prepareToPlay (48000.0, block);
    juce::AudioBuffer<float> buffer (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), block);
    std::vector<float> left;
    playTrack1Hit (p, buffer, blocks, [&] (const auto& b) {
        left.insert (left.end(), b.getReadPointer (0), b.getReadPointer (0) + block);
    });
    p.releaseResources();
    return left;
}

float rmsOf (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return (float) std::sqrt (sum / (double) juce::jmax<size_t> (1, x.size()));
}

float rmsOfDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return rmsOf (d);
}
} // namespace

// An LV2 host's menu entry, by its text or by the plain index a host writes, picks that very choice.
TEST (HostLoadLv2, MenuEntriesPickTheirChoice)
{
    HomeWithAnotherLv2 home;
    juce::ScopedJuceInitialiser_GUI juce;
    auto hosted = loadLv2();
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& p = *hosted.instance;
    const auto& fx1Choices = *trv::globalDef (trv::GlobalParam::fx1type).choices;
    struct Case
    {
        const char* id;
        juce::String text;
        int index, count;
    };
    const Case cases[] = {
        { "t1_inst", "Snare Crisp", 4, trv::kNumInstruments },
        { "t1_inst", trv::instrument (0).name, 0, trv::kNumInstruments },
        { "t1_inst", trv::instrument (trv::kNumInstruments - 1).name, 49, trv::kNumInstruments },
        { "fx1type", fx1Choices[7], 7, fx1Choices.size() },
        { "mute1", "On", 1, 2 },
    };
    for (const auto& c : cases)
    {
        auto* q = findHosted (p, "LV2", c.id);
        ASSERT_NE (q, nullptr) << c.id;
        q->setValue (q->getDefaultValue());
        q->setValue (q->getValueForText (c.text));
        EXPECT_EQ (juce::roundToInt (q->getValue() * (float) (c.count - 1)), c.index) << c.id << " " << c.text;
        EXPECT_EQ (q->getText (q->getValue(), 100), c.text) << c.id << " by text";
        q->setValue (q->getDefaultValue());
        q->setValue ((float) c.index / (float) (c.count - 1));
        EXPECT_EQ (q->getText (q->getValue(), 100), c.text) << c.id << " by plain value " << c.index;
    }
}

// What the menu's "Snare Crisp" plays is instrument 4 as a VST3 host sets it, not the first instrument.
TEST (HostLoadLv2, MenuEntryPlaysThatInstrument)
{
    HomeWithAnotherLv2 home;
    juce::ScopedJuceInitialiser_GUI juce;
    auto lv2 = loadLv2();
    auto vst3 = loadVst3();
    ASSERT_NE (lv2.instance, nullptr) << lv2.error;
    ASSERT_NE (vst3.instance, nullptr) << vst3.error;
    auto* lv2Inst = findHosted (*lv2.instance, "LV2", "t1_inst");
    auto* vst3Inst = findHosted (*vst3.instance, "VST3", "t1_inst");
    ASSERT_NE (lv2Inst, nullptr);
    ASSERT_NE (vst3Inst, nullptr);

    lv2Inst->setValue (lv2Inst->getValueForText ("Snare Crisp"));
    const auto fromMenu = renderTrack1Hit (*lv2.instance);
    vst3Inst->setValue (4.0f / (float) (trv::kNumInstruments - 1));
    const auto snare = renderTrack1Hit (*vst3.instance);
    vst3Inst->setValue (0.0f);
    const auto kick = renderTrack1Hit (*vst3.instance);

    ASSERT_GT (rmsOf (snare), 0.01f);
    EXPECT_GT (rmsOfDifference (kick, snare), 0.3f * rmsOf (snare)) << "the two instruments must sound apart";
    EXPECT_LT (rmsOfDifference (fromMenu, snare), 0.01f * rmsOf (snare));
}

// A DAW saves the song and opens it again in a new instance: the project, parameters, selections and pool
// file come back, and saving again gives the same bytes. The hosted plug-in's project can only be reached
// through its state, so the edited state is made in process and handed over as a host would hand it.
TEST_P (HostLoad, RestoresAnEditedStateAndSavesTheSameBytesAgain)
{
    const juce::String format (GetParam());
    ScratchFolder scratch;
    const auto wav = scratch.file ("hit.wav");
    writeTestWav (wav);
    TarvikProcessor edited;
    editEverything (edited, wav);
    const auto state = stateOf (edited);

    auto& first = plugin();
    first.prepareToPlay (48000.0, 512);
    const auto handed = hostStateWith (format, first, state);
    first.setStateInformation (handed.getData(), (int) handed.getSize());
    runBlocks (first);
    juce::MemoryBlock saved;
    first.getStateInformation (saved);
    const auto inside = pluginStateIn (format, saved);
    ASSERT_GE (inside.getSize(), state.getSize());
    EXPECT_EQ (std::memcmp (inside.getData(), state.getData(), state.getSize()), 0) << "the plug-in saves what it was given";

    auto second = format == "VST3" ? loadVst3() : loadLv2();
    ASSERT_NE (second.instance, nullptr) << second.error;
    second.instance->prepareToPlay (48000.0, 512);
    second.instance->setStateInformation (saved.getData(), (int) saved.getSize());
    runBlocks (*second.instance);
    juce::MemoryBlock again;
    second.instance->getStateInformation (again);
    EXPECT_EQ (again, saved);

    const auto values = ownValues (format, *second.instance);
    ASSERT_EQ (values.size(), 341u);
    EXPECT_EQ (values, ownValues (format, first));
    // VST3 hosts see the plug-in's own normalised values; an LV2 port spans the plain range linearly.
    for (auto* q : edited.getParameters())
    {
        const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*q);
        if (format == "VST3")
        {
            EXPECT_EQ (values.at (vst3IdOf (ranged.paramID)), q->getValue()) << ranged.paramID;
            continue;
        }
        const auto& range = ranged.getNormalisableRange();
        const float plain = ranged.convertFrom0to1 (q->getValue());
        EXPECT_NEAR (values.at (ranged.paramID), (plain - range.start) / (range.end - range.start), 1e-6f) << ranged.paramID;
    }
}
