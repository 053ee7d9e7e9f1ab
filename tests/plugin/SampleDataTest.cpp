// Checks the onset analysis: its window and gap sizes, the onset limit and odd inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "plugin/SampleData.h"

namespace
{
// Silence with a short loud burst at each position.
trv::SampleData withBursts (double rate, size_t size, const std::vector<size_t>& bursts, size_t burstLength = 16)
{
    trv::SampleData s;
    s.rate = rate;
    s.data.assign (size, 0.0f);
    // A burst that runs past the end is cut off there, so a size of 0 leaves the data empty.
    for (size_t start : bursts)
        for (size_t i = start; i < start + burstLength && i < size; ++i)
            s.data[i] = 0.8f;
    return s;
}

void expectWellFormed (const trv::SampleData& s, const char* what)
{
    // ASSERT leaves this helper at once, so front() below is not called on an empty list. The
    // calling test carries on.
    ASSERT_FALSE (s.onsets.empty()) << what;
    EXPECT_EQ (s.onsets.front(), 0) << what;
    EXPECT_LE (s.onsets.size(), 128u) << what;
    // Strictly rising, so a duplicate position fails as well as a wrong order.
    for (size_t i = 1; i < s.onsets.size(); ++i)
        EXPECT_LT (s.onsets[i - 1], s.onsets[i]) << what;
}
} // namespace

TEST (SampleOnsets, FindsBurstsAtTheirWindowsAndKeepsTheMinimumGap)
{
    // 44.1 kHz: windows of 176 samples, gap 3087 = 17.5 windows. 8 kHz: windows of 32, gap 560 = 17.5.
    struct Case
    {
        const char* what;
        double rate;
        size_t size;
        std::vector<size_t> bursts;
        std::vector<int32_t> expected;
    };
    // The gap is 0.07 s. At 44.1 kHz, 18 windows are 3168 samples, above 3087, and 17 are 2992,
    // below it; at 8 kHz, 576 and 544 lie on either side of 560. Onsets are reported at window
    // starts: a burst at sample 3570 falls into window 20 and gives 3520. Position 0 is expected
    // in each case and counts for the gap, so a burst at 320 comes too early. The last case has
    // 1407 samples, one fewer than eight whole windows.
    const Case cases[] = {
        { "44.1k burst inside a window starts at the window", 44100, 44100, { 20 * 176 + 50 }, { 0, 20 * 176 } },
        { "44.1k 18 windows apart both count", 44100, 44100, { 20 * 176, 38 * 176 }, { 0, 20 * 176, 38 * 176 } },
        { "44.1k 17 windows apart only the first", 44100, 44100, { 20 * 176, 37 * 176 }, { 0, 20 * 176 } },
        { "8k burst", 8000, 8000, { 40 * 32 + 3 }, { 0, 40 * 32 } },
        { "8k 18 windows apart both count", 8000, 8000, { 40 * 32, 58 * 32 }, { 0, 40 * 32, 58 * 32 } },
        { "8k 17 windows apart only the first", 8000, 8000, { 40 * 32, 57 * 32 }, { 0, 40 * 32 } },
        { "a burst before the minimum gap from 0 is skipped", 8000, 8000, { 10 * 32 }, { 0 } },
        { "a loud start is not a second onset", 44100, 44100, { 0 }, { 0 } },
        { "8 samples", 44100, 8, { 0 }, { 0 } },
        { "one window short of eight", 44100, 7 * 176 + 175, { 4 * 176 }, { 0 } },
    };
    for (const auto& c : cases)
    {
        auto s = withBursts (c.rate, c.size, c.bursts);
        s.onsets = { 5, 6, 7 }; // stale analysis is replaced
        s.findOnsets();
        EXPECT_EQ (s.onsets, c.expected) << c.what;
    }
}

TEST (SampleOnsets, ClickTrainsRespectTheGapAndStopAt128Onsets)
{
    struct Case { const char* what; double rate; double clickEvery, seconds; size_t minCount, maxCount; };
    // Clicks 0.05 s apart are closer than the 0.07 s gap, so some have to be skipped, and the
    // bounds leave open how many. In the second case the clicks are far enough apart to count, and
    // about 300 of them run into the limit of 128.
    const Case cases[] = {
        { "clicks every 0.05 s", 44100, 0.05, 2.0, 10, 40 },
        { "clicks every 0.1 s for 30 s", 48000, 0.1, 30.0, 128, 128 },
    };
    for (const auto& c : cases)
    {
        std::vector<size_t> clicks;
        for (double t = 0.0; t < c.seconds; t += c.clickEvery)
            clicks.push_back (static_cast<size_t> (t * c.rate));
        auto s = withBursts (c.rate, static_cast<size_t> (c.seconds * c.rate), clicks, 8);
        s.findOnsets();
        expectWellFormed (s, c.what);
        EXPECT_GE (s.onsets.size(), c.minCount) << c.what;
        EXPECT_LE (s.onsets.size(), c.maxCount) << c.what;
        // Truncated to whole samples: 3087 at 44.1 kHz and 3360 at 48 kHz.
        const auto minGap = static_cast<int32_t> (0.07 * c.rate);
        for (size_t i = 1; i < s.onsets.size(); ++i)
            EXPECT_GE (s.onsets[i] - s.onsets[i - 1], minGap) << c.what << " onset " << i;
    }
}

TEST (SampleOnsets, OddRatesAndEmptyDataStayWellFormed)
{
    struct Case { const char* what; double rate; size_t size; };
    // No window or gap length can be worked out sensibly from these rates, so only the form of the
    // list is checked: it starts with 0, rises and stays within the limit.
    const Case cases[] = {
        { "empty", 44100, 0 },
        { "rate NaN", std::numeric_limits<double>::quiet_NaN(), 20000 },
        { "rate infinite", std::numeric_limits<double>::infinity(), 20000 },
        { "rate huge", 1.0e300, 20000 },
        { "rate negative", -44100, 20000 },
        { "rate zero", 0, 20000 },
    };
    for (const auto& c : cases)
    {
        std::vector<size_t> clicks;
        // With a size of 0 the loop does not run and the analysis gets no samples.
        for (size_t p = 1000; p < c.size; p += 1500)
            clicks.push_back (p);
        auto s = withBursts (c.rate, c.size, clicks);
        s.findOnsets();
        expectWellFormed (s, c.what);
    }
}

TEST (SampleOnsets, OnlyAJumpWellAboveTheRunningLevelIsAnOnset)
{
    // 8 kHz, windows of 32 samples: a level of 0.1 for 40 windows, then a second level.
    struct Case { const char* what; float second; std::vector<int32_t> expected; };
    // The threshold works out at 0.19, which 0.2 passes and 0.18 does not. The change comes at
    // sample 1280, well beyond the minimum gap of 560, so the gap cannot be what suppresses an
    // onset.
    const Case cases[] = {
        { "to 0.2, above 1.7 x 0.1 + 0.02", 0.2f, { 0, 40 * 32 } },
        { "to 0.18, below 1.7 x 0.1 + 0.02", 0.18f, { 0 } },
        { "down to 0", 0.0f, { 0 } },
    };
    for (const auto& c : cases)
    {
        trv::SampleData s;
        s.rate = 8000;
        // The whole second is filled with the second level first, then its first 1280 samples are
        // overwritten with 0.1.
        s.data.assign (8000, c.second);
        std::fill (s.data.begin(), s.data.begin() + 40 * 32, 0.1f);
        s.findOnsets();
        EXPECT_EQ (s.onsets, c.expected) << c.what;
    }

    // A swell from silence never jumps by 30 % over the window before it while it is above 0.02.
    trv::SampleData swell;
    swell.rate = 44100;
    // The ramp rises by 0.8 x 176 / 44100 = 0.0032 per window. At a level of 0.02 that is about 16
    // %, and the share shrinks as the level grows.
    for (int i = 0; i < 44100; ++i)
        swell.data.push_back (0.8f * static_cast<float> (i) / 44100.0f);
    swell.findOnsets();
    EXPECT_EQ (swell.onsets, std::vector<int32_t> { 0 });
}
