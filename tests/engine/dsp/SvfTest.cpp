// Checks the shared state-variable filter through the signals it passes: gains, limits, pass-through.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include "engine/dsp/Svf.h"

namespace
{
enum class Out { low, band, high };

// Gain of one output for a sine at hz, measured over whole cycles after the filter has settled.
double sineGain (float fc, float k, float rate, double hz, Out which)
{
    // A new filter for each measurement, so no ringing from an earlier case reaches this one.
    trv::Svf f;
    f.design (fc, k, rate);
    // One second each: the cases use whole-number frequencies, so the measured second holds whole
    // cycles (20 of them at 20 Hz) and the sine's starting phase does not sway the sums.
    const int settle = (int) rate, measure = (int) rate;
    double sumIn = 0.0, sumOut = 0.0;
    for (int i = 0; i < settle + measure; ++i)
    {
        const float x = (float) std::sin (2.0 * M_PI * hz * i / rate);
        const trv::SvfOut o = f.step (x);
        const float y = which == Out::low ? o.low : (which == Out::band ? o.band : o.high);
        if (i >= settle)
        {
            sumIn += (double) x * x;
            sumOut += (double) y * y;
        }
    }
    // Both sums cover the same samples, so the count cancels and the root is the RMS gain,
    // whatever phase shift the filter adds.
    return std::sqrt (sumOut / sumIn);
}
} // namespace

TEST (Svf, GainsFollowTheDesignedCutoffAndDamping)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float fc, k, rate; double hz; Out out; double gain; };
    const Case cases[] = {
        // At the cutoff every output has gain 1 / k.
        { 1000.0f, 2.0f, 48000.0f, 1000.0, Out::low, 0.5 },
        { 1000.0f, 2.0f, 48000.0f, 1000.0, Out::band, 0.5 },
        { 1000.0f, 2.0f, 48000.0f, 1000.0, Out::high, 0.5 },
        { 1000.0f, 0.5f, 48000.0f, 1000.0, Out::low, 2.0 },
        { 5000.0f, 0.1f, 44100.0f, 5000.0, Out::band, 10.0 },
        { 15000.0f, 1.0f, 48000.0f, 15000.0, Out::high, 1.0 },
        // Far below the cutoff the low-pass passes, the high-pass and band-pass block.
        { 8000.0f, 1.4f, 48000.0f, 20.0, Out::low, 1.0 },
        { 8000.0f, 1.4f, 48000.0f, 20.0, Out::high, 0.0 },
        { 8000.0f, 1.4f, 48000.0f, 20.0, Out::band, 0.0025 },
    };
    // The tolerance is 1 % of the gain but at least 0.001: a gain of 10 may miss by 0.1, and the
    // expected 0.0 still has some room.
    for (const auto& c : cases)
        EXPECT_NEAR (sineGain (c.fc, c.k, c.rate, c.hz, c.out), c.gain, 0.01 * std::max (c.gain, 0.1))
            << "fc " << c.fc << " k " << c.k << " hz " << c.hz << " out " << (int) c.out;
}

// Compares coefficients instead of audio: a cutoff outside the range must give exactly the design
// of the limit it is held to, such as 23520 Hz for 30000 Hz at a rate of 48000.
TEST (Svf, CutoffIsHeldBetweenTenHertzAndJustBelowNyquist)
{
    struct Case { float fc, rate, designedAs; };
    const Case cases[] = {
        { 5.0f, 48000.0f, 10.0f },
        { 0.0f, 48000.0f, 10.0f },
        { -300.0f, 48000.0f, 10.0f },
        { NAN, 48000.0f, 10.0f },
        { 30000.0f, 48000.0f, 0.49f * 48000.0f },
        { INFINITY, 44100.0f, 0.49f * 44100.0f },
        { 23520.0f, 48000.0f, 23520.0f },
    };
    for (const auto& c : cases)
    {
        float a1, a2, a3, b1, b2, b3;
        trv::svfDesign (c.fc, 0.7f, c.rate, a1, a2, a3);
        trv::svfDesign (c.designedAs, 0.7f, c.rate, b1, b2, b3);
        // Two equal infinities would pass the comparisons below, so finiteness is checked on its
        // own.
        EXPECT_TRUE (std::isfinite (a1) && std::isfinite (a2) && std::isfinite (a3)) << c.fc;
        EXPECT_EQ (a1, b1) << c.fc;
        EXPECT_EQ (a2, b2) << c.fc;
        EXPECT_EQ (a3, b3) << c.fc;
    }
}

// Several inputs in a row show that the state stays at zero too: anything stored from one step
// would leak into the next one's outputs.
TEST (Svf, UndesignedFilterPassesTheInputThroughItsHighPass)
{
    trv::Svf f;
    for (float x : { 1.0f, -0.5f, 0.25f, 3.0f })
    {
        const trv::SvfOut o = f.step (x);
        EXPECT_EQ (o.high, x);
        EXPECT_EQ (o.low, 0.0f);
        EXPECT_EQ (o.band, 0.0f);
    }
}
