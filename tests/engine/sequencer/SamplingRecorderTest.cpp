// The sampling recorder: input takes from the first sound, resample takes of one pattern pass, stops, the cap.
#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace trv::test
{
namespace
{
// These numbers must match what the engine stores in `recState` and reads from `recSource`, since
// the tests compare and assign them directly.
enum { idle, armed, recordingTake, finished };
enum { audioInput, resample };

// What the editor does to arm the recorder.
void arm (DrumEngine& e, int source)
{
    e.recStop = false;
    e.recSource = source;
    e.recLength = 0;
    // The state goes last, so the source, the zero length and the cleared stop request are in
    // place before the recorder can see itself armed.
    e.recState = armed;
}

std::vector<float> take (const DrumEngine& e)
{
    // Just the first `recLength` samples belong to the take; the buffer may be longer.
    return { e.recBuf.begin(), e.recBuf.begin() + e.recLength.load() };
}

// Where two takes first differ (a length counts as a sample), -1 when they are the same; long takes
// would otherwise be printed whole.
long long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // The four-iterator form stops at the end of the shorter take. {1, 2} against {1, 2, 3} gives
    // 2, the place of the missing sample.
    const auto [ia, ib] = std::mismatch (a.begin(), a.end(), b.begin(), b.end());
    return ia == a.end() && ib == b.end() ? -1 : (long long) (ia - a.begin());
}

// A rig playing a beat, which keeps what the resampler hears: the mean of the two main channels.
struct BeatRig
{
    EngineRig rig { 48000.0, 4096 };
    std::vector<float> mix;

    BeatRig()
    {
        // Track t starts at step t and plays every second step, so no step of the 16 is without a
        // hit and a shifted take shows up.
        for (int t = 0; t < 4; ++t)
            for (int s = t; s < 16; s += 2)
                rig.on (t, s, 60 + 10 * t);
    }

    // Tests must render through this and not through `rig.call`: `mix` has to grow with each call
    // so that its index stays equal to the absolute sample time `heard` uses.
    void call (int n)
    {
        rig.call (n);
        for (int i = 0; i < n; ++i)
            mix.push_back ((rig.mainL[(size_t) i] + rig.mainR[(size_t) i]) * 0.5f);
    }

    // Calls of callSize until the recorder has finished or `limit` samples have been rendered.
    void runUntilFinished (int callSize, long long limit)
    {
        while (rig.engine->recState.load() != finished && rig.now < limit)
            call ((int) std::min<long long> (callSize, limit - rig.now));
    }

    std::vector<float> heard (long long from, long long length) const
    {
        return { mix.begin() + from, mix.begin() + from + length };
    }
};
} // namespace

TEST (SamplingRecorder, InputTakeStartsAtTheFirstSampleAbove001)
{
    // Before the loud sample the input hovers at +-0.01, which is not above the threshold; after it the
    // input falls quiet again, which the take keeps.
    struct Case { int callSize; long long loudAt; float loud; };
    // 10540 is 20 * 512 + 300, so several call sizes meet the same loud sample at different
    // offsets. The last two cases put it on the last and the first sample of a call, and -0.02
    // shows that the level counts without its sign.
    const Case cases[] = {
        { 512, 20 * 512 + 300, 0.02f }, { 512, 20 * 512 + 300, -0.02f }, { 1, 10540, 0.02f },
        { 7, 10540, 0.02f },            { 64, 10540, 0.02f },            { 4096, 10540, 0.02f },
        { 4096, 4096 * 3 - 1, 0.02f },  { 4096, 4096 * 3, 0.02f },
    };
    for (const auto& c : cases)
    {
        EngineRig rig (48000.0, 4096);
        const long long total = c.loudAt + 9000;
        rig.input.assign ((size_t) total + 4096, 0.0f);
        for (long long i = 0; i < c.loudAt; ++i)
            rig.input[(size_t) i] = (i % 2 == 0) ? 0.01f : -0.01f;
        rig.input[(size_t) c.loudAt] = c.loud;
        // The tail stays between -0.004 and 0.0056, below the threshold, and repeats after 97
        // samples, so a take with a lost or doubled sample does not match.
        for (long long i = c.loudAt + 1; i < total; ++i)
            rig.input[(size_t) i] = 0.0001f * (float) (i % 97) - 0.004f;
        arm (*rig.engine, audioInput);

        while (rig.now < total)
        {
            const int n = (int) std::min<long long> (c.callSize, total - rig.now);
            rig.call (n);
            // As long as the calls so far have not included sample `loudAt`, nothing may be
            // recorded.
            if (rig.now <= c.loudAt)
            {
                ASSERT_EQ (rig.engine->recState.load(), armed) << c.callSize << " at " << rig.now;
                ASSERT_EQ (rig.engine->recLength.load(), 0) << c.callSize << " at " << rig.now;
            }
        }
        EXPECT_EQ (rig.engine->recState.load(), recordingTake) << c.callSize;
        // The sample that crosses the threshold is itself the first one of the take.
        const std::vector<float> want (rig.input.begin() + c.loudAt, rig.input.begin() + total);
        EXPECT_EQ (firstDifference (take (*rig.engine), want), -1) << c.callSize << ", loud at " << c.loudAt;
    }
}

TEST (SamplingRecorder, ResampleTakeHoldsExactlyOnePatternPass)
{
    // A 16-step pattern at 120 BPM and 48 kHz is 96000 samples long.
    struct Case
    {
        const char* name;
        int callSize;
        int patternLength;
        float tempo;
        long long armAt;
        long long wantStart, wantLength;
    };
    // The call right after arming does not start a take. In the last case a pass lasts 1800
    // samples (one step at 400 BPM); the ends at 1800 and 3600 lie in the first call and are
    // passed over, and the take runs from 5400 to 7200 inside the second.
    const Case cases[] = {
        { "armed mid-pattern, 1-sample calls", 1, 16, 120.0f, 50000, 96000, 96000 },
        { "armed mid-pattern, 7-sample calls", 7, 16, 120.0f, 50001, 96000, 96000 },
        { "armed mid-pattern, 64-sample calls: the pass ends with a call", 64, 16, 120.0f, 50048, 96000, 96000 },
        { "armed mid-pattern, 512-sample calls", 512, 16, 120.0f, 50176, 96000, 96000 },
        { "armed mid-pattern, 2000-sample calls: the pass ends with a call", 2000, 16, 120.0f, 50000, 96000, 96000 },
        { "armed mid-pattern, 4096-sample calls", 4096, 16, 120.0f, 49152, 96000, 96000 },
        { "armed in the call holding a pattern end: the next one starts it", 4096, 16, 120.0f, 23 * 4096, 192000, 96000 },
        { "a pass shorter than a call starts and ends inside one", 4096, 1, 400.0f, 0, 5400, 1800 },
    };
    for (const auto& c : cases)
    {
        BeatRig beat;
        EngineRig& rig = beat.rig;
        rig.project->patterns[0].length = (uint8_t) c.patternLength;
        rig.globals[GlobalParam::tempo] = c.tempo;
        rig.engine->playing = true;
        while (rig.now < c.armAt)
            beat.call (c.callSize);
        // `armAt` has to be a multiple of the call size, or the recorder would be armed at another
        // sample than the case says.
        ASSERT_EQ (rig.now, c.armAt) << c.name;
        arm (*rig.engine, resample);

        const long long stopAt = c.wantStart + c.wantLength;
        // The extra 10000 samples end the loop if the recorder does not finish.
        while (rig.engine->recState.load() != finished && rig.now < stopAt + 10000)
        {
            beat.call (c.callSize);
            if (rig.now < c.wantStart)
            {
                ASSERT_EQ (rig.engine->recState.load(), armed) << c.name << " at " << rig.now;
            }
        }
        EXPECT_EQ (rig.engine->recState.load(), finished) << c.name;
        EXPECT_GE (rig.now, stopAt) << c.name << ": finished before the pass ended";
        // The last call must have begun before the pass ended, so the take finishes in the very
        // call that holds its last sample.
        EXPECT_LT (rig.now - c.callSize, stopAt) << c.name << ": finished calls after the pass ended";
        ASSERT_EQ (rig.engine->recLength.load(), c.wantLength) << c.name;
        const auto want = beat.heard (c.wantStart, c.wantLength);
        EXPECT_EQ (firstDifference (take (*rig.engine), want), -1) << c.name;
        // Two silent buffers would also match, so the expected audio must contain sound.
        EXPECT_NE (want, std::vector<float> ((size_t) c.wantLength, 0.0f)) << c.name << ": the beat is heard";

        // A finished take waits for the processor's timer, untouched.
        for (int i = 0; i < 3; ++i)
            beat.call (c.callSize);
        EXPECT_EQ (rig.engine->recState.load(), finished) << c.name;
        EXPECT_EQ (rig.engine->recLength.load(), c.wantLength) << c.name;
    }
}

TEST (SamplingRecorder, ResampleArmedWhileStoppedRunsUntilStopped)
{
    // Pad hits while stopped, then the transport starts and crosses a pattern end: only the stop ends it.
    BeatRig beat;
    EngineRig& rig = beat.rig;
    beat.call (512);
    arm (*rig.engine, resample);
    rig.engine->playMask = 0x0F;
    const long long armedAt = rig.now;
    for (int i = 0; i < 3; ++i)
        beat.call (512);
    EXPECT_EQ (rig.engine->recState.load(), recordingTake);
    // With the transport stopped there is no pattern start to wait for: recording begins with the
    // first sample after arming.
    EXPECT_EQ (rig.engine->recLength.load(), 3 * 512);

    rig.engine->playing = true;
    // 250 calls are 128000 samples, more than the 96000 of one pass.
    for (int i = 0; i < 250; ++i)
        beat.call (512);
    EXPECT_EQ (rig.engine->recState.load(), recordingTake) << "a pattern end does not end this take";

    rig.engine->recStop = true;
    // The call that sees the stop is still recorded in full, so the take reaches up to `rig.now`,
    // including these 300 samples.
    beat.call (300);
    EXPECT_EQ (rig.engine->recState.load(), finished);
    EXPECT_EQ (firstDifference (take (*rig.engine), beat.heard (armedAt, rig.now - armedAt)), -1);
}

TEST (SamplingRecorder, StopRequests)
{
    struct Case
    {
        const char* name;
        int source;
        bool running;
        long long loudFrom; // first loud input sample, -1 silence
        int callsBeforeStop;
        int wantState;
        int wantLength;
        bool wantStopLeft; // the request is still there after the stop call
    };
    // A stop before recording has begun drops the take and returns to idle. In the second case the
    // loud sample lies in the stop call itself (1324, within 1024 to 1535) and the stop still
    // wins. Once recording runs, the stop call is included: three calls, 1536 samples.
    const Case cases[] = {
        { "armed for input, silent", audioInput, false, -1, 2, idle, 0, false },
        { "armed for input: a stop in the call that would start it", audioInput, false, 2 * 512 + 300, 2, idle, 0, false },
        { "armed to resample, waiting for the pattern start", resample, true, -1, 2, idle, 0, false },
        { "recording input: the call is recorded, then the take finishes", audioInput, false, 0, 2, finished, 3 * 512, false },
        { "resampling while stopped: the same", resample, false, -1, 2, finished, 3 * 512, false },
        { "idle: the request is not read", -1, false, 0, 2, idle, 0, true },
    };
    for (const auto& c : cases)
    {
        EngineRig rig (48000.0, 4096);
        rig.engine->playing = c.running;
        rig.input.assign (8192, 0.0f);
        if (c.loudFrom >= 0)
            std::fill (rig.input.begin() + c.loudFrom, rig.input.end(), 0.5f);
        // Source -1 leaves the recorder idle. Its stop request then stays set, and `arm` clears
        // such a leftover so that it cannot end the next take.
        if (c.source >= 0)
            arm (*rig.engine, c.source);
        rig.run (c.callsBeforeStop * 512LL, 512);
        rig.engine->recStop = true;
        rig.call (512);
        EXPECT_EQ (rig.engine->recState.load(), c.wantState) << c.name;
        EXPECT_EQ (rig.engine->recLength.load(), c.wantLength) << c.name;
        EXPECT_EQ (rig.engine->recStop.load(), c.wantStopLeft) << c.name;
    }
}

TEST (SamplingRecorder, ATakeEndsAtThirtySeconds)
{
    for (int callSize : { 7, 512, 4096 })
    {
        EngineRig rig (48000.0, 4096);
        rig.input.assign (1440000 + 20000, 0.0f);
        // The values cycle through 0.25, 0.5 and 0.75, all above the threshold, so the take starts
        // at sample 0.
        for (size_t i = 0; i < rig.input.size(); ++i)
            rig.input[i] = 0.25f + 0.25f * (float) (i % 3);
        arm (*rig.engine, audioInput);
        while (rig.engine->recState.load() != finished && rig.now < 1440000 + 10000)
            rig.call (callSize);
        EXPECT_EQ (rig.engine->recState.load(), finished) << callSize;
        EXPECT_EQ (rig.engine->recLength.load(), 1440000) << callSize;
        // This rounds the cap of 30 * 48000 samples up to whole calls: with 7 samples a call,
        // 205715 calls end at 1440005. The rest of that last call is not recorded.
        EXPECT_EQ (rig.now, (1440000 + callSize - 1) / callSize * callSize) << callSize << ": the call that filled it";
        EXPECT_EQ (firstDifference (take (*rig.engine), { rig.input.begin(), rig.input.begin() + 1440000 }), -1)
            << callSize;
    }
}
} // namespace trv::test
