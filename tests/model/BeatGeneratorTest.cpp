// Checks the beat generator against its reference patterns and the rules every generated beat keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/BeatGenerator.h"
#include "model/PatternRecord.h"

namespace
{
using trv::Cat;
// The order is the track order of each generated pattern, so the tests can speak of track 2 as the
// closed hat and track 5 as the chord. Changing it shifts the expected hits below.
const Cat kRoles[8] = { Cat::Kick, Cat::Snare, Cat::Hat, Cat::Perc, Cat::Tom, Cat::Chord, Cat::Clap, Cat::Cymbal };
// Perc and Tom (tracks 3 and 4) both read row 5. Row 6 has no track here; the bass test at the end
// reads it.
const int kRowOfRole[8] = { 0, 1, 3, 5, 5, 7, 2, 4 }; // the style-table row each of kRoles plays

// The defaults equal those of an untouched step, so a hit lists only its leading fields: { 4, 82,
// 89 } is step 4 with velocity 82 and chance 89, and a note needs all seven values.
struct Hit
{
    int step, vel, chance = 100, repeats = 1, curve = 0, micro = 0, note = 0;
};

// Turns a pattern into its stored bytes, so that two patterns can be compared in one step over
// everything writePattern writes.
juce::MemoryBlock recordOf (const trv::Pattern& p)
{
    juce::MemoryOutputStream out;
    trv::writePattern (p, out);
    return out.getMemoryBlock();
}

// The track holds exactly these hits; every other step and field is at its default.
void expectTrack (const trv::TrackSeq& track, int length, const std::vector<Hit>& hits, const char* what)
{
    EXPECT_EQ (track.length, length) << what;
    EXPECT_TRUE (track.speed == 4 && track.playMode == 0) << what;
    // Points into the caller's hits, which outlive this call. Steps must be below 64, and if one
    // step were listed twice the later entry would win.
    std::vector<const Hit*> byStep (64, nullptr);
    for (const auto& h : hits)
        byStep[h.step] = &h;
    for (int j = 0; j < 64; ++j)
    {
        const auto& s = track.steps[j];
        // A step without a hit must still have velocity 100, so a generator that wrote a velocity
        // and then left the step off would fail.
        const Hit none { j, 100 };
        const Hit& want = byStep[j] != nullptr ? *byStep[j] : none;
        // Conditions and locks must stay zero on all steps, hits included. The unary plus promotes
        // the fields to int, so byte-sized ones print as numbers.
        EXPECT_TRUE (s.on == (byStep[j] != nullptr ? 1 : 0) && s.vel == want.vel && s.chance == want.chance
                     && s.repeats == want.repeats && s.curve == want.curve && s.micro == want.micro
                     && s.note == want.note && s.cond == 0 && s.lockCount == 0)
            << what << " step " << j << ": on " << +s.on << " vel " << +s.vel << " chance " << +s.chance << " repeats "
            << +s.repeats << " curve " << +s.curve << " micro " << +s.micro << " note " << +s.note;
    }
}

// Calls visit with a new pattern for each style, density and seed. A fatal assertion inside visit
// returns from that one call only; the sweep then goes on with the next beat.
template <typename Visit>
void forEachBeat (const std::vector<float>& densities, int seeds, Visit visit)
{
    for (int style = 0; style < trv::kNumStyles; ++style)
        for (float density : densities)
            for (int seed = 0; seed < seeds; ++seed)
            {
                trv::Pattern p;
                trv::genBeat (p, kRoles, style, density, static_cast<unsigned> (seed));
                visit (p, style, density);
            }
}
} // namespace

// The first two pairs are the seed and style of the two reference beats below, so a failure here
// tells a changed seeding from a changed draw. Seed 0 with style 0 must also give a nonzero state.
TEST (BeatGenerator, SeedStatesFollowTheMixingHash)
{
    struct Case { unsigned seed; int style; uint32_t state; };
    const Case cases[] = { { 11, 0, 0x896EA2FCu }, { 18, 7, 0x15966B44u }, { 0, 0, 0x9E3779B9u } };
    for (const auto& c : cases)
        EXPECT_EQ (trv::beatSeedState (c.seed, c.style), c.state) << "seed " << c.seed << " style " << c.style;
}

// Style 0, density 0.62 and seed 11 are also the arguments the default project uses for its first
// pattern, so a change in this beat changes that project too.
TEST (BeatGenerator, TechnoSeed11GivesTheReferenceBeat)
{
    trv::Pattern p;
    trv::genBeat (p, kRoles, 0, 0.62f, 11);
    EXPECT_EQ (p.length, 16);
    struct Row { const char* what; std::vector<Hit> hits; };
    const Row rows[8] = {
        { "kick", { { 0, 108 }, { 4, 102 }, { 8, 109 }, { 12, 102 } } },
        { "snare", { { 15, 92 } } },
        { "hat", { { 0, 91 }, { 2, 105 }, { 3, 68 }, { 4, 82, 89 }, { 8, 80, 66 }, { 9, 67, 77 }, { 10, 104 }, { 11, 69 },
                   { 12, 93 }, { 14, 98, 81 } } },
        { "perc", { { 14, 81 } } },
        { "tom", { { 5, 74 }, { 13, 92 } } },
        { "chord", { { 0, 74 }, { 12, 92, 100, 1, 0, 0, -2 } } },
        { "clap", { { 4, 102 }, { 12, 112 } } },
        { "cymbal", { { 2, 116 }, { 6, 108 }, { 10, 107 }, { 14, 107 } } },
    };
    // The rows stand in the order of kRoles, so row t describes track t.
    for (int t = 0; t < 8; ++t)
        expectTrack (p.tracks[t], 16, rows[t].hits, rows[t].what);
}

TEST (BeatGenerator, IdmSeed18GivesTheReferenceBeat)
{
    trv::Pattern p;
    trv::genBeat (p, kRoles, 7, 0.62f, 18);
    // The track is 14 steps long, yet steps 14 and 15 hold hits: the generator fills 16 steps
    // whatever length it gives the track, and those two are checked as well.
    expectTrack (p.tracks[2], 14,
                 { { 0, 80 }, { 1, 64, 77 }, { 2, 107, 100, 1, 0, 9 }, { 4, 95 }, { 5, 68 }, { 7, 56 },
                   { 8, 92, 88, 1, 0, 5 }, { 9, 59, 100, 4, 2, 1 }, { 11, 55, 81, 1, 0, -8 }, { 12, 92, 72 },
                   { 14, 113, 100, 1, 0, -6 }, { 15, 68, 100, 1, 0, -2 } },
                 "hat");
    EXPECT_EQ (p.tracks[3].length, 12);
    EXPECT_EQ (p.tracks[4].length, 12);
    expectTrack (p.tracks[5], 16, { { 2, 92, 100, 1, 0, 0, 12 }, { 5, 74 } }, "chord rescue");
}

TEST (BeatGenerator, SameArgumentsGiveTheSameBytesWhateverThePatternHeld)
{
    trv::Pattern clean, dirty;
    // Each value set here differs from a new pattern's, so a field that genBeat merely left alone
    // would make the two results differ.
    dirty.length = 3;
    for (auto& track : dirty.tracks)
    {
        track.length = 5;
        track.speed = 7;
        track.playMode = 9;
        for (auto& step : track.steps)
        {
            step.on = 1;
            step.cond = 4;
            step.addLock (5, 1.0f);
        }
    }
    for (int style : { 0, 3, 6, 7 })
    {
        // The clean pattern is new only for the first style; after that it holds the previous
        // beat, which tests the reset a second way.
        trv::genBeat (clean, kRoles, style, 0.8f, 1234u);
        trv::genBeat (dirty, kRoles, style, 0.8f, 1234u);
        EXPECT_EQ (recordOf (clean), recordOf (dirty)) << "style " << style;
    }
}

TEST (BeatGenerator, RolesChooseRowsAndInputTracksTakeNoDraws)
{
    // Each case generates two beats from different role lists and names the tracks that must come
    // out equal. In the first case the snare is track 2 on one side and track 1 on the other; had
    // the Input track used up a random draw, the tracks after it would differ.
    struct Case
    {
        const char* what;
        std::vector<Cat> roles, sameAs;
        std::vector<std::pair<int, int>> trackPairs; // (track in roles, track in sameAs)
    };
    const Case cases[] = {
        { "an Input track is empty and later tracks draw as if it were absent",
          { Cat::Kick, Cat::Input, Cat::Snare, Cat::Hat, Cat::Perc, Cat::Tom, Cat::Chord, Cat::Clap },
          { Cat::Kick, Cat::Snare, Cat::Hat, Cat::Perc, Cat::Tom, Cat::Chord, Cat::Clap, Cat::Cymbal },
          { { 0, 0 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 5, 4 }, { 6, 5 }, { 7, 6 } } },
        { "the first Hat plays the closed-hat row, later ones the cymbal row",
          { Cat::Hat, Cat::Hat, Cat::Hat, Cat::Kick, Cat::Snare, Cat::Bass, Cat::Chord, Cat::Clap },
          { Cat::Hat, Cat::Cymbal, Cat::Cymbal, Cat::Kick, Cat::Snare, Cat::Bass, Cat::Chord, Cat::Clap },
          { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 }, { 7, 7 } } },
        { "Tom, Perc, Sample and unknown roles share the percussion row",
          { Cat::Tom, Cat::Perc, Cat::Sample, static_cast<Cat> (11), static_cast<Cat> (77), Cat::Kick, Cat::Kick, Cat::Kick },
          { Cat::Perc, Cat::Perc, Cat::Perc, Cat::Perc, Cat::Perc, Cat::Kick, Cat::Kick, Cat::Kick },
          { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 }, { 7, 7 } } },
    };
    for (const auto& c : cases)
        for (int style = 0; style < trv::kNumStyles; ++style)
            for (unsigned seed : { 1u, 11u, 99u })
            {
                trv::Pattern a, b;
                trv::genBeat (a, c.roles.data(), style, 0.7f, seed);
                trv::genBeat (b, c.sameAs.data(), style, 0.7f, seed);
                for (auto [ta, tb] : c.trackPairs)
                {
                    // Both tracks go to position 0 of otherwise default patterns, so their records
                    // differ only if the tracks do, not because of where they stood.
                    trv::Pattern x, y;
                    x.tracks[0] = a.tracks[ta];
                    y.tracks[0] = b.tracks[tb];
                    EXPECT_EQ (recordOf (x), recordOf (y)) << c.what << ", style " << style << ", track " << ta;
                }
            }

    // The cases above do not compare the Input track itself; this shows that such tracks stay at
    // their defaults, even at full density.
    trv::Pattern p;
    const Cat inputs[8] = { Cat::Input, Cat::Input, Cat::Input, Cat::Input, Cat::Input, Cat::Input, Cat::Input, Cat::Input };
    trv::genBeat (p, inputs, 2, 1.0f, 5);
    EXPECT_EQ (recordOf (p), recordOf (trv::Pattern())) << "only Input tracks: a default pattern";
}

// Equal records need the clamp to come before the style shapes anything in the beat, the seed
// state included. Style 8 is the first one past the table and must act as 7.
TEST (BeatGenerator, StyleIsClampedIntoTheTable)
{
    struct Case { int given, used; };
    for (const Case c : { Case { -3, 0 }, Case { 8, 7 }, Case { 1000, 7 } })
    {
        trv::Pattern a, b;
        trv::genBeat (a, kRoles, c.given, 0.62f, 42);
        trv::genBeat (b, kRoles, c.used, 0.62f, 42);
        EXPECT_EQ (recordOf (a), recordOf (b)) << "style " << c.given;
    }
}

TEST (BeatGenerator, EveryBeatKeepsItsFieldRules)
{
    // These counters show that the sweep met each optional feature at least once; without them the
    // rules below would also pass if the generator never produced one.
    int lowered = 0, microSteps = 0, ratchets = 0;
    forEachBeat ({ 0.0f, 0.3f, 0.55f, 0.62f, 1.0f }, 60, [&] (const trv::Pattern& p, int style, float density) {
        ASSERT_EQ (p.length, 16);
        for (int t = 0; t < 8; ++t)
        {
            const auto& track = p.tracks[t];
            // One digit character per step: '0' marks a step that never plays, and '9' one that
            // keeps full chance and exact timing.
            const char* weights = trv::styleTab[style][kRowOfRole[t]];
            int hits = 0;
            for (int j = 0; j < 64; ++j)
            {
                const auto& s = track.steps[j];
                // The check for 16 comes first because the weights cover only 16 steps; the other
                // order would read past them.
                if (j >= 16 || weights[j] == '0')
                {
                    ASSERT_EQ (s.on, 0) << "style " << style << " track " << t << " step " << j;
                    continue;
                }
                hits += s.on;
                ASSERT_TRUE (s.vel >= 25 && s.vel <= 127);
                // Lowered chances must lie between 55 and 90, and only densities 0.62 and 1.0 of
                // this sweep may have them.
                if (s.chance != 100)
                {
                    ++lowered;
                    ASSERT_GT (density, 0.55f) << "no lowered chance at density 0.55 or below";
                    ASSERT_NE (weights[j], '9');
                    ASSERT_TRUE (s.chance >= 55 && s.chance <= 90);
                }
                if (s.micro != 0)
                {
                    ++microSteps;
                    ASSERT_EQ (style, 7) << "micro timing only in IDM";
                    ASSERT_NE (weights[j], '9');
                    ASSERT_TRUE (s.micro >= -10 && s.micro <= 10);
                }
                if (s.repeats != 1)
                {
                    ++ratchets;
                    ASSERT_TRUE (t == 2 && (style == 6 || style == 7)) << "ratchets only on the closed hat of Trap and IDM";
                    ASSERT_TRUE (s.repeats >= 2 && s.repeats <= 4 && (s.curve == 1 || s.curve == 2));
                }
                else
                {
                    ASSERT_EQ (s.curve, 0);
                }
                if (s.note != 0)
                {
                    ASSERT_EQ (t, 5) << "notes only on the chord row here";
                }
            }
            // This holds even at density 0, where a row could otherwise stay silent. A row with
            // only '0' weights would fail too, so each row used here needs a playable step.
            EXPECT_GE (hits, 1) << "every row with a weight plays at least once (rescue): style " << style << " track " << t;
            // Only style 7 shortens tracks: the closed hat to 14 steps and the two percussion-row
            // tracks to 12.
            const int wantLength = style == 7 && t == 2 ? 14 : (style == 7 && (t == 3 || t == 4) ? 12 : 16);
            ASSERT_EQ (track.length, wantLength);
        }
    });
    EXPECT_GT (lowered, 0);
    EXPECT_GT (microSteps, 0);
    EXPECT_GT (ratchets, 0);
}

// Bass and chord tracks alternate in the first four places, so the scale rule is checked for both
// roles and the root rule for two bass tracks in one beat. The kicks only fill the other tracks
// and are not examined.
TEST (BeatGenerator, BassNotesComeFromTheScaleAndTheDownbeatStaysAtRoot)
{
    const Cat roles[8] = { Cat::Bass, Cat::Chord, Cat::Bass, Cat::Chord, Cat::Kick, Cat::Kick, Cat::Kick, Cat::Kick };
    const std::vector<int> scale = { 0, 3, 5, 7, 10, 12, -2 };
    int downbeats = 0;
    for (int style = 0; style < trv::kNumStyles; ++style)
        for (unsigned seed = 0; seed < 80; ++seed)
        {
            trv::Pattern p;
            trv::genBeat (p, roles, style, 0.9f, seed);
            for (int t = 0; t < 4; ++t)
                for (int j = 0; j < 16; ++j)
                {
                    const auto& s = p.tracks[t].steps[j];
                    if (! s.on)
                        continue;
                    EXPECT_NE (std::find (scale.begin(), scale.end(), s.note), scale.end());
                    const bool bass = t == 0 || t == 2;
                    // Row 6 is the bass row. A style whose first bass weight is not '9' may start
                    // on another note, so it is left out of the root rule.
                    const bool accentedDownbeat = trv::styleTab[style][6][0] == '9';
                    if (bass && j == 0 && accentedDownbeat)
                    {
                        ++downbeats;
                        EXPECT_EQ (s.note, 0) << "style " << style << " seed " << seed;
                    }
                }
        }
    // Without this, the root rule would pass unnoticed if no style had an accented bass downbeat
    // that played.
    EXPECT_GT (downbeats, 0);
}
