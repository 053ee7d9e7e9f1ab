// Kit and instrument operations through the processor's own parameters: what is written, with which
// gestures, and the knob-record hold that keeps the writes out of live recording.
#include <gtest/gtest.h>

#include "model/DefaultProject.h"
#include "model/Instruments.h"
#include "plugin/DrumProcessor.h"

#include <cstring>
#include <map>

namespace
{
using trv::TrackParam::a;
using trv::TrackParam::b;
using trv::TrackParam::c;
using trv::TrackParam::inst;
using trv::TrackParam::sample;

// Counts what reaches a track's parameters from outside: notifications and gesture starts and ends.
class WriteCounter : public juce::AudioProcessorParameter::Listener
{
public:
    // Listening starts at construction, so the tests make their preparatory writes first and
    // create the counter afterwards; those writes stay out of the counts.
    WriteCounter (TarvikProcessor& p, int track) : processor (p), t (track)
    {
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            processor.trackParams[t][k]->addListener (this);
    }

    // Unregisters while the parameters still exist, which needs the counter to be destroyed before
    // the processor. The tests get this by declaring it after p.
    ~WriteCounter() override
    {
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            processor.trackParams[t][k]->removeListener (this);
    }

    int changes (int k) const { return count (changed, k); }
    int gestures (int k) const { return count (begun, k); }
    int totalChanges() const
    {
        int n = 0;
        for (auto [k, v] : changed)
            n += v;
        return n;
    }

    void parameterValueChanged (int index, float) override { ++changed[paramOf (index)]; }
    // Starts and ends are tallied separately for each parameter. At each end the two tallies must
    // agree: one start and one end keep balanced true, while an end without a start gives 0
    // against 1 and turns it false for good.
    void parameterGestureChanged (int index, bool starting) override
    {
        ++(starting ? begun : ended)[paramOf (index)];
        if (! starting)
            balanced = balanced && begun[paramOf (index)] == ended[paramOf (index)];
    }

    bool balanced = true;

private:
    // The index counts through the parameters of the whole processor. Taking off t *
    // kNumTrackParams relies on the track parameters coming first, track by track: for track 3,
    // the index 3 * kNumTrackParams + 2 becomes 2.
    int paramOf (int hostIndex) const { return hostIndex - t * trv::kNumTrackParams; }
    static int count (const std::map<int, int>& m, int k) { return m.count (k) != 0 ? m.at (k) : 0; }

    TarvikProcessor& processor;
    int t;
    std::map<int, int> changed, begun, ended;
};

float raw (TarvikProcessor& p, int t, int k) { return p.trackRaw[t][k]->load(); }

// The host call takes a normalised value from 0 to 1, so the plain one is converted first.
// Listeners are notified, but no gesture is opened here.
void setPlain (TarvikProcessor& p, int t, int k, float v)
{
    auto* q = p.trackParams[t][k];
    q->setValueNotifyingHost (q->convertTo0to1 (v));
}
} // namespace

TEST (KitOperations, SelectInstrumentClampsTheIndexAndResetsTheMacros)
{
    struct Case { int index; int expected; };
    const Case cases[] = { { 60, 49 }, { -2, 0 }, { 21, 21 }, { 46, 46 } };
    for (const auto& row : cases)
    {
        TarvikProcessor p;
        // Puts the macros at 0.9, away from the defaults, so that the reset has to write each of
        // them and open the one gesture expected below.
        for (int k : { a, b, c })
            setPlain (p, 3, k, 0.9f);
        // Zeroed after the preparation, so that the 4 read later must come from selectInstrument.
        p.engine.knobRecHold = 0;
        WriteCounter writes (p, 3);
        p.selectInstrument (3, row.index);
        const auto& d = trv::instrument (row.expected);
        EXPECT_EQ (raw (p, 3, inst), (float) row.expected) << row.index;
        EXPECT_NEAR (raw (p, 3, a), d.macros[0].def, 1e-6f) << row.index;
        EXPECT_NEAR (raw (p, 3, b), d.macros[1].def, 1e-6f) << row.index;
        EXPECT_NEAR (raw (p, 3, c), d.macros[2].def, 1e-6f) << row.index;
        EXPECT_EQ (p.engine.knobRecHold.load(), 4) << row.index;
        for (int k : { a, b, c })
            EXPECT_EQ (writes.gestures (k), 1) << row.index << " param " << k;
        EXPECT_TRUE (writes.balanced);
    }
}

TEST (KitOperations, ReselectingTheInstrumentWritesOnlyWhatDiffers)
{
    TarvikProcessor p;
    const int current = (int) raw (p, 0, inst);
    const auto& d = trv::instrument (current);
    // Goes to the end of the range farther from the default: 0.7 gives 0 and 0.3 gives 1, so B is
    // off by at least half the range. A and C stay at their fresh values, which the test takes to
    // be the defaults.
    setPlain (p, 0, b, d.macros[1].def > 0.5f ? 0.0f : 1.0f); // only B away from its default
    p.engine.knobRecHold = 0;
    WriteCounter writes (p, 0);
    p.selectInstrument (0, current);
    EXPECT_EQ (writes.changes (inst), 0);
    EXPECT_EQ (writes.gestures (inst), 0);
    EXPECT_EQ (writes.changes (a), 0);
    EXPECT_EQ (writes.changes (b), 1);
    EXPECT_EQ (writes.changes (c), 0);
    EXPECT_EQ (p.engine.knobRecHold.load(), 4) << "the hold is set even when little is written";
}

TEST (KitOperations, ASampleInstrumentOnAnEmptySlotGetsAFactorySample)
{
    struct Case { const char* instrument; int slotBefore; bool slotOccupied; int expected; };
    const Case cases[] = {
        { "Slicer", 20, false, 0 },  // the break
        { "Stretch", 20, false, 0 },
        { "Sampler", 20, false, 1 }, // the one-shot
        { "Slicer", 2, true, 2 },    // an occupied slot is kept
        { "Sampler", 0, true, 0 },
        { "Kick Analog", 20, false, 20 }, // only sample instruments look at the slot
    };
    for (const auto& c : cases)
    {
        TarvikProcessor p;
        // Checks the starting pool first: if slot 20 were occupied, or slot 0 or 2 empty, the rows
        // would no longer test the case they name.
        ASSERT_EQ (p.pool[(size_t) c.slotBefore] != nullptr, c.slotOccupied);
        setPlain (p, 5, sample, (float) c.slotBefore);
        p.selectInstrument (5, trv::findInstrument (c.instrument));
        EXPECT_EQ (raw (p, 5, sample), (float) c.expected) << c.instrument << " on slot " << c.slotBefore;
    }
}

TEST (KitOperations, StoringTheKitCopiesTheLiveValuesAndKeepsItsName)
{
    TarvikProcessor p;
    p.selectKit (4);
    // Copied into a string of its own before storing, so that the later comparison is against the
    // old name and not the kit's own storage.
    const std::string name = p.project->kits[4].name;
    setPlain (p, 6, trv::TrackParam::cutoff, 1234.0f);
    setPlain (p, 1, trv::TrackParam::vol, 0.25f);
    p.storeCurrentKit();
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            ASSERT_EQ (p.project->kits[4].values[t][k], raw (p, t, k)) << t << " " << k;
    EXPECT_EQ (std::string (p.project->kits[4].name), name);
    EXPECT_NE (p.project->kits[3].values[6][trv::TrackParam::cutoff], raw (p, 6, trv::TrackParam::cutoff))
        << "other kits are untouched";
}

TEST (KitOperations, LoadingAKitNotifiesEveryParameterWithoutGestures)
{
    TarvikProcessor p;
    p.engine.knobRecHold = 0;
    WriteCounter writes (p, 2);
    // A kit made of the live values changes nothing when loaded, so the notifications counted show
    // that loading writes without comparing first, unlike selectInstrument.
    trv::Kit same;
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            same.values[t][k] = raw (p, t, k);
    p.loadKitToParams (same);
    EXPECT_EQ (writes.totalChanges(), trv::kNumTrackParams) << "unchanged values are notified too";
    for (int k = 0; k < trv::kNumTrackParams; ++k)
        EXPECT_EQ (writes.gestures (k), 0);
    EXPECT_EQ (p.engine.knobRecHold.load(), 8);
}

TEST (KitOperations, SelectingAKitStoresTheOldOneAndLoadsTheNew)
{
    struct Case { int asked; int expected; };
    const Case cases[] = { { 7, 7 }, { 99, 63 }, { -5, 0 } };
    for (const auto& c : cases)
    {
        TarvikProcessor p;
        // A fresh processor is on kit 0, so moving to kit 9 first makes the row that clamps to 0 a
        // real switch; otherwise it would take the path that does nothing.
        p.selectKit (9);
        setPlain (p, 0, trv::TrackParam::pitch, 5.0f); // an edit of kit 9
        p.engine.knobRecHold = 0;
        // The store has to come before the load, since loading overwrites the live parameters and
        // the pitch edit with them.
        p.selectKit (c.asked);
        EXPECT_EQ (p.curKit, c.expected) << c.asked;
        EXPECT_EQ (p.project->kits[9].values[0][trv::TrackParam::pitch], 5.0f) << "the edit went into kit 9";
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            EXPECT_NEAR (raw (p, 1, k), p.project->kits[c.expected].values[1][k], 1e-4f) << c.asked << " " << k;
        EXPECT_EQ (p.engine.knobRecHold.load(), 8) << c.asked;
    }
}

TEST (KitOperations, SelectingTheCurrentKitDoesNothing)
{
    TarvikProcessor p;
    setPlain (p, 0, trv::TrackParam::pitch, 3.0f);
    // Read before the call so that both effects of a real switch can be ruled out: a store would
    // put 3 into the kit, and a reload would put the kit's value over the live 3.
    const float stored = p.project->kits[0].values[0][trv::TrackParam::pitch];
    p.engine.knobRecHold = 0;
    WriteCounter writes (p, 0);
    p.selectKit (0);
    EXPECT_EQ (writes.totalChanges(), 0);
    EXPECT_EQ (p.engine.knobRecHold.load(), 0);
    EXPECT_EQ (p.project->kits[0].values[0][trv::TrackParam::pitch], stored) << "nothing was stored";
    EXPECT_EQ (raw (p, 0, trv::TrackParam::pitch), 3.0f);
}
