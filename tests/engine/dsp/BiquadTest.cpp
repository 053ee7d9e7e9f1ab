// Checks the equaliser band design by its frequency response and the band's filtering of a sine.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

#include "engine/dsp/Biquad.h"
#include "engine/dsp/EqReference.h"

using eq_test::cookbookDb;
using eq_test::responseDb;

TEST (Biquad, BandsHaveTheirGainAtTheirFrequencies)
{
    juce::ScopedNoDenormals noDenormals;
    const double nyquist = -1.0; // marks the rate's half
    struct Case { int band; float gain; double rate, hz, db; };
    const Case cases[] = {
        // Low shelf at 50 Hz: full gain at DC, half at the corner, none at the top.
        { 0, 12.0f, 48000.0, 0.0, 12.0 },
        { 0, 12.0f, 48000.0, 50.0, 6.0 },
        { 0, 12.0f, 48000.0, nyquist, 0.0 },
        { 0, -15.0f, 44100.0, 50.0, -7.5 },
        { 0, 12.0f, 48000.0, 100.0, cookbookDb (0, 12.0, 50.0, 48000.0, 100.0) }, // its slope an octave up
        // Peaks have their full gain at the centre and none at either end.
        { 1, 9.0f, 48000.0, 110.0, 9.0 },
        { 2, -6.0f, 48000.0, 250.0, -6.0 },
        { 3, 15.0f, 48000.0, 630.0, 15.0 },
        { 4, -15.0f, 48000.0, 1600.0, -15.0 },
        { 5, 3.0f, 44100.0, 4000.0, 3.0 },
        { 6, -9.0f, 96000.0, 8000.0, -9.0 },
        // One octave either side of the centre a peak has the width of Q 1.1.
        { 3, 15.0f, 48000.0, 1260.0, cookbookDb (3, 15.0, 630.0, 48000.0, 1260.0) },
        { 3, 15.0f, 48000.0, 315.0, cookbookDb (3, 15.0, 630.0, 48000.0, 315.0) },
        { 4, -15.0f, 48000.0, 3200.0, cookbookDb (4, -15.0, 1600.0, 48000.0, 3200.0) },
        { 1, 9.0f, 44100.0, 55.0, cookbookDb (1, 9.0, 110.0, 44100.0, 55.0) },
        { 6, -9.0f, 96000.0, 16000.0, cookbookDb (6, -9.0, 8000.0, 96000.0, 16000.0) },
        { 3, 15.0f, 48000.0, 0.0, 0.0 },
        { 6, -9.0f, 48000.0, nyquist, 0.0 },
        // High shelf at 13 kHz, held to 0.45 of the rate: 13000 at 44.1 kHz, 3600 at 8 kHz.
        { 7, -9.0f, 48000.0, 0.0, 0.0 },
        { 7, -9.0f, 48000.0, 13000.0, -4.5 },
        { 7, -9.0f, 48000.0, nyquist, -9.0 },
        { 7, -9.0f, 48000.0, 6500.0, cookbookDb (7, -9.0, 13000.0, 48000.0, 6500.0) }, // an octave down
        { 7, 10.0f, 44100.0, 13000.0, 5.0 },
        { 7, 10.0f, 8000.0, 3600.0, 5.0 },
        // A flat band passes everything.
        { 0, 0.0f, 48000.0, 50.0, 0.0 },
        { 4, 0.0f, 48000.0, 1600.0, 0.0 },
        { 7, 0.0f, 48000.0, 13000.0, 0.0 },
        // Band numbers are held to 0..7.
        { 9, -9.0f, 48000.0, 13000.0, -4.5 },
        { -3, 12.0f, 48000.0, 50.0, 6.0 },
    };
    for (const auto& c : cases)
    {
        trv::Biquad q;
        trv::setBand (q, c.band, c.gain, (float) c.rate);
        const double hz = c.hz == nyquist ? c.rate / 2.0 : c.hz;
        EXPECT_NEAR (responseDb (q, hz, c.rate), c.db, 0.05)
            << "band " << c.band << " gain " << c.gain << " rate " << c.rate << " at " << hz;
    }
}

TEST (Biquad, DesignLeavesTheStatesAndFilteringFollowsTheDesign)
{
    juce::ScopedNoDenormals noDenormals;
    trv::Biquad q;
    q.z1[0] = 0.25f;
    q.z2[1] = -0.5f;
    trv::setBand (q, 3, 6.0f, 48000.0f);
    EXPECT_EQ (q.z1[0], 0.25f);
    EXPECT_EQ (q.z2[1], -0.5f);

    // A sine at the peak's centre leaves with the peak's gain, on each channel alike.
    q.clear();
    double sumIn = 0.0, sumOut[2] = {};
    for (int i = 0; i < 96000; ++i)
    {
        const float x = (float) std::sin (2.0 * M_PI * 630.0 * i / 48000.0);
        const float left = q.step (x, 0);
        const float right = q.step (x, 1);
        if (i >= 48000)
        {
            sumIn += (double) x * x;
            sumOut[0] += (double) left * left;
            sumOut[1] += (double) right * right;
        }
    }
    for (double s : sumOut)
        EXPECT_NEAR (10.0 * std::log10 (s / sumIn), 6.0, 0.05);
}
