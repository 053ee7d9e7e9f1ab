// End to end, as a new user works: a two-pattern song built on a fresh project with the pages and the pads
// only, saved from the SETTINGS page, loaded into a fresh processor, and both played side by side.
#include "FaceplateFixture.h"

#include <algorithm>
#include <vector>

#include "editor/Knob.h"
#include "editor/pages/ChoiceBox.h"
#include "model/ProjectBlob.h"

namespace
{
using P = trv::TrackParam::Id;

// Faceplate points: the page tabs, CLOSE, the rack tiles, the pads and the function buttons.
juce::Point<float> tab (int page) { return { 88.0f + 118.0f * (float) page, 66.0f }; }
const juce::Point<float> kClose { 1326.0f, 66.0f };
juce::Point<float> tile (int t) { return { 28.0f + 168.0f * (float) t + 121.0f, 83.0f }; }
juce::Point<float> pad (int i) { return { 28.0f + 62.0f * (float) (i % 16) + 31.0f, 540.0f + 61.0f * (float) (i / 16) + 30.0f }; }
juce::Point<float> funcButton (int i) { return { 1040.0f + 83.0f * (float) (i % 4) + 41.0f, 652.0f + 66.0f * (float) (i / 4) + 33.0f }; }
// A point of the open page, from its top-left corner.
juce::Point<float> onPage (int x, int y) { return { 30.0f + (float) x, 86.0f + (float) y }; }

enum PageTab { trackTab = 0, effectsTab = 2, songTab = 4, settingsTab = 6 };
enum FuncButton { patternButton = 3 };
// Results of the CLEAR menu and the pattern pads' menu.
constexpr int kClearWholePattern = 4, kPatternClear = 3, kPatternAddToChain = 4;

// What the user puts down (the cutoff starts fully open, so the lock turns it down), per pattern and track: instrument menu entries and steps.
struct TrackPlan
{
    int track, instrument;
    std::vector<int> steps[2];
};
const TrackPlan kPlan[] = {
    { 0, 1, { { 0, 4, 8, 12 }, { 0, 6, 10 } } },            // Kick Boom
    { 1, 13, { { 4, 12 }, { 4, 12, 15 } } },                // Snare FM
    { 2, 33, { { 2, 6, 10, 14 }, { 0, 2, 4, 6, 8, 10, 12, 14 } } }, // FM Hat
};
constexpr int kLockedTrack = 0, kLockedStep = 8, kSendTrack = 1;

// Reports a host transport playing from the start at a fixed tempo, advanced by the renderer.
class PlayingHead : public juce::AudioPlayHead
{
public:
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }
};

struct Played
{
    std::vector<float> audio;          // every output channel of every block, in order
    std::vector<juce::String> events;  // "sample: bytes" per MIDI out event
    double energy = 0.0;
};

// Five seconds in blocks of 512 at 48 kHz: the whole chain twice over, and a little more.
Played play (TarvikProcessor& p)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512, kBlocks = 470;
    PlayingHead head;
    p.setPlayHead (&head);
    p.setRateAndBufferSizeDetails (kRate, kBlock);
    p.prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> buffer (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), kBlock);
    juce::MidiBuffer midi;
    Played out;
    for (int b = 0; b < kBlocks; ++b)
    {
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < kBlock; ++i)
            {
                const float v = buffer.getSample (ch, i);
                out.audio.push_back (v);
                out.energy += (double) v * v;
            }
        for (const auto m : midi)
            out.events.push_back (juce::String (b * kBlock + m.samplePosition) + ": "
                                  + juce::String::toHexString (m.data, m.numBytes));
        head.ppq += kBlock * 120.0 / 60.0 / kRate;
    }
    p.setPlayHead (nullptr);
    return out;
}

juce::MemoryBlock blobOf (const trv::Project& project)
{
    juce::MemoryOutputStream out;
    trv::writeProjectBlob (project, out);
    return out.getMemoryBlock();
}

class NewUserSongTest : public FaceplateFixture
{
protected:
    // A click on whatever the faceplate shows at a point, then a poll, as the next tick would do.
    void clickOn (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        auto* c = componentAt (at);
        ASSERT_NE (c, nullptr) << at.toString();
        click (*c, at, mods);
        root().refreshAll();
    }
    void rightClickOn (juce::Point<float> at) { clickOn (at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)); }

    // A drag on the control at a point by (dx, dy), then a poll.
    void dragOn (juce::Point<float> at, float dx, float dy)
    {
        auto* c = componentAt (at);
        ASSERT_NE (dynamic_cast<trvui::Knob*> (c), nullptr) << at.toString();
        down (*c, at);
        drag (*c, at + juce::Point<float> (dx, dy));
        up (*c, at + juce::Point<float> (dx, dy));
        root().refreshAll();
    }

    // Picks entry `result` of the menu of the choice box at a point, as the opened menu would.
    void chooseIn (juce::Point<float> at, int result)
    {
        auto* box = dynamic_cast<trvui::ChoiceBox*> (componentAt (at));
        ASSERT_NE (box, nullptr) << at.toString();
        box->menuResult (result);
        root().refreshAll();
    }

    // Opens a track's TRACK page from its tile, closing the open page first (it covers the tiles).
    void openTrack (int t)
    {
        if (rctx().page >= 0)
            clickOn (kClose);
        clickOn (tile (t));
        ASSERT_EQ (rctx().page, (int) trackTab);
        ASSERT_EQ (rctx().selectedTrack(), t);
    }

    void showPattern (int p)
    {
        clickOn (funcButton (patternButton));
        clickOn (pad (p));
        clickOn (funcButton (patternButton));
        ASSERT_EQ (rctx().padMode, (int) trvui::PadMode::Steps);
        ASSERT_EQ (rctx().currentPattern(), p);
    }

    static juce::File songFile()
    {
        auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("new-user");
        folder.createDirectory();
        return folder.getChildFile ("First Song");
    }
};
} // namespace

TEST_F (NewUserSongTest, ASongBuiltOnThePagesPlaysTheSameAfterSavingAndLoading)
{
    // A new project, MIDI out on, and both patterns wiped: the CLEAR menu and the pattern pads' menu.
    openTrack (0);
    clickOn (tab (settingsTab));
    clickOn (onPage (398, 40));
    clickOn (onPage (245, 40));
    ASSERT_GT (proc.globalRaw[trv::GlobalParam::midiout]->load(), 0.5f);
    root().buttons.clearChosen (kClearWholePattern);
    clickOn (funcButton (patternButton));
    root().pads.patternChosen (1, kPatternClear);
    clickOn (funcButton (patternButton));

    // Instruments and steps of both patterns, a lock on a picked step, a send.
    for (int p = 0; p < 2; ++p)
    {
        showPattern (p);
        for (const auto& plan : kPlan)
        {
            openTrack (plan.track);
            if (p == 0)
                chooseIn (onPage (105, 40), plan.instrument + 1);
            for (const int s : plan.steps[p])
                clickOn (pad (s));
        }
    }
    showPattern (0);
    openTrack (kLockedTrack);
    rightClickOn (pad (kLockedStep));
    ASSERT_EQ (rctx().pickedStep, kLockedStep);
    const float cutoff = proc.trackRaw[kLockedTrack][P::cutoff]->load();
    dragOn (onPage (554, 101), 0.0f, 60.0f);
    rightClickOn (pad (kLockedStep));
    EXPECT_EQ (rctx().pickedStep, -1);
    EXPECT_EQ (proc.trackRaw[kLockedTrack][P::cutoff]->load(), cutoff);
    clickOn (tab (effectsTab));
    const float sendBefore = proc.trackRaw[kSendTrack][P::fx1]->load();
    dragOn (onPage (34 + 53 * kSendTrack, 213), 88.0f, 0.0f);
    const float send = proc.trackRaw[kSendTrack][P::fx1]->load();
    EXPECT_GT (send, sendBefore);

    // The chain: pattern 1 from the SONG page's add box, pattern 2 from its pad's menu.
    clickOn (tab (songTab));
    clickOn (onPage (49, 49));
    clickOn (funcButton (patternButton));
    root().pads.patternChosen (1, kPatternAddToChain);
    clickOn (funcButton (patternButton));

    // Saved under a typed name; the project extension is added.
    clickOn (tab (settingsTab));
    juce::StringArray asked;
    rctx().saveFile = [&] (const juce::String& title, const juce::File&, const juce::String&, trvui::Ctx::FileAnswer answer)
    {
        asked.add (title);
        answer (songFile());
    };
    clickOn (onPage (504, 40));
    EXPECT_EQ (asked, juce::StringArray ({ "Save project" }));
    const auto saved = songFile().withFileExtension (".korvane");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (rctx().toastText, "Saved First Song.korvane");

    TarvikProcessor loaded;
    ASSERT_TRUE (loaded.loadProject (saved));

    // The song is really in the loaded project: the steps, the lock, the chain, the sounds and the send.
    const auto& project = *loaded.project;
    for (int p = 0; p < 2; ++p)
        for (const auto& plan : kPlan)
        {
            SCOPED_TRACE (juce::String ("pattern ") + juce::String (p + 1) + " track " + juce::String (plan.track + 1));
            std::vector<int> on;
            for (int s = 0; s < trv::kNumSteps; ++s)
                if (project.patterns[p].tracks[plan.track].steps[s].on != 0)
                    on.push_back (s);
            EXPECT_EQ (on, plan.steps[p]);
            EXPECT_EQ (loaded.trackRaw[plan.track][P::inst]->load(), (float) plan.instrument);
        }
    const auto& locked = project.patterns[0].tracks[kLockedTrack].steps[kLockedStep];
    ASSERT_EQ (locked.lockCount, 1);
    EXPECT_EQ (locked.locks[0].param, P::cutoff);
    EXPECT_LT (locked.locks[0].value, cutoff);
    ASSERT_EQ (project.chain.count, 2);
    EXPECT_EQ (project.chain.patterns[0], 0);
    EXPECT_EQ (project.chain.patterns[1], 1);
    EXPECT_EQ (loaded.trackRaw[kSendTrack][P::fx1]->load(), send);
    EXPECT_EQ (blobOf (project), blobOf (*proc.project));
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            EXPECT_EQ (loaded.trackRaw[t][k]->load(), proc.trackRaw[t][k]->load()) << t << " " << k;
    for (int g = 0; g < trv::kNumGlobalParams; ++g)
        EXPECT_EQ (loaded.globalRaw[g]->load(), proc.globalRaw[g]->load()) << g;

    // Both play the same, note for note and sample for sample.
    editor.reset();
    const auto built = play (proc);
    const auto reloaded = play (loaded);
    EXPECT_GT (built.energy, 1.0);
    const int notesOn = (int) std::count_if (built.events.begin(), built.events.end(),
                                             [] (const juce::String& e) { return e.fromFirstOccurrenceOf (": ", false, false).startsWith ("9"); });
    EXPECT_GE (notesOn, (4 + 2 + 4) + (3 + 3 + 8));
    EXPECT_EQ (built.events, reloaded.events);
    ASSERT_EQ (built.audio.size(), reloaded.audio.size());
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < built.audio.size(); ++i)
        if (built.audio[i] != reloaded.audio[i] && differing++ == 0)
            first = i;
    EXPECT_EQ (differing, 0u) << "first at " << first << ": " << built.audio[first] << " vs " << reloaded.audio[first];
}
