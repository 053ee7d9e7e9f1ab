// Checks the voice patch: every mutation rule of every family, the macro offsets and the level table.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <string>
#include "model/VoicePatch.h"

using namespace trv;

namespace
{
// Pairs a slot index with a value, to override a fixture's base value or to state an expected
// result. The index goes unchecked into arrays of kNumControls floats, so it must lie in
// 0..kNumControls - 1.
struct SlotValue
{
    int slot;
    float value;
};

// Both targets are -1 and both amounts 0, so with the macros at 0.5 each difference from the base
// patch comes from the mutation alone.
constexpr Macro kNoMacro { "-", -1, 0.0f, -1, 0.0f, false, 0.5f };

// A definition of one kind whose slot k holds k + 1 unless overridden, with macros that do nothing.
InstDef fixture (Engine engine, std::initializer_list<SlotValue> overrides)
{
    InstDef d { "Fixture", engine, Cat::Perc, 100.0f, 1.0f, {}, { kNoMacro, kNoMacro, kNoMacro } };
    // Distinct values expose a rule that reads or writes the wrong slot: slot 12 holds 13, so an
    // expected 13 * 0.8 cannot come from a neighbour.
    for (int k = 0; k < kNumControls; ++k)
        d.patch[k] = float (k + 1);
    // Overrides go in after the fill, or the loop above would wipe them out. If a slot is listed
    // twice, the later value wins.
    for (const SlotValue& sv : overrides)
        d.patch[sv.slot] = sv.value;
    return d;
}

// What one mutation should do to a definition. The list member only refers to its values and does
// not own them; they stay alive because the cases are written inside the call that uses them, so
// don't store a MutationCase beyond that call.
struct MutationCase
{
    int mutation;
    float freqMul;
    std::initializer_list<SlotValue> changed; // every other slot keeps its base value
};

// Runs buildPatch once per case with all three macros at 0.5, then checks the frequency factor and
// every slot. A rule that touches a slot the case does not list therefore fails as surely as one
// that misses a listed slot.
void expectMutations (const char* what, const InstDef& def, std::initializer_list<MutationCase> cases)
{
    for (const MutationCase& c : cases)
    {
        float out[kNumControls];
        // No case expects -7, so a buildPatch that leaves the factor unwritten fails the
        // comparison below.
        float freqMul = -7.0f;
        buildPatch (def, c.mutation, 0.5f, 0.5f, 0.5f, out, freqMul);

        // The expectation starts as a copy of the base patch and only then takes the listed
        // changes; this is what holds unlisted slots to their old values.
        float want[kNumControls];
        std::copy (def.patch, def.patch + kNumControls, want);
        for (const SlotValue& sv : c.changed)
            want[sv.slot] = sv.value;

        // All cases fail on the same two lines below, so the trace adds the label and mutation
        // number that tell them apart.
        SCOPED_TRACE (std::string (what) + " mutation " + std::to_string (c.mutation));
        // The float comparison allows a few units in the last place, because expected values such
        // as 22 * 1.3f may round differently from the code under test.
        EXPECT_FLOAT_EQ (freqMul, c.freqMul);
        for (int k = 0; k < kNumControls; ++k)
            EXPECT_FLOAT_EQ (out[k], want[k]) << "slot " << k;
    }
}

// The setting at which a macro adds nothing: a bipolar macro counts its offset from 0.5, a
// unipolar one from 0.
float neutral (const Macro& m) { return m.unipolar ? 0.0f : 0.5f; }
} // namespace

TEST (VoicePatch, AnalogFamilyRules)
{
    // With oscillator 1: a saw, a quiet second oscillator, ratio3 1 and a wave3 that wraps past 3.
    const InstDef withOsc = fixture (Engine::Analog, { { 0, 2 }, { 3, 0.0005f }, { 15, 3 }, { 16, 1 }, { 22, 0.05f } });
    // Expected values are written as base and rule where that helps: slot 18 holds 19, so mutation
    // 3 gives 19 * 1.3 + 3 = 27.7. Mutation 1 lowers the pitch through the returned factor 0.75,
    // not through a slot. In mutation 9 slot 15 steps from 3 round to 0 and slot 16 rises from 1
    // to 2.
    expectMutations ("with oscillator 1", withOsc, {
        { 1, 0.75f, { { 21, 22 * 1.3f }, { 22, 0.05f * 1.25f }, { 19, 20 * 1.2f }, { 12, 13 * 0.8f }, { 9, 10 * 0.8f } } },
        { 2, 1.0f, { { 21, 11 }, { 22, 0.025f }, { 19, 20 * 0.6f }, { 24, 25 * 0.7f } } },
        { 3, 1.0f, { { 25, 26.45f }, { 20, 21.5f }, { 18, 19 * 1.3f + 3 } } },
        { 4, 1.0f, { { 20, 0 }, { 25, 0 }, { 18, 9.5f }, { 7, 4 }, { 21, 22 * 0.85f }, { 12, 13 * 0.6f }, { 9, 7 },
                     { 10, 11 * 0.75f }, { 28, 29 * 0.6f }, { 0, 1 } } },
        { 5, 1.0f, { { 25, 26.8f }, { 0, 3 }, { 13, 14.25f } } },
        { 6, 1.0f, { { 7, 10 }, { 4, 5 + 7.02f }, { 3, 0.001f }, { 12, 13 * 1.35f }, { 13, 14.45f } } },
        { 7, 1.0f, { { 4, 11.3f }, { 7, 8.8f }, { 8, 9.35f }, { 9, 13 }, { 3, 0.3f } } },
        { 8, 1.0f, { { 10, 11.5f }, { 22, 0.09f } } },
        { 9, 1.0f, { { 14, 15.5f }, { 15, 0 }, { 16, 2 }, { 17, 18.6f } } },
        { 10, 1.0f, { { 6, 1 }, { 2, 2 }, { 3, 0.6f }, { 4, 17 } } },
        { 11, 1.0f, { { 21, 22 * 2.2f }, { 22, 0.1f }, { 19, 20 * 1.4f } } },
    });

    // Without oscillator 1 (base slot 1 is 0): the extra steps of Hard, Cross FM and Sync, none for Metal.
    const InstDef noOsc = fixture (Engine::AnalogFM, { { 0, 3 }, { 1, 0 }, { 3, 0.1f }, { 15, 1 }, { 16, 5 }, { 22, 1 } });
    // Uses AnalogFM, so it also shows that both analog kinds follow the same rules; mutations 4
    // and 5 expect the same numbers as above. Mutation 3 now also moves slots 13 and 28, mutation
    // 6 slots 14, 16 and 17, and mutation 10 slots 13, 23 and 28. Metal (7) no longer touches slot
    // 3. In mutation 9 slot 15 steps from 1 to 2, while slot 16 stays at 5.
    expectMutations ("without oscillator 1", noOsc, {
        { 3, 1.0f, { { 25, 26.45f }, { 20, 21.5f }, { 18, 19 * 1.3f + 3 }, { 13, 14.2f }, { 28, 29 * 1.2f } } },
        { 4, 1.0f, { { 20, 0 }, { 25, 0 }, { 18, 9.5f }, { 7, 4 }, { 21, 22 * 0.85f }, { 12, 13 * 0.6f }, { 9, 7 },
                     { 10, 11 * 0.75f }, { 28, 29 * 0.6f }, { 0, 1 } } },
        { 5, 1.0f, { { 25, 26.8f }, { 0, 3 }, { 13, 14.25f } } },
        { 6, 1.0f, { { 7, 10 }, { 4, 12.02f }, { 12, 13 * 1.35f }, { 13, 14.45f }, { 14, 15.4f }, { 17, 20 }, { 16, 1.41f } } },
        { 7, 1.0f, { { 4, 11.3f }, { 7, 8.8f }, { 8, 9.35f }, { 9, 13 } } },
        { 8, 1.0f, { { 10, 11.5f }, { 22, 1.4f } } },
        { 9, 1.0f, { { 14, 15.5f }, { 15, 2 }, { 17, 18.6f } } },
        { 10, 1.0f, { { 6, 1 }, { 2, 2 }, { 3, 0.6f }, { 4, 17 }, { 23, 26 }, { 28, 29 * 1.5f }, { 13, 14.3f } } },
    });
}

TEST (VoicePatch, WavetableFamilyRules)
{
    // Table 61 is family 7, variant 5.
    const InstDef def = fixture (Engine::Wavetable, { { 0, 61 } });
    // Slot 0 is family * 8 + variant. Mutation 7 goes to family 3 and keeps the variant: 3 * 8 + 5
    // = 29. Mutation 9 goes to family 9 and moves the variant on by 3, wrapping at 8: (5 + 3) % 8
    // = 0 gives 72. Mutation 10 goes to family 7, where table 61 already is, so slot 0 keeps its
    // value.
    expectMutations ("wavetable", def, {
        { 1, 0.75f, { { 6, 7 * 1.3f }, { 9, 10 * 1.2f } } },
        { 2, 1.0f, { { 9, 5 }, { 3, 4 * 0.6f }, { 5, 6 * 0.6f }, { 6, 3.5f } } },
        { 3, 1.0f, { { 11, 12.6f } } },
        { 4, 1.0f, { { 11, 0 }, { 1, 1 }, { 8, 4.5f }, { 13, 7 }, { 15, 0 } } },
        { 5, 1.0f, { { 13, 14.45f } } },
        { 6, 1.0f, { { 14, 15.7f } } },
        { 7, 1.0f, { { 0, 29 }, { 11, 12.2f } } },
        { 8, 1.0f, { { 8, 9.5f }, { 9, 13 } } },
        { 9, 1.0f, { { 0, 72 }, { 13, 14.3f }, { 2, 3.4f } } },
        { 10, 1.0f, { { 0, 61 }, { 4, 12 } } },
        { 11, 1.0f, { { 6, 7 * 2.2f }, { 9, 20 }, { 3, 6 } } },
    });
}

TEST (VoicePatch, FmFamilyRules)
{
    // Slots 7 and 8 start small so that the added part of a rule shows: in mutation 3, 0.2 becomes
    // 0.2 * 1.6 + 0.3 = 0.62 and 0.5 becomes 1.1. With the large default values the 0.3 would
    // hardly count.
    const InstDef def = fixture (Engine::FM, { { 0, 4 }, { 7, 0.2f }, { 8, 0.5f } });
    expectMutations ("fm", def, {
        { 1, 0.75f, { { 9, 10 * 1.3f }, { 10, 11 * 1.3f }, { 11, 12 * 1.3f }, { 12, 13 * 1.3f } } },
        { 2, 1.0f, { { 9, 5 }, { 10, 5.5f }, { 11, 6 }, { 12, 6.5f }, { 17, 9 }, { 15, 16 * 0.6f } } },
        { 3, 1.0f, { { 6, 7 * 1.6f + 0.3f }, { 7, 0.2f * 1.6f + 0.3f }, { 8, 0.5f * 1.6f + 0.3f }, { 19, 20.4f } } },
        { 4, 1.0f, { { 6, 7 * 0.45f }, { 7, 0.2f * 0.45f }, { 8, 0.5f * 0.45f }, { 13, 7 }, { 19, 0 } } },
        { 5, 1.0f, { { 13, 14.8f }, { 8, 1.2f } } },
        { 6, 1.0f, { { 0, 5 }, { 7, 0.6f }, { 8, 0.9f }, { 4, 10 } } },
        { 7, 1.0f, { { 2, 3 * 1.414f }, { 3, 4 * 1.335f }, { 4, 5 * 1.189f } } },
        { 8, 1.0f, { { 16, 17.45f } } },
        { 9, 1.0f, { { 2, 9 }, { 3, 8 }, { 10, 11 * 0.6f }, { 11, 12 * 0.6f }, { 7, 0.4f } } },
        { 10, 1.0f, { { 0, 1 }, { 7, 0.6f }, { 8, 0.8f } } },
        { 11, 1.0f, { { 9, 10 * 2.2f }, { 10, 11 * 2.2f }, { 11, 12 * 2.2f }, { 12, 13 * 2.2f }, { 17, 36 } } },
    });
}

TEST (VoicePatch, PhysicalFamilyRules)
{
    // Slot 0 selects the model and 2 is one of the modal ones. Slot 1 is set to 0.9 so that
    // mutation 7 scales it to 0.36 and mutation 9 takes it to exactly 1.
    const InstDef modal = fixture (Engine::Physical, { { 0, 2 }, { 1, 0.9f } });
    expectMutations ("modal", modal, {
        { 1, 0.75f, { { 7, 8 * 1.3f } } },
        { 2, 1.0f, { { 7, 8 * 0.45f }, { 11, 6 } } },
        { 3, 1.0f, { { 3, 0.05f }, { 4, 0.95f } } },
        { 4, 1.0f, { { 3, 0.7f }, { 4, 0.3f }, { 5, 0.02f } } },
        { 5, 1.0f, { { 10, 11.35f }, { 2, 3.4f } } },
        { 6, 1.0f, { { 0, 3 } } },
        { 7, 1.0f, { { 14, 15.3f }, { 1, 0.9f * 0.4f }, { 2, 3.5f } } },
        { 8, 1.0f, { { 10, 11.5f }, { 11, 12 * 1.3f } } },
        { 9, 1.0f, { { 13, 3 }, { 15, 6.4f }, { 2, 3.3f }, { 4, 5 * 0.45f }, { 1, 1 } } },
        { 10, 1.0f, { { 6, 0.08f }, { 14, 15.25f }, { 4, 5.2f } } },
        { 11, 1.0f, { { 7, 8 * 2.4f }, { 11, 12 * 1.8f } } },
    });

    // Mutations 3 and 4 keep the modal changes to slots 3, 4 and 5 and add some for the shaker.
    // Mutation 6 has no next model to go to, so it lowers the frequency to 0.6 and halves slot 15
    // from 16 to 8.
    const InstDef shaker = fixture (Engine::Physical, { { 0, 6 } });
    expectMutations ("shaker", shaker, {
        { 3, 1.0f, { { 3, 0.05f }, { 4, 0.95f }, { 14, 15.3f }, { 15, 16 * 1.8f } } },
        { 4, 1.0f, { { 3, 0.7f }, { 4, 0.3f }, { 5, 0.02f }, { 14, 14.7f }, { 15, 16 * 0.45f }, { 7, 8 * 1.6f } } },
        { 6, 0.6f, { { 15, 8 } } },
    });

    // Next Model: the four modal models in a ring, string and tube swapped, the shaker kept.
    const struct { float model, next; } ring[] = { { 0, 1 }, { 1, 2 }, { 3, 0 }, { 4, 5 }, { 5, 4 } };
    // Model 2 is missing from the ring because the modal cases above already check its step to 3.
    // As every other slot is compared too, a model change must not disturb the rest of the patch.
    for (const auto& r : ring)
        expectMutations ("next model", fixture (Engine::Physical, { { 0, r.model } }), { { 6, 1.0f, { { 0, r.next } } } });
}

TEST (VoicePatch, SampleFamilyRules)
{
    // Slot 0 above 1.5 plays as Stretch; 1.5 itself still plays as Sampler or Slicer.
    for (const float mode : { 0.0f, 1.0f, 1.5f })
    {
        // The same list must hold for all three modes. An empty change list means the mutation
        // acts through the frequency factor alone, as in 4, 7 and 8 with 1.5, 0.5 and 2.
        const InstDef sampler = fixture (Engine::Sample, { { 0, mode } });
        expectMutations ("sampler or slicer", sampler, {
            { 1, 0.75f, {} },
            { 2, 1.0f, { { 12, 0.25f } } },
            { 3, 1.0f, { { 13, 0.7f } } },
            { 4, 1.5f, {} },
            { 5, 1.0f, { { 11, 12.62f } } },
            { 6, 1.0f, { { 3, 1 } } },
            { 7, 0.5f, {} },
            { 8, 2.0f, {} },
            { 9, 1.0f, { { 11, 12.8f }, { 13, 0.4f } } },
            { 10, 1.0f, { { 8, 1 } } },
            { 11, 1.0f, { { 12, 52 } } },
        });
    }

    // Here mutations 7 and 8 leave the frequency factor at 1 and move slot 6 down or up by one,
    // from 7 to 6 or 8, where the other modes halve or double the frequency. Mutation 10 sets slot
    // 8 to 0 instead of 1.
    const InstDef stretch = fixture (Engine::Sample, { { 0, 2 } });
    expectMutations ("stretch", stretch, {
        { 1, 0.75f, {} },
        { 4, 1.5f, {} },
        { 7, 1.0f, { { 6, 6 } } },
        { 8, 1.0f, { { 6, 8 } } },
        { 10, 1.0f, { { 8, 0 } } },
        { 11, 0.84f, { { 7, 8.6f } } },
    });
}

TEST (VoicePatch, InputMutationsSwitchTheGateOnWithTheirTime)
{
    // The gate switch in slot 0 starts at 0, since the default fill would put 1 there and hide
    // whether a mutation switches it on.
    const InstDef def = fixture (Engine::Input, { { 0, 0 } });
    const float gateTimes[] = { 0.03f, 0.06f, 0.1f, 0.15f, 0.22f, 0.3f, 0.45f, 0.6f, 0.9f, 1.4f, 2.5f };
    // Mutation m takes entry m - 1, as mutation 0 has no time. The table needs kNumMutations - 1
    // entries, so a new mutation needs a new time here.
    for (int m = 1; m < kNumMutations; ++m)
        expectMutations ("input", def, { { m, 1.0f, { { 0, 1 }, { 1, gateTimes[m - 1] } } } });
    // Without a mutation the gate stays off and its time stays as stored.
    expectMutations ("input", def, { { 0, 1.0f, {} } });
}

TEST (VoicePatch, KindOutsideTheEightChangesNothing)
{
    // Covers one below the range, the first value past it and one far beyond. Neither the slots
    // nor the frequency factor may move, whatever the mutation.
    for (const int kind : { -1, 8, 1000 })
        expectMutations ("unknown kind", fixture (static_cast<Engine> (kind), {}), { { 5, 1.0f, {} }, { 11, 1.0f, {} } });
}

TEST (VoicePatch, InstrumentExamples)
{
    // One call on a real instrument: a, b and c are the settings of its three macros in order, and
    // slots gives final values, not offsets.
    struct Case
    {
        const char* name;
        int mutation;
        float a, b, c;
        float freqMul;
        std::initializer_list<SlotValue> slots;
        bool onlyTheseChange; // else the other slots are not checked
    };
    // The order of mutation and macros shows in Kick Analog: macro A at 1.0 adds 18 to slot 18,
    // giving 30 + 18 = 48 without a mutation and 42 + 18 = 60 after Hard. Mutation 4 sets slot 20
    // to 0 and macro B then lifts it to 0.45, which would be lost if the macros came first.
    const Case cases[] = {
        { "WT Kick", 7, 0.5f, 0.5f, 0.5f, 1.0f, { { 0, 24 } }, false },
        { "WT Kick", 9, 0.5f, 0.5f, 0.5f, 1.0f, { { 0, 75 } }, false },
        { "WT Kick", 10, 0.5f, 0.5f, 0.5f, 1.0f, { { 0, 56 } }, false },
        { "FM Snare", 10, 0.5f, 0.5f, 0.5f, 1.0f, { { 0, 0 } }, false },
        { "FM Cymbal", 6, 0.5f, 0.5f, 0.5f, 1.0f, { { 0, 2 } }, false },
        { "Drum Modal", 6, 0.5f, 0.5f, 0.5f, 1.0f, { { 0, 1 } }, false },
        { "Pluck", 6, 0.5f, 0.5f, 0.5f, 1.0f, { { 0, 5 } }, false },
        { "Tube", 6, 0.5f, 0.5f, 0.5f, 1.0f, { { 0, 4 } }, false },
        { "Bell Modal", 6, 0.5f, 0.5f, 0.5f, 1.0f, { { 0, 0 } }, false },
        { "Shaker", 6, 0.5f, 0.5f, 0.5f, 0.6f, { { 0, 6 } }, false },
        { "Stretch", 7, 0.0f, 0.0f, 0.0f, 1.0f, { { 6, -1 } }, true },
        { "Sampler", 7, 0.0f, 0.0f, 0.0f, 0.5f, {}, true },
        { "Audio Input", 11, 0.5f, 0.5f, 0.5f, 1.0f, { { 0, 1 }, { 1, 2.5f } }, true },
        { "Audio Input", 0, 0.5f, 0.5f, 0.5f, 1.0f, { { 0, 0 }, { 1, 0.2f } }, true },
        // Macro C of Audio Input does nothing.
        { "Audio Input", 0, 0.5f, 0.5f, 1.0f, 1.0f, {}, true },
        { "Audio Input", 0, 0.5f, 0.5f, -3.0f, 1.0f, {}, true },
        // Hard with oscillator 1 on: only drive, click and pitch envelope move (30 x 1.3 + 3 = 42).
        { "Kick Analog", 3, 0.5f, 0.5f, 0.5f, 1.0f, { { 25, 0.65f }, { 20, 0.95f }, { 18, 42 } }, true },
        // Macros act after the mutation, on the value it left.
        { "Kick Analog", 3, 1.0f, 0.5f, 0.5f, 1.0f, { { 25, 0.65f }, { 20, 0.95f }, { 18, 60 } }, true },
        { "Kick Analog", 4, 0.5f, 1.0f, 0.5f, 1.0f, { { 20, 0.45f }, { 25, 0.2f }, { 18, 15 }, { 21, 0.425f },
                                                          { 12, 3000 }, { 9, 4200 } }, true },
        // Below zero no mutation, the macros still act; the second target of B moves too.
        { "Kick Analog", -1, 1.0f, 0.0f, 0.75f, 1.0f, { { 18, 48 }, { 20, 0 }, { 25, 0 }, { 19, 0.065f } }, true },
        // Unipolar sample macros: the value is added as it is.
        { "Sampler", 0, 0.0f, 0.0f, 0.0f, 1.0f, { { 1, 0 } }, true },
        { "Sampler", 0, 1.0f, 0.0f, 0.0f, 1.0f, { { 1, 1 } }, true },
        { "Slicer", 0, 0.0f, 0.0f, 0.5f, 1.0f, { { 5, 3 } }, true },
        { "Chords", 0, 0.26f, 0.5f, 0.5f, 1.0f, { { 27, 2 + 7.98f * (0.26f - 0.5f) } }, true },
    };
    for (const Case& c : cases)
    {
        const int index = findInstrument (c.name);
        // An unknown name gives no usable index for instrument(), so the whole test stops here,
        // later cases included.
        ASSERT_GE (index, 0) << c.name;
        const InstDef& def = instrument (index);
        float out[kNumControls];
        float freqMul = -7.0f;
        buildPatch (def, c.mutation, c.a, c.b, c.c, out, freqMul);

        float want[kNumControls];
        std::copy (def.patch, def.patch + kNumControls, want);
        for (const SlotValue& sv : c.slots)
            want[sv.slot] = sv.value;

        SCOPED_TRACE (std::string (c.name) + " mutation " + std::to_string (c.mutation));
        EXPECT_FLOAT_EQ (freqMul, c.freqMul);
        for (int k = 0; k < kNumControls; ++k)
        {
            // A listed slot is always checked, even where it keeps its stored value: Audio Input
            // without a mutation pins 0 and 0.2 in the instrument table itself. Other slots count
            // only when the case claims that nothing else changes.
            const bool listed = std::any_of (c.slots.begin(), c.slots.end(), [k] (const SlotValue& sv) { return sv.slot == k; });
            if (listed || c.onlyTheseChange)
            {
                EXPECT_FLOAT_EQ (out[k], want[k]) << "slot " << k;
            }
        }
    }
}

TEST (VoicePatch, MutationOutOfRangeActsAsNoneOrLong)
{
    // Neutral macros (0.5, or 0 for unipolar ones) leave the patch as stored.
    for (int i = 0; i < kNumInstruments; ++i)
    {
        const InstDef& def = instrument (i);
        // Each macro gets its own neutral value because one instrument may mix unipolar and
        // bipolar macros.
        const float a = neutral (def.macros[0]), b = neutral (def.macros[1]), c = neutral (def.macros[2]);
        float longOut[kNumControls];
        float longMul = 0.0f;
        // Mutation 11 is the last one; its result is the reference for every number above the
        // range.
        buildPatch (def, 11, a, b, c, longOut, longMul);

        // Zero and everything below it mean no mutation. INT_MIN guards against arithmetic on the
        // number, such as negating it, which would overflow.
        for (const int m : { 0, -1, -12, INT_MIN })
        {
            float out[kNumControls];
            float freqMul = -7.0f;
            buildPatch (def, m, a, b, c, out, freqMul);
            EXPECT_EQ (freqMul, 1.0f) << def.name << " " << m;
            // Compared exactly, since a neutral macro adds zero and must not alter a stored value
            // even in its last bit.
            for (int k = 0; k < kNumControls; ++k)
                EXPECT_EQ (out[k], def.patch[k]) << def.name << " mutation " << m << " slot " << k;
        }
        // Numbers past the end are held at 11, not wrapped round: 12 taken modulo 12 would be 0
        // and leave the patch unmutated.
        for (const int m : { 12, 13, 1000, INT_MAX })
        {
            float out[kNumControls];
            float freqMul = -7.0f;
            buildPatch (def, m, a, b, c, out, freqMul);
            EXPECT_EQ (freqMul, longMul) << def.name << " " << m;
            for (int k = 0; k < kNumControls; ++k)
                EXPECT_EQ (out[k], longOut[k]) << def.name << " mutation " << m << " slot " << k;
        }
    }
}

TEST (VoicePatch, LevelTable)
{
    // Column m is the gain for mutation m, with column 0 for the unmutated sound. The names must
    // match the instrument table, because the index found for them goes straight into kVarGain.
    const struct { const char* name; float gains[kNumMutations]; } given[] = {
        { "Kick Analog", { 0.847f, 0.848f, 0.848f, 0.850f, 1.119f, 0.850f, 0.844f, 0.844f, 0.844f, 0.844f, 0.846f, 0.846f } },
        { "Clap Analog", { 1.161f, 1.472f, 1.050f, 0.551f, 2.106f, 0.550f, 0.574f, 1.081f, 0.767f, 0.861f, 0.635f, 0.957f } },
        { "Plate", { 0.119f, 0.119f, 0.119f, 0.058f, 0.197f, 0.146f, 0.105f, 0.072f, 0.139f, 0.194f, 0.066f, 0.118f } },
        { "Tube", { 1.302f, 1.358f, 1.358f, 0.825f, 3.536f, 1.156f, 0.686f, 1.228f, 1.000f, 3.226f, 0.924f, 1.275f } },
        { "Sampler", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "Slicer", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "Stretch", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "Audio Input", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };
    for (const auto& row : given)
        for (int m = 0; m < kNumMutations; ++m)
            EXPECT_EQ (kVarGain[findInstrument (row.name)][m], row.gains[m]) << row.name << " " << m;

    // The limits are the extremes of the rows above, Plate at mutation 3 (0.058) and Tube at
    // mutation 4 (3.536). A new gain outside them fails here until the limits are moved on
    // purpose.
    for (int i = 0; i < kNumInstruments; ++i)
    {
        for (int m = 0; m < kNumMutations; ++m)
        {
            EXPECT_GE (kVarGain[i][m], 0.058f) << i << " " << m;
            EXPECT_LE (kVarGain[i][m], 3.536f) << i << " " << m;
        }
    }
}
