// Send bus frame: line sizes, clearing, type switching, state carry-over and robustness of all 22 types.
#include <gtest/gtest.h>

#include <climits>
#include "engine/sendfx/SendFxTest.h"
#include "model/Names.h"

using namespace sendfx_test;

namespace
{
// The loops below run from 0 to one below this. The raw-type cases rely on the count being 22,
// with 21 as the resonator and 22 as the first value past the list.
constexpr int allTypes = trv::send::typeCount;

// Counts floats, not bytes, over every delay line of the bus. The size test compares the sum as
// well as single lines, so a line added to or dropped from an array shows up even when the sampled
// lines keep their sizes.
size_t totalLineFloats (const trv::SendFx& fx)
{
    size_t total = fx.shiftL.data.size() + fx.shiftR.data.size() + fx.echoL.data.size() + fx.echoR.data.size();
    for (const auto& l : fx.verbLines) total += l.data.size();
    for (const auto& l : fx.diffusers) total += l.data.size();
    for (const auto& l : fx.preDelays) total += l.data.size();
    for (const auto& l : fx.combs) total += l.data.size();
    return total;
}
} // namespace

TEST (SendFxFrame, TypesFollowTheChoiceList)
{
    // Pairs sampled from the start, middle and end of the list: an entry inserted in only one of
    // the two lists shifts the pairs behind it.
    const std::pair<int, const char*> cases[] = {
        { trv::send::room, "Room" },           { trv::send::cloud, "Cloud" },        { trv::send::stereoDelay, "Stereo Delay" },
        { trv::send::pitchDelay, "Pitch Delay" }, { trv::send::chorus, "Chorus" },   { trv::send::ringMod, "Ring Mod" },
        { trv::send::overdrive, "Overdrive" }, { trv::send::bitcrusher, "Bitcrusher" }, { trv::send::resonator, "Resonator" },
    };
    ASSERT_EQ (trv::Names::sendTypes.size(), allTypes);
    for (const auto& [type, name] : cases)
        EXPECT_EQ (trv::Names::sendTypes[type], juce::String (name));
}

TEST (SendFxFrame, LineSizesFollowTheRate)
{
    struct Case { double rate; size_t verb, diffuser, preDelay, shift, echo, comb, total; };
    // Each size is a power of two, since positions wrap by an AND with size - 1. That is why 44.1
    // and 48 kHz share one set of sizes while 96 kHz doubles every one of them, and with them the
    // total.
    const Case cases[] = {
        { 44100.0, 16384, 2048, 16384, 16384, 262144, 4096, 753664 },
        { 48000.0, 16384, 2048, 16384, 16384, 262144, 4096, 753664 },
        { 96000.0, 32768, 4096, 32768, 32768, 524288, 8192, 1507328 },
    };
    for (const auto& c : cases)
    {
        trv::SendFx fx;
        EXPECT_TRUE (fx.echoL.data.empty()) << "nothing is allocated before prepare";
        fx.prepare (c.rate);
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (fx.verbLines[7].data.size(), c.verb);
        EXPECT_EQ (fx.diffusers[3].data.size(), c.diffuser);
        EXPECT_EQ (fx.preDelays[1].data.size(), c.preDelay);
        EXPECT_EQ (fx.shiftR.data.size(), c.shift);
        EXPECT_EQ (fx.echoR.data.size(), c.echo);
        EXPECT_EQ (fx.combs[2].data.size(), c.comb);
        EXPECT_EQ (fx.echoL.mask, (int) c.echo - 1);
        EXPECT_EQ (totalLineFloats (fx), c.total);
    }
}

TEST (SendFxFrame, UnpreparedBusOutputsSilence)
{
    trv::SendFx fx;
    const Stereo in = noise (300);
    for (int type : { trv::send::hall, trv::send::pingPong, trv::send::chorus, trv::send::resonator })
    {
        // The output starts as noise, so a zero peak proves that process wrote silence over it and
        // did not just return early.
        Stereo out = noise (300, 1.0f, 4);
        const float p[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
        fx.process (in.l.data(), in.r.data(), out.l.data(), out.r.data(), out.size(), type, p, 120.0);
        EXPECT_EQ (peak (out), 0.0f) << "type " << type;
    }
}

TEST (SendFxFrame, RepeatedPrepareKeepsStorageAndClears)
{
    juce::ScopedNoDenormals noDenormals;
    trv::SendFx fx;
    fx.prepare (48000.0);
    run (fx, noise (4096), trv::send::hall, { 0.5f, 0.5f, 0.5f, 0.3f });
    // The addresses are taken after the lines have been used; finding them unchanged after the
    // next prepare shows that it cleared the lines in place.
    const float* storage = fx.echoL.data.data();
    const float* verbStorage = fx.verbLines[0].data.data();

    fx.prepare (48000.0);
    EXPECT_EQ (fx.echoL.data.data(), storage);
    EXPECT_EQ (fx.verbLines[0].data.data(), verbStorage);
    EXPECT_EQ (fx.lastType, -1);
    EXPECT_EQ (fx.verbLines[0].pos, 0);
    for (float x : fx.verbLines[0].data)
        ASSERT_EQ (x, 0.0f);

    // Smaller rate: the lines shrink inside their storage.
    fx.prepare (44100.0);
    EXPECT_EQ (fx.echoL.data.data(), storage);
}

TEST (SendFxFrame, ClearAllResetsStateButKeepsPhasesAndGenerator)
{
    juce::ScopedNoDenormals noDenormals;
    trv::SendFx fx;
    fx.prepare (48000.0);
    const Stereo loud = noise (3000);
    // Reverb, delay, modulation and distortion types run in turn so that their phases and the
    // generator have moved before clearAll.
    for (int type : { trv::send::gatedVerb, trv::send::shimmer, trv::send::tapeEcho, trv::send::phaser,
                      trv::send::ringMod, trv::send::bitcrusher, trv::send::resonator })
        run (fx, loud, type, { 0.9f, 0.9f, 0.1f, 0.9f });

    // Read after the runs: these values have to survive clearAll, whatever the runs made of them.
    const uint32_t rng = fx.rng;
    const double phases[] = { fx.verbPhase, fx.wowPhase, fx.modPhase, fx.ringPhase };
    fx.clearAll();

    // A full phase makes the crusher hold its very first sample, where 0 would leave it waiting
    // for the phase to fill up.
    EXPECT_EQ (fx.crushPhase, 1.0f);
    // A negative time means that none is set yet, so the next delay starts at its target and does
    // not glide there.
    EXPECT_EQ (fx.echoTime, -1.0f);
    EXPECT_EQ (fx.gateGain, 0.0f);
    EXPECT_EQ (fx.combLp[3], 0.0f);
    EXPECT_EQ (fx.held[0], 0.0f);
    EXPECT_EQ (fx.rng, rng);
    EXPECT_EQ (fx.verbPhase, phases[0]);
    EXPECT_EQ (fx.wowPhase, phases[1]);
    EXPECT_EQ (fx.modPhase, phases[2]);
    EXPECT_EQ (fx.ringPhase, phases[3]);
    // Guards the comparison above: a phase still at 0 would look the same whether it was kept or
    // reset.
    EXPECT_NE (fx.modPhase, 0.0);
    for (const auto& line : fx.combs)
        for (float x : line.data)
            ASSERT_EQ (x, 0.0f);
}

TEST (SendFxFrame, GeneratorAndOscillatorsRunOnAcrossTypeChangesAndPrepare)
{
    juce::ScopedNoDenormals noDenormals;
    // The generator's step written out independently, so the expected state depends only on the
    // seed and the number of draws.
    const auto xorshift = [] (uint32_t x, int steps) {
        for (int i = 0; i < steps; ++i)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
        }
        return x;
    };
    trv::SendFx fx;
    fx.prepare (48000.0);
    const Controls p { 0.3f, 0.5f, 0.5f, 0.5f };
    run (fx, noise (1000), trv::send::bitcrusher, p);
    // One draw per sample, not per hold: at P1 = 0.3 the step is (1 - 0.97 x 0.3)^2.5, about 0.42,
    // so 1000 samples bring only some 420 holds but 1000 draws.
    EXPECT_EQ (fx.rng, xorshift (0x12345678u, 1000));

    run (fx, noise (700), trv::send::hall, p); // other types leave the generator alone
    fx.prepare (44100.0);
    run (fx, noise (500), trv::send::bitcrusher, p);
    // 1000 + 500 draws: the hall's 700 samples add none, and prepare neither reseeds the generator
    // nor changes the draws per sample.
    EXPECT_EQ (fx.rng, xorshift (0x12345678u, 1500));

    // The shared oscillator: chorus then flanger then phaser advance one phase continuously.
    trv::SendFx mod;
    mod.prepare (48000.0);
    // P1 = 0.5 gives 0.05 x 2^3.3, about 0.49 Hz. After 3000 samples the phase is near 0.031, far
    // from a wrap at 1, so the plain product can be compared.
    const double step = 0.05 * std::exp2 (6.6 * 0.5) / 48000.0;
    run (mod, noise (1000), trv::send::chorus, { 0.5f, 0.5f, 0.0f, 0.0f });
    run (mod, noise (1000), trv::send::flanger, { 0.5f, 0.5f, 0.0f, 0.0f });
    mod.prepare (48000.0);
    run (mod, noise (1000), trv::send::phaser, { 0.5f, 0.5f, 0.0f, 0.0f });
    EXPECT_NEAR (mod.modPhase, 3000 * step, 1e-9);
}

TEST (SendFxFrame, EveryTypeIsExactlySilentOnSilence)
{
    // P3 is the bias of the drive types and lies off centre in three of these rows, where an
    // offset left uncorrected would come out as a constant level.
    const Controls settings[] = { { 0.5f, 0.5f, 0.5f, 0.3f }, { 0.0f, 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 1.0f, 1.0f },
                                  { 0.2f, 1.0f, 0.9f, 0.05f } };
    const Stereo quiet (6000);
    for (int type = 0; type < allTypes; ++type)
        for (const auto& p : settings)
        {
            const Stereo out = runFresh (quiet, type, p);
            EXPECT_EQ (peak (out), 0.0f) << "type " << type << " p " << p[0] << " " << p[1] << " " << p[2] << " "
                                         << p[3];
        }
}

TEST (SendFxFrame, SplittingCallsContinuesEveryTailExactly)
{
    juce::ScopedNoDenormals noDenormals;
    const Stereo in = noise (5000, 0.5f);
    const Controls p { 0.2f, 0.7f, 0.6f, 0.8f };
    // The pieces cycle through these seven lengths, so k % 7 must follow the array's size. One
    // cycle covers 2964 samples; the second ends early, its last piece cut from 2048 to 1120.
    const int splits[] = { 1, 31, 32, 7, 512, 333, 2048 };
    for (int type = 0; type < allTypes; ++type)
    {
        const Stereo whole = runFresh (in, type, p);

        trv::SendFx fx;
        fx.prepare (48000.0);
        Stereo pieces (in.size());
        for (int start = 0, k = 0; start < in.size(); ++k)
        {
            const int n = std::min (splits[k % 7], in.size() - start);
            // Tempo and rate must match runFresh's defaults, or the tempo-synced types would
            // differ for a reason other than the splitting.
            fx.process (in.l.data() + start, in.r.data() + start, pieces.l.data() + start, pieces.r.data() + start,
                        n, type, p.data(), 120.0);
            start += n;
        }
        EXPECT_EQ (whole.l, pieces.l) << "type " << type;
        EXPECT_EQ (whole.r, pieces.r) << "type " << type;
    }
}

TEST (SendFxFrame, TypeChangeStartsTheNewTypeFromSilence)
{
    juce::ScopedNoDenormals noDenormals;
    // A ringing hall, then a plain delay: nothing is heard before the delay's first echo.
    trv::SendFx fx;
    fx.prepare (48000.0);
    const Controls hall { 0.5f, 1.0f, 0.5f, 0.3f };
    run (fx, noise (20000), trv::send::hall, hall);
    const Stereo tail = run (fx, Stereo (2000), trv::send::hall, hall);
    // Without an audible tail here, the silence checked below would prove nothing.
    ASSERT_GT (peak (tail), 0.01f);

    // P1 picks index 5, an eighth: 12000 samples at 120 BPM and 48 kHz. OFFSET at 0 puts the right
    // echo at the same sample.
    const Controls eighth { 5.0f / 11.0f, 0.5f, 1.0f, 0.0f };
    const Stereo out = run (fx, impulse (13000), trv::send::stereoDelay, eighth);
    EXPECT_EQ (firstNonZero (out.l), 12000);
    EXPECT_EQ (firstNonZero (out.r), 12000);

    // Switching between two reverbs restarts the shared lines too.
    run (fx, noise (5000), trv::send::plate, hall);
    // The input is silent, so any output could only be left over from the plate.
    const Stereo room = run (fx, Stereo (2000), trv::send::room, hall);
    EXPECT_EQ (peak (room), 0.0f);
}

TEST (SendFxFrame, RawTypesOutsideTheListRunTheNearestType)
{
    juce::ScopedNoDenormals noDenormals;
    const Stereo in = noise (4000, 0.5f);
    const Controls p { 0.4f, 0.6f, 0.5f, 0.7f };
    struct Case { int raw, runsAs; };
    // Values are held to the ends of the list, not wrapped: 22 % 22 would give the room. The INT
    // limits also catch arithmetic on the raw value before it is held.
    const Case cases[] = { { -1, trv::send::room }, { INT_MIN, trv::send::room }, { 22, trv::send::resonator },
                           { 1000, trv::send::resonator }, { INT_MAX, trv::send::resonator } };
    for (const auto& c : cases)
    {
        const Stereo raw = runFresh (in, c.raw, p);
        const Stereo listed = runFresh (in, c.runsAs, p);
        EXPECT_EQ (raw.l, listed.l) << "raw type " << c.raw;
        EXPECT_EQ (raw.r, listed.r) << "raw type " << c.raw;
    }

    // A raw value and the type it runs as are one effect: no clear between them.
    trv::SendFx fx;
    fx.prepare (48000.0);
    run (fx, in, 21, p);
    run (fx, Stereo (16), 40, p);
    // The second run feeds only zeros, so a cleared filter would have stayed at 0; a value left in
    // it comes from the first run.
    EXPECT_NE (fx.combLp[0], 0.0f);
}

TEST (SendFxFrame, ExtremeSettingsStayFiniteAndBounded)
{
    juce::ScopedNoDenormals noDenormals;
    const Controls extremes[] = { { 0.0f, 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 1.0f, 1.0f }, { 0.0f, 1.0f, 1.0f, 0.0f },
                                  { 1.0f, 1.0f, 0.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 0.0f } };
    const Stereo loud = noise (48000, 1.0f, 7);
    for (int type = 0; type < allTypes; ++type)
        for (const auto& p : extremes)
        {
            trv::SendFx fx;
            fx.prepare (48000.0);
            // Both tempos run on one bus, so the second starts with full lines and a time that has
            // to move: a whole bar grows from 0.8 s to 12 s before it is capped.
            for (double bpm : { 300.0, 20.0 })
            {
                const Stereo out = run (fx, loud, type, p, bpm);
                ASSERT_TRUE (allFinite (out)) << "type " << type;
                EXPECT_LT (peak (out), 20.0f) << "type " << type << " p " << p[0] << p[1] << p[2] << p[3];
            }
        }
}

TEST (SendFxFrame, SwitchingTypesWhileRingingStaysFinite)
{
    juce::ScopedNoDenormals noDenormals;
    trv::SendFx fx;
    fx.prepare (44100.0);
    const Stereo loud = noise (700, 2.0f, 3);
    const Controls full { 1.0f, 1.0f, 1.0f, 1.0f };
    for (int round = 0; round < 3; ++round)
        for (int type = 0; type < allTypes; ++type)
        {
            // Rounds 0 and 2 step by 7, which visits every type once because 7 and 22 share no
            // factor: 0, 7, 14, 21, 6 and so on. Round 1 counts down from 21. It ends on type 0,
            // where round 2 begins, so that one type runs twice in a row without a change.
            const int t = round == 1 ? allTypes - 1 - type : (type * 7) % allTypes;
            const Stereo out = run (fx, loud, t, full, 124.0, 256);
            ASSERT_TRUE (allFinite (out)) << "type " << t;
            // Twice the bound of the test above, for an input of twice the level.
            EXPECT_LT (peak (out), 40.0f) << "type " << t;
        }
}
