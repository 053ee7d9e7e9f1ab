// Checks that the instruments sound as their names and roles say, measured from hits of the offline render:
// where their energy lies, how long they ring, their pitch, sweeps and bursts, and that every mutation plays.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/voices/GenVoice.h"
#include "engine/voices/HitAnalysis.h"
#include "model/VoicePatch.h"
#include "plugin/SampleData.h"

namespace
{
using trv::Cat;
constexpr double kRate = hit::kRate;

// A base-mutation hit and what is measured of it.
struct Measured
{
    std::vector<double> power; // over the hit, up to 60 dB below its loudest 10 ms
    double length60 = 0.0;     // seconds until then

    double centroid() const { return hit::centroidHz (power, kRate); }
    double below (double hz) const { return hit::shareBelow (power, hz, kRate); }
};

Measured measure (int inst)
{
    const auto x = hit::rendered (inst, 0, 0, 8 * (size_t) kRate);
    const size_t end = hit::lengthAbove (x, 60.0, kRate);
    return { hit::powerSpectrum (x, 0, std::max (end, (size_t) 4096)), (double) end / kRate };
}

// The power of a hit's spectrum from 100 ms on, where a sweep has settled.
std::vector<double> settledPower (const std::vector<float>& x)
{
    const size_t from = (size_t) (0.1 * kRate);
    return hit::powerSpectrum (x, from, from + 16384);
}

// A hit as the offline render plays it, with any macro values and an optional pool sample, up to where its
// voice went idle or `length` samples; `ended` tells whether it went idle.
std::vector<float> played (int inst, int mutation, const float macros[3], const trv::SampleData* sample,
                           size_t length, bool& ended)
{
    const trv::InstDef& def = trv::instrument (inst);
    trv::GenVoice voice;
    voice.rate = (float) kRate;
    voice.work.assign ((size_t) trv::GenVoice::kWorkSize, 0.0f);
    voice.trigger (def, trv::kVarGain[inst][mutation], 0, sample, 4242u);
    float controls[trv::kNumControls];
    float freqMul = 1.0f;
    trv::buildPatch (def, mutation, macros[0], macros[1], macros[2], controls, freqMul);
    std::vector<float> out;
    while (voice.active && out.size() < length)
    {
        float chunk[32] {};
        voice.setControls (controls, def.freq * freqMul, 1.0f, 0.0f, 0.0f, 120.0);
        voice.render (chunk, 32);
        out.insert (out.end(), chunk, chunk + 32);
    }
    ended = ! voice.active;
    return out;
}

bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

class InstrumentSound : public ::testing::Test
{
protected:
    omb::WavetableBank::Handle bank;
    juce::ScopedNoDenormals noDenormals;

    void SetUp() override { ASSERT_TRUE (hit::instrumentTablesBuilt()); }

    template <typename Check>
    static void forEachOfRole (Cat role, Check check)
    {
        int found = 0;
        for (int i = 0; i < trv::kNumInstruments; ++i)
            if (trv::instrument (i).cat == role)
            {
                ++found;
                check (i, trv::instrument (i).name);
            }
        EXPECT_GT (found, 0);
    }
};
} // namespace

TEST_F (InstrumentSound, EachRoleSitsInItsBandAndRingsAsLongAsItShould)
{
    struct Case
    {
        Cat role;
        const char* only;            // one instrument whose model sets its own bounds; null: the whole role
        double low200Min;            // share of the power below 200 Hz, at least
        double low500Min, low500Max; // share below 500 Hz
        double high2kMin;            // share above 2 kHz, at least
        double centroidMin, centroidMax;
        double lengthMin, lengthMax; // seconds down to -60 dB
    };
    const Case cases[] = {
        // kicks: nearly all low, a short body (the boom included)
        { Cat::Kick, nullptr, 0.8, 0.0, 1.0, 0.0, 0.0, 150.0, 0.1, 2.0 },
        // snares: a body and bright noise, short
        { Cat::Snare, nullptr, 0.0, 0.1, 0.85, 0.15, 800.0, 10000.0, 0.05, 0.6 },
        // claps: noise in the middle of the band
        { Cat::Clap, nullptr, 0.0, 0.0, 0.2, 0.2, 1000.0, 6000.0, 0.1, 1.0 },
        // hats: bright and short
        { Cat::Hat, nullptr, 0.0, 0.0, 0.1, 0.6, 4000.0, 22050.0, 0.01, 0.35 },
        // cymbals: bright and long
        { Cat::Cymbal, nullptr, 0.0, 0.0, 0.1, 0.6, 4000.0, 22050.0, 0.6, 6.0 },
        // toms: low but above the kicks
        { Cat::Tom, nullptr, 0.0, 0.7, 1.0, 0.0, 60.0, 600.0, 0.1, 1.2 },
        // percussion: short
        { Cat::Perc, nullptr, 0.0, 0.0, 1.0, 0.0, 0.0, 22050.0, 0.02, 1.2 },
        // bells ring on
        { Cat::Perc, "FM Bell", 0.0, 0.0, 1.0, 0.0, 0.0, 22050.0, 1.0, 6.0 },
        { Cat::Perc, "Bell Modal", 0.0, 0.0, 1.0, 0.0, 0.0, 22050.0, 1.0, 6.0 },
        // basses: their power in the low end
        { Cat::Bass, nullptr, 0.6, 0.85, 1.0, 0.0, 0.0, 400.0, 0.2, 2.0 },
    };
    const auto hasOwnCase = [&] (const char* name) {
        return std::any_of (std::begin (cases), std::end (cases),
                            [&] (const Case& c) { return c.only != nullptr && std::strcmp (c.only, name) == 0; });
    };
    for (const auto& c : cases)
        forEachOfRole (c.role, [&] (int inst, const char* name) {
            if (c.only == nullptr ? hasOwnCase (name) : std::strcmp (c.only, name) != 0)
                return;
            const auto m = measure (inst);
            EXPECT_GE (m.below (200.0), c.low200Min) << name;
            EXPECT_GE (m.below (500.0), c.low500Min) << name;
            EXPECT_LE (m.below (500.0), c.low500Max) << name;
            EXPECT_GE (1.0 - m.below (2000.0), c.high2kMin) << name;
            EXPECT_GE (m.centroid(), c.centroidMin) << name;
            EXPECT_LE (m.centroid(), c.centroidMax) << name;
            EXPECT_GE (m.length60, c.lengthMin) << name;
            EXPECT_LE (m.length60, c.lengthMax) << name;
        });
}

// The plate is bright as a cymbal from its sizzle of wires (high-passed at 6 kHz), yet it still rings as
// struck metal: past the strike most of its power lies in its modes, below 4 kHz, and it rings on.
TEST_F (InstrumentSound, ThePlateRingsUnderItsSizzle)
{
    const int inst = trv::findInstrument ("Plate");
    const auto x = hit::rendered (inst, 0, 0, 8 * (size_t) kRate);
    const size_t end = hit::lengthAbove (x, 60.0, kRate);
    EXPECT_GE ((double) end / kRate, 1.5);
    const auto tail = hit::powerSpectrum (x, (size_t) (0.5 * kRate), std::max (end, (size_t) kRate));
    EXPECT_GE (hit::shareBelow (tail, 4000.0, kRate), 0.5);
}

TEST_F (InstrumentSound, ChordsAndStabsAreTonal)
{
    // Power on the partials of half the base frequency (the sub-octave and every harmonic).
    forEachOfRole (Cat::Chord, [&] (int inst, const char* name) {
        const auto m = measure (inst);
        EXPECT_GE (hit::harmonicShare (m.power, trv::instrument (inst).freq / 2.0, kRate), 0.7) << name;
    });
}

// The component leading the octave around the base frequency is in tune, and it is one of the main parts of
// the sound: within 20 dB of the strongest component (a bass's sub-octave, a bell's hum, a pipe's or a
// string's overtones may lead).
TEST_F (InstrumentSound, PitchedInstrumentsPlayTheirBaseFrequency)
{
    struct Case
    {
        const char* name;
        double hz;
    };
    const Case cases[] = {
        { "Bass Analog", 55.0 }, { "VA Bass", 55.0 },     { "WT Bass", 55.0 },    { "FM Bass", 55.0 },
        { "Pluck", 110.0 },      { "Marimba", 220.0 },    { "Tube", 130.0 },      { "FM Bell", 440.0 },
        { "Bell Modal", 440.0 }, { "Tom Analog", 110.0 }, { "FM Tom", 120.0 },    { "Drum Modal", 110.0 },
    };
    for (const auto& c : cases)
    {
        const int inst = trv::findInstrument (c.name);
        ASSERT_GE (inst, 0) << c.name;
        const auto power = settledPower (hit::rendered (inst, 0, 0, 2 * (size_t) kRate));
        const auto lead = hit::strongest (power, kRate, c.hz / std::sqrt (2.0), c.hz * std::sqrt (2.0));
        EXPECT_NEAR (lead.hz, c.hz, 0.03 * c.hz) << c.name;
        EXPECT_GE (lead.power, hit::strongest (power, kRate, 20.0, 10000.0).power / 100.0) << c.name;
    }
}

TEST_F (InstrumentSound, KicksAndTomsSweepDownIntoTheirPitch)
{
    struct Case
    {
        Cat role;
        double firstCycleOverSettled; // the first cycle's frequency over the settled pitch, at least
    };
    const Case cases[] = { { Cat::Kick, 1.8 }, { Cat::Tom, 1.2 } };
    for (const auto& c : cases)
        forEachOfRole (c.role, [&] (int inst, const char* name) {
            const auto x = hit::rendered (inst, 0, 0, (size_t) kRate);
            const double settled = hit::strongest (settledPower (x), kRate, 20.0, 1000.0).hz;
            ASSERT_GT (settled, 0.0) << name;
            EXPECT_GE (hit::firstCycleHz (x, kRate) / settled, c.firstCycleOverSettled) << name;
        });
}

TEST_F (InstrumentSound, ClapsComeInBursts)
{
    forEachOfRole (Cat::Clap, [&] (int inst, const char* name) {
        EXPECT_GE (hit::attacks (hit::rendered (inst, 0, 0, (size_t) kRate), 0.1, kRate), 3) << name;
    });
}

// Every mutation of every instrument with a voice plays an audible, finite hit from the offline render
// (the sample instruments, which it renders nothing for, from a pool sample); with the macros at either end
// too, each stays finite and bounded, and all but the sample instruments (which end at their release) go idle.
TEST_F (InstrumentSound, EveryMutationPlaysAFiniteAudibleHit)
{
    trv::SampleData sample;
    sample.rate = kRate;
    sample.data.resize ((size_t) kRate);
    for (size_t i = 0; i < sample.data.size(); ++i)
    {
        const double t = (double) i / kRate;
        sample.data[i] = (float) (0.8 * std::exp (-t) * std::sin (2.0 * M_PI * 220.0 * t));
    }

    constexpr size_t kLength = 30 * (size_t) kRate;
    for (int inst = 0; inst < trv::kNumInstruments; ++inst)
    {
        const trv::InstDef& def = trv::instrument (inst);
        if (def.engine == trv::Engine::Input)
            continue;
        const bool sampled = def.engine == trv::Engine::Sample;
        const float defaults[3] = { def.macros[0].def, def.macros[1].def, def.macros[2].def };
        for (int mutation = 0; mutation < trv::kNumMutations; ++mutation)
        {
            const std::string what = std::string (def.name) + " " + trv::mutationName (def.engine, mutation);
            bool ended = false;
            const auto x = sampled ? played (inst, mutation, defaults, &sample, 2 * (size_t) kRate, ended)
                                   : hit::rendered (inst, mutation, 0, 2 * (size_t) kRate);
            EXPECT_TRUE (allFinite (x)) << what;
            EXPECT_GT (hit::peakOf (x), 0.1f) << what << " is hardly audible";

            for (const float end : { 0.0f, 1.0f })
            {
                const float macros[3] = { end, end, end };
                const auto y = played (inst, mutation, macros, sampled ? &sample : nullptr, kLength, ended);
                EXPECT_TRUE (allFinite (y)) << what << " macros at " << end;
                EXPECT_LT (hit::peakOf (y), 8.0f) << what << " macros at " << end;
                if (! sampled)
                {
                    EXPECT_TRUE (ended) << what << " macros at " << end << " still sounds after 30 s";
                }
            }
        }
    }
}
