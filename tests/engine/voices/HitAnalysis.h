// Test helpers for rendered instrument hits: rendering, the wavetables they need, and measurements (averaged
// spectrum, centroid, low-band share, spectral peak, peak, length).
#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/DrumEngine.h"
#include "model/Instruments.h"
#include "omb/WavetableBank.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace hit
{
constexpr double kRate = 44100.0; // the offline hit render's rate

// A hit of instrument `inst` at level 1, decay 0.5 and pitch 0, rendered by the offline hit render from
// `offset` (which seeds its voice) into a buffer of offset + length samples.
inline std::vector<float> rendered (int inst, int mutation, int offset, size_t length)
{
    std::vector<float> out ((size_t) offset + length, 0.0f);
    trv::DrumEngine::renderHit (out, offset, trv::instrument (inst).name, mutation, 0.0f, 0.5f, 1.0f);
    return out;
}

// Waits until the bank (held by the caller) has built every table a Wavetable instrument plays, its own and
// those its mutations switch to. False after 60 s.
inline bool instrumentTablesBuilt()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    for (int i = 0; i < trv::kNumInstruments; ++i)
    {
        const trv::InstDef& def = trv::instrument (i);
        if (def.engine != trv::Engine::Wavetable)
            continue;
        const int own = (int) def.patch[0];
        for (const int t : { own, own % 8 + 24, (own + 3) % 8 + 72, own % 8 + 56 })
            while (t != 0 && omb::WavetableBank::get (t) == omb::WavetableBank::get (0))
            {
                if (std::chrono::steady_clock::now() > end)
                    return false;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
    }
    return true;
}

// Power per FFT bin of x[from, to), averaged over half-overlapping Hann frames of 2^order samples (a stretch
// shorter than one frame is windowed over its own length and zero-padded).
inline std::vector<double> powerSpectrum (const std::vector<float>& x, size_t from, size_t to, int order = 13)
{
    const size_t size = (size_t) 1 << order;
    const size_t span = std::min (size, to - from);
    juce::dsp::FFT fft (order);
    std::vector<double> power (size / 2 + 1, 0.0);
    std::vector<float> frame (2 * size);
    for (size_t start = from; start < to; start += size / 2)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (size_t i = 0; i < span && start + i < to; ++i)
            frame[i] = x[start + i] * (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) span));
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += (double) frame[k] * frame[k];
        if (start + size >= to)
            break;
    }
    return power;
}

// The frequency of bin `bin` of a spectrum of `bins` bins.
inline double binHz (size_t bin, size_t bins, double rate)
{
    return (double) bin * rate / (2.0 * (double) (bins - 1));
}

// The power-weighted mean frequency.
inline double centroidHz (const std::vector<double>& power, double rate)
{
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        weighted += power[k] * binHz (k, power.size(), rate);
        total += power[k];
    }
    return total > 0.0 ? weighted / total : 0.0;
}

// The share of the power below hz.
inline double shareBelow (const std::vector<double>& power, double hz, double rate)
{
    double below = 0.0, total = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        total += power[k];
        if (binHz (k, power.size(), rate) < hz)
            below += power[k];
    }
    return total > 0.0 ? below / total : 0.0;
}

// The strongest component between lo and hi Hz: its frequency, refined by a parabola through the log powers
// of its bin and their neighbours, and its power (0 and 0 when the band holds no bin).
struct Component
{
    double hz = 0.0, power = 0.0;
};

inline Component strongest (const std::vector<double>& power, double rate, double lo, double hi)
{
    size_t best = 0;
    for (size_t k = 1; k + 1 < power.size(); ++k)
    {
        const double hz = binHz (k, power.size(), rate);
        if (hz >= lo && hz <= hi && (best == 0 || power[k] > power[best]))
            best = k;
    }
    if (best == 0)
        return {};
    const double a = std::log (power[best - 1] + 1e-30), b = std::log (power[best] + 1e-30),
                 c = std::log (power[best + 1] + 1e-30);
    const double denominator = a - 2.0 * b + c;
    const double shift = denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return { binHz (best, power.size(), rate) + shift * rate / (2.0 * (double) (power.size() - 1)), power[best] };
}

// Largest magnitude of x.
inline float peakOf (const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::max (p, std::abs (v));
    return p;
}

// The share of the power within 3 % (and at least two bins) of a multiple of f0, up to 10 kHz.
inline double harmonicShare (const std::vector<double>& power, double f0, double rate)
{
    double near = 0.0, total = 0.0;
    const double binWidth = binHz (1, power.size(), rate);
    for (size_t k = 1; k < power.size(); ++k)
    {
        const double hz = binHz (k, power.size(), rate);
        total += power[k];
        const double partial = std::max (std::round (hz / f0), 1.0) * f0;
        if (partial <= 10000.0 && std::abs (hz - partial) <= std::max (0.03 * partial, 2.0 * binWidth))
            near += power[k];
    }
    return total > 0.0 ? near / total : 0.0;
}

// The frequency of the hit's first cycle, from its first sound to its second sign change: for a tone that
// starts at phase 0 and sweeps down it lies above the pitch it settles at. 0 for a hit with no such cycle.
inline double firstCycleHz (const std::vector<float>& x, double rate)
{
    size_t start = 0;
    while (start < x.size() && x[start] == 0.0f)
        ++start;
    size_t at = start;
    for (int changes = 0; changes < 2 && at < x.size(); ++changes)
    {
        const bool positive = x[at] > 0.0f;
        while (at < x.size() && (x[at] > 0.0f) == positive)
            ++at;
    }
    return at < x.size() && at > start ? rate / (double) (at - start) : 0.0;
}

// RMS of x over consecutive windows of `window` samples.
inline std::vector<double> envelope (const std::vector<float>& x, size_t window)
{
    std::vector<double> levels;
    for (size_t from = 0; from + window <= x.size(); from += window)
    {
        double s = 0.0;
        for (size_t i = from; i < from + window; ++i)
            s += (double) x[i] * x[i];
        levels.push_back (std::sqrt (s / (double) window));
    }
    return levels;
}

// Attacks in the first `span` seconds: times the 1 ms envelope climbs to twice (6 dB above) the lowest
// level since the attack before, and to at least a tenth of the loudest level.
inline int attacks (const std::vector<float>& x, double span, double rate)
{
    const auto levels = envelope (x, (size_t) (rate / 1000.0));
    const size_t count = std::min (levels.size(), (size_t) (span * 1000.0));
    const double loudest = levels.empty() ? 0.0 : *std::max_element (levels.begin(), levels.end());
    int found = 0;
    bool rising = false;
    double low = 0.0;
    for (size_t w = 0; w < count; ++w)
    {
        if (! rising && levels[w] >= 0.1 * loudest && levels[w] >= 2.0 * low)
        {
            ++found;
            rising = true;
        }
        if (rising && w > 0 && levels[w] < levels[w - 1])
        {
            rising = false;
            low = levels[w];
        }
        low = std::min (low, levels[w]);
    }
    return found;
}

// The end of the last 10 ms window whose RMS is within `db` dB of the loudest window's.
inline size_t lengthAbove (const std::vector<float>& x, double db, double rate)
{
    const size_t window = (size_t) (rate / 100.0);
    const auto levels = envelope (x, window);
    const double loudest = levels.empty() ? 0.0 : *std::max_element (levels.begin(), levels.end());
    size_t last = 0;
    for (size_t w = 0; w < levels.size(); ++w)
        if (levels[w] > 0.0 && levels[w] >= loudest * std::pow (10.0, -db / 20.0))
            last = w + 1;
    return last * window;
}
} // namespace hit
