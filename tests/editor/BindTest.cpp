// Value texts, binding properties, lock writes on the picked step and parameter writes as gestures.
#include "EditorFixture.h"

#include "editor/Bind.h"
#include "model/Instruments.h"
#include "model/Names.h"
#include "plugin/ParamWrite.h"

namespace
{
namespace TP = trv::TrackParam;

using Locks = std::vector<std::pair<int, float>>;

// Copies only the first lockCount entries, in their stored order, so a comparison checks order as
// well and ignores leftovers in unused places.
Locks locksOf (const trv::Step& step)
{
    Locks out;
    for (int i = 0; i < step.lockCount; ++i)
        out.emplace_back (step.locks[i].param, step.locks[i].value);
    return out;
}

class BindTest : public EditorFixture
{
protected:
    // Refers to the step in the project itself, not to the copy in ctx.seq, so tests can check the
    // two separately.
    trv::Step& projectStep (int track, int step)
    {
        return proc.project->patterns[ctx.currentPattern()].tracks[track].steps[step];
    }
    // Writes straight into the project, then reloads so that the context's snapshot holds the same
    // locks. Without the reload, binds would still read the old ones. The caller keeps to the 8
    // locks a step can hold.
    void setLocks (int track, int step, const Locks& locks)
    {
        auto& s = projectStep (track, step);
        s.lockCount = (uint8_t) locks.size();
        for (size_t i = 0; i < locks.size(); ++i)
            s.locks[i] = { (uint8_t) locks[i].first, locks[i].second };
        ctx.reloadSeq();
    }
    // Track `track` selected and shown, with `step` picked.
    void pick (int track, int step)
    {
        ctx.selectTrack (track);
        ctx.pickedStep = step;
    }
    float raw (int track, int k) const { return proc.trackRaw[track][k]->load(); }
    // Takes the plain value, not the 0 to 1 one, and writes as a gesture, so a GestureLog alive at
    // the time would record it.
    void setParam (int track, int k, float v) { trv::gestureWrite (*proc.trackParams[track][k], v); }
};
} // namespace

TEST_F (BindTest, FmtValueWritesEachKindAndUnit)
{
    const auto& g = trv::globalDef;
    const auto& t = trv::trackDef;
    // The rows sit on the edges of the format rules. 999.5 stays in Hz while 1000 turns to kHz,
    // 0.2 s is shown as 200 ms, zero carries no plus sign, and a switch at exactly 0.5 is still
    // Off. Choices are rounded and then clamped: 3.5 gives entry 4, 99 the last name and -1 the
    // first.
    const struct
    {
        const trv::PDef& def;
        float v;
        const char* text;
    } cases[] = {
        { g (2), 124.0f, "124.0 BPM" },       { t (TP::cutoff), 999.5f, "999.5 Hz" },
        { t (TP::cutoff), 1000.0f, "1.00 kHz" }, { t (TP::cutoff), 20000.0f, "20.00 kHz" },
        { t (TP::cutoff), 440.0f, "440 Hz" },   { t (TP::cutoff), 523.251f, "523.251 Hz" },
        { t (TP::lforate), 2.0f, "2.00 Hz" },   { t (TP::fltdec), 0.2f, "200 ms" },
        { t (TP::fltdec), 1.5f, "1.50 s" },     { t (TP::pitch), 12.0f, "+12.0 st" },
        { t (TP::pitch), -3.5f, "-3.5 st" },    { t (TP::pitch), 0.0f, "0.0 st" },
        { g (24), 3.0f, "+3.0 dB" },            { g (38), 6.0f, "6.0 dB" },
        { g (34), -10.0f, "-10.0 dB" },         { g (36), 9.5f, "9.5 ms" },
        { g (37), 120.0f, "120 ms" },           { g (35), 3.0f, "3.0:1" },
        { t (TP::decay), 0.5f, "50%" },         { t (TP::lfoamt), 0.5f, "+50%" },
        { t (TP::lfoamt), -0.25f, "-25%" },     { t (TP::lfoamt), 0.0f, "0%" },
        { g (4), 1.0f, "On" },                  { g (4), 0.5f, "Off" },
        { t (TP::instype), 2.0f, "Crush" },     { t (TP::instype), 2.5f, "Crush" }, // halves go to even
        { t (TP::instype), 3.5f, "Ring" },      { t (TP::instype), 99.0f, "Punch" },
        { t (TP::instype), -1.0f, "Off" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (trvui::fmtValue (c.def, c.v), c.text) << c.def.id << " at " << c.v;
}

TEST_F (BindTest, TrackTextNamesInstrumentsSamplesAndPan)
{
    // Falls back to instrument 20 when the name is not found, so the mutation rows below still
    // have an instrument to compare with.
    const int fm = trv::findInstrument ("FM Kick") >= 0 ? trv::findInstrument ("FM Kick") : 20;
    proc.selectInstrument (1, fm);
    // Layer values are one above the instrument index because 0 means Off: 5 is instrument 4,
    // which is why the layer mutation row expects the names of instrument 4.
    setParam (1, TP::layinst, 5.0f);
    const auto mutation = [] (int inst, int m) { return juce::String (trv::mutationName (trv::instrument (inst).engine, m)); };
    // Tiny pan values round to Centre: -0.004 is 0.4 percent. Sample numbers are shown from 1, so
    // slot 9 reads as 10. Mutation 40 clamps to 11, and a layer mutation reads as a dash on track
    // 0, where no layer was chosen.
    const struct
    {
        int track, k;
        float v;
        juce::String text;
    } cases[] = {
        { 0, TP::pan, -0.004f, "Centre" },
        { 0, TP::pan, -0.3f, "L 30" },
        { 0, TP::pan, 0.25f, "R 25" },
        { 0, TP::sample, 0.0f, "01 Factory Break" },
        { 0, TP::sample, 1.0f, "02 Factory Hit" },
        { 0, TP::sample, 9.0f, "10 (empty)" },
        { 0, TP::layinst, 0.0f, "Off" },
        { 0, TP::layinst, 1.0f, trv::instrument (0).name },
        { 0, TP::inst, 7.0f, trv::instrument (7).name },
        { 0, TP::laymut, 3.0f, "-" },
        { 1, TP::laymut, 3.0f, mutation (4, 3) },
        { 1, TP::mut, 2.0f, mutation (fm, 2) },
        { 1, TP::mut, 40.0f, mutation (fm, 11) },
        { 1, TP::cutoff, 1000.0f, "1.00 kHz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ctx.trackText (c.track, c.k, c.v), c.text) << "track " << c.track << " param " << c.k;
}

TEST_F (BindTest, FactoriesTakeRangesNamesAndLinksFromTheDefinitions)
{
    // The link numbers encode what a bind drives. A fixed track bind has 2000 + 100 x track +
    // parameter, so volume (11) on track 7 is 2711, and its second link 1011 is the same parameter
    // on the selected track. Globals start at 3000, and custom binds have 0. Global 99 clamps to
    // the last one, 52.
    const struct
    {
        trvui::Bind b;
        float min, max, def;
        bool integer, bipolar;
        const char* name;
        const char* label;
        int linkId, linkId2;
    } cases[] = {
        { ctx.fixedBind (7, TP::vol), 0, 1, 0.75f, false, false, "Volume", "VOLUME", 2711, 1011 },
        { ctx.fixedBind (0, TP::pan), -1, 1, 0, false, true, "Pan", "PAN", 2010, 1010 },
        { ctx.fixedBind (2, TP::inst), 0, 49, 0, true, false, "Instrument", "MODEL", 2200, 1000 },
        { ctx.selBind (TP::cutoff), 20, 20000, 20000, false, false, "Filter Cutoff", "CUTOFF", 1023, 0 },
        { ctx.globalBind (52), 0, 1, 0, true, false, "Mute 8", "M8", 3052, 0 },
        { ctx.globalBind (99), 0, 1, 0, true, false, "Mute 8", "M8", 3052, 0 },
        { ctx.globalBind (2), 30, 300, 124, false, false, "Tempo", "TEMPO", 3002, 0 },
        { ctx.custom ("Hits", "HITS", -2, 2, 1, true, {}, {}, {}, "help"), -2, 2, 1, true, true, "Hits", "HITS", 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.b.name);
        EXPECT_EQ (c.b.min, c.min);
        EXPECT_EQ (c.b.max, c.max);
        EXPECT_EQ (c.b.def, c.def);
        EXPECT_EQ (c.b.integer, c.integer);
        EXPECT_EQ (c.b.bipolar, c.bipolar);
        EXPECT_EQ (c.b.name, c.name);
        EXPECT_EQ (c.b.label(), c.label);
        EXPECT_EQ (c.b.linkId, c.linkId);
        EXPECT_EQ (c.b.linkId2, c.linkId2);
    }
    EXPECT_EQ (ctx.selBind (TP::cutoff).centre, 1000.0f);
    // Compares addresses: the bind must point at the shared name list and not hold a copy of it.
    EXPECT_EQ (ctx.fixedBind (0, TP::lfowave).choices, &trv::Names::lfoWaves);
    // Titles count tracks from 1, so track 2 is T3.
    EXPECT_EQ (ctx.fixedBind (2, TP::cutoff).title(), "T3 Filter Cutoff");
}

// A knob travels like its host parameter, so a host's automation lane and the knob agree; a centre of
// -1 is linear even where -1 lies inside the range (pitch, the equaliser bands, the threshold).
TEST_F (BindTest, KnobTravelIsTheHostParametersNormalisedValue)
{
    // Checks both directions at six points, so a bind whose two conversions agree with each other
    // but not with the host parameter still fails.
    const auto check = [] (const trvui::Bind& b, juce::RangedAudioParameter& p)
    {
        SCOPED_TRACE (b.name);
        for (const float at : { 0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f })
        {
            // The points are spread evenly over the plain range, not over the travel, so a skewed
            // parameter is tested at uneven knob positions.
            const float v = b.min + (b.max - b.min) * at;
            EXPECT_NEAR (trvui::toPos (b, v), p.convertTo0to1 (v), 1.0e-5f) << v;
            // The tolerance scales with the range: for the cutoff, 20 to 20000, it is about 2 Hz.
            EXPECT_NEAR (trvui::fromPos (b, p.convertTo0to1 (v)), v, 1.0e-4f * (b.max - b.min)) << v;
        }
    };
    // Only continuous parameters are compared; choices and switches are left out.
    for (int k = 0; k < trv::kNumTrackParams; ++k)
        if (trv::trackDef (k).kind == trv::ParamKind::Float)
            check (ctx.fixedBind (0, k), *proc.trackParams[0][k]);
    for (int g = 0; g < trv::kNumGlobalParams; ++g)
        if (trv::globalDef (g).kind == trv::ParamKind::Float)
            check (ctx.globalBind (g), *proc.globalParams[g]);

    // Half travel pins the curve itself. Pitch and the equaliser band are linear and land on 0,
    // the threshold on -24, and the skewed cutoff on its centre of 1000 instead of the 10010 a
    // linear knob would give.
    const struct
    {
        trvui::Bind b;
        float midTravel;
    } cases[] = { { ctx.fixedBind (0, TP::pitch), 0.0f }, { ctx.globalBind (trv::GlobalParam::eq1), 0.0f },
                  { ctx.globalBind (trv::GlobalParam::compthr), -24.0f }, { ctx.selBind (TP::cutoff), 1000.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (trvui::fromPos (c.b, 0.5f), c.midTravel, 1.0e-3f) << c.b.name;
}

TEST_F (BindTest, TurningAKnobOnThePickedStepWritesReplacesOrAppendsALock)
{
    // Fills a step to its limit with parameters 2 to 9, whose values run from 0.0 to 0.7.
    Locks eight;
    for (int k = 0; k < 8; ++k)
        eight.emplace_back (k + 2, 0.1f * (float) k);
    const juce::String full = "A step can hold 8 locks. Remove one first (right-click a locked knob).";
    // A full step refuses a new parameter but still lets an existing lock change: parameter 6 sits
    // at index 4 of the eight, so only that value differs afterwards. The last row shows that the
    // instrument can be locked like any other parameter.
    const struct
    {
        Locks before;
        int k;
        float v;
        Locks after;
        juce::String toast;
    } cases[] = {
        { {}, TP::cutoff, 500.0f, { { TP::cutoff, 500.0f } }, "" },
        { { { 5, 1.0f }, { TP::cutoff, 100.0f } }, TP::cutoff, 700.0f, { { 5, 1.0f }, { TP::cutoff, 700.0f } }, "" },
        { { { 5, 1.0f } }, TP::pan, 0.3f, { { 5, 1.0f }, { TP::pan, 0.3f } }, "" },
        { eight, TP::cutoff, 900.0f, eight, full },
        { eight, 6, 0.9f, [&] { auto l = eight; l[4].second = 0.9f; return l; }(), "" },
        { {}, TP::inst, 7.0f, { { TP::inst, 7.0f } }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.k);
        pick (3, 12);
        setLocks (3, 12, c.before);
        // Cleared for each row, so an expected empty text proves that this write raised no
        // message.
        ctx.toastText = {};
        const float host = raw (3, c.k);
        // Created after the set-up, so it records only what the bind's own write does.
        const GestureLog log (proc);
        ctx.selBind (c.k).set (c.v);
        EXPECT_EQ (locksOf (projectStep (3, 12)), c.after);
        EXPECT_EQ (locksOf (ctx.seq.steps[12]), c.after);
        EXPECT_EQ (ctx.toastText, c.toast);
        // A lock write must leave the host parameter alone, with no gesture that a host could
        // record as automation.
        EXPECT_EQ (raw (3, c.k), host);
        EXPECT_TRUE (log.events.isEmpty());
    }
}

TEST_F (BindTest, ALockedInstrumentNamesTheMacroKnobs)
{
    const int kick = 0, other = 30;
    // The test proves nothing if both instruments share a label, so it stops here in that case.
    ASSERT_STRNE (trv::instrument (kick).macros[0].label, trv::instrument (other).macros[0].label);
    proc.selectInstrument (3, kick);
    // The bind is made before the lock exists and reused throughout, which shows that its label is
    // looked up at each call and not stored.
    auto macroA = ctx.fixedBind (3, TP::a);
    pick (3, 12);
    // With a step picked on the selected track, this writes a lock; the track's own instrument
    // stays as it was.
    ctx.fixedBind (3, TP::inst).set ((float) other);
    EXPECT_EQ (raw (3, TP::inst), (float) kick);
    EXPECT_EQ (macroA.label(), juce::String (trv::instrument (other).macros[0].label));
    EXPECT_EQ (macroA.title(), "T4 " + juce::String (trv::instrument (other).macros[0].label));
    EXPECT_TRUE (ctx.fixedBind (3, TP::inst).isLocked());
    // Without a pick the lock no longer applies, so the name returns to the track's own
    // instrument.
    ctx.pickedStep = -1;
    EXPECT_EQ (macroA.label(), juce::String (trv::instrument (kick).macros[0].label));
}

TEST_F (BindTest, OnlyTheSelectedTracksKnobsReadAndWriteThePickedStep)
{
    pick (5, 12);
    setLocks (5, 12, { { TP::cutoff, 300.0f } });
    // Both binds name the same parameter, so only the track decides whether the picked step is
    // used.
    auto track2 = ctx.fixedBind (2, TP::cutoff);
    auto track5 = ctx.fixedBind (5, TP::cutoff);
    EXPECT_FALSE (track2.isLocked());
    EXPECT_TRUE (track5.isLocked());
    EXPECT_EQ (track5.get(), 300.0f);
    track2.set (800.0f);
    // The write goes to the host parameter, whose conversion to 0 to 1 and back can shift the
    // value slightly, hence the tolerance.
    EXPECT_NEAR (raw (2, TP::cutoff), 800.0f, 0.5f);
    EXPECT_EQ (locksOf (projectStep (2, 12)), Locks {});
    EXPECT_EQ (locksOf (projectStep (5, 12)), (Locks { { TP::cutoff, 300.0f } }));
}

// The selected track changed from outside (a controller) since the last poll: seq and the pick still
// belong to the old track, so neither may be read or written as the new track's.
TEST_F (BindTest, APickIsStaleOnceTheSelectedTrackChangesFromOutside)
{
    pick (3, 12);
    setLocks (3, 12, { { TP::cutoff, 300.0f } });
    // Storing directly in the engine bypasses ctx.selectTrack, so the context still shows track 3
    // with step 12 picked.
    proc.engine.selTrack.store (5);
    auto sel = ctx.selBind (TP::cutoff);
    EXPECT_FALSE (sel.isLocked());
    EXPECT_EQ (sel.get(), raw (5, TP::cutoff));
    sel.set (800.0f);
    EXPECT_NEAR (raw (5, TP::cutoff), 800.0f, 0.5f);
    EXPECT_EQ (locksOf (projectStep (5, 12)), Locks {});
    EXPECT_EQ (locksOf (projectStep (3, 12)), (Locks { { TP::cutoff, 300.0f } }));
    // Neither way of removing a lock may act on a stale pick; the snapshot checked below must
    // still hold track 3's lock.
    ctx.clearLock (5, TP::cutoff);
    sel.clearLock();
    EXPECT_EQ (locksOf (ctx.seq.steps[12]), (Locks { { TP::cutoff, 300.0f } }));
}

TEST_F (BindTest, ParameterWritesAreGesturesSkippedWhenNothingMoves)
{
    // Gives both volumes a known start, so the first write to each in the table is a real change.
    setParam (2, TP::vol, 0.75f);
    setParam (0, TP::vol, 0.75f);
    ctx.selectTrack (0);
    // The rows run in order and build on each other: the second repeats the first and must be
    // silent. 0.50000006 is one float step above 0.5 and counts as no move, while 0.5000003, about
    // five steps above, does.
    const struct
    {
        trvui::Bind b;
        juce::RangedAudioParameter* p;
        float v;
        const char* events;
    } cases[] = {
        { ctx.fixedBind (2, TP::vol), proc.trackParams[2][TP::vol], 0.5f, "begin set end" },
        { ctx.fixedBind (2, TP::vol), proc.trackParams[2][TP::vol], 0.5f, "" },
        { ctx.fixedBind (2, TP::vol), proc.trackParams[2][TP::vol], 0.50000006f, "" },
        { ctx.fixedBind (2, TP::vol), proc.trackParams[2][TP::vol], 0.5000003f, "begin set end" },
        { ctx.selBind (TP::vol), proc.trackParams[0][TP::vol], 0.2f, "begin set end" },
        { ctx.fixedBind (4, TP::cutoff), proc.trackParams[4][TP::cutoff], 2000.0f, "begin set end" },
        { ctx.globalBind (2), proc.globalParams[2], 130.0f, "begin set end" },
        { ctx.globalBind (2), proc.globalParams[2], 130.0f, "" },
        { ctx.globalBind (4), proc.globalParams[4], 1.0f - proc.globalRaw[4]->load(), "begin set end" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p->getName (40).toStdString() + " to " + std::to_string (c.v));
        const GestureLog log (proc);
        c.b.set (c.v);
        EXPECT_EQ (log.of (*c.p), c.events);
        // Counts events over all parameters, so a write that also touched another one would fail.
        EXPECT_EQ (log.events.size(), juce::String (c.events).isEmpty() ? 0 : 3);
    }
}

// Selecting an instrument resets its macros, so the MODEL knob selects only on a real change: a drag held
// at the end stop sets the same instrument again and again.
TEST_F (BindTest, TheModelKnobSelectsOnlyADifferentInstrument)
{
    proc.selectInstrument (4, 10);
    auto model = ctx.fixedBind (4, TP::inst);
    // The rows build on each other. 10.3 and 9.6 both round to the current instrument 10, so
    // nothing happens. 60 clamps to 49 and selects it; the following 49 is then no change.
    const struct
    {
        float v;
        int inst;
        bool macrosKept;
    } cases[] = { { 10.0f, 10, true }, { 10.3f, 10, true }, { 9.6f, 10, true },
                  { 11.0f, 11, false }, { 60.0f, 49, false }, { 49.0f, 49, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.v);
        // An unusual value serves as a marker: if a macro still holds it after the write, no
        // instrument was selected.
        for (int k : { TP::a, TP::b, TP::c })
            setParam (4, k, 0.91f);
        // Starts after the marker writes, which are gestures themselves and would otherwise be
        // counted.
        const GestureLog log (proc);
        model.set (c.v);
        EXPECT_EQ (raw (4, TP::inst), (float) c.inst);
        EXPECT_EQ (raw (4, TP::a) == 0.91f, c.macrosKept);
        EXPECT_EQ (log.events.isEmpty(), c.macrosKept);
        EXPECT_EQ (log.of (*proc.trackParams[4][TP::inst]), c.macrosKept ? "" : "begin set end");
    }
}
