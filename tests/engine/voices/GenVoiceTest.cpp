// Checks the voice frame through its output: gate, hold, release, control intake, seeds and dispatch.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include "engine/voices/VoiceProbe.h"

namespace
{
using probe::Feed;

// A steady source: the modulation oscillator's held random step, which at 8 Hz and ratio 0.1 does not
// move for 60000 samples, so the output is that value times the gate, release and body envelopes.
Feed steadyFeed()
{
    // At 48 kHz one step lasts 48000 / (8 * 0.1) = 60000 samples, longer than any run in these
    // tests that uses this feed, so a change in the output comes from an envelope and not from a
    // new random value.
    Feed f;
    f.freq = 8.0f;
    f.ctrl[14] = 1.0f; // level3
    f.ctrl[15] = 3.0f; // random steps
    f.ctrl[16] = 0.1f; // ratio3
    f.ctrl[21] = 1.0f; // body decay, s
    return f;
}

const trv::InstDef& steadyInst()
{
    // Built once and kept for the whole program, so the returned reference outlives every voice
    // started with it.
    static const trv::InstDef d = probe::makeInst (trv::Engine::VirtualAnalog, 8.0f);
    return d;
}

// First sample from `from` on that leaves the plateau (during attack and hold the output is exact).
int firstOffPlateau (const std::vector<float>& out, float plateau, int from)
{
    // The comparison is exact on purpose: a tolerance would hide the first small step of the decay
    // and report a later index. Gives -1 when the plateau lasts to the end of the buffer.
    for (size_t i = (size_t) from; i < out.size(); ++i)
        if (out[i] != plateau)
            return (int) i;
    return -1;
}
} // namespace

// The expected indices follow from the sample counts. With attack 0.01 s and hold 0.05 s at 48
// kHz, 480 steps of 1/480 fill the gate at index 479, and 2400 held samples put the first decayed
// one at 479 + 1 + 2400 = 2880. A hold of zero still leaves one more sample on the plateau after
// the full one, hence 0 and 2, or 12000 and 12002.
TEST (GenVoice, GateRisesOverTheAttackThenHoldsBeforeTheDecay)
{
    // Flushes denormals to zero until the scope ends, so long decays are computed under the same
    // floating-point mode in each test.
    juce::ScopedNoDenormals noDenormals;
    struct Case { float attack, hold, rate; int fullAt, firstDecayed; };
    const Case cases[] = {
        { 0.0f, 0.0f, 48000.0f, 0, 2 },           // gate 1 on sample 1, decay from sample 2 on
        { 0.0004f, 0.0f, 48000.0f, 0, 2 },        // below 0.5 ms counts as no attack
        { 0.0f, 0.1f, 48000.0f, 0, 4801 },
        { 0.0f, 0.1f, 44100.0f, 0, 4411 },
        { 0.01f, 0.05f, 48000.0f, 479, 2880 },    // the hold counts from the end of the attack
        { 0.25f, 0.0f, 48000.0f, 12000, 12002 },  // 1/12000 per sample
    };
    for (const auto& c : cases)
    {
        Feed feed = steadyFeed();
        feed.attack = c.attack;
        feed.hold = c.hold;
        auto v = probe::started (steadyInst(), c.rate);
        // The held random value is read before rendering and serves as the plateau level. It
        // differs from 1 and may be negative, which is why the ramp is divided by it and the later
        // comparison uses magnitudes.
        const float dc = v.shValue;
        const auto out = probe::run (v, feed, 16000);

        // Mirrors the rule that an attack under 0.5 ms jumps to full in one step, which also
        // avoids dividing by a zero attack.
        const float inc = c.attack < 0.0005f ? 1.0f : 1.0f / (c.attack * c.rate);
        // Sample i has already taken i + 1 steps. The tolerance leaves room for rounding that
        // builds up over thousands of additions, and a stride of 97 checks the ramp without
        // testing each sample.
        for (int i = 0; i < c.fullAt; i += 97)
            EXPECT_NEAR (out[(size_t) i] / dc, (float) (i + 1) * inc, 1e-3f) << c.attack << " sample " << i;
        EXPECT_EQ (out[(size_t) c.fullAt], dc) << c.attack << " " << c.hold;
        if (c.fullAt > 0)
        {
            EXPECT_LT (std::abs (out[(size_t) c.fullAt - 1]), std::abs (dc)) << c.attack;
        }
        // Searching from the full sample skips the ramp, whose values are off the plateau too.
        EXPECT_EQ (firstOffPlateau (out, dc, c.fullAt), c.firstDecayed) << c.attack << " " << c.hold << " at " << c.rate;
    }
}

TEST (GenVoice, LaterControlsFollowTheAttackButNotTheHold)
{
    juce::ScopedNoDenormals noDenormals;
    Feed feed = steadyFeed();
    feed.hold = 0.1f;
    auto v = probe::started (steadyInst());
    const float dc = v.shValue;
    // The gate fills on the first sample, so the 0.1 s hold is already running when the feed
    // changes to 1 s. The decay must still begin at 4800 + 1 = 4801.
    auto first = probe::run (v, feed, 32);
    feed.hold = 1.0f;
    auto rest = probe::run (v, feed, 8000);
    first.insert (first.end(), rest.begin(), rest.end());
    EXPECT_EQ (firstOffPlateau (first, dc, 0), 4801);

    // A running attack takes the latest time: cut to none, the gate is full on the next sample.
    feed = steadyFeed();
    feed.attack = 0.25f;
    auto w = probe::started (steadyInst());
    probe::run (w, feed, 64);
    // After 64 steps of 1/12000 the gate is near 0.0053, which proves the attack is still running
    // when it is cut.
    EXPECT_LT (w.gate, 0.01f);
    feed.attack = 0.0f;
    const auto next = probe::run (w, feed, 1);
    EXPECT_EQ (next[0], w.shValue);
}

// The gain is multiplied by a rate-dependent factor per sample, and the counts match it falling
// below 0.0001: ln(0.0001) / ln(0.9965) is about 2626.9, so 2627 samples, or 54.7 ms at 48 kHz.
// The 96 kHz case takes 3345 samples, about 35 ms.
TEST (GenVoice, ReleaseFadesTheVoiceOutInAbout55Milliseconds)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float rate; float factor; int samplesToSilence; };
    const Case cases[] = {
        { 48000.0f, 0.9965f, 2627 },
        { 44100.0f, 0.9963673f, 2531 },
        { 96000.0f, 0.99725f, 3345 },
    };
    for (const auto& c : cases)
    {
        Feed feed = steadyFeed();
        feed.hold = 1.0f; // keep the body steady so only the release moves
        auto v = probe::started (steadyInst(), c.rate);
        const float dc = v.shValue;
        // Lets the gate reach full first, so the release starts from the plateau.
        probe::run (v, feed, 64);
        v.releasing = true;

        std::vector<float> out;
        int renders = 0;
        // One sample per render makes the count exact, and the limit of 10000 stops the loop if
        // the voice never goes idle.
        while (v.active && renders < 10000)
        {
            const auto one = probe::run (v, feed, 1, 1);
            out.push_back (one[0]);
            ++renders;
        }
        EXPECT_EQ (renders, c.samplesToSilence) << c.rate;
        EXPECT_EQ (out.back(), 0.0f) << "the sample that ends the release adds nothing";
        // The factor already applies to the first release sample, so sample k carries k + 1
        // multiplications.
        for (int k : { 0, 1, 100, 1000 })
            EXPECT_NEAR (out[(size_t) k] / dc, std::pow (c.factor, k + 1), 1e-4) << c.rate << " sample " << k;
    }
}

TEST (GenVoice, RetriggerRestartsAReleasingVoice)
{
    juce::ScopedNoDenormals noDenormals;
    Feed feed = steadyFeed();
    auto v = probe::started (steadyInst());
    probe::run (v, feed, 64);
    v.releasing = true;
    probe::run (v, feed, 500);
    // 500 release samples leave about 0.9965^500 = 0.17. Without a clearly lowered gain, the check
    // for 1 after the trigger would prove nothing.
    ASSERT_LT (v.releaseGain, 0.5f);

    v.trigger (steadyInst(), 0.5f, 0, nullptr, 99);
    EXPECT_TRUE (v.active);
    EXPECT_FALSE (v.releasing);
    EXPECT_EQ (v.releaseGain, 1.0f);
    EXPECT_EQ (v.stage, 0);
    const auto out = probe::run (v, feed, 2);
    // The trigger's second argument scales the output. The held value is read after the new
    // trigger, since that may have drawn another one.
    EXPECT_EQ (out[0], 0.5f * v.shValue);
}

TEST (GenVoice, FrequencyIsHeldBetween8HzAndJustBelowNyquist)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float asked, rate, held; };
    // The upper limit is 0.45 of the rate: 21600 at 48 kHz and 19845 at 44.1 kHz. NaN must land on
    // the lower limit, so a clamp rewritten with its comparisons the other way round can break
    // that case.
    const Case cases[] = {
        { 2.0f, 48000.0f, 8.0f },
        { -50.0f, 48000.0f, 8.0f },
        { NAN, 48000.0f, 8.0f },
        { 440.0f, 48000.0f, 440.0f },
        { 30000.0f, 48000.0f, 21600.0f },
        { 30000.0f, 44100.0f, 19845.0f },
    };
    const trv::InstDef sine = probe::makeInst (trv::Engine::VirtualAnalog, 440.0f);
    for (const auto& c : cases)
    {
        Feed feed;
        feed.ctrl[1] = 1.0f; // a sine on oscillator 1
        feed.ctrl[21] = 10.0f;
        // The hold outlasts the one second rendered, so the sine keeps its amplitude while its
        // zero crossings are counted.
        feed.hold = 2.0f;
        feed.freq = c.asked;
        auto v = probe::started (sine, c.rate);
        const auto out = probe::run (v, feed, (int) c.rate);
        // The stored frequency and the rendered pitch are checked separately, as a clamp could
        // reach one and not the other.
        EXPECT_EQ (v.freq, c.held) << c.asked;
        EXPECT_NEAR (probe::zeroCrossingHz (out, 0, out.size(), c.rate), c.held, c.held * 1e-3) << c.asked;
    }
}

TEST (GenVoice, SeedZeroStandsForAFixedSeed)
{
    juce::ScopedNoDenormals noDenormals;
    const trv::InstDef hat = probe::makeInst (trv::Engine::Analog, 400.0f);
    Feed feed;
    feed.freq = 400.0f;
    feed.ctrl[8] = 1.0f;   // metal
    feed.ctrl[10] = 1.0f;  // noise
    feed.ctrl[12] = 6000.0f;
    feed.ctrl[22] = 0.2f;
    // The 300 samples played with seed 5 leave the voice in a used state. Equal results therefore
    // need the trigger to reset whatever affects the sound, not just the seed.
    auto sound = [&] (unsigned seed) {
        auto v = probe::started (hat, 48000.0f, 5);
        probe::run (v, feed, 300); // a previous hit on the same voice
        v.trigger (hat, 1.0f, 0, nullptr, seed);
        return probe::run (v, feed, 4800);
    };
    EXPECT_EQ (sound (0), sound (0));
    EXPECT_EQ (sound (0), sound (0x9E3779B9u));
    EXPECT_NE (sound (0), sound (1));
    EXPECT_NE (sound (1), sound (2));
}

TEST (GenVoice, VoicesWithoutAPlayableKindAddNothing)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { int kind; bool withDef; bool staysActive; };
    const Case cases[] = {
        { 0, false, true },  // no instrument: nothing happens, nothing changes
        { 9, true, true },   // invalid kind: the same
        { -1, true, true },
        { 7, true, false },  // live input: the track adds the input, the voice ends at once
        { 3, true, false }, { 6, true, false },
    };
    for (const auto& c : cases)
    {
        trv::InstDef d = probe::makeInst (trv::Engine::Analog, 100.0f);
        // The cast allows kinds outside the enum's named values. In the case without an instrument
        // this definition is never handed to the voice.
        d.engine = (trv::Engine) c.kind;
        trv::GenVoice v;
        v.work.assign (trv::GenVoice::kWorkSize, 0.0f);
        if (c.withDef)
            v.trigger (d, 1.0f, 0, nullptr, 1);
        else
            v.active = true;
        Feed feed;
        feed.ctrl[1] = 1.0f;
        feed.ctrl[20] = 1.0f;
        if (c.withDef)
            v.setControls (feed.ctrl, 100.0f, 1.0f, 0.0f, 0.0f, 120.0);
        // Copied after the trigger and controls, so a difference in gate or stage can only come
        // from the render.
        const trv::GenVoice before = v;
        // A non-zero fill reveals a voice that overwrites or clears the buffer as well as one that
        // adds to it.
        std::vector<float> out (32, 0.25f);
        v.render (out.data(), 32);
        for (float s : out)
            EXPECT_EQ (s, 0.25f) << "kind " << c.kind;
        EXPECT_EQ (v.active, c.staysActive) << "kind " << c.kind;
        EXPECT_EQ (v.gate, before.gate) << "kind " << c.kind;
        EXPECT_EQ (v.stage, before.stage) << "kind " << c.kind;
    }
}

TEST (GenVoice, StartsIdleWithItsDocumentedValues)
{
    const trv::GenVoice v;
    EXPECT_FALSE (v.active);
    EXPECT_EQ (v.def, nullptr);
    EXPECT_EQ (v.rate, 48000.0f);
    for (float c : v.ctrl)
        EXPECT_EQ (c, 0.0f);
    EXPECT_EQ (v.freq, 100.0f);
    EXPECT_EQ (v.decayScale, 1.0f);
    EXPECT_EQ (v.level, 1.0f);
    EXPECT_EQ (v.bpm, 120.0);
    EXPECT_EQ (v.rng, 0x12345678u);
    EXPECT_EQ (v.attackInc, 1.0f);
    EXPECT_EQ (v.releaseGain, 1.0f);
    // The work buffer starts empty; a voice set up by hand must be given kWorkSize samples, as the
    // tests here do.
    EXPECT_TRUE (v.work.empty());
}

TEST (GenVoice, AnyChunkSizeGivesTheSameSoundAddedToTheBuffer)
{
    juce::ScopedNoDenormals noDenormals;
    const trv::InstDef snare = probe::makeInst (trv::Engine::Analog, 180.0f);
    Feed feed;
    feed.freq = 200.0f;
    const std::pair<int, float> slots[] = { { 1, 1.0f }, { 2, 3.0f }, { 3, 0.4f }, { 4, 7.0f }, { 7, 0.5f },
                                            { 8, 0.3f }, { 10, 0.8f }, { 11, 1.0f }, { 12, 3000.0f },
                                            { 13, 0.3f }, { 14, 0.2f }, { 16, 2.0f }, { 17, 0.3f }, { 18, 12.0f },
                                            { 19, 0.02f }, { 20, 0.5f }, { 21, 0.3f }, { 22, 0.2f },
                                            { 23, 3.0f }, { 24, 0.01f }, { 25, 0.5f }, { 28, 60.0f } };
    for (auto [slot, value] : slots)
        feed.ctrl[slot] = value;

    auto v = probe::started (snare);
    const auto reference = probe::run (v, feed, 9600, 32);
    // 9600 is not a multiple of 7, 13 or 31, so these runs also end on a shorter chunk. Bit-exact
    // equality means no state may advance per render call instead of per sample.
    for (int chunk : { 1, 7, 13, 31 })
    {
        auto w = probe::started (snare);
        EXPECT_EQ (probe::run (w, feed, 9600, chunk), reference) << "chunks of " << chunk;
    }

    auto w = probe::started (snare);
    // These values must equal what the feed passes on in probe::run, or the sound would differ
    // from the reference.
    w.setControls (feed.ctrl, feed.freq, 1.0f, 0.0f, 0.0f, 120.0);
    std::vector<float> out (32, 1.0f);
    w.render (out.data(), 32);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ (out[i], 1.0f + reference[i]) << i;
}

TEST (GenVoice, OnlyAPhysicalTriggerClearsTheDelayLine)
{
    struct Case { trv::Engine kind; bool cleared; };
    const Case cases[] = { { trv::Engine::Physical, true }, { trv::Engine::Analog, false },
                           { trv::Engine::Sample, false } };
    for (const auto& c : cases)
    {
        trv::GenVoice v;
        // Filling with ones makes clearing visible, and checking both ends catches a clear that
        // stops short.
        v.work.assign (trv::GenVoice::kWorkSize, 1.0f);
        v.trigger (probe::makeInst (c.kind, 100.0f), 1.0f, 0, nullptr, 1);
        EXPECT_EQ (v.work.front(), c.cleared ? 0.0f : 1.0f) << (int) c.kind;
        EXPECT_EQ (v.work.back(), c.cleared ? 0.0f : 1.0f) << (int) c.kind;
    }

    trv::GenVoice unprepared; // no line yet: the trigger must still be safe
    unprepared.trigger (probe::makeInst (trv::Engine::Physical, 100.0f), 1.0f, 0, nullptr, 1);
    EXPECT_TRUE (unprepared.active);
}
