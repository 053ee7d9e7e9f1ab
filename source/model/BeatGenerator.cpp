/*
 * Turns a seed, a style and a density into one bar of steps per track. A track's role picks a row
 * of digit weights, weight and density set each step's hit probability, and a hit then draws its
 * velocity and extras. All tracks share one random stream, so a draw added, dropped or reordered
 * changes everything generated after it. A row left without hits falls back to its heaviest
 * positions.
 */
#include "model/BeatGenerator.h"
#include "model/SeedMath.h"

#include <algorithm>
#include <cmath>

namespace trv
{
#include "model/BeatStyleTable.inc"

namespace
{
constexpr int kBarSteps = 16;
constexpr int kClosedHatRow = 3, kOpenHatRow = 4, kPercRow = 5, kBassRow = 6, kChordRow = 7;
constexpr int kTrap = 6, kIdm = 7;
constexpr int kNoRow = -1;

class Draws
{
public:
    explicit Draws (uint32_t firstState) : state (firstState) {}

    // xorshift32; a state from 0xFFFFFF80 upward rounds to exactly 1.
    float next()
    {
        return unitOf (nextRandom (state));
    }

private:
    uint32_t state;
};

// The first hat role takes the closed-hat row and later ones the open-hat row, so track order
// matters. The caller keeps hatTaken across all tracks; a cymbal uses the open row without setting
// it.
int rowFor (Cat role, bool& hatTaken)
{
    switch (role)
    {
        case Cat::Kick: return 0;
        case Cat::Snare: return 1;
        case Cat::Clap: return 2;
        case Cat::Hat:
        {
            const int row = hatTaken ? kOpenHatRow : kClosedHatRow;
            hatTaken = true;
            return row;
        }
        case Cat::Cymbal: return kOpenHatRow;
        case Cat::Bass: return kBassRow;
        case Cat::Chord: return kChordRow;
        case Cat::Input: return kNoRow;
        case Cat::Tom:
        case Cat::Perc:
        case Cat::Sample:
        default: return kPercRow;
    }
}

int truncated (float x) { return static_cast<int> (x); }
// 8.99 rather than 9 keeps the index within 0..8 even for a draw of exactly 1.
int8_t scaleNote (float u) { return beatScale[truncated (u * 8.99f)]; }
} // namespace

uint32_t beatSeedState (unsigned seed, int style)
{
    uint32_t h = static_cast<uint32_t> (seed) * 0x9E3779B1u + static_cast<uint32_t> (style);
    // Xorshift never leaves state 0, so a zero sum, as from seed 0 with style 0, gets a fixed
    // start.
    if (h == 0)
        return 0x9E3779B9u;
    return mixHash (h);
}

void genBeat (Pattern& pattern, const Cat* cats, int style, float density, unsigned seed)
{
    style = std::clamp (style, 0, kNumStyles - 1);
    Draws draw (beatSeedState (seed, style));
    const float likelihood = 1.4f * density + 0.3f;
    const float ratchetChance = 0.2f * density + 0.12f;
    bool hatTaken = false;

    pattern.length = kBarSteps;
    for (int t = 0; t < kNumTracks; ++t)
    {
        TrackSeq& track = pattern.tracks[t];
        track = TrackSeq();
        const int row = rowFor (cats[t], hatTaken);
        if (row == kNoRow)
            continue;
        const char* weights = styleTab[style][row];
        const bool pitched = row == kBassRow || row == kChordRow;

        bool anyHit = false;
        for (int j = 0; j < kBarSteps; ++j)
        {
            const bool accent = weights[j] == '9';
            const int digit = weights[j] - '0';
            // A '0' never hits. At density 0.5 likelihood is 1, so a '5' hits with probability
            // 0.56; at density 1 an '8' would reach 1.51 and is held to 0.95.
            const float p = accent ? 1.0f : std::clamp (static_cast<float> (digit) / 9.0f * likelihood, 0.0f, 0.95f);
            if (! (draw.next() < p))
                continue;

            Step& step = track.steps[j];
            step.on = 1;
            anyHit = true;
            const int base = row == kClosedHatRow ? (j % 4 == 2 ? 105 : (j % 2 == 0 ? 88 : 62)) : (accent ? 108 : 78);
            // Up to 9 either way around a base of 62 to 108 gives 53..117, inside the limits
            // below.
            const int vel = truncated ((2.0f * draw.next() - 1.0f) * 9.0f + static_cast<float> (base));
            step.vel = static_cast<uint8_t> (vel >= 127 ? 127 : (vel < 26 ? 25 : vel));

            if (density > 0.55f && ! accent && draw.next() < 0.35f)
                step.chance = static_cast<uint8_t> (truncated (draw.next() * 35.0f) + 55);

            if (row == kClosedHatRow && (style == kTrap || style == kIdm) && draw.next() < ratchetChance)
            {
                step.repeats = static_cast<uint8_t> (truncated (draw.next() * 3.0f) + 2);
                step.curve = draw.next() < 0.5f ? 1 : 2; // Ramp Up, Ramp Down
            }

            if (style == kIdm && ! accent && draw.next() < 0.4f)
                step.micro = static_cast<int8_t> (std::nearbyint ((2.0f * draw.next() - 1.0f) * 10.0f));

            if (pitched)
            {
                // Drawn even where the bass discards it on step 0, so that this exception does not
                // shift later draws.
                const int8_t note = scaleNote (draw.next());
                if (! (row == kBassRow && j == 0))
                    step.note = note;
            }
        }

        // A row whose chances all failed still plays its strongest positions, once or twice.
        const char strongest = *std::max_element (weights, weights + kBarSteps);
        if (! anyHit && strongest != '0')
        {
            // The scan starts at a random step within 0..15 and wraps. With the strongest weight
            // at steps 4 and 12 and a start of 6, step 12 gets velocity 92 and step 4 gets 74.
            const int start = truncated (draw.next() * 15.99f);
            int hits = 0;
            for (int k = 0; k < kBarSteps && hits < 2; ++k)
            {
                const int j = (start + k) % kBarSteps;
                if (weights[j] != strongest)
                    continue;
                Step& step = track.steps[j];
                step.on = 1;
                step.vel = hits == 0 ? 92 : 74;
                if (pitched)
                    step.note = scaleNote (draw.next());
                ++hits;
            }
        }

        if (style == kIdm && row == kClosedHatRow)
            track.length = 14;
        if (style == kIdm && row == kPercRow)
            track.length = 12;
    }
}
} // namespace trv
