// Checks the offline hit render through what it adds to a buffer: mixing, decay lengths, pitch and refusals.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

#include "engine/DrumEngine.h"
#include "engine/voices/VoiceProbe.h"

namespace
{
constexpr double kRate = 44100.0;

// The tests fill this by position, so the field order matters: { 4096 } sets only the offset and {
// 0, "Sampler" } the first two, with the rest keeping these defaults.
struct HitArgs
{
    int offset = 0;
    const char* instrument = "Tom Analog";
    int mutation = 0;
    float pitch = 0.0f;
    float decay = 0.5f;
    float level = 0.8f;
};

// Renders one hit into a buffer preset to `fill`. Since the render adds to what is there, a zero
// fill gives the hit alone and any other fill shows whether the buffer was touched.
std::vector<float> rendered (const HitArgs& h, size_t size, float fill = 0.0f)
{
    std::vector<float> out (size, fill);
    trv::DrumEngine::renderHit (out, h.offset, h.instrument, h.mutation, h.pitch, h.decay, h.level);
    return out;
}

// The first sample after which the 441-sample RMS never again reaches the peak window's RMS x 1e-3 (-60 dB).
size_t decayLength (const std::vector<float>& x)
{
    constexpr size_t window = 441;
    std::vector<double> levels;
    // Only whole windows are measured; a remainder shorter than 441 samples at the end is left
    // out.
    for (size_t from = 0; from + window <= x.size(); from += window)
        levels.push_back (probe::rms (x, from, window));
    double loudest = 0.0;
    for (double l : levels)
        loudest = std::max (loudest, l);
    // Counts windows up to and including the last loud one, so a quiet dip in between does not end
    // the hit: with windows 0, 1 and 3 loud, `last` is 4 and the length 1764 samples.
    size_t last = 0;
    for (size_t w = 0; w < levels.size(); ++w)
        if (levels[w] >= loudest * 1e-3)
            last = w + 1;
    return last * window;
}
} // namespace

TEST (HitRender, CallsAddIntoTheBufferSoHitsMix)
{
    juce::ScopedNoDenormals noDenormals;
    constexpr size_t size = 44100;
    const HitArgs snare { 0, "Snare Crisp" }, late { 9000, "Snare Crisp" }, kick { 4000, "Kick Punch" };

    // Starting from 0.25 instead of silence tells adding apart from overwriting.
    std::vector<float> mixed (size, 0.25f);
    for (const auto& h : { snare, late, kick })
        trv::DrumEngine::renderHit (mixed, h.offset, h.instrument, h.mutation, h.pitch, h.decay, h.level);

    // Each hit alone, from silence. The sum below is taken in the order of the calls above,
    // because float addition depends on its order and the comparison is exact.
    const auto a = rendered (snare, size), b = rendered (late, size), c = rendered (kick, size);
    for (size_t i = 0; i < size; ++i)
        ASSERT_EQ (mixed[i], ((0.25f + a[i]) + b[i]) + c[i]) << "sample " << i;
    EXPECT_GT (probe::peakOf (b, 9000, 2000), 0.05f);
    EXPECT_EQ (probe::peakOf (b, 0, 9000), 0.0f) << "nothing before the offset";

    // The voice is seeded from its offset: the same snare later is not a shifted copy.
    double difference = 0.0;
    for (size_t i = 0; i + 9000 < size; ++i)
        difference = std::max (difference, (double) std::abs (a[i] - b[i + 9000]));
    EXPECT_GT (difference, 1e-3);
}

TEST (HitRender, DecayScalesTheHitsLengthByEightEitherWay)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        float decay;
        double expectedRatio; // to the length at decay 0.5
    };
    // The ratio is 8^(2 x (decay - 0.5)): 0.75 gives 8^0.5, about 2.83.
    const Case cases[] = { { 0.5f, 1.0 }, { 1.0f, 8.0 }, { 0.0f, 1.0 / 8.0 }, { 0.75f, std::sqrt (8.0) } };
    // Ten seconds leave room for the hit at eight times its neutral length.
    const auto neutral = (double) decayLength (rendered ({ 0, "Tom Analog", 0, 0.0f, 0.5f }, 441000));
    // Lengths come in steps of 441 samples, so the neutral one must span more than ten windows
    // before ratios to it mean much.
    ASSERT_GT (neutral, 4410.0);
    for (const auto& c : cases)
    {
        const auto length = (double) decayLength (rendered ({ 0, "Tom Analog", 0, 0.0f, c.decay }, 441000));
        // The tolerance is relative: 8 % allows 7.36 to 8.64 around 8, and 0.115 to 0.135 around
        // 1/8.
        EXPECT_NEAR (length / neutral, c.expectedRatio, c.expectedRatio * 0.08) << "decay " << c.decay;
    }
}

TEST (HitRender, TwelveSemitonesUpDoublesTheFrequency)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        float pitch;
        double expectedRatio;
    };
    const Case cases[] = { { 12.0f, 2.0 }, { -12.0f, 0.5 }, { 7.0f, std::pow (2.0, 7.0 / 12.0) } };
    // Full decay keeps the tom ringing through the measurement, which starts 0.2 s after the hit.
    const auto base = rendered ({ 0, "Tom Analog", 0, 0.0f, 1.0f }, 44100);
    const double baseHz = probe::zeroCrossingHz (base, 8820, 26460, kRate);
    // Also keeps the divisor of the ratios below away from zero.
    ASSERT_GT (baseHz, 50.0);
    for (const auto& c : cases)
    {
        const auto moved = rendered ({ 0, "Tom Analog", 0, c.pitch, 1.0f }, 44100);
        // Half a percent is just under 9 cents, far less than a semitone.
        EXPECT_NEAR (probe::zeroCrossingHz (moved, 8820, 26460, kRate) / baseHz, c.expectedRatio,
                     c.expectedRatio * 0.005)
            << "pitch " << c.pitch;
    }
}

TEST (HitRender, RefusedCallsWriteNothing)
{
    struct Case
    {
        const char* what;
        HitArgs hit;
        size_t size;
    };
    const Case cases[] = {
        { "unknown instrument", { 0, "Kick Nonexistent" }, 4096 },
        { "name differing in case", { 0, "tom analog" }, 4096 },
        { "negative offset", { -1 }, 4096 },
        { "offset at the end", { 4096 }, 4096 },
        { "offset past the end", { 5000 }, 4096 },
        { "empty buffer", { 0 }, 0 },
        { "sample instrument without a sample", { 0, "Sampler" }, 4096 },
    };
    for (const auto& c : cases)
    {
        // The 0.5 fill makes a cleared buffer fail as well as one that was added to.
        const auto out = rendered (c.hit, c.size, 0.5f);
        EXPECT_EQ (out, std::vector<float> (c.size, 0.5f)) << c.what;
    }

    // A hit running past the end is cut there.
    const auto cut = rendered ({ 4000, "Tom Analog" }, 4096);
    // 4000 + 96 = 4096, so this looks at exactly the part of the hit that fits.
    EXPECT_GT (probe::peakOf (cut, 4000, 96), 0.0f);
}

TEST (HitRender, MutationsOutsideTheRangePlayAsTheNearestEnd)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        const char* instrument;
        int mutation, sameAs;
    };
    // Instruments late in the table: a negative mutation would read the previous instrument's gains.
    const Case cases[] = { { "Tom Analog", -1, 0 }, { "Snare Crisp", -5, 0 }, { "Chords", -12, 0 },
                           { "Hat Analog", 12, 11 }, { "Kick Punch", 99, 11 } };
    // Both renders start at offset 0 and so share a seed, which lets whole buffers be compared
    // sample for sample.
    for (const auto& c : cases)
        EXPECT_EQ (rendered ({ 0, c.instrument, c.mutation }, 22050), rendered ({ 0, c.instrument, c.sameAs }, 22050))
            << c.instrument << " mutation " << c.mutation;
}
