// The factory samples: what slots 0 to 2 hold after construction, their content, onsets and determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "model/Instruments.h"
#include "plugin/FakeHost.h"
#include "plugin/TempFolders.h"

namespace
{
// Rebuilds the expected audio from plain hit tables and holds a freshly constructed processor to
// it. breakHits feeds expectedSamples, whose hits go through the engine's own renderHit and are
// compared sample by sample with the pool. The two timing tests work on onset positions instead:
// nearestOf matches them to hits, once on the stored sample and once on sampler output at another
// rate. Each test makes its TempHome before the processor, so the home exists when the constructor
// runs and outlives the processor.
struct Hit
{
    // Start in samples at 44.1 kHz. Hits may share an offset, as the three layers of Factory Hit
    // do at 0.
    int offset;
    const char* instrument;
    int mutation;
    float pitch, decay, level;
};

// The break written out hit by hit from its sixteenths, independently of the pattern strings.
std::vector<Hit> breakHits()
{
    struct Lane
    {
        std::set<int> sixteenths;
        const char* instrument;
        int mutation;
        // The level follows the sixteenth's parity: the first hat lane plays 4 at 0.45 and 5 at
        // 0.25.
        float pitch, decay, even, odd;
    };
    const Lane lanes[] = {
        { { 0, 6, 10, 16, 22, 26, 29 }, "Kick Punch", 0, 0.0f, 0.45f, 0.9f, 0.9f },
        { { 4, 12, 20, 28, 31 }, "Snare Crisp", 0, 0.0f, 0.5f, 0.8f, 0.8f },
        { { 7, 15, 23, 30 }, "Snare Crisp", 2, 2.0f, 0.35f, 0.25f, 0.25f },
        { { 0, 2, 4, 5, 6, 8, 10, 12, 14, 15, 16, 18, 20, 21, 22, 24, 26, 28, 30 }, "Hat Analog", 0, 0.0f, 0.3f,
          0.45f, 0.25f },
        { { 29 }, "Hat Analog", 11, 0.0f, 0.6f, 0.4f, 0.4f },
    };
    std::vector<Hit> hits;
    // A sixteenth is 5512 samples and odd ones come 787 later: 4 starts at 22048, 5 at 27560 + 787
    // = 28347. Going through the sixteenths first and the lanes second also fixes the order in
    // which hits are mixed, and float sums can depend on it.
    for (int i = 0; i < 32; ++i)
        for (const auto& lane : lanes)
            if (lane.sixteenths.count (i) != 0)
                hits.push_back ({ 5512 * i + (i % 2 == 1 ? 787 : 0), lane.instrument, lane.mutation, lane.pitch,
                                  lane.decay, i % 2 == 1 ? lane.odd : lane.even });
    return hits;
}

struct Expected
{
    int slot;
    const char* name;
    const char* path;
    size_t length;
    std::vector<Hit> hits;
};

// At 44.1 kHz the lengths are 4, 0.8 and 2 seconds, and the loop's four hits start half a second
// apart.
std::vector<Expected> expectedSamples()
{
    return {
        { 0, "Factory Break", "factory:0", 176400, breakHits() },
        { 1, "Factory Hit", "factory:1", 35280,
          { { 0, "Snare Crisp", 3, -2.0f, 0.55f, 0.8f }, { 0, "Clap Analog", 0, 0.0f, 0.5f, 0.7f },
            { 0, "Tom Analog", 0, 5.0f, 0.4f, 0.4f } } },
        { 2, "Factory Stab Loop", "factory:2", 88200,
          { { 0, "Chords", 0, 0.0f, 0.75f, 0.7f }, { 22050, "Chords", 0, 3.0f, 0.7f, 0.6f },
            { 44100, "Chords", 0, -2.0f, 0.75f, 0.7f }, { 66150, "Pluck", 0, 12.0f, 0.6f, 0.6f } } },
    };
}

// The member of a non-empty set closest to x.
int nearestOf (const std::set<int>& values, int x)
{
    // The first value not below x. If that is the smallest of all, there is no earlier one to
    // compare with.
    const auto after = values.lower_bound (x);
    if (after == values.begin())
        return *after;
    const int before = *std::prev (after);
    // The end check comes first because end must not be dereferenced. A tie goes to the earlier
    // value: with 0 and 10, x = 5 gives 0.
    return after != values.end() && *after - x < x - before ? *after : before;
}

float peakOf (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}
} // namespace

TEST (FactorySamples, SlotsZeroToTwoHoldTheThreeRendersAndNothingElse)
{
    TempHome home;
    TarvikProcessor p;
    for (const auto& e : expectedSamples())
    {
        ASSERT_NE (p.pool[(size_t) e.slot], nullptr) << e.name;
        const auto& s = *p.pool[(size_t) e.slot];
        EXPECT_EQ (s.name, e.name);
        EXPECT_EQ (s.path, e.path);
        EXPECT_EQ (s.rate, 44100.0) << e.name;
        EXPECT_EQ (s.data.size(), e.length) << e.name;
        EXPECT_NEAR (peakOf (s.data), 0.9f, 1e-6f) << e.name;
        // The analysis is run again on a copy, which shows that the stored onsets belong to the
        // final, normalised data.
        trv::SampleData analysed = s;
        analysed.findOnsets();
        EXPECT_EQ (s.onsets, analysed.onsets) << e.name;
    }
    for (int slot = 0; slot < trv::DrumEngine::kPoolSlots; ++slot)
    {
        EXPECT_EQ (p.pool[(size_t) slot] == nullptr, slot >= 3) << "slot " << slot;
        // The engine holds a plain pointer to what the processor's pool owns, so both must change
        // together. For empty slots both are null.
        EXPECT_EQ (p.engine.pool[slot], p.pool[(size_t) slot].get()) << "slot " << slot;
    }
    // Filling empty slots replaces nothing.
    EXPECT_TRUE (p.retiredSamples.empty());
    EXPECT_FALSE (p.engine.stopVoices.load());
}

TEST (FactorySamples, EachIsItsHitsNormalisedToPointNine)
{
    juce::ScopedNoDenormals noDenormals;
    TempHome home;
    TarvikProcessor p;
    for (const auto& e : expectedSamples())
    {
        std::vector<float> render (e.length, 0.0f);
        for (const auto& h : e.hits)
            trv::DrumEngine::renderHit (render, h.offset, h.instrument, h.mutation, h.pitch, h.decay, h.level);
        // The floor keeps a silent render from dividing by zero.
        const float gain = 0.9f / std::max (0.0001f, peakOf (render));
        for (float& x : render)
            x *= gain;
        // The vectors are compared exactly, with no tolerance, so the hit order and the gain
        // arithmetic above must match the processor's.
        EXPECT_EQ (p.pool[(size_t) e.slot]->data, render) << e.name;
    }
}

TEST (FactorySamples, TheBreaksOnsetsLandOnItsHits)
{
    TempHome home;
    TarvikProcessor p;
    const auto& onsets = p.pool[0]->onsets;
    std::set<int> starts;
    for (const auto& h : breakHits())
        starts.insert (h.offset);
    ASSERT_EQ (*starts.rbegin(), 171659) << "the last sixteenth";

    // An onset is the start of the analysis window a hit starts in, or of the next one.
    constexpr int window = 176;
    std::set<int> found;
    // The first onset is left out, so the loop covers only those after it.
    for (size_t k = 1; k < onsets.size(); ++k)
    {
        const int o = onsets[k];
        const int nearest = nearestOf (starts, o);
        // Up to 176 samples either way pass. Neighbouring sixteenths are at least 4725 apart, so
        // the nearest hit is never in doubt.
        EXPECT_LT (std::abs (o - nearest), window + 1) << "onset " << o << ", nearest hit at " << nearest;
        // Several onsets near one hit collapse into a single entry.
        found.insert (nearest);
    }
    // Every kick and loud snare after the start stands out of the hats.
    for (int i : { 4, 6, 10, 12, 16, 20, 22, 26, 28, 29, 31 })
    {
        EXPECT_EQ (found.count (5512 * i + (i % 2 == 1 ? 787 : 0)), 1u) << "sixteenth " << i;
    }
}

TEST (FactorySamples, EveryConstructionRendersTheSameSamples)
{
    TempHome home;
    TarvikProcessor first, second;
    for (int slot = 0; slot < 3; ++slot)
    {
        EXPECT_NE (first.pool[(size_t) slot], second.pool[(size_t) slot]) << "each processor renders its own";
        EXPECT_EQ (first.pool[(size_t) slot]->data, second.pool[(size_t) slot]->data) << "slot " << slot;
        EXPECT_EQ (first.pool[(size_t) slot]->onsets, second.pool[(size_t) slot]->onsets) << "slot " << slot;
    }
}

// Track 1 plays "Sampler" on slot 0 once at 48 kHz: the output's onsets are the break's hits, moved to
// the host rate.
TEST (FactorySamples, ASamplerTrackOnSlotZeroPlaysTheBreakInTime)
{
    juce::ScopedNoDenormals noDenormals;
    TempHome home;
    TarvikProcessor p;
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    FakeHost host (p, rate, block);
    host.head.playing = false;
    host.head.bpm = 120.0;
    // Takes a plain value such as an instrument index, since the parameter itself expects 0 to 1.
    auto set = [] (juce::RangedAudioParameter* param, float plain) {
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    };
    const int sampler = trv::findInstrument ("Sampler");
    set (p.trackParams[0][trv::TrackParam::inst], (float) sampler);
    // The macros at the Sampler's own defaults: the whole sample from its start, no lo-fi.
    for (int m = 0; m < 3; ++m)
        set (p.trackParams[0][trv::TrackParam::a + m], trv::instrument (sampler).macros[m].def);
    set (p.trackParams[0][trv::TrackParam::sample], 0.0f);
    set (p.trackParams[0][trv::TrackParam::decay], 1.0f);
    host.prepare (block);

    p.engine.playMask = 1;
    std::vector<float> out;
    // 201600 samples in blocks of 480 make 420 blocks, 0.2 seconds more than the break lasts.
    for (int b = 0; b < (int) (4.2 * rate) / block; ++b)
    {
        // Each call clears and refills the same buffer, so the left channel is copied out before
        // the next one.
        host.block (block);
        out.insert (out.end(), host.buffer.getReadPointer (0), host.buffer.getReadPointer (0) + block);
    }
    // A second trigger would lay another copy of the break over the first and add onsets of its
    // own.
    ASSERT_EQ (p.engine.hitCount[0].load(), 1);
    float loudest = 0.0f;
    for (float x : out)
        loudest = std::max (loudest, std::abs (x));
    ASSERT_GT (loudest, 0.01f);

    trv::SampleData played;
    played.data = out;
    // Must be set before findOnsets, whose window length depends on the rate.
    played.rate = rate;
    played.findOnsets();
    std::set<int> starts;
    // For example, 22048 becomes 23997.8 and rounds to 23998.
    for (const auto& h : breakHits())
        starts.insert ((int) std::lround (h.offset * rate / 44100.0));

    constexpr int window = 192; // the analysis window at 48 kHz
    std::set<int> found;
    for (size_t k = 1; k < played.onsets.size(); ++k)
    {
        const int o = played.onsets[k];
        const int nearest = nearestOf (starts, o);
        EXPECT_LT (std::abs (o - nearest), window + 1) << "onset " << o << ", nearest hit at " << nearest;
        found.insert (nearest);
    }
    for (int i : { 4, 6, 10, 12, 16, 20, 22, 26, 28, 29, 31 })
    {
        // Uses the same formula and rounding as the starts above, because count looks for the
        // exact integer.
        const int at = (int) std::lround ((5512 * i + (i % 2 == 1 ? 787 : 0)) * rate / 44100.0);
        EXPECT_EQ (found.count (at), 1u) << "sixteenth " << i;
    }
}
