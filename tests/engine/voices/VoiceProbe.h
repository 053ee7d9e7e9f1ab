// Test helpers for the voices: a hand-made instrument, a rendering probe and simple signal measurements.
#pragma once

#include <gtest/gtest.h>

#include "engine/voices/GenVoice.h"
#include "model/Instruments.h"
#include "model/VoicePatch.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace probe
{
// An instrument of the given kind and base frequency whose controls are all set by hand.
inline trv::InstDef makeInst (trv::Engine kind, float baseFreq)
{
    trv::InstDef d {};
    d.name = "Probe";
    d.engine = kind;
    d.cat = trv::Cat::Perc;
    d.freq = baseFreq;
    d.level = 1.0f;
    for (auto& m : d.macros)
        m = { "-", -1, 0.0f, -1, 0.0f, false, 0.5f };
    return d;
}

// Controls, frequency and envelope times fed to a voice before every chunk.
struct Feed
{
    float ctrl[32] {};
    float freq = 220.0f;
    float decayScale = 1.0f;
    float attack = 0.0f;
    float hold = 0.0f;
    double bpm = 120.0;
};

// Renders `total` samples in chunks of `chunk`, calling setControls before each chunk like the track does
// (only while the voice is active). Returns the output; the voice keeps its state.
inline std::vector<float> run (trv::GenVoice& v, const Feed& feed, int total, int chunk = 32)
{
    std::vector<float> out ((size_t) total, 0.0f);
    for (int done = 0; done < total; done += chunk)
    {
        const int n = std::min (chunk, total - done);
        if (v.active)
            v.setControls (feed.ctrl, feed.freq, feed.decayScale, feed.attack, feed.hold, feed.bpm);
        v.render (out.data() + done, n);
    }
    return out;
}

// A voice prepared at `rate` and triggered on `inst` (with a pool sample and a note for the sample kind).
inline trv::GenVoice started (const trv::InstDef& inst, float rate = 48000.0f, unsigned seed = 1, float level = 1.0f,
                              const trv::SampleData* sample = nullptr, int note = 0)
{
    trv::GenVoice v;
    v.rate = rate;
    v.work.assign (trv::GenVoice::kWorkSize, 0.0f);
    v.trigger (inst, level, note, sample, seed);
    return v;
}

// A hit of `kind` on an instrument whose base frequency is feed.freq, rendered for `samples`; the voice
// is copied to `keep` when one is given.
inline std::vector<float> renderHit (trv::Engine kind, const Feed& feed, int samples, float rate = 48000.0f,
                                trv::GenVoice* keep = nullptr)
{
    const trv::InstDef inst = makeInst (kind, feed.freq);
    auto v = started (inst, rate);
    auto out = run (v, feed, samples);
    if (keep != nullptr)
        *keep = v;
    return out;
}

// Samples a hit of `kind` at feed.freq sounds before it turns inactive, rendered in calls of 32 (at most
// `limit`).
inline int samplesUntilIdle (trv::Engine kind, const Feed& feed, int limit, float rate = 48000.0f)
{
    const trv::InstDef inst = makeInst (kind, feed.freq);
    auto v = started (inst, rate);
    int rendered = 0;
    while (v.active && rendered < limit)
    {
        run (v, feed, 32);
        rendered += 32;
    }
    return rendered;
}

// How a factory instrument's hit went: rendered as the track does until it ends (at most maxSeconds).
struct HitReport
{
    trv::Engine engine = trv::Engine::Analog;
    bool finite = true, ended = false;
    float peak = 0.0f;
    int rendered = 0;
};

// A hit of instrument `index` with `mutation` and all three macros at `macro` (-1: the instrument's own
// defaults), at its level factor.
inline HitReport playFactory (int index, int mutation, float macro, float rate = 48000.0f, float maxSeconds = 20.0f)
{
    const trv::InstDef& def = trv::instrument (index);
    const float a = macro < 0.0f ? def.macros[0].def : macro;
    const float b = macro < 0.0f ? def.macros[1].def : macro;
    const float c = macro < 0.0f ? def.macros[2].def : macro;
    float ctrl[32], freqMul = 1.0f;
    trv::buildPatch (def, mutation, a, b, c, ctrl, freqMul);
    auto v = started (def, rate, 11u + (unsigned) mutation, trv::kVarGain[index][mutation]);
    HitReport report;
    report.engine = def.engine;
    std::vector<float> chunk (32);
    while (v.active && report.rendered < (int) (maxSeconds * rate))
    {
        std::fill (chunk.begin(), chunk.end(), 0.0f);
        v.setControls (ctrl, def.freq * freqMul, 1.0f, 0.0f, 0.0f, 120.0);
        v.render (chunk.data(), 32);
        for (float x : chunk)
        {
            report.finite = report.finite && std::isfinite (x);
            report.peak = std::max (report.peak, std::abs (x));
        }
        report.rendered += 32;
    }
    report.ended = ! v.active;
    return report;
}

// playFactory for every instrument of the kinds, every mutation and the macros at 0, their own defaults
// and 1; check (what, report) looks at each hit.
template <class Check>
void forEveryFactoryHit (std::initializer_list<trv::Engine> kinds, Check&& check)
{
    for (int index = 0; index < trv::kNumInstruments; ++index)
    {
        const trv::InstDef& def = trv::instrument (index);
        if (std::find (kinds.begin(), kinds.end(), def.engine) == kinds.end())
            continue;
        for (int mutation = 0; mutation < trv::kNumMutations; ++mutation)
            for (float macro : { 0.0f, -1.0f, 1.0f })
                check (std::string (def.name) + " mutation " + std::to_string (mutation) + " macros "
                           + std::to_string (macro),
                       playFactory (index, mutation, macro));
    }
}

// A factory hit stays finite and below peakLimit, is heard, and is over within its time.
inline void expectHeardAndEnded (const std::string& what, const HitReport& hit, float peakLimit)
{
    EXPECT_TRUE (hit.finite) << what;
    EXPECT_LT (hit.peak, peakLimit) << what;
    EXPECT_GT (hit.peak, 0.01f) << what << " is silent";
    EXPECT_TRUE (hit.ended) << what << " still sounds after " << hit.rendered << " samples";
}

// Amplitude of the component at hz (Hann-windowed single-bin DFT), over x[from, from + len).
inline double toneAmplitude (const std::vector<float>& x, size_t from, size_t len, double hz, double rate)
{
    double re = 0.0, im = 0.0, wsum = 0.0;
    for (size_t i = 0; i < len; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) (len - 1));
        const double a = 2.0 * M_PI * hz * (double) i / rate;
        re += w * x[from + i] * std::cos (a);
        im -= w * x[from + i] * std::sin (a);
        wsum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / wsum;
}

// Fundamental estimated from the rising zero crossings of x[from, from + len), interpolated between samples.
inline double zeroCrossingHz (const std::vector<float>& x, size_t from, size_t len, double rate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = from + 1; i < from + len; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    return count > 0 ? rate * count / (last - first) : 0.0;
}

// RMS of x[from, from + len).
inline double rms (const std::vector<float>& x, size_t from, size_t len)
{
    double s = 0.0;
    for (size_t i = from; i < from + len; ++i)
        s += (double) x[i] * x[i];
    return std::sqrt (s / (double) len);
}

// Largest magnitude of x[from, from + len).
inline float peakOf (const std::vector<float>& x, size_t from, size_t len)
{
    float p = 0.0f;
    for (size_t i = from; i < from + len; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}
} // namespace probe
