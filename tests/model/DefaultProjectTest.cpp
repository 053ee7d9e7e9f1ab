// Checks the factory kits, kit initialisation and the default project's patterns and song.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <memory>
#include <vector>

#include "model/BeatGenerator.h"
#include "model/DefaultProject.h"
#include "model/Instruments.h"
#include "model/ParamDefs.h"
#include "model/PatternRecord.h"

namespace
{
namespace P = trv::TrackParam;

// Builds the kit anew on each call, so a test can change or compare the result without affecting
// another.
trv::Kit kitFor (int index)
{
    trv::Kit kit;
    trv::initKit (kit, index);
    return kit;
}

// Names are left out on purpose: numbered kits carry the sounds of kit 0 under their own names.
// Values are compared exactly, since both sides come from the same initialisation and no rounding
// should part them.
bool sameValues (const trv::Kit& a, const trv::Kit& b)
{
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            if (a.values[t][k] != b.values[t][k])
                return false;
    return true;
}

// Compares patterns by their stored bytes, which covers everything writePattern writes without
// listing the fields.
juce::MemoryBlock recordOf (const trv::Pattern& p)
{
    juce::MemoryOutputStream out;
    trv::writePattern (p, out);
    return out.getMemoryBlock();
}

// Lets expected values follow the parameter definitions, so changing a default there needs no
// change in these tables.
float def (int k) { return trv::trackDef (k).def; }
} // namespace

TEST (FactoryKits, InitKitNamesFactoryKitsAndNumbersTheRest)
{
    // The number in the name is the index plus one, and it must be computed in a type wider than
    // int: INT_MAX gives 2147483648, which an int cannot hold. Indices outside the project's kits,
    // negative ones included, still get a name and sounds.
    struct Case { int index; const char* name; bool factorySounds; };
    const Case cases[] = {
        { 0, "Ombrelyn", true },       { 1, "Ombrelyn B", true }, { 6, "Wood & Skin", true },
        { 7, "Glitch Lab", true },     { 8, "Kit 9", false },     { 63, "Kit 64", false },
        { 1005, "Kit 1006", false },   { -1, "Kit 0", false },    { INT_MIN, "Kit -2147483647", false },
        { INT_MAX, "Kit 2147483648", false },
    };
    const trv::Kit first = kitFor (0);
    for (const auto& c : cases)
    {
        trv::Kit kit; // every value and name byte is overwritten
        for (auto& track : kit.values)
            std::fill (std::begin (track), std::end (track), -7.0f);
        std::memset (kit.name, 'X', sizeof (kit.name));
        trv::initKit (kit, c.index);
        EXPECT_STREQ (kit.name, c.name) << c.index;
        // Starts at the terminator and runs to the end of the array, so an 'X' left behind a
        // shorter name is caught although the string itself compares equal.
        for (size_t i = std::strlen (c.name); i < sizeof (kit.name); ++i)
            ASSERT_EQ (kit.name[i], 0) << c.index;
        if (! c.factorySounds)
        {
            EXPECT_TRUE (sameValues (kit, first)) << c.index << ": factory kit 0's tracks without extras";
        }
    }
}

TEST (FactoryKits, EveryFactoryInstrumentExistsAndEveryValueIsInRange)
{
    // findInstrument gives a negative number for an unknown name, which would otherwise end up as
    // the kit's instrument value.
    for (const auto& kit : trv::factoryKits)
        for (const auto& track : kit.tracks)
            EXPECT_GE (trv::findInstrument (track.instrument), 0) << kit.name << ": " << track.instrument;

    for (int index = 0; index < trv::kNumKits; ++index)
    {
        const trv::Kit kit = kitFor (index);
        for (int t = 0; t < trv::kNumTracks; ++t)
            for (int k = 0; k < trv::kNumTrackParams; ++k)
            {
                const auto& d = trv::trackDef (k);
                const float v = kit.values[t][k];
                // A choice parameter is limited by its list, not by max: with five choices the
                // highest valid value is 4.
                const float high = d.kind == trv::ParamKind::Choice ? static_cast<float> (d.choices->size() - 1) : d.max;
                ASSERT_TRUE (v >= d.min && v <= high) << "kit " << index << " track " << t << " " << d.id << " = " << v;
                // Discrete parameters are stored as floats too, so a fraction would fit the range
                // and has to be ruled out separately.
                if (d.discrete)
                {
                    ASSERT_EQ (v, std::round (v)) << "kit " << index << " track " << t << " " << d.id;
                }
            }
    }
}

TEST (FactoryKits, TracksTakeTheirDesignMacroDefaultsAndRoleDefaults)
{
    // Each case lists only the parameters that matter to it. Kick and chord of kit 0 show the role
    // rule: the kick's hold stays at the definition default, while the chord's becomes 0.08, as
    // does the bass's in kit 4.
    struct Case
    {
        const char* what;
        int kit, track; // track counted from 1
        const char* instrument;
        std::vector<std::pair<int, float>> values;
    };
    const Case cases[] = {
        { "kick: design values, definition defaults for role-only fields", 0, 1, "Kick FM",
          { { P::mut, 0 }, { P::pitch, 0 }, { P::decay, 0.5f }, { P::vol, 0.82f }, { P::pan, 0 }, { P::a, 0.5f },
            { P::choke, 0 }, { P::hold, def (P::hold) }, { P::cutoff, 20000 }, { P::res, def (P::res) },
            { P::fltenv, def (P::fltenv) }, { P::sample, 0 }, { P::velsens, 0.7f }, { P::lforate, 2 } } },
        { "wavetable hat in choke group 1", 0, 3, "HH Glitch", { { P::choke, 1 }, { P::fx2, 0.1f }, { P::pan, 0.15f } } },
        { "analog hat in choke group 1", 0, 8, "Hat Analog", { { P::choke, 1 }, { P::decay, 0.72f }, { P::pan, -0.15f } } },
        { "chord: hold, filter and macro A default 0.26", 0, 6, "Chords",
          { { P::hold, 0.08f }, { P::cutoff, 2600 }, { P::res, 0.25f }, { P::fltenv, 0.35f }, { P::a, 0.26f },
            { P::b, 0.5f }, { P::choke, 0 } } },
        { "bass: hold and filter", 4, 8, "Bass Analog",
          { { P::hold, 0.08f }, { P::cutoff, 2600 }, { P::res, 0.25f }, { P::fltenv, 0.35f }, { P::vol, 0.68f } } },
        { "mutation and pitch of a B kit", 1, 7, "Clap Analog", { { P::mut, 11 }, { P::pitch, 0 }, { P::fx1, 0.5f } } },
        { "pitched down modal kick", 6, 1, "Drum Modal", { { P::mut, 1 }, { P::pitch, -12 }, { P::fx1, 0.05f } } },
        { "slicer plays slot 0 with unipolar macro defaults", 7, 6, "Slicer",
          { { P::sample, 0 }, { P::a, 0 }, { P::b, 1 }, { P::c, 0.67f }, { P::decay, 0.6f } } },
        { "the instrument by its table index", 3, 1, "Kick Punch", { { P::inst, 2 } } },
    };
    for (const auto& c : cases)
    {
        const trv::Kit kit = kitFor (c.kit);
        // Cases count tracks from 1 and the array from 0, so track 8 reads values[7].
        const float* v = kit.values[c.track - 1];
        // The instrument is stored as its table index converted to float, so reordering the
        // instrument table changes what a stored kit plays.
        EXPECT_EQ (v[P::inst], static_cast<float> (trv::findInstrument (c.instrument))) << c.what;
        for (auto [k, want] : c.values)
            EXPECT_EQ (v[k], want) << c.what << ": " << trv::trackDef (k).id;
    }
}

TEST (FactoryKits, ExtrasGoOnlyToTheirKits)
{
    // Tracks count from 1 here as well. The expected values are plain numbers rather than lookups,
    // so a change to an extra has to be repeated here.
    struct Case { int kit, track; int param; float value; };
    const Case cases[] = {
        { 1, 1, P::layinst, 2 }, // Kick Boom + 1
        { 1, 1, P::laylevel, 0.55f }, { 1, 1, P::laypitch, -5 },
        { 1, 2, P::instype, 2 }, { 1, 2, P::insamt, 0.35f },
        { 1, 3, P::lfoamt, 0.45f }, { 1, 3, P::lfowave, 24 }, { 1, 3, P::lfosync, 8 }, { 1, 3, P::lfodest, 2 },
        { 1, 3, P::lfomode, 0 },
        { 2, 1, P::hold, 0.05f },
        { 3, 1, P::drive, 0.25f }, { 3, 2, P::layinst, 6 }, { 3, 2, P::laylevel, 0.35f }, // Clap Analog + 1
        { 5, 3, P::lfodest, 9 }, { 5, 3, P::lfoamt, 0.5f }, { 5, 3, P::lfowave, 1 }, { 5, 3, P::lfomode, 0 },
        { 5, 3, P::lfosync, 5 },
        { 7, 3, P::lfoamt, 0.6f }, { 7, 3, P::lfowave, 25 }, { 7, 3, P::lfosync, 4 }, { 7, 3, P::lfodest, 2 },
        { 7, 3, P::lfomode, 0 }, { 7, 4, P::instype, 5 }, { 7, 4, P::insamt, 0.45f },
        { 7, 5, P::lfodest, 1 }, { 7, 5, P::lfowave, 13 }, { 7, 5, P::lfoamt, 0.2f },
    };
    // The layer values above are the instrument index plus one: 1 + 1 = 2 for Kick Boom and 5 + 1
    // = 6 for Clap Analog. If the table is reordered, these two lines stop the test first and show
    // why.
    ASSERT_EQ (trv::findInstrument ("Kick Boom"), 1);
    ASSERT_EQ (trv::findInstrument ("Clap Analog"), 5);
    for (const auto& c : cases)
        EXPECT_EQ (kitFor (c.kit).values[c.track - 1][c.param], c.value)
            << "kit " << c.kit << " track " << c.track << " " << trv::trackDef (c.param).id;

    // Everything an extra sets stays at its default elsewhere: in kits 0, 4 and 6, and in numbered kits.
    const int extraParams[] = { P::layinst, P::laylevel, P::laypitch, P::instype, P::insamt, P::lfoamt,
                                P::lfowave,  P::lfosync,  P::lfodest,  P::lfomode, P::drive };
    // With eight factory kits, 1001, 1003 and 1007 would wrap to kits 1, 3 and 7, which do have
    // extras. They must not receive them, so an index reduced modulo 8 fails here.
    for (int index : { 0, 4, 6, 1001, 1003, 1007 })
    {
        const trv::Kit kit = kitFor (index);
        for (int t = 0; t < trv::kNumTracks; ++t)
            for (int k : extraParams)
                EXPECT_EQ (kit.values[t][k], def (k)) << "kit " << index << " track " << t << " " << trv::trackDef (k).id;
    }
    // Hold is not among the extra parameters above because chord and bass tracks get their own
    // value for it; a check against the default would fail there. It is therefore tested on one
    // neighbouring track.
    EXPECT_EQ (kitFor (2).values[1][P::hold], def (P::hold)) << "the hold extra is on track 1 only";
}

TEST (DefaultProject, KitsAreTheFactoryKitsThenNumberedCopiesOfTheFirst)
{
    // Allocated on the heap because a project holds all its patterns, with 64 steps per track and
    // room for eight locks in each step, which is a lot for a stack frame.
    auto project = std::make_unique<trv::Project>();
    trv::initProject (*project);
    for (int i = 0; i < trv::kNumKits; ++i)
    {
        const trv::Kit want = kitFor (i);
        EXPECT_STREQ (project->kits[i].name, want.name);
        EXPECT_TRUE (sameValues (project->kits[i], want)) << "kit " << i;
    }
    // The loop compares with initKit itself, so a wrong name there would pass it. These two lines
    // fix the first numbered kit and the last one as plain text.
    EXPECT_STREQ (project->kits[8].name, "Kit 9");
    EXPECT_STREQ (project->kits[63].name, "Kit 64");
}

TEST (DefaultProject, StarterPatternsAreGeneratedWithHandEditsInTheFirst)
{
    auto project = std::make_unique<trv::Project>();
    project->patterns[20].tracks[0].steps[0].on = 1; // leftovers that a reset removes
    project->patterns[3].length = 7;
    trv::initProject (*project);

    const trv::Cat roles[8] = { trv::Cat::Kick, trv::Cat::Snare, trv::Cat::Hat, trv::Cat::Perc,
                                trv::Cat::Tom,  trv::Cat::Chord, trv::Cat::Clap, trv::Cat::Cymbal };
    // Pattern i below 8 uses style i and seed 11 + i, so pattern 7 is style 7 with seed 18. The
    // others must equal a new pattern, which covers the leftover hit in pattern 20.
    for (int i = 0; i < trv::kNumPatterns; ++i)
    {
        trv::Pattern want;
        if (i < 8)
            trv::genBeat (want, roles, i, 0.62f, 11u + static_cast<unsigned> (i));
        // The hand-edited parts are copied from the project itself, so this comparison says
        // nothing about them but still covers the rest of the pattern. The checks after the loop
        // test the edited parts field by field.
        if (i == 0)
        {
            want.tracks[5] = project->patterns[0].tracks[5];
            want.tracks[1].steps[14] = project->patterns[0].tracks[1].steps[14];
        }
        EXPECT_EQ (recordOf (project->patterns[i]), recordOf (want)) << "pattern " << i;
    }

    const auto& chords = project->patterns[0].tracks[5];
    EXPECT_TRUE (chords.length == 16 && chords.speed == 4 && chords.playMode == 0);
    std::vector<int> hits;
    for (int j = 0; j < trv::kNumSteps; ++j)
        if (chords.steps[j].on)
            hits.push_back (j);
    // The generated chord track for these arguments has hits on steps 0 and 12. Neither may
    // remain, so the edit has to clear the track before it writes its own two hits.
    EXPECT_EQ (hits, (std::vector<int> { 3, 10 }));
    EXPECT_TRUE (chords.steps[3].vel == 92 && chords.steps[3].note == 0 && chords.steps[3].lockCount == 0);
    const auto& second = chords.steps[10];
    EXPECT_TRUE (second.vel == 84 && second.note == 3 && second.chance == 100 && second.lockCount == 1);
    // The lock value is compared exactly because it is stored as the same float literal, with no
    // arithmetic between.
    EXPECT_TRUE (second.locks[0].param == P::fx2 && second.locks[0].value == 0.6f);

    // The generator's only snare hit in this pattern is on step 15, so the roll on step 14 is an
    // addition and overwrites nothing.
    const auto& roll = project->patterns[0].tracks[1].steps[14];
    EXPECT_TRUE (roll.on == 1 && roll.vel == 96 && roll.cond == 1 && roll.repeats == 3 && roll.curve == 1);
    EXPECT_TRUE (roll.chance == 100 && roll.micro == 0 && roll.note == 0 && roll.lockCount == 0)
        << "the generator left step 14 empty";
}

TEST (DefaultProject, DemoSongPlaysAndTheChainIsInactive)
{
    auto project = std::make_unique<trv::Project>();
    // These leftovers stand for a project in use: a song with a length, a changed slot beyond the
    // demo song's end and a chain that is active.
    project->songs[5].count = 3;
    project->songs[0].slots[9] = { 12, 5 };
    project->chain.count = 5;
    project->chain.patterns[3] = 9;
    trv::initProject (*project);

    std::vector<int> played;
    // The song is expanded into the order in which its patterns play, so the test fixes what is
    // heard and not the slot layout: pattern 0 twice may be one slot with two repeats or two
    // slots.
    const auto& demo = project->songs[0];
    for (int s = 0; s < demo.count; ++s)
        for (int r = 0; r < demo.slots[s].repeats; ++r)
            played.push_back (demo.slots[s].pattern);
    EXPECT_EQ (played, (std::vector<int> { 0, 0, 1, 0, 2 }));
    // Slot 9 lies behind the end of the song and does not play, yet it must be reset, or it would
    // reappear when the song is lengthened.
    EXPECT_TRUE (demo.slots[9].pattern == 0 && demo.slots[9].repeats == 1);
    for (int i = 1; i < trv::kNumSongs; ++i)
        EXPECT_EQ (project->songs[i].count, 0) << "song " << i;

    // A count of zero alone makes the chain inactive. The entry set above must survive, so
    // initProject may not replace the chain as a whole.
    EXPECT_EQ (project->chain.count, 0);
    EXPECT_EQ (project->chain.patterns[3], 9) << "chain entries are left as they are";
}
