// The engine frame: construction values, preparation, what one call touches, and determinism.
#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace trv::test
{
// Each test builds its own engine, bare or inside an EngineRig, so no state passes from one to the
// next. The early tests read the engine's public fields straight after construction or prepare,
// and the middle ones hand process marked buffers or flags and look at what changed. The last two
// run a busy pattern through the rig repeatedly and compare the notes gathered in sent, which
// works because the rig switches MIDI output on and stamps notes with absolute sample positions.
TEST (EngineFrame, FreshEngineShowsItsRestingState)
{
    DrumEngine e;
    EXPECT_EQ (e.kitY.load(), 1);
    EXPECT_EQ (e.queuedPattern.load(), -1);
    EXPECT_EQ (e.knobRecHold.load(), 8);
    EXPECT_EQ (e.bpm.load(), 120.0);
    EXPECT_EQ (e.sampleRate, 48000.0);
    EXPECT_EQ (e.maxBlock, 512);
    for (int t = 0; t < 8; ++t)
    {
        EXPECT_EQ (e.curStep[t].load(), -1);
        EXPECT_EQ (e.hitCount[t].load(), 0);
    }
    EXPECT_TRUE (e.discrete[TrackParam::inst]);
    EXPECT_FALSE (e.discrete[TrackParam::cutoff]);
    EXPECT_TRUE (e.discrete[TrackParam::out]);
}

// Re-prepares a busy engine at several rates. The 48000 case matters too: the rig already runs at
// that rate, so prepare must clear its state even when the rate stays the same.
TEST (EngineFrame, PreparationSizesBuffersForTheRate)
{
    // rec is thirty seconds of samples, for example 44100 * 30 = 1323000. comb stays a power of
    // two: 2048 serves both 44100 and 48000, then it doubles with the rate.
    struct Case { double rate; size_t comb; size_t rec; };
    const Case cases[] = { { 44100.0, 2048, 1323000 }, { 48000.0, 2048, 1440000 }, { 96000.0, 4096, 2880000 },
                           { 192000.0, 8192, 5760000 } };
    for (const auto& c : cases)
    {
        // Every track sounding, the compressor deep in its reduction and a take in progress.
        EngineRig rig;
        rig.globals[GlobalParam::compon] = 1.0f;
        rig.globals[GlobalParam::compthr] = -40.0f;
        rig.engine->playMask = 0xFF;
        rig.run (1024, 512);
        DrumEngine& e = *rig.engine;
        // These assertions prove there is something to clear. Without an active voice on every
        // track and a compressor envelope below -1, the resting values checked after prepare would
        // prove nothing.
        for (const auto& tr : e.tracks)
            ASSERT_TRUE (std::any_of (std::begin (tr.voices), std::end (tr.voices),
                                      [] (const GenVoice& v) { return v.active; }));
        ASSERT_LT (e.master.compEnv, -1.0f);
        // The take is faked by writing the fields directly; the non-zero values make the zeros
        // found later the work of prepare.
        e.recState = 2;
        e.recLength = 5000;

        rig.prepare (c.rate, 2048);
        EXPECT_EQ (e.recBuf.size(), c.rec) << c.rate;
        EXPECT_EQ (e.recState.load(), 0) << c.rate;
        EXPECT_EQ (e.recLength.load(), 0) << c.rate;
        EXPECT_EQ (e.master.compEnv, 0.0f) << c.rate;
        for (const auto& tr : e.tracks)
        {
            EXPECT_EQ (tr.tone.comb.size(), c.comb) << c.rate;
            for (const auto& v : tr.voices)
            {
                EXPECT_EQ (v.work.size(), (size_t) GenVoice::kWorkSize);
                EXPECT_EQ (v.rate, (float) c.rate);
                EXPECT_FALSE (v.active) << c.rate;
            }
        }
    }
}

// The start values must repeat from one prepare to the next, yet differ between tracks 0 and 1.
// The last check also rules out a constant start value, which would satisfy the first two.
TEST (EngineFrame, PreparationReseedsEveryTrackLfoTheSameWay)
{
    DrumEngine e;
    e.prepare (48000.0, 2048);
    // Copied out before the second prepare, which writes the same fields.
    const float first[2] = { e.tracks[0].lfo.sh, e.tracks[1].lfo.sh };
    e.tracks[0].lfo.reset();
    e.prepare (48000.0, 2048);
    EXPECT_EQ (e.tracks[0].lfo.sh, first[0]);
    EXPECT_EQ (e.tracks[1].lfo.sh, first[1]);
    EXPECT_NE (first[0], first[1]);
}

// Each case breaks exactly one precondition of process and leaves the others intact, so every
// early exit is tested by itself.
TEST (EngineFrame, CallsWithoutSamplesOrProjectTouchNothing)
{
    struct Case { const char* name; int numSamples; bool project; bool prepared; };
    const Case cases[] = { { "no samples", 0, true, true }, { "negative count", -5, true, true },
                           { "no project", 256, false, true }, { "never prepared", 256, true, false } };
    for (const auto& c : cases)
    {
        EngineRig rig;
        if (! c.project)
            rig.engine->project = nullptr;
        if (! c.prepared)
        {
            // The rig's constructor has already prepared its engine, so a new one takes its place.
            // It needs the project pointer again, otherwise the missing project would be what
            // stops the call.
            rig.engine = std::make_unique<DrumEngine>();
            rig.engine->project = rig.project.get();
        }
        // 7 is neither silence nor a likely output, so even a cleared buffer would show up.
        std::vector<float> l (256, 7.0f), r (256, 7.0f);
        juce::MidiBuffer midi;
        // One event already waits in the buffer, so a count of 1 afterwards shows that nothing was
        // cleared or added. Likewise the bit in playMask must still be pending.
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
        rig.engine->playMask = 1;
        DrumEngine::IO io;
        io.out[0][0] = l.data();
        io.out[0][1] = r.data();
        io.numSamples = c.numSamples;
        io.midi = &midi;

        // Holding the lock here would hang a call that tried to take it.
        const juce::SpinLock::ScopedLockType held (rig.engine->lock);
        rig.engine->process (io, rig.trackVals, rig.globals);
        EXPECT_EQ (l, std::vector<float> (256, 7.0f)) << c.name;
        EXPECT_EQ (r, std::vector<float> (256, 7.0f)) << c.name;
        EXPECT_EQ (midi.getNumEvents(), 1) << c.name;
        EXPECT_EQ (rig.engine->playMask.load(), 1) << c.name;
    }
}

// Calls process directly because the rig's own buffers hold zeros, which would hide the difference
// between rendered silence and untouched samples. Here samples 0 to 63 become 0 and 64 to 99 keep
// their 7.
TEST (EngineFrame, ACallRendersAtMostMaxBlockSamples)
{
    EngineRig rig (48000.0, 32); // prepared block sizes below 64 become 64
    std::vector<float> l (100, 7.0f), r (100, 7.0f);
    DrumEngine::IO io;
    io.out[0][0] = l.data();
    io.out[0][1] = r.data();
    io.numSamples = 100;
    rig.engine->process (io, rig.trackVals, rig.globals);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (l[(size_t) i], i < 64 ? 0.0f : 7.0f) << i;
        EXPECT_EQ (r[(size_t) i], i < 64 ? 0.0f : 7.0f) << i;
    }
}

TEST (EngineFrame, StopVoicesIsTakenOnce)
{
    EngineRig rig;
    rig.engine->stopVoices = true;
    rig.call (64);
    EXPECT_FALSE (rig.engine->stopVoices.load());
}

// Two new engines given the same input must agree note for note, so any random draws have to start
// from the same state in each.
TEST (EngineFrame, SameCallSizesGiveTheSameEventsEveryRun)
{
    auto runBusy = [] (int callSize)
    {
        EngineRig rig;
        for (int t = 0; t < 8; ++t)
        {
            rig.seq (t).playMode = (uint8_t) (t == 0 ? 4 : (t == 1 ? 5 : (t == 2 ? 11 : 0)));
            rig.seq (t).length = (uint8_t) (5 + t);
            for (int s = 0; s < 16; s += 1 + t % 3)
            {
                auto& st = rig.on (t, s, 60 + s);
                // Steps 0 to 8 get chances from 40 to 96.
                st.chance = (uint8_t) (40 + 7 * s);
                st.repeats = (uint8_t) (1 + s % 4);
                st.curve = (uint8_t) (s % 7);
                st.micro = (int8_t) (s * 3 - 20);
            }
        }
        rig.globals[GlobalParam::swing] = 0.4f;
        rig.globals[GlobalParam::filltype] = 4.0f;
        // Fill requests are timed by call number, at calls 7, 57, 107 and so on. Call 7 starts at
        // sample 896 with calls of 128 but at 7000 with calls of 1000, so runs are only compared
        // at equal call sizes.
        rig.beforeCall = [&rig] (int call, long long)
        {
            if (call % 50 == 7)
                rig.engine->fillReq = 1;
        };
        rig.engine->playing = true;
        rig.run (400000, callSize);
        return rig.sent;
    };
    for (const int callSize : { 128, 1000 })
    {
        const auto a = runBusy (callSize);
        const auto b = runBusy (callSize);
        ASSERT_EQ (a.size(), b.size()) << "calls of " << callSize;
        // Keeps two empty or nearly empty lists from passing as equal.
        EXPECT_GT (a.size(), 200u);
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ (a[i].time, b[i].time) << i;
            EXPECT_EQ (a[i].note, b[i].note) << i;
            EXPECT_EQ (a[i].vel, b[i].vel) << i;
        }
    }
}
} // namespace trv::test

namespace trv::test
{
TEST (EngineFrame, CallSizesDoNotMoveTheSequencersHits)
{
    // Everything that draws no random number: orders, lengths, speeds, swing, micro timing, ratchets and
    // their curves, pass conditions, fill hold with Roll, and a chain of patterns of different lengths,
    // at tempos whose steps fall between samples, on the internal transport and following a host. The
    // note-ons must not depend on how the time is cut.
    auto noteOns = [] (bool host, int callSize)
    {
        EngineRig rig (44100.0, 2048);
        // A quarter note lasts 44100 * 60 / 133.3, about 19849.96 samples, so positions have to be
        // rounded the same way however the calls are cut.
        rig.globals[GlobalParam::tempo] = 133.3f;
        // The rig advances ppq by a rounded amount after every call, so with calls of one sample
        // the host position collects far more rounding than with 2048. The hits must not move
        // because of it.
        if (host)
            rig.followHost (97.3, 3.3);
        rig.globals[GlobalParam::swing] = 0.37f;
        rig.globals[GlobalParam::filltype] = 1.0f;
        rig.globals[GlobalParam::fillamt] = 0.8f;
        const int orders[8] = { 0, 2, 3, 4, 5, 8, 10, 11 };
        const int speeds[8] = { 4, 6, 3, 7, 5, 2, 8, 4 };
        for (int p = 0; p < 3; ++p)
        {
            rig.project->patterns[p].length = (uint8_t) (p == 0 ? 16 : (p == 1 ? 12 : 7));
            for (int t = 0; t < 8; ++t)
            {
                rig.seq (t, p).length = (uint8_t) (3 + t + 2 * p);
                // Adding p shifts the tables, so a track changes order and speed when the chain
                // moves to the next pattern.
                rig.seq (t, p).playMode = (uint8_t) orders[(t + p) % 8];
                rig.seq (t, p).speed = (uint8_t) speeds[(t + p) % 8];
                // The stride depends on the step just set: track 0 in pattern 0 gets steps 0, 1,
                // 3, 4, 6, 7 and so on.
                for (int s = (t + p) % 2; s < 16; s += 1 + (t + s) % 3)
                {
                    auto& st = rig.on (t, s, 20 + 5 * p + s, p);
                    st.repeats = (uint8_t) (1 + (s + t) % 4);
                    st.curve = (uint8_t) ((s + p) % 5 == 4 ? 6 : (s + p) % 5); // no Random curve
                    // Gives offsets from -23 to 23; track 0, step 7 gets 49 % 47 - 23 = -21.
                    st.micro = (int8_t) ((s * 7 + t * 5) % 47 - 23);
                    // A sixth of the s + t values take a condition from 7 to 17, another sixth
                    // take 5, and the rest have none set. Track 0, step 12 gets 7 + 12 % 11 = 8.
                    st.cond = (uint8_t) ((s + t) % 6 == 0 ? 7 + (s % 11) : ((s + t) % 6 == 1 ? 5 : 0));
                }
            }
        }
        rig.project->chain.count = 3;
        rig.project->chain.patterns[0] = 0;
        rig.project->chain.patterns[1] = 1;
        rig.project->chain.patterns[2] = 2;
        rig.globals[GlobalParam::fill] = 1.0f;
        rig.engine->playing = true;
        rig.run (300000, callSize);

        std::vector<MidiOut> ons;
        for (const auto& m : rig.sent)
            if (m.on)
                ons.push_back (m);
        return ons;
    };

    for (const bool host : { false, true })
    {
        // The reference uses calls as long as the prepared block. No compared size may exceed it,
        // since a call renders at most maxBlock samples while the rig's clock advances by the full
        // count.
        const auto want = noteOns (host, 2048);
        EXPECT_GT (want.size(), 500u);
        for (const int callSize : { 1, 7, 64, 100, 333, 512, 1031 })
        {
            const auto got = noteOns (host, callSize);
            // Must stop the test on a mismatch, because the loop below indexes want by the length
            // of got.
            ASSERT_EQ (got.size(), want.size()) << "host " << host << ", calls of " << callSize;
            for (size_t i = 0; i < got.size(); ++i)
            {
                const auto where = ::testing::Message() << "host " << host << ", calls of " << callSize << ", note " << i;
                ASSERT_EQ (got[i].time, want[i].time) << where;
                ASSERT_EQ (got[i].note, want[i].note) << where;
                ASSERT_EQ (got[i].vel, want[i].vel) << where;
            }
        }
    }
}
} // namespace trv::test
