// Measures every instrument's mutations from rendered hits and checks that the level table evens them out;
// with KORVANE_PRINT_VARGAIN=1 it prints the table the measurement asks for (tools/make-vargain-table.sh).
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/voices/HitAnalysis.h"
#include "model/VoicePatch.h"

namespace
{
using trv::Cat;
using trv::kNumInstruments;
using trv::kNumMutations;
using trv::kVarGain;
using Row = std::array<double, kNumMutations>;

constexpr int kSeeds = 7;                            // hits per mutation, each seeded by its own offset
constexpr size_t kHitLength = 3 * (size_t) hit::kRate; // every hit peaks well inside this
constexpr double kLowest = 0.058, kHighest = 3.536;  // the range of the level factors

// Rows the table takes as they are. The first four set the target peaks of their roles; the sample and input
// instruments play their material at 1.
const char* const kGivenRows[] = { "Kick Analog", "Clap Analog", "Plate", "Tube",
                                   "Sampler",     "Slicer",      "Stretch", "Audio Input" };
const char* const kRoleSetters[] = { "Kick Analog", "Clap Analog", "Plate", "Tube" };

// The roles no given row speaks for, at a share of the kick's target peak: snares and toms near the kick,
// basses a little under it, chords lower, hats (and shakers) lowest.
struct RoleShare
{
    Cat role;
    double ofKick;
};
const RoleShare kRoleShares[] = {
    { Cat::Snare, 0.95 }, { Cat::Tom, 0.9 }, { Cat::Bass, 0.9 }, { Cat::Chord, 0.6 }, { Cat::Hat, 0.55 },
};

bool isGiven (int inst)
{
    for (const char* name : kGivenRows)
        if (trv::findInstrument (name) == inst)
            return true;
    return false;
}

bool hasVoice (int inst)
{
    const auto kind = trv::instrument (inst).engine;
    return kind != trv::Engine::Sample && kind != trv::Engine::Input;
}

// The hit's peak at level 1, decay 0.5, pitch 0 and the macro defaults, before the level factor: the median
// over kSeeds hits, so that the noise of one seed does not set it.
double rawPeak (int inst, int mutation)
{
    std::vector<double> peaks;
    for (int seed = 0; seed < kSeeds; ++seed)
        peaks.push_back ((double) hit::peakOf (hit::rendered (inst, mutation, seed, kHitLength))
                         / (double) kVarGain[inst][mutation]);
    std::nth_element (peaks.begin(), peaks.begin() + kSeeds / 2, peaks.end());
    return peaks[kSeeds / 2];
}

double median (Row r)
{
    std::nth_element (r.begin(), r.begin() + kNumMutations / 2, r.end());
    return r[kNumMutations / 2];
}

double spreadDb (const Row& levelled)
{
    const auto [lo, hi] = std::minmax_element (levelled.begin(), levelled.end());
    return 20.0 * std::log10 (*hi / *lo);
}

Row levelledBy (const Row& raw, const float* factors)
{
    Row r;
    for (int m = 0; m < kNumMutations; ++m)
        r[(size_t) m] = raw[(size_t) m] * (double) factors[m];
    return r;
}

void printRow (int inst, const float* factors)
{
    std::string line = "    {";
    for (int m = 0; m < kNumMutations; ++m)
    {
        char cell[16];
        std::snprintf (cell, sizeof (cell), " %.3f%s", (double) factors[m], m + 1 < kNumMutations ? "," : "");
        line += cell;
    }
    char tail[64];
    std::snprintf (tail, sizeof (tail), " }, // %2d %s", inst, trv::instrument (inst).name);
    std::printf ("%s%s\n", line.c_str(), tail);
}
} // namespace

TEST (VarGain, RowsLevelEveryMutation)
{
    juce::ScopedNoDenormals noDenormals;
    omb::WavetableBank::Handle bank;
    ASSERT_TRUE (hit::instrumentTablesBuilt());

    std::array<Row, kNumInstruments> raw {};
    for (int i = 0; i < kNumInstruments; ++i)
        if (hasVoice (i))
            for (int m = 0; m < kNumMutations; ++m)
            {
                raw[(size_t) i][(size_t) m] = rawPeak (i, m);
                ASSERT_GT (raw[(size_t) i][(size_t) m], 1e-3) << trv::instrument (i).name << " mutation " << m;
            }

    // The given rows were made by the same measure: each sets its role's target, the median of its levelled
    // peaks.
    std::array<double, (size_t) Cat::Input + 1> target {};
    for (const char* name : kRoleSetters)
    {
        const int i = trv::findInstrument (name);
        target[(size_t) trv::instrument (i).cat] = median (levelledBy (raw[(size_t) i], kVarGain[i]));
    }
    for (const auto& share : kRoleShares)
        target[(size_t) share.role] = target[(size_t) Cat::Kick] * share.ofKick;

    const bool print = std::getenv ("KORVANE_PRINT_VARGAIN") != nullptr
                       && std::strcmp (std::getenv ("KORVANE_PRINT_VARGAIN"), "1") == 0;
    for (int i = 0; i < kNumInstruments; ++i)
    {
        const trv::InstDef& def = trv::instrument (i);
        float wanted[kNumMutations];
        for (int m = 0; m < kNumMutations; ++m)
            wanted[m] = ! hasVoice (i) || isGiven (i)
                            ? kVarGain[i][m]
                            : (float) (std::round (target[(size_t) def.cat] / raw[(size_t) i][(size_t) m] * 1000.0)
                                       / 1000.0);
        if (print)
            printRow (i, wanted);
        if (! hasVoice (i))
            continue;

        const double spread = spreadDb (levelledBy (raw[(size_t) i], kVarGain[i]));
        if (print)
            std::printf ("# %2d %-14s target %.3f, levelled spread %.2f dB\n", i, def.name, target[(size_t) def.cat],
                         spread);
        // The given rows were not measured from these patches: the clap's and the bright plate's even out
        // their mutations to within about 2 dB.
        EXPECT_LT (spread, isGiven (i) ? 2.5 : 0.5) << def.name;
        if (isGiven (i))
            continue;
        for (int m = 0; m < kNumMutations; ++m)
        {
            EXPECT_NEAR (kVarGain[i][m] / wanted[m], 1.0f, 0.02f) << def.name << " mutation " << m;
            EXPECT_GE (wanted[m], kLowest) << def.name << " mutation " << m << ": its patch is too loud";
            EXPECT_LE (wanted[m], kHighest) << def.name << " mutation " << m << ": its patch is too quiet";
        }
    }
}
