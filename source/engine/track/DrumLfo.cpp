// The track LFO's waves, its random state and its per-chunk step.
#include "engine/track/DrumLfo.h"

#include "engine/dsp/RepeatedAdd.h"
#include "engine/voices/VoiceMath.h"

#include <algorithm>
#include <cmath>

namespace trv
{
namespace
{
// Moves a phase through 0..1 and reads one of 29 waves from it. advance adds one phase step and,
// at a wrap, redraws the random values and steps the chaos map; advanceChunks reaches the same
// state over many steps. value then reads the chosen wave: 24 to 28 use that stored state, while
// the rest go to shape, which depends on its arguments alone.
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// Starts at 0 like a sine: 1 at x = 0.25, 0 at 0.5, -1 at 0.75 and back to 0 at 1.
float triangle (float x) noexcept
{
    if (x < 0.25f)
        return 4.0f * x;
    if (x < 0.75f)
        return 2.0f - 4.0f * x;
    return 4.0f * x - 4.0f;
}

float cube (float x) noexcept { return x * x * x; }

// Raised-cosine glide from a to b over one cycle.
float glide (float a, float b, double phase) noexcept
{
    // The weight eases from 0 to 1 with no slope at either end, so successive glides join without
    // a corner; at phase 0.25 it is about 0.146.
    return a + (b - a) * (0.5f - 0.5f * std::cos (kPi * (float) phase));
}
} // namespace

float DrumLfo::draw() noexcept
{
    return voice::signedOf (voice::nextRandom (rng));
}

float DrumLfo::logistic (float c) noexcept
{
    const float next = 3.97f * c * (1.0f - c);
    return (next > 0.999f || next < 0.001f) ? 0.37f : next;
}

void DrumLfo::reset() noexcept
{
    phase = 0.0;
    done = false;

    // Each reset takes exactly twelve draws and never reseeds rng, so changing their number or the
    // slots read below changes the values that follow.
    float r[12];
    for (float& v : r)
        v = draw();
    sh = r[6];
    prevRand = r[1];
    curRand = r[7];
    for (int i = 0; i < 4; ++i)
        stairs[i] = r[8 + i];

    // Two steps of the map give a fresh start and end: from 0.37 they are about 0.925 and 0.274.
    prevChaos = logistic (chaos);
    chaos = logistic (prevChaos);
}

void DrumLfo::advance (double inc, int mode) noexcept
{
    // A finished One-Shot cycle holds only while the mode stays One-Shot; otherwise a track switched to
    // "Free" would never run again, as no hit resets a free LFO.
    if (mode != kModeOneShot)
        done = false;

    if (! done)
        phase += inc;
    if (phase < 1.0)
        return;

    if (mode == kModeOneShot)
    {
        // Stays below 1, so shape holds its end value and later calls return before the redraw.
        phase = 0.99999;
        done = true;
        return;
    }

    // A step may span several cycles: 2.3 becomes 0.3, with a single redraw. Each old end value
    // becomes the new start, which keeps the glides continuous.
    phase -= std::floor (phase);
    sh = draw();
    prevRand = curRand;
    curRand = draw();
    prevChaos = chaos;
    chaos = logistic (chaos);
    for (float& s : stairs)
        s = draw();
}

void DrumLfo::advanceChunks (double inc, int mode, int chunks) noexcept
{
    if (mode != kModeOneShot)
        done = false;
    // A finished One-Shot cycle holds; otherwise every chunk up to the next wrap is a plain sum.
    while (chunks > 0 && ! done)
    {
        chunks -= addWithinUnit (phase, inc, chunks);
        if (chunks > 0)
        {
            // The chunk that reaches the wrap goes through advance, so the redraws and the
            // One-Shot stop happen there.
            advance (inc, mode);
            --chunks;
        }
    }
}

float DrumLfo::value (int wave, double inc) noexcept
{
    switch (wave)
    {
        case 24: return sh;
        case 25: return glide (prevRand, curRand, phase);
        case 26:
            // Reading this wave moves it, so it must be read once per chunk: an inc of 0.01 closes
            // 6% of the gap, and the cap at 1 prevents overshoot.
            drift += (curRand - drift) * (float) std::min (6.0 * inc, 1.0);
            return drift;
        case 27: return stairs[std::clamp ((int) (4.0 * phase), 0, 3)];
        case 28: return glide (prevChaos, chaos, phase) * 2.0f - 1.0f;
        default: return shape (wave, (float) phase);
    }
}

float DrumLfo::shape (int wave, float x) noexcept
{
    switch (wave)
    {
        case 0: return std::sin (kTwoPi * x);
        case 1: return triangle (x);
        case 2: return 2.0f * x - 1.0f;
        case 3: return 1.0f - 2.0f * x;
        case 4: return x < 0.5f ? 1.0f : -1.0f;
        case 5: return x < 0.25f ? 1.0f : -1.0f;
        case 6: return x < 0.1f ? 1.0f : -1.0f;
        case 7: return 2.0f * cube (x) - 1.0f;
        case 8: return 2.0f * cube (1.0f - x) - 1.0f;
        case 9: return 1.0f - 2.0f * cube (1.0f - x);
        case 10: return 1.0f - 2.0f * cube (x);
        case 11: return 2.0f * std::sin (kPi * x) - 1.0f;
        case 12: return 2.0f * std::abs (std::sin (3.0f * kPi * x)) * (1.0f - x) - 1.0f;
        case 13: return 2.0f * std::floor (4.0f * x) / 3.0f - 1.0f;
        case 14: return 2.0f * std::floor (8.0f * x) / 7.0f - 1.0f;
        case 15: return 1.0f - 2.0f * std::floor (4.0f * x) / 3.0f;
        case 16: return std::clamp (2.0f * triangle (x), -1.0f, 1.0f);
        case 17:
            if (x < 0.5f)
                return 2.0f * std::sqrt (2.0f * x) - 1.0f;
            return 2.0f * (2.0f - 2.0f * x) * (2.0f - 2.0f * x) - 1.0f;
        case 18: return 0.56f * (std::sin (kTwoPi * x) + std::sin (2.0f * kTwoPi * x));
        case 19: return 0.85f * (std::sin (kTwoPi * x) + 0.33f * std::sin (3.0f * kTwoPi * x));
        case 20: return std::sin (5.0f * kTwoPi * x) * (0.5f - 0.5f * std::cos (kTwoPi * x));
        case 21: return 2.0f * std::min (2.0f * x, 1.0f) - 1.0f;
        case 22: return 2.0f * std::exp (-10.0f * x) - 1.0f;
        case 23:
        {
            // Eight equal steps per cycle; a phase just under 1 can round to 1.0f, giving index 8,
            // which the clamp brings back to 7.
            static constexpr bool high[8] { true, false, true, true, false, true, false, false };
            return high[std::clamp ((int) (8.0f * x), 0, 7)] ? 1.0f : -1.0f;
        }
        default: return 0.0f;
    }
}
} // namespace trv
