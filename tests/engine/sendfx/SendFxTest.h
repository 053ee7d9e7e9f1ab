// Shared rig for the send-effect tests: stereo signals, rendering in engine-sized calls, measurements.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>
#include "engine/sendfx/SendFx.h"

namespace sendfx_test
{
struct Stereo
{
    std::vector<float> l, r;
    // Both sides start as zeros and must keep equal lengths, because size() reads the left one
    // only.
    explicit Stereo (int n = 0) : l ((size_t) n, 0.0f), r ((size_t) n, 0.0f) {}
    int size() const { return (int) l.size(); }
};

using Controls = std::array<float, 4>;

// Needs n of at least 1, since sample 0 is written unconditionally.
inline Stereo impulse (int n, float left = 1.0f, float right = 1.0f)
{
    Stereo s (n);
    s.l[0] = left;
    s.r[0] = right;
    return s;
}

// A length of 0 or more stops the tone there and leaves the rest silent, to let a tail ring; -1
// fills the whole buffer.
inline Stereo sine (int n, double hz, double rate, float amp = 0.5f, int length = -1)
{
    Stereo s (n);
    for (int i = 0; i < (length < 0 ? n : std::min (n, length)); ++i)
        s.l[(size_t) i] = s.r[(size_t) i] = amp * (float) std::sin (2.0 * M_PI * hz * i / rate);
    return s;
}

// Deterministic white noise in -amp..amp, different on each side.
inline Stereo noise (int n, float amp = 1.0f, uint32_t seed = 1)
{
    Stereo s (n);
    for (int i = 0; i < n; ++i)
    {
        // Unsigned overflow wraps by definition, so a seed gives the same sequence on every
        // platform. The top 24 bits fit a float exactly: 0 maps to -1, 8388608 to 0 and 16777215
        // to just under 1.
        seed = seed * 1664525u + 1013904223u;
        s.l[(size_t) i] = amp * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        // The right side takes the next step of the same sequence, which is what makes the two
        // sides differ.
        seed = seed * 1664525u + 1013904223u;
        s.r[(size_t) i] = amp * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

// Runs the bus over the whole input in calls of `block` samples, as the engine does.
inline Stereo run (trv::SendFx& fx, const Stereo& in, int type, Controls p, double bpm = 120.0, int block = 512)
{
    Stereo out (in.size());
    for (int start = 0; start < in.size(); start += block)
    {
        // The last call is shortened when the input is no multiple of block.
        const int n = std::min (block, in.size() - start);
        fx.process (in.l.data() + start, in.r.data() + start, out.l.data() + start, out.r.data() + start, n, type,
                    p.data(), bpm);
    }
    return out;
}

// A new bus per call means no tail, phase or sleep state from earlier renders; use run() with your
// own bus to inspect its state afterwards.
inline Stereo runFresh (const Stereo& in, int type, Controls p, double bpm = 120.0, double rate = 48000.0)
{
    trv::SendFx fx;
    fx.prepare (rate);
    return run (fx, in, type, p, bpm);
}

// Compares with exact zero, so even the faintest residue counts as sound. Gives -1 if there is
// none.
inline int firstNonZero (const std::vector<float>& x, int from = 0)
{
    for (int i = from; i < (int) x.size(); ++i)
        if (x[(size_t) i] != 0.0f)
            return i;
    return -1;
}

// The delay of a lone impulse seen through a fractional tap: the two samples it spreads over.
inline double blipDelay (const std::vector<float>& x, int from = 0)
{
    const int i = firstNonZero (x, from);
    if (i < 0 || i + 1 >= (int) x.size())
        return -1.0;
    // The second sample's share of the sum is the fraction: 0.75 at 10 and 0.25 at 11 give 10.25.
    const double a = x[(size_t) i], b = x[(size_t) i + 1];
    return i + b / (a + b);
}

// The window excludes to, and an empty one gives 0 instead of dividing by zero.
inline double rms (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return std::sqrt (sum / std::max (1, to - from));
}

// Magnitude of one frequency over a window (Goertzel).
inline double toneLevel (const std::vector<float>& x, int from, int to, double hz, double rate)
{
    const double w = 2.0 * M_PI * hz / rate;
    const double k = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = from; i < to; ++i)
    {
        // Two-sample recursion tuned to hz, where s1 and s2 hold the last two states.
        const double s0 = x[(size_t) i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Dividing by the window length makes a sine of amplitude A read about A / 2 over whole
    // cycles, so levels from different windows compare.
    return std::sqrt (s1 * s1 + s2 * s2 - k * s1 * s2) / std::max (1, to - from);
}

// Takes the larger of both sides; an empty signal gives 0.
inline float peak (const Stereo& s)
{
    float m = 0.0f;
    for (int i = 0; i < s.size(); ++i)
        m = std::max ({ m, std::abs (s.l[(size_t) i]), std::abs (s.r[(size_t) i]) });
    return m;
}

// One NaN or infinity on either side is enough to fail.
inline bool allFinite (const Stereo& s)
{
    for (int i = 0; i < s.size(); ++i)
        if (! std::isfinite (s.l[(size_t) i]) || ! std::isfinite (s.r[(size_t) i]))
            return false;
    return true;
}
} // namespace sendfx_test
