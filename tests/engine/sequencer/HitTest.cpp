// What a hit does to the sound: effective values with morph and locks, velocity, choke, releases.
#include "engine/EngineFixture.h"
#include "engine/dsp/EngineMath.h"
#include "engine/voices/VoiceMath.h"
#include "model/Instruments.h"
#include "model/VoicePatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace trv::test
{
namespace
{
int analogKick()
{
    for (int i = 0; i < kNumInstruments; ++i)
        if (instrument (i).engine == Engine::Analog && instrument (i).cat == Cat::Kick)
            return i;
    return 0;
}

int analogSnare()
{
    for (int i = 0; i < kNumInstruments; ++i)
        if (instrument (i).engine == Engine::Analog && instrument (i).cat == Cat::Snare)
            return i;
    return 0;
}

// A rig whose master chain passes the mix through linearly, with a held kick on every track.
void linearRig (EngineRig& rig)
{
    rig.globals[GlobalParam::compon] = 0.0f;
    rig.globals[GlobalParam::eqon] = 0.0f;
    rig.globals[GlobalParam::master] = 0.75f;
    for (int t = 0; t < 8; ++t)
    {
        rig.trackVals[t][TrackParam::inst] = (float) analogKick();
        rig.trackVals[t][TrackParam::hold] = 1.0f;
        rig.trackVals[t][TrackParam::vol] = 0.3f;
    }
    for (auto& kit : rig.project->kits)
        for (int t = 0; t < 8; ++t)
            for (int k = 0; k < kNumTrackParams; ++k)
                kit.values[t][k] = rig.trackVals[t][k];
    rig.keepAudio = true;
}

// The first random phase a trigger draws from the seed of hit serial k: it shows which serial seeded a voice.
double firstPhaseOfSerial (uint32_t k)
{
    uint32_t x = mixHash (k);
    return (double) voice::unitOf (voice::nextRandom (x));
}

std::vector<float> padHit (EngineRig& rig, int samples = 4096)
{
    rig.engine->playMask = 1;
    rig.run (samples, 1024);
    return rig.audio;
}
} // namespace

TEST (EffectiveValues, MorphTowardsKitY)
{
    EngineRig ref;
    linearRig (ref);
    const auto base = padHit (ref);
    const double baseRms = ref.rms (0, 4096);
    ASSERT_GT (baseRms, 0.001);

    // Kit Y has half the volume: gains follow vol^2 on the way.
    struct Case { float xy; int kitY; double ratio; };
    const Case cases[] = { { 0.0f, 1, 1.0 }, { 0.0005f, 1, 1.0 }, { 0.5f, 1, 0.5625 }, { 1.0f, 1, 0.25 },
                           { 1.0f, 99, 0.25 }, { 1.0f, -4, 0.25 } };
    for (const auto& c : cases)
    {
        EngineRig rig;
        linearRig (rig);
        const int y = std::clamp (c.kitY, 0, kNumKits - 1);
        rig.project->kits[y].values[0][TrackParam::vol] = 0.15f;
        rig.engine->kitY = c.kitY;
        rig.globals[GlobalParam::xy] = c.xy;
        padHit (rig);
        EXPECT_NEAR (rig.rms (0, 4096) / baseRms, c.ratio, 1e-3) << "xy " << c.xy << " kit " << c.kitY;
    }
}

TEST (EffectiveValues, ChoicesJumpAtTheMiddleOfTheFader)
{
    EngineRig snareRef;
    linearRig (snareRef);
    snareRef.trackVals[0][TrackParam::inst] = (float) analogSnare();
    const auto snare = padHit (snareRef);

    EngineRig kickRef;
    linearRig (kickRef);
    const auto kick = padHit (kickRef);
    ASSERT_NE (snare, kick);

    for (const float xy : { 0.3f, 0.4999f, 0.5f, 0.8f })
    {
        EngineRig rig;
        linearRig (rig);
        rig.project->kits[1].values[0][TrackParam::inst] = (float) analogSnare();
        rig.globals[GlobalParam::xy] = xy;
        EXPECT_EQ (padHit (rig), xy >= 0.5f ? snare : kick) << "xy " << xy;
    }
}

TEST (EffectiveValues, StepLocksOverrideTheMorph)
{
    EngineRig ref;
    linearRig (ref);
    ref.trackVals[0][TrackParam::vol] = 0.25f;
    const auto want = padHit (ref);

    EngineRig rig;
    linearRig (rig);
    rig.project->kits[1].values[0][TrackParam::vol] = 0.0f;
    rig.globals[GlobalParam::xy] = 1.0f;
    rig.on (0, 0).addLock (TrackParam::vol, 0.25f);
    rig.engine->playing = true;
    rig.run (4096, 1024);
    EXPECT_EQ (rig.audio, want);
}

TEST (Hits, VelocitySensitivityShapesTheLevel)
{
    struct Case { float sens; double ratio; };
    const Case cases[] = { { 0.0f, 1.0 }, { 0.7f, 0.478 }, { 1.0f, 0.254 } };
    for (const auto& c : cases)
    {
        double level[2];
        for (int i = 0; i < 2; ++i)
        {
            EngineRig rig;
            linearRig (rig);
            rig.trackVals[0][TrackParam::velsens] = c.sens;
            rig.midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) (i == 0 ? 127 : 64)), 0);
            rig.run (4096, 1024);
            level[i] = rig.rms (0, 4096);
        }
        EXPECT_NEAR (level[1] / level[0], c.ratio, 0.002) << "sensitivity " << c.sens;
    }
}

TEST (Hits, ChokeGroupsCutEachOther)
{
    // Track 0 holds a note; track 1 (silent, volume 0) is hit 0.1 s later.
    struct Case { int group0; int group1; bool cut; };
    const Case cases[] = { { 1, 1, true },   { 3, 3, true },   { 1, 2, false },
                           { 0, 0, false },  { 2, 0, false },  { 0, 1, false } }; // group 0 never chokes nor is choked
    for (const auto& c : cases)
    {
        EngineRig rig;
        linearRig (rig);
        rig.trackVals[0][TrackParam::choke] = (float) c.group0;
        rig.trackVals[1][TrackParam::choke] = (float) c.group1;
        rig.trackVals[1][TrackParam::vol] = 0.0f;
        rig.beforeCall = [&] (int call, long long)
        {
            rig.engine->playMask = call == 0 ? 1 : (call == 5 ? 2 : 0);
        };
        rig.run (20 * 960, 960);
        const double before = rig.rms (2000, 4800);
        const double after = rig.rms (4800 + 4000, 4800 + 8000);
        ASSERT_GT (before, 0.001);
        if (c.cut)
            EXPECT_LT (after, before * 0.001) << c.group0 << " / " << c.group1;
        else
            EXPECT_GT (after, before * 0.3) << c.group0 << " / " << c.group1;
    }
}

TEST (Hits, LockOnlyStepsChangeTheSoundUntilTheTracksNextEvent)
{
    // A held hit on step 0; step 2 locks the volume to 0 without a hit; step 4 locks another value.
    EngineRig rig;
    linearRig (rig);
    rig.on (0, 0);
    rig.step (0, 2).addLock (TrackParam::vol, 0.0f);
    rig.step (0, 4).addLock (TrackParam::pan, 0.0f);
    rig.engine->playing = true;
    rig.run (6 * 6000, 1000);
    EXPECT_EQ (rig.hits (0).size(), 1u);
    EXPECT_GT (rig.rms (6000, 12000), 0.001);
    EXPECT_EQ (rig.rms (12000 + DrumEngine::kChunk, 24000), 0.0); // the gain ramps down over one chunk
    EXPECT_GT (rig.rms (24000, 30000), 0.001);
}

TEST (Hits, AMidiOrPadHitEndsTheLocksOfTheStepBefore)
{
    // Step 0 locks the volume to 0, so its hit is silent; at sample 3000 another hit comes in.
    struct Case { const char* name; int note; bool pad; bool heard; };
    const Case cases[] = {
        { "note on the track", 36, false, true },
        { "pad hit on the track", -1, true, true },
        { "note on another track", 37, false, false },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        linearRig (rig);
        rig.trackVals[1][TrackParam::vol] = 0.0f;
        rig.on (0, 0).addLock (TrackParam::vol, 0.0f);
        rig.engine->playing = true;
        rig.beforeCall = [&] (int call, long long)
        {
            if (call != 3)
                return;
            if (c.pad)
                rig.engine->playMask = 1;
            else
                rig.midi.addEvent (juce::MidiMessage::noteOn (1, c.note, (juce::uint8) 100), 0);
        };
        rig.run (5000, 1000);
        EXPECT_EQ (rig.rms (0, 3000), 0.0) << c.name;
        EXPECT_EQ (rig.rms (3000, 5000) > 0.001, c.heard) << c.name;
    }
}

TEST (Hits, AStepReadsNoMoreThanItsEightLocks)
{
    // A raw lock count of 200 (as a bad copy could leave it) on the only step of a one-step track. The
    // steps behind it hold nothing but words that, read as locks, would lock the volume to about zero.
    auto render = [] (bool lockOnly, bool poisonBehind)
    {
        EngineRig rig;
        linearRig (rig);
        rig.seq (0).length = 1;
        Step& st = rig.step (0, 0);
        st.addLock (TrackParam::pan, 0.3f);
        st.lockCount = 200;
        if (lockOnly)
            rig.engine->playMask = 1; // the lock-only step then changes a sounding hit
        else
            st.on = 1;
        if (poisonBehind)
        {
            uint32_t words[sizeof (Step) / 4];
            std::fill (std::begin (words), std::end (words), (uint32_t) TrackParam::vol);
            for (int s = 1; s < kNumSteps; ++s)
                std::memcpy (&rig.step (0, s), words, sizeof (words));
        }
        rig.engine->playing = true;
        rig.run (8192, 1024);
        return rig.audio;
    };
    for (const bool lockOnly : { false, true })
    {
        const auto clean = render (lockOnly, false);
        ASSERT_NE (clean, std::vector<float> (clean.size(), 0.0f)) << "lock-only " << lockOnly;
        EXPECT_EQ (render (lockOnly, true), clean) << "lock-only " << lockOnly;
    }
}

TEST (Hits, VoicePairsTakeTurnsAndEveryLayeredHitUsesTwoSerials)
{
    // Pad hits on track 0, one per call; the kick holds, so every earlier voice is still sounding.
    struct Case
    {
        bool layered;
        int mainVoice, layerVoice;
        std::vector<int> releasing;
        uint32_t mainSerial; // the hit serial whose hash seeded the main voice; the layer takes the next
    };
    const Case cases[] = {
        { true, 1, 3, {}, 1 },
        { true, 0, 2, { 1, 3 }, 3 },
        { false, 1, 2, { 0, 2, 3 }, 5 }, // no layer: the last layer voice is released, the pair stays
        { true, 0, 3, { 1, 2 }, 6 },     // a voice releasing from two hits ago is restarted
    };
    EngineRig rig;
    linearRig (rig);
    const auto& tr = rig.engine->tracks[0];
    for (const Case& c : cases)
    {
        rig.trackVals[0][TrackParam::layinst] = c.layered ? (float) (analogSnare() + 1) : 0.0f;
        rig.engine->playMask = 1;
        rig.run (256, 256);

        const auto where = ::testing::Message() << "hit with main serial " << c.mainSerial;
        EXPECT_EQ (tr.mainVoice, c.mainVoice) << where;
        EXPECT_EQ (tr.layerVoice, c.layerVoice) << where;
        EXPECT_EQ (tr.layerDef, c.layered ? &instrument (analogSnare()) : nullptr) << where;
        EXPECT_EQ (tr.voices[c.mainVoice].metalPhase[0], firstPhaseOfSerial (c.mainSerial)) << where;
        if (c.layered)
        {
            EXPECT_EQ (tr.voices[c.layerVoice].metalPhase[0], firstPhaseOfSerial (c.mainSerial + 1)) << where;
        }
        for (int v = 0; v < 4; ++v)
        {
            const bool released = std::find (c.releasing.begin(), c.releasing.end(), v) != c.releasing.end();
            EXPECT_EQ (tr.voices[v].releasing, released) << where << " voice " << v;
        }
    }
}

TEST (Hits, LayerNumberPicksTheInstrumentBelowItAndItsGain)
{
    struct Case { float layinst; int expected; }; // -1: no layer
    const Case cases[] = { { 0.0f, -1 }, { -3.0f, -1 }, { 1.0f, 0 }, { 18.0f, 17 }, { 50.0f, 49 },
                           { 51.0f, 49 }, { 80.0f, 49 } };
    for (const Case& c : cases)
    {
        EngineRig rig;
        linearRig (rig);
        rig.trackVals[0][TrackParam::velsens] = 0.0f; // level 1 at any velocity
        rig.trackVals[0][TrackParam::layinst] = c.layinst;
        rig.trackVals[0][TrackParam::laymut] = 5.0f;
        rig.trackVals[0][TrackParam::laylevel] = 0.5f;
        rig.engine->playMask = 1;
        rig.run (32, 32);

        const auto& tr = rig.engine->tracks[0];
        if (c.expected < 0)
        {
            EXPECT_EQ (tr.layerDef, nullptr) << c.layinst;
            EXPECT_FALSE (tr.voices[2].active || tr.voices[3].active) << c.layinst;
            continue;
        }
        EXPECT_EQ (tr.layerDef, &instrument (c.expected)) << c.layinst;
        EXPECT_EQ (tr.voices[tr.layerVoice].def, &instrument (c.expected)) << c.layinst;
        EXPECT_FLOAT_EQ (tr.voices[tr.layerVoice].level, kVarGain[c.expected][5] * 0.5f * 1.3f) << c.layinst;
    }
}

TEST (Hits, SlicerKeepsTheNoteForItsVoiceButTransposesNothing)
{
    // MIDI note 67 on the selected track: the main voice gets 7 semitones; the track's pitch note (heard on
    // the layer) moves with it except under the Slicer.
    const int slicer = findInstrument ("Slicer");
    ASSERT_GE (slicer, 0);
    struct Case { int inst; int trackNote; float layerRatio; };
    const Case cases[] = { { slicer, 0, 1.0f }, { analogKick(), 7, std::exp2 (7.0f / 12.0f) } };
    for (const Case& c : cases)
    {
        float layerFreq[2] {};
        for (int k = 0; k < 2; ++k)
        {
            EngineRig rig;
            linearRig (rig);
            rig.trackVals[0][TrackParam::inst] = (float) c.inst;
            rig.trackVals[0][TrackParam::layinst] = (float) (analogSnare() + 1);
            rig.midi.addEvent (juce::MidiMessage::noteOn (1, k == 0 ? 36 : 67, (juce::uint8) 100), 0);
            rig.run (64, 64);
            const auto& tr = rig.engine->tracks[0];
            EXPECT_EQ (tr.voices[tr.mainVoice].note, k == 0 ? 0 : 7) << c.inst;
            EXPECT_EQ (tr.note, k == 0 ? 0 : c.trackNote) << c.inst;
            ASSERT_TRUE (tr.voices[tr.layerVoice].active) << c.inst;
            layerFreq[k] = tr.voices[tr.layerVoice].freq;
        }
        EXPECT_NEAR (layerFreq[1] / layerFreq[0], c.layerRatio, 1e-5f) << c.inst;
    }
}

TEST (Hits, StopVoicesFadesEverythingAndTheTransportStopDoesNot)
{
    struct Case { const char* name; bool stopVoices; bool stopTransport; bool silent; };
    const Case cases[] = {
        { "stopVoices", true, false, true },
        { "transport stop", false, true, false },
        { "nothing", false, false, false },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        linearRig (rig);
        rig.on (0, 0);
        rig.engine->playing = true;
        rig.beforeCall = [&] (int call, long long)
        {
            if (call == 5)
            {
                rig.engine->stopVoices = c.stopVoices;
                rig.engine->playing = ! c.stopTransport;
            }
        };
        rig.run (20 * 960, 960);
        const double after = rig.rms (4800 + 4000, 4800 + 8000);
        EXPECT_EQ (after < rig.rms (2000, 4800) * 0.001, c.silent) << c.name;
        EXPECT_FALSE (rig.engine->stopVoices.load()) << c.name;
    }
}

TEST (Hits, EveryHitIsCounted)
{
    EngineRig rig;
    rig.seq (2).length = 1;
    rig.on (2, 0).repeats = 3;
    rig.step (3, 0).addLock (TrackParam::vol, 0.5f); // lock-only: no hit
    rig.engine->playing = true;
    rig.run (4 * 6000, 1000);
    EXPECT_EQ (rig.engine->hitCount[2].load(), 12);
    EXPECT_EQ (rig.engine->hitCount[3].load(), 0);
}
} // namespace trv::test
