// Checks the Sample voice through its output: regions and fades, slices, stretch timing, crush, drive, safety.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>
#include "engine/dsp/Saturator.h"
#include "engine/voices/VoiceProbe.h"
#include "plugin/SampleData.h"

namespace
{
using probe::Feed;
using Slots = std::initializer_list<std::pair<int, float>>;

constexpr float kRate = 48000.0f;
constexpr float kBase = 261.63f; // the instrument's base frequency; feeding it plays the sample at its own rate
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Controls of a hit over its whole region that neither decays nor bends: length 1, ampDec above 24 s, no
// pitch envelope.
Feed feedOf (Slots slots, float freq = kBase)
{
    Feed f;
    f.freq = freq;
    f.ctrl[2] = 1.0f;
    f.ctrl[12] = 30.0f;
    for (auto [slot, value] : slots)
        f.ctrl[slot] = value;
    return f;
}

trv::SampleData sampleOf (int frames, double rate, const std::function<float (int)>& value)
{
    trv::SampleData s;
    s.rate = rate;
    s.data.resize ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        s.data[(size_t) i] = value (i);
    return s;
}

// Frame i holds (i + 1) / 65536, exactly: a played value names the frame it came from.
trv::SampleData rampOf (int frames, double rate = kRate)
{
    return sampleOf (frames, rate, [] (int i) { return (float) (i + 1) / 65536.0f; });
}

std::vector<float> play (const trv::SampleData* s, const Feed& feed, int samples, int note = 0,
                         trv::GenVoice* keep = nullptr, float rate = kRate, float baseFreq = kBase)
{
    const trv::InstDef inst = probe::makeInst (trv::Engine::Sample, baseFreq);
    auto v = probe::started (inst, rate, 1, 1.0f, s, note);
    auto out = probe::run (v, feed, samples);
    if (keep != nullptr)
        *keep = v;
    return out;
}

// One past the last non-zero sample.
int soundingLength (const std::vector<float>& out)
{
    for (size_t i = out.size(); i > 0; --i)
        if (out[i - 1] != 0.0f)
            return (int) i;
    return 0;
}

// The frame of a ramp fixture played at output sample j, past the fade-in.
int frameAt (const std::vector<float>& out, size_t j) { return (int) std::lround (out[j] * 65536.0f) - 1; }

// The gain of the 48-frame edge fade for a frame m frames from the nearer edge.
float edgeFade (double m) { return m < 48.0 ? (float) std::max (m / 48.0, 0.0) : 1.0f; }

// Longest run of equal samples in out[from, to).
int longestRun (const std::vector<float>& out, size_t from, size_t to)
{
    int best = 0, run = 0;
    for (size_t i = from; i < to; ++i)
    {
        run = (i > from && out[i] == out[i - 1]) ? run + 1 : 1;
        best = std::max (best, run);
    }
    return best;
}
} // namespace

TEST (SampleVoice, SamplerPlaysItsRegionFadingAtBothEdgesAndStopsAtItsEnd)
{
    juce::ScopedNoDenormals noDenormals;
    const auto ramp = rampOf (48000);
    struct Case { float start, length; bool reverse; int lo, hi; };
    const Case cases[] = {
        { 0.5f, 0.5f, false, 24000, 36000 },
        { 0.5f, 0.5f, true, 24000, 36000 },   // from 35999 down to 24000
        { 0.0f, 1.0f, false, 0, 48000 },
        { 0.25f, 0.125f, false, 12000, 16500 },
        { 0.25f, 0.125f, true, 12000, 16500 },
        { 0.999f, 0.0f, false, 47952, 47954 }, // 0.24 frames widened to 2
        { 2.0f, 9.0f, false, 47952, 48000 },  // start held to 0.999, length to 1
    };
    for (const auto& c : cases)
    {
        trv::GenVoice v;
        const auto out = play (&ramp, feedOf ({ { 1, c.start }, { 2, c.length }, { 3, c.reverse ? 1.0f : 0.0f } }),
                               50000, 0, &v);
        const int frames = c.hi - c.lo;
        float worst = 0.0f;
        for (int j = 0; j < frames; ++j)
        {
            const int frame = c.reverse ? c.hi - 1 - j : c.lo + j;
            const float expected = ramp.data[(size_t) frame] * edgeFade (std::min (c.hi - frame, frame - c.lo));
            worst = std::max (worst, std::abs (out[(size_t) j] - expected));
        }
        EXPECT_LT (worst, 1e-7f) << c.start << " " << c.length << (c.reverse ? " reversed" : "");
        EXPECT_EQ (soundingLength (out), c.reverse ? frames - 1 : frames) << "the region's far edge fades to 0";
        EXPECT_FALSE (v.active) << c.start << " " << c.length;
    }
}

TEST (SampleVoice, LoopingSamplerWrapsAroundItsRegion)
{
    juce::ScopedNoDenormals noDenormals;
    const auto ramp = rampOf (48000);
    for (bool reverse : { false, true })
    {
        const Feed once = feedOf ({ { 1, 0.5f }, { 2, 0.5f }, { 3, reverse ? 1.0f : 0.0f } });
        Feed looped = once;
        looped.ctrl[8] = 1.0f;
        trv::GenVoice v;
        const auto out = play (&ramp, looped, 40000, 0, &v);
        const auto single = play (&ramp, once, 12000);
        for (size_t j = 0; j < 40000; ++j)
            ASSERT_EQ (out[j], single[j % 12000]) << (reverse ? "reversed, " : "") << "sample " << j;
        EXPECT_TRUE (v.active);
    }
}

TEST (SampleVoice, AmplitudeDecayStopsAboveTwentyFourSecondsAndTheRegionStillEnds)
{
    juce::ScopedNoDenormals noDenormals;
    const auto ramp = rampOf (48000);
    struct Case { float ampDec, decayScale; bool decays; int endFrom, endTo; };
    const Case cases[] = {
        { 30.0f, 1.0f, false, 12000, 12000 },
        { 15.0f, 2.0f, false, 12000, 12000 },  // the scaled time counts
        { 24.1f, 1.0f, false, 12000, 12000 },
        { 12.0f, 2.0f, true, 12000, 12000 },   // exactly 24 s still decays
        { 4.0f, 1.0f, true, 12000, 12000 },
        { 0.01f, 1.0f, true, 640, 672 },       // 80 dB down after 640 samples: idle by the end of that chunk
    };
    for (const auto& c : cases)
    {
        Feed feed = feedOf ({ { 1, 0.5f }, { 2, 0.5f } });
        feed.ctrl[12] = c.ampDec;
        feed.decayScale = c.decayScale;
        trv::GenVoice v;
        const auto out = play (&ramp, feed, 14000, 0, &v);
        const float ratio = out[500] / ramp.data[24500];
        if (c.decays)
            EXPECT_LT (ratio, 1.0f) << c.ampDec << " x " << c.decayScale;
        else
            EXPECT_EQ (ratio, 1.0f) << c.ampDec << " x " << c.decayScale;
        EXPECT_GE (soundingLength (out), c.endFrom) << c.ampDec << " x " << c.decayScale;
        EXPECT_LE (soundingLength (out), c.endTo) << c.ampDec << " x " << c.decayScale;
        EXPECT_FALSE (v.active);
    }
}

TEST (SampleVoice, SlicerPicksItsSliceByControlAndNoteWrappingBothWays)
{
    juce::ScopedNoDenormals noDenormals;
    auto ramp = rampOf (48000);
    ramp.onsets = { 0, 10000, 30000 };
    auto noOnsets = rampOf (48000);
    noOnsets.onsets.clear();
    struct Case { const trv::SampleData* sample; float slices, slice, length; int note; int lo, frames; };
    const Case cases[] = {
        { &ramp, 3, 0.5f, 1, 3, 42000, 6000 },   // 8 slices: round (7 x 0.5) + 3 = 7
        { &ramp, 3, 0.5f, 1, 4, 0, 6000 },       // wraps to slice 0
        { &ramp, 3, 0.5f, 1, -5, 42000, 6000 },  // and downwards to 7
        { &ramp, 3, 0.5f, 1, 0, 24000, 6000 },
        { &ramp, 3, 0.0f, 1, -1, 42000, 6000 },
        { &ramp, 3, 0.5f, 0.5f, 3, 42000, 3000 }, // length shortens the slice
        { &ramp, 1, 1.0f, 1, 0, 24000, 24000 },  // 2 slices
        { &ramp, 6, 0.0f, 1, 63, 47250, 750 },   // 64 slices
        { &ramp, 99, 0.0f, 1, 1, 750, 750 },     // 6 or more: 64
        { &ramp, 0, 0.0f, 1, 0, 0, 10000 },      // the onsets 0, 10000, 30000
        { &ramp, 0, 0.5f, 1, 0, 10000, 20000 },
        { &ramp, 0, 1.0f, 1, 0, 30000, 18000 },  // the last slice runs to the end
        { &ramp, 0, 1.0f, 1, 1, 0, 10000 },
        { &ramp, -2, 0.0f, 1, -1, 30000, 18000 },
        { &noOnsets, 0, 0.7f, 1, 5, 0, 48000 },  // no onsets: one slice over the whole sample
        { &noOnsets, 0, 0.7f, 0.25f, -3, 0, 12000 },
    };
    for (const auto& c : cases)
    {
        const auto out = play (c.sample, feedOf ({ { 0, 1.0f }, { 2, c.length }, { 4, c.slice }, { 5, c.slices } }),
                               50000, c.note);
        EXPECT_EQ (frameAt (out, 100) - 100, c.lo) << c.slices << " " << c.slice << " note " << c.note;
        EXPECT_EQ (soundingLength (out), c.frames) << c.slices << " " << c.slice << " note " << c.note;
    }
}

TEST (SampleVoice, StretchFitsTheSampleToTheTempoAtItsOwnPitch)
{
    juce::ScopedNoDenormals noDenormals;
    // Two seconds of a 112-frame sine, louder over its last eighth. With grain 1 the two grains start
    // 2688 frames apart, a whole number of periods at each speed below, so they meet in phase and the
    // zero crossings count the pitch exactly.
    const auto sine = sampleOf (96000, kRate, [] (int i) {
        return (i < 84000 ? 0.5f : 1.0f) * (float) std::sin (2.0 * M_PI * i / 112.0);
    });
    const double hz = kRate / 112.0;
    struct Case { double bpm; float speed; float freqRatio, pitchEnvAmt; double seconds, pitch; };
    const Case cases[] = {
        { 120, 2, 1, 0, 2.0, hz },           // 4 beats
        { 100, 2, 1, 0, 2.4, hz },           // 3.33 beats: still 4
        { 90, 2, 1, 0, 4.0 / 3.0, hz },      // exactly 3 beats: 2
        { 60, 2, 1, 0, 2.0, hz },            // 2 beats
        { 180, 2, 1, 0, 4.0 / 3.0, hz },     // 6 beats: 4
        { 120, 3, 1, 0, 1.0, hz },           // speed x 2
        { 120, 1, 1, 0, 4.0, hz },           // speed x 0.5
        { 120, 2, 2, 0, 2.0, 2 * hz },       // the note moves the pitch, not the time
        { 120, 2, 1, 12, 2.0, 2 * hz },      // and so does the pitch envelope
    };
    for (const auto& c : cases)
    {
        Feed feed = feedOf ({ { 0, 2.0f }, { 6, c.speed }, { 7, 1.0f }, { 9, c.pitchEnvAmt }, { 10, 1.0e6f } },
                            kBase * c.freqRatio);
        feed.bpm = c.bpm;
        const int total = (int) (c.seconds * kRate) + 4800;
        const auto out = play (&sine, feed, total);
        EXPECT_NEAR (soundingLength (out) / kRate, c.seconds, 2.0 / kRate) << c.bpm << " bpm, speed " << c.speed;

        // The head meets the loud part after 7/8 of the time. A grain reads from where the head was when it
        // started, at the played pitch: half a grain (2688 frames at pitch 1) ahead of the head on average,
        // less the head's own advance, give or take a quarter grain with the grains' phase.
        const double v = 96000.0 / (c.seconds * kRate);
        const double r = c.freqRatio * (c.pitchEnvAmt != 0 ? 2.0 : 1.0);
        const double expectedLoud = (84000.0 - 2688.0 * (r - v)) / v;
        size_t loud = 0;
        while (loud < out.size() && std::abs (out[loud]) < 0.75f)
            ++loud;
        EXPECT_NEAR ((double) loud, expectedLoud, (1344.0 * std::abs (r - v) + 240.0) / v)
            << c.bpm << " bpm, speed " << c.speed;

        const auto quiet = (size_t) (0.1 * c.seconds * kRate);
        EXPECT_NEAR (probe::zeroCrossingHz (out, quiet, (size_t) (0.6 * c.seconds * kRate), kRate), c.pitch,
                     c.pitch * 1e-3)
            << c.bpm << " bpm, speed " << c.speed;
    }
}

TEST (SampleVoice, StretchLoopsOrRunsBackwardsOverTheWholeSample)
{
    juce::ScopedNoDenormals noDenormals;
    const auto sine = sampleOf (96000, kRate, [] (int i) { return (float) std::sin (2.0 * M_PI * i / 112.0); });
    struct Case { float start; bool reverse, loop; int sounding; bool active; };
    const Case cases[] = {
        { 0.0f, false, true, 150000, true },
        { 0.5f, false, false, 48000, false },  // starts half way
        { 0.0f, true, false, 96000, false },   // from the last frame down to 0
        { 0.5f, true, false, 96000, false },   // reversed the head always starts at the last frame
    };
    for (const auto& c : cases)
    {
        Feed feed = feedOf ({ { 0, 2.0f }, { 1, c.start }, { 3, c.reverse ? 1.0f : 0.0f }, { 6, 2.0f },
                              { 7, 0.5f }, { 8, c.loop ? 1.0f : 0.0f } });
        trv::GenVoice v;
        const auto out = play (&sine, feed, 150000, 0, &v);
        EXPECT_NEAR (soundingLength (out), c.sounding, 2) << c.start << (c.reverse ? " reversed" : "");
        EXPECT_EQ (v.active, c.active) << c.start << (c.reverse ? " reversed" : "");
    }
}

TEST (SampleVoice, CrushHoldsSamplesAtTheRateStepOnItsLevels)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float crush, rate; };
    const Case cases[] = { { 1.0f, 48000.0f }, { 1.0f, 44100.0f }, { 0.5f, 48000.0f }, { 0.05f, 96000.0f },
                           { 0.25f, 22050.0f } };
    for (const auto& c : cases)
    {
        const double levels = std::exp2 (16.0 - 12.0 * c.crush);
        const double step = 48000.0 / c.rate * std::pow (1.0 - 0.97 * c.crush, 2.5);
        const double hold = std::max (1.0 / step, 1.0); // a step above 1 takes every sample
        // A ramp steep enough that every new held sample lands at least two levels above the last.
        const int frames = (int) std::max (40.0 * hold, 2000.0);
        const double slope = 2.0 / (levels * std::floor (hold));
        const auto ramp = sampleOf (frames, c.rate, [slope] (int i) { return (float) (i * slope); });
        const auto out = play (&ramp, feedOf ({ { 11, c.crush } }), frames - 100, 0, nullptr, c.rate);

        int changes = 0;
        size_t first = 0, last = 0;
        bool onLevels = true;
        for (size_t j = 1; j < out.size(); ++j)
        {
            onLevels = onLevels && std::abs (out[j] * levels - std::round (out[j] * levels)) < 1e-3;
            if (j > 48 && out[j] != out[j - 1])
            {
                first = changes == 0 ? j : first;
                last = j;
                ++changes;
            }
        }
        EXPECT_TRUE (onLevels) << c.crush << " at " << c.rate;
        ASSERT_GT (changes, 20) << c.crush << " at " << c.rate;
        EXPECT_NEAR ((double) (last - first) / (changes - 1), hold, 0.01 * hold) << c.crush << " at " << c.rate;
    }
}

TEST (SampleVoice, CrushBelowFortyEightKilohertzStaysReadyAfterALongRun)
{
    juce::ScopedNoDenormals noDenormals;
    // Ten seconds at 44.1 kHz with a rate step above 1, then full crush: holds start at once.
    constexpr float rate = 44100.0f;
    const auto sine = sampleOf (44100, rate, [] (int i) { return (float) std::sin (2.0 * M_PI * i / 44.1); });
    const trv::InstDef inst = probe::makeInst (trv::Engine::Sample, kBase);
    auto v = probe::started (inst, rate, 1, 1.0f, &sine);
    const auto light = probe::run (v, feedOf ({ { 8, 1.0f }, { 11, 0.001f } }), 441000);
    EXPECT_LT (longestRun (light, 1000, light.size()), 40) << "a light crush takes (nearly) every sample";
    EXPECT_GE (v.smpCrushPhase, 0.0f);
    EXPECT_LT (v.smpCrushPhase, 1.0f);

    const auto full = probe::run (v, feedOf ({ { 8, 1.0f }, { 11, 1.0f } }), 12000);
    const double hold = 1.0 / (48000.0 / rate * std::pow (0.03, 2.5));
    EXPECT_GE (longestRun (full, 0, full.size()), (int) hold - 1);
    EXPECT_TRUE (v.active);
}

TEST (SampleVoice, DriveSaturatesNormalisedToFullScale)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float level, drive; };
    const Case cases[] = { { 1.0f, 1.0f }, { 0.25f, 1.0f }, { 0.5f, 0.4f }, { -0.8f, 0.7f }, { 0.25f, 0.0f },
                           { 1.0f, 5.0f } /* held to 1 */ };
    for (const auto& c : cases)
    {
        const auto dc = sampleOf (4800, kRate, [&c] (int) { return c.level; });
        const auto out = play (&dc, feedOf ({ { 13, c.drive } }), 2000);
        const float d = std::min (c.drive, 1.0f);
        const float expected = d > 0.0f ? trv::saturate (c.level * (5.0f * d + 1.0f)) / trv::saturate (5.0f * d + 1.0f)
                                        : c.level;
        EXPECT_NEAR (out[1000], expected, 1e-6f) << c.level << " drive " << c.drive;
    }
}

TEST (SampleVoice, PitchFollowsTheFrequencyTheSampleRateAndThePitchEnvelope)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { double sampleRate; float freqRatio, pitchEnvAmt, pitchEnvDec; int mode; size_t from, len;
                  double hz; };
    const Case cases[] = {
        { 48000, 1, 0, 0, 0, 480, 40000, 441.0 },
        { 44100, 1, 0, 0, 0, 480, 40000, 441.0 },     // resampled to the voice's rate
        { 96000, 1, 0, 0, 1, 480, 20000, 441.0 },     // the Slicer too
        { 48000, 2, 0, 0, 0, 480, 20000, 882.0 },
        { 48000, 0.5f, 0, 0, 0, 480, 40000, 220.5 },
        { 48000, 1, 12, 1.0e6f, 0, 480, 20000, 882.0 }, // a slow envelope holds the octave
        { 48000, 1, -12, 1.0e6f, 0, 480, 40000, 220.5 },
        { 48000, 1, 24, 0.01f, 0, 9600, 20000, 441.0 }, // a fast one is gone after 0.2 s
    };
    for (const auto& c : cases)
    {
        const auto sine = sampleOf ((int) c.sampleRate * 2, c.sampleRate,
                                    [&c] (int i) { return (float) std::sin (2.0 * M_PI * 441.0 * i / c.sampleRate); });
        const auto out = play (&sine, feedOf ({ { 0, (float) c.mode }, { 5, 1 }, { 9, c.pitchEnvAmt },
                                                { 10, c.pitchEnvDec } }, kBase * c.freqRatio),
                               (int) (c.from + c.len));
        EXPECT_NEAR (probe::zeroCrossingHz (out, c.from, c.len, kRate), c.hz, c.hz * 1e-3)
            << c.sampleRate << " x " << c.freqRatio << " env " << c.pitchEnvAmt;
    }
}

TEST (SampleVoice, WithoutAPlayableSampleTheVoiceStopsOnItsFirstRender)
{
    juce::ScopedNoDenormals noDenormals;
    const auto empty = sampleOf (0, kRate, [] (int) { return 1.0f; });
    const auto three = sampleOf (3, kRate, [] (int) { return 1.0f; });
    const auto four = sampleOf (4, kRate, [] (int) { return 1.0f; });
    const auto noRate = sampleOf (4800, 0.0, [] (int) { return 1.0f; });
    const auto nanRate = sampleOf (4800, kNaN, [] (int) { return 1.0f; });
    struct Case { const trv::SampleData* sample; bool plays; };
    const Case cases[] = { { nullptr, false }, { &empty, false }, { &three, false }, { &four, true },
                           { &noRate, false }, { &nanRate, false } };
    const trv::InstDef inst = probe::makeInst (trv::Engine::Sample, kBase);
    for (const auto& c : cases)
        for (float mode : { 0.0f, 1.0f, 2.0f })
        {
            auto v = probe::started (inst, kRate, 1, 1.0f, c.sample);
            const Feed feed = feedOf ({ { 0, mode }, { 8, 1.0f } });
            v.setControls (feed.ctrl, feed.freq, feed.decayScale, 0.0f, 0.0f, 120.0);
            std::vector<float> out (32, 0.25f);
            v.render (out.data(), 32);
            const bool added = std::any_of (out.begin(), out.end(), [] (float x) { return x != 0.25f; });
            EXPECT_EQ (added, c.plays) << (c.sample ? c.sample->data.size() : 0) << " frames, mode " << mode;
            EXPECT_EQ (v.active, c.plays) << (c.sample ? c.sample->data.size() : 0) << " frames, mode " << mode;
        }
}

TEST (SampleVoice, NoPositionReadsOutsideTheSample)
{
    juce::ScopedNoDenormals noDenormals;
    // Reads past the data would show under the address sanitiser; here the output stays finite and within
    // the interpolation's reach of the data.
    const auto four = sampleOf (4, kRate, [] (int i) { return i % 2 == 0 ? 1.0f : -1.0f; });
    auto bumpy = sampleOf (1000, 8000.0, [] (int i) { return (float) std::sin (i * 0.7); });
    auto badOnsets = bumpy;
    badOnsets.onsets = { 0, 60000 };
    auto backwards = bumpy;
    backwards.onsets = { 0, 800, 200, -50 };
    struct Case { const char* what; const trv::SampleData* sample; Slots slots; float freq, baseFreq; double bpm;
                  int note; };
    const float huge = 1.0e30f;
    const Case cases[] = {
        { "four frames, start at the end", &four, { { 1, 0.999f }, { 8, 1 } }, kBase, kBase, 120, 0 },
        { "four frames reversed", &four, { { 1, 0.999f }, { 3, 1 }, { 8, 1 } }, kBase, kBase, 120, 0 },
        { "four frames stretched", &four, { { 0, 2 }, { 1, 0.999f }, { 7, 1 }, { 8, 1 } }, kBase, kBase, 120, 0 },
        { "huge pitch", &bumpy, { { 8, 1 } }, 1.0e9f, 0.5f, 120, 0 },
        { "huge pitch stretched", &four, { { 0, 2 }, { 7, 1 }, { 8, 1 } }, 1.0e9f, 0.5f, 120, 0 },
        { "no base frequency", &bumpy, { { 8, 1 } }, kBase, 0.0f, 120, 0 },
        { "no base frequency stretched", &bumpy, { { 0, 2 }, { 8, 1 } }, kBase, 0.0f, 120, 0 },
        { "infinite pitch envelope", &bumpy, { { 8, 1 }, { 9, huge } }, kBase, kBase, 120, 0 },
        { "infinite pitch envelope stretched", &bumpy, { { 0, 2 }, { 8, 1 }, { 9, huge } }, kBase, kBase, 120, 0 },
        { "NaN pitch envelope", &bumpy, { { 8, 1 }, { 9, kNaN } }, kBase, kBase, 120, 0 },
        { "NaN pitch envelope stretched", &bumpy, { { 0, 2 }, { 8, 1 }, { 9, kNaN } }, kBase, kBase, 120, 0 },
        { "NaN controls", &bumpy, { { 0, kNaN }, { 1, kNaN }, { 2, kNaN }, { 3, kNaN }, { 8, kNaN }, { 11, kNaN },
                                    { 13, kNaN } }, kBase, kBase, 120, 0 },
        { "NaN controls stretched", &bumpy, { { 0, 2 }, { 1, kNaN }, { 6, kNaN }, { 7, kNaN }, { 8, 1 } }, kBase,
          kBase, 120, 0 },
        { "NaN tempo", &bumpy, { { 0, 2 }, { 8, 1 } }, kBase, kBase, std::nan (""), 0 },
        { "huge tempo", &bumpy, { { 0, 2 }, { 8, 1 } }, kBase, kBase, 1.0e12, 0 },
        { "onset past the end", &badOnsets, { { 0, 1 }, { 4, 1 }, { 8, 1 } }, kBase, kBase, 120, 0 },
        { "onsets out of order", &backwards, { { 0, 1 }, { 4, 0.7f }, { 8, 1 } }, kBase, kBase, 120, 0 },
        { "negative onset", &backwards, { { 0, 1 }, { 4, 1 }, { 8, 1 } }, kBase, kBase, 120, 0 },
        { "slice past the end", &four, { { 0, 1 }, { 5, 6 }, { 8, 1 } }, kBase, kBase, 120, 63 },
        { "huge note", &bumpy, { { 0, 1 }, { 5, 3 }, { 8, 1 } }, kBase, kBase, 120, 2147483647 },
    };
    for (const auto& c : cases)
    {
        Feed feed = feedOf (c.slots, c.freq);
        feed.bpm = c.bpm;
        const auto out = play (c.sample, feed, 4800, c.note, nullptr, kRate, c.baseFreq);
        bool bounded = true;
        for (float x : out)
            bounded = bounded && std::isfinite (x) && std::abs (x) <= 1.5f;
        EXPECT_TRUE (bounded) << c.what;
    }

    // Without loop a Sampler or Slicer position that leaves the region for good (NaN counts as outside)
    // ends the hit at once. The Stretch head moves by the tempo alone and plays on.
    struct Runaway { const char* what; Slots slots; };
    const Runaway runaways[] = {
        { "NaN pitch envelope", { { 9, kNaN } } },
        { "infinite pitch envelope", { { 9, huge } } },
        { "NaN pitch envelope sliced", { { 0, 1 }, { 9, kNaN } } },
    };
    for (const auto& c : runaways)
    {
        trv::GenVoice v;
        const auto out = play (&bumpy, feedOf (c.slots), 4800, 0, &v);
        EXPECT_LE (soundingLength (out), 1) << c.what;
        EXPECT_FALSE (v.active) << c.what;
    }
}
