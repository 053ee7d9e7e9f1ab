// Checks the instrument table against its definition, the look-ups and the kind and mutation names.
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <string>
#include "model/Instruments.h"

using namespace trv;

// Literal copies of the expected data are compared with what instrument() returns, so a changed
// value in the table has to be changed here as well. Two tests cover every instrument, one for
// identity and one for macros, and a third checks the complete control vector of a chosen set. The
// remaining tests cover the edges of the look-ups, where a bad index is clamped but an unknown
// name gives -1, and the rule for macro defaults. The table is only read, so the tests do not
// depend on their order.
TEST (Instruments, IdentityOfEveryInstrument)
{
    // Each row carries its own index, so the comparison follows that number and not the row's
    // position in the array. slot0 is the expected patch[0], the one control value that is checked
    // here for every instrument.
    struct Case { int index; const char* name; Engine engine; Cat cat; float freq, level; float slot0;
                  const char* labelA; const char* labelB; const char* labelC; };
    const Case cases[] = {
        { 0, "Kick Analog", Engine::Analog, Cat::Kick, 48.0f, 0.95f, 0, "PUNCH", "TONE", "SWEEP" },
        { 1, "Kick Boom", Engine::Analog, Cat::Kick, 43.0f, 1.0f, 0, "PUNCH", "BOOM", "SWEEP" },
        { 2, "Kick Punch", Engine::Analog, Cat::Kick, 52.0f, 0.85f, 1, "ATTACK", "DRIVE", "SWEEP" },
        { 3, "Snare Analog", Engine::Analog, Cat::Snare, 180.0f, 0.9f, 0, "SNAPPY", "TONE", "BODY" },
        { 4, "Snare Crisp", Engine::Analog, Cat::Snare, 200.0f, 0.85f, 1, "SNAPPY", "TONE", "BODY" },
        { 5, "Clap Analog", Engine::Analog, Cat::Clap, 1000.0f, 1.0f, 0, "SPREAD", "TONE", "TAIL" },
        { 6, "Hat Analog", Engine::Analog, Cat::Hat, 420.0f, 0.8f, 0, "NOISE", "TONE", "COLOR" },
        { 7, "Cymbal Analog", Engine::Analog, Cat::Cymbal, 380.0f, 0.7f, 0, "NOISE", "TONE", "COLOR" },
        { 8, "Tom Analog", Engine::Analog, Cat::Tom, 110.0f, 0.9f, 0, "BEND", "NOISE", "SWEEP" },
        { 9, "Rim Analog", Engine::Analog, Cat::Perc, 480.0f, 0.9f, 3, "CLICK", "TONE", "RING" },
        { 10, "Cowbell", Engine::Analog, Cat::Perc, 540.0f, 0.7f, 3, "DETUNE", "WIDTH", "BITE" },
        { 11, "Bass Analog", Engine::Analog, Cat::Bass, 55.0f, 0.7f, 2, "SHAPE", "SUB", "DETUNE" },
        { 12, "Kick FM", Engine::AnalogFM, Cat::Kick, 50.0f, 0.9f, 0, "FM", "RATIO", "SWEEP" },
        { 13, "Snare FM", Engine::AnalogFM, Cat::Snare, 190.0f, 0.85f, 0, "FM", "RATIO", "SNAPPY" },
        { 14, "Zap", Engine::AnalogFM, Cat::Perc, 90.0f, 0.8f, 0, "ZAP", "TIME", "FM" },
        { 15, "Metal Hit", Engine::AnalogFM, Cat::Cymbal, 320.0f, 0.6f, 3, "FM", "RATIO", "METAL" },
        { 16, "Perc Hybrid", Engine::AnalogFM, Cat::Perc, 240.0f, 0.8f, 0, "DIGITAL", "RATIO", "BEND" },
        { 17, "VA Kick", Engine::VirtualAnalog, Cat::Kick, 55.0f, 0.7f, 0, "PUNCH", "DRIVE", "SWEEP" },
        { 18, "VA Snare", Engine::VirtualAnalog, Cat::Snare, 210.0f, 0.85f, 1, "SNAPPY", "TONE", "BODY" },
        { 19, "VA Clap", Engine::VirtualAnalog, Cat::Clap, 1000.0f, 1.0f, 0, "SPREAD", "TONE", "TAIL" },
        { 20, "VA Hat", Engine::VirtualAnalog, Cat::Hat, 6000.0f, 0.7f, 0, "DIGITAL", "TONE", "COLOR" },
        { 21, "Chords", Engine::VirtualAnalog, Cat::Chord, 220.0f, 0.5f, 2, "CHORD", "DETUNE", "BRIGHT" },
        { 22, "VA Bass", Engine::VirtualAnalog, Cat::Bass, 55.0f, 0.6f, 2, "DETUNE", "SUB", "DRIVE" },
        { 23, "Noise Sweep", Engine::VirtualAnalog, Cat::Perc, 1000.0f, 0.8f, 0, "SWEEP", "RESO", "TIME" },
        { 24, "WT Kick", Engine::Wavetable, Cat::Kick, 50.0f, 0.8f, 64, "POSITION", "MORPH", "SWEEP" },
        { 25, "WT Perc", Engine::Wavetable, Cat::Perc, 300.0f, 0.7f, 88, "POSITION", "MORPH", "FOLD" },
        { 26, "HH Glitch", Engine::Wavetable, Cat::Hat, 2400.0f, 0.7f, 72, "POSITION", "GLITCH", "NOISE" },
        { 27, "WT Bass", Engine::Wavetable, Cat::Bass, 55.0f, 0.6f, 0, "POSITION", "MORPH", "DETUNE" },
        { 28, "WT Stab", Engine::Wavetable, Cat::Chord, 220.0f, 0.6f, 40, "POSITION", "MORPH", "DETUNE" },
        { 29, "WT Drone", Engine::Wavetable, Cat::Chord, 110.0f, 0.55f, 16, "POSITION", "MORPH", "PHASE" },
        { 30, "FM Kick", Engine::FM, Cat::Kick, 50.0f, 0.9f, 3, "FM", "RATIO", "SWEEP" },
        { 31, "FM Snare", Engine::FM, Cat::Snare, 200.0f, 0.75f, 3, "FM", "RATIO", "SNAPPY" },
        { 32, "FM Tom", Engine::FM, Cat::Tom, 120.0f, 0.9f, 3, "FM", "RATIO", "BEND" },
        { 33, "FM Hat", Engine::FM, Cat::Hat, 800.0f, 0.6f, 0, "FM", "RATIO", "FEEDBACK" },
        { 34, "FM Cymbal", Engine::FM, Cat::Cymbal, 700.0f, 0.5f, 1, "FM", "RATIO", "FEEDBACK" },
        { 35, "FM Bell", Engine::FM, Cat::Perc, 440.0f, 0.6f, 3, "FM", "RATIO", "FEEDBACK" },
        { 36, "FM Bass", Engine::FM, Cat::Bass, 55.0f, 0.8f, 0, "FM", "RATIO", "FEEDBACK" },
        { 37, "FM Clave", Engine::FM, Cat::Perc, 1100.0f, 0.8f, 3, "FM", "RATIO", "FEEDBACK" },
        { 38, "Drum Modal", Engine::Physical, Cat::Tom, 110.0f, 0.8f, 0, "MATERIAL", "STRIKE", "TENSION" },
        { 39, "Snare Modal", Engine::Physical, Cat::Snare, 190.0f, 0.8f, 0, "MATERIAL", "STRIKE", "WIRES" },
        { 40, "Marimba", Engine::Physical, Cat::Perc, 220.0f, 0.8f, 1, "MATERIAL", "STRIKE", "MALLET" },
        { 41, "Plate", Engine::Physical, Cat::Cymbal, 300.0f, 0.6f, 2, "MATERIAL", "STRIKE", "INHARM" },
        { 42, "Bell Modal", Engine::Physical, Cat::Perc, 440.0f, 0.6f, 3, "MATERIAL", "STRIKE", "INHARM" },
        { 43, "Pluck", Engine::Physical, Cat::Chord, 110.0f, 0.8f, 4, "DAMPING", "PICK", "BEND" },
        { 44, "Tube", Engine::Physical, Cat::Perc, 130.0f, 0.8f, 5, "DAMPING", "BREATH", "BEND" },
        { 45, "Shaker", Engine::Physical, Cat::Hat, 5200.0f, 0.9f, 6, "DENSITY", "TONE", "SIZE" },
        { 46, "Sampler", Engine::Sample, Cat::Sample, 261.63f, 1.0f, 0, "START", "LENGTH", "LO-FI" },
        { 47, "Slicer", Engine::Sample, Cat::Sample, 261.63f, 1.0f, 1, "SLICE", "LENGTH", "SLICES" },
        { 48, "Stretch", Engine::Sample, Cat::Sample, 261.63f, 1.0f, 2, "POSITION", "SPEED", "GRAIN" },
        { 49, "Audio Input", Engine::Input, Cat::Input, 261.63f, 1.0f, 0, "GAIN", "RELEASE", "-" },    };
    // The row count must match before anything is compared. An instrument added to the table
    // without a row here fails at this line instead of going unchecked, and the same guard stands
    // in the macro test.
    ASSERT_EQ (std::size (cases), static_cast<size_t> (kNumInstruments));
    for (const Case& c : cases)
    {
        const InstDef& d = instrument (c.index);
        // The name is attached to any failure inside this loop pass, since the checks below print
        // only the differing values.
        SCOPED_TRACE (c.name);
        // STREQ compares the characters. EXPECT_EQ on two char pointers would compare addresses,
        // which may differ for equal text.
        EXPECT_STREQ (d.name, c.name);
        EXPECT_EQ (d.engine, c.engine);
        EXPECT_EQ (d.cat, c.cat);
        // Exact comparison is sound here because no arithmetic comes between the table and the
        // check. A value such as 261.63f must simply be the same float on both sides.
        EXPECT_EQ (d.freq, c.freq);
        EXPECT_EQ (d.level, c.level);
        // Only the first control slot is compared here. The full vectors of selected instruments
        // are checked in GivenBaseControlVectorsHoldExactlyTheirSlots.
        EXPECT_EQ (d.patch[0], c.slot0);
        EXPECT_STREQ (d.macros[0].label, c.labelA);
        EXPECT_STREQ (d.macros[1].label, c.labelB);
        EXPECT_STREQ (d.macros[2].label, c.labelC);
    }
}

// Members left out of a row take the defaults of M, and those defaults are compared too. For
// example { 18, 36 } also demands target2 -1, depth2 0, a bipolar macro and a default of 0.5, so a
// stray second target in the table is caught.
TEST (Instruments, MacrosOfEveryInstrument)
{
    // target x depth, then target2 x depth2; bipolar with default 0.5 unless given.
    struct M { int target; float depth; int target2 = -1; float depth2 = 0.0f; bool unipolar = false; float def = 0.5f; };
    // The three macros stand in the same order as the labels A, B and C of the identity test, so a
    // row can be read next to its labels there.
    struct Case { int index; M macros[3]; };
    // Kick Analog's second entry { 20, 0.9, 25, 0.4 } means target 20 with depth 0.9 and target 25
    // with depth 0.4. To set a later member, the ones before it must be written out, which is why
    // unipolar rows spell out -1 and 0 for the second target. Literals like 0.9 may be doubles
    // inside the braces because they are constants within float range, and they are rounded to
    // float before the exact comparison.
    const Case cases[] = {
        {  0, { { 18, 36 }, { 20, 0.9, 25, 0.4 }, { 19, 0.08 } } }, // Kick Analog
        {  1, { { 18, 26 }, { 21, 2 }, { 19, 0.06 } } }, // Kick Boom
        {  2, { { 10, 1.2, 20, 1.6 }, { 25, 1 }, { 19, 0.05 } } }, // Kick Punch
        {  3, { { 10, 1.2 }, { 12, 4400 }, { 21, 0.24 } } }, // Snare Analog
        {  4, { { 10, 1.5 }, { 12, 7000 }, { 21, 0.18 } } }, // Snare Crisp
        {  5, { { 24, 0.018 }, { 12, 1500 }, { 22, 0.4 } } }, // Clap Analog
        {  6, { { 10, 1, 8, -0.8 }, { 9, 8000 }, { 28, 7000 } } }, // Hat Analog
        {  7, { { 10, 1, 8, -0.8 }, { 9, 6000 }, { 28, 5000 } } }, // Cymbal Analog
        {  8, { { 18, 20 }, { 10, 1.6, 22, 0.12 }, { 19, 0.14 } } }, // Tom Analog
        {  9, { { 20, 1.4 }, { 4, 14 }, { 21, 0.05 } } }, // Rim Analog
        { 10, { { 4, 8 }, { 5, 0.6 }, { 25, 1.2 } } }, // Cowbell
        { 11, { { 5, 0.6 }, { 3, 1 }, { 4, 0.6 } } }, // Bass Analog
        { 12, { { 7, 4.8 }, { 4, 24 }, { 19, 0.07 } } }, // Kick FM
        { 13, { { 7, 6 }, { 4, 16 }, { 10, 1.2 } } }, // Snare FM
        { 14, { { 18, 70 }, { 19, 0.16 }, { 7, 3 } } }, // Zap
        { 15, { { 7, 8 }, { 4, 14 }, { 8, 0.6 } } }, // Metal Hit
        { 16, { { 14, 1, 17, 3 }, { 16, 4 }, { 18, 12 } } }, // Perc Hybrid
        { 17, { { 18, 40 }, { 25, 1.2 }, { 19, 0.05 } } }, // VA Kick
        { 18, { { 10, 1.6 }, { 12, 12000 }, { 21, 0.14 } } }, // VA Snare
        { 19, { { 24, 0.024 }, { 12, 2400 }, { 22, 0.5 } } }, // VA Clap
        { 20, { { 14, 1 }, { 12, 8000 }, { 28, 8000 } } }, // VA Hat
        { 21, { { 27, 7.98, -1, 0, false, 0.26 }, { 26, 0.6 }, { 3, 0.5 } } }, // Chords
        { 22, { { 26, 0.7 }, { 3, 1.2 }, { 25, 1 } } }, // VA Bass
        { 23, { { 18, 96 }, { 13, 0.7 }, { 19, 2.2 } } }, // Noise Sweep
        { 24, { { 1, 0.6 }, { 2, 1.2 }, { 5, 0.07 } } }, // WT Kick
        { 25, { { 1, 0.6 }, { 2, 1 }, { 11, 1 } } }, // WT Perc
        { 26, { { 1, 1 }, { 13, 0.9 }, { 8, 1.2 } } }, // HH Glitch
        { 27, { { 1, 0.7 }, { 2, 1 }, { 12, 0.6 } } }, // WT Bass
        { 28, { { 1, 0.8 }, { 2, 1 }, { 12, 0.7 } } }, // WT Stab
        { 29, { { 1, 0.8 }, { 2, 1 }, { 14, 1 } } }, // WT Drone
        { 30, { { 6, 4.4 }, { 2, 2.5 }, { 15, 0.06 } } }, // FM Kick
        { 31, { { 8, 6, 6, 3 }, { 4, 8 }, { 16, 1 } } }, // FM Snare
        { 32, { { 6, 3 }, { 2, 2.4 }, { 14, 18 } } }, // FM Tom
        { 33, { { 6, 6 }, { 2, 8 }, { 13, 1.4 } } }, // FM Hat
        { 34, { { 6, 6 }, { 2, 8 }, { 13, 1.4 } } }, // FM Cymbal
        { 35, { { 6, 4 }, { 2, 5 }, { 13, 1.4 } } }, // FM Bell
        { 36, { { 6, 5 }, { 3, 4 }, { 13, 1.4, 8, 2.4 } } }, // FM Bass
        { 37, { { 6, 4 }, { 2, 4 }, { 13, 1.4, 8, 2.4 } } }, // FM Clave
        { 38, { { 1, 0.8 }, { 6, 0.4 }, { 8, 14 } } }, // Drum Modal
        { 39, { { 1, 0.8 }, { 6, 0.4 }, { 10, 1 } } }, // Snare Modal
        { 40, { { 1, 0.8 }, { 6, 0.4 }, { 4, 1 } } }, // Marimba
        { 41, { { 1, 0.5 }, { 6, 0.4 }, { 2, 1 } } }, // Plate
        { 42, { { 1, 0.5 }, { 6, 0.4 }, { 2, 0.4 } } }, // Bell Modal
        { 43, { { 1, 0.6 }, { 4, 1 }, { 8, 12 } } }, // Pluck
        { 44, { { 1, 0.6 }, { 5, 0.07 }, { 8, 12 } } }, // Tube
        { 45, { { 15, 1 }, { 14, 1 }, { 2, 0.8 } } }, // Shaker
        { 46, { { 1, 1, -1, 0, true, 0 }, { 2, 1, -1, 0, true, 1 }, { 11, 1, -1, 0, true, 0 } } }, // Sampler
        { 47, { { 4, 1, -1, 0, true, 0 }, { 2, 1, -1, 0, true, 1 }, { 5, 6, -1, 0, true, 0.67 } } }, // Slicer
        { 48, { { 1, 1, -1, 0, true, 0 }, { 6, 4, -1, 0, true, 0.5 }, { 7, 1, -1, 0, true, 0.5 } } }, // Stretch
        { 49, { { 2, 2 }, { 1, 0.3 }, { -1, 0 } } }, // Audio Input
    };
    // Without this check a missing row would go unnoticed, because the loop below visits only the
    // rows that are present.
    ASSERT_EQ (std::size (cases), static_cast<size_t> (kNumInstruments));
    for (const Case& c : cases)
    {
        // The literal 3 matches the size of Case::macros and must follow it if the number of
        // macros per instrument changes.
        for (int k = 0; k < 3; ++k)
        {
            const Macro& got = instrument (c.index).macros[k];
            const M& want = c.macros[k];
            // 'A' + k is an int, so the cast turns it back into a letter: k = 1 gives 'B'. The
            // failure then names both the instrument and the macro, for example "Cowbell macro B".
            SCOPED_TRACE (std::string (instrument (c.index).name) + " macro " + char ('A' + k));
            EXPECT_EQ (got.target, want.target);
            EXPECT_EQ (got.depth, want.depth);
            // A target2 of -1 stands for no second target. Audio Input's third macro has -1 as its
            // first target as well, which fits its "-" label.
            EXPECT_EQ (got.target2, want.target2);
            EXPECT_EQ (got.depth2, want.depth2);
            EXPECT_EQ (got.unipolar, want.unipolar);
            EXPECT_EQ (got.def, want.def);
        }
    }
}

// Each case lists only the slots that are not zero, and every slot left out must be exactly 0.
// Audio Input, for instance, has 0.2 in slot 1 and 1 in slot 2, and a value in any other slot
// fails.
TEST (Instruments, GivenBaseControlVectorsHoldExactlyTheirSlots)
{
    struct SlotValue { int slot; float value; };
    // An initializer_list does not own its values. Here the backing arrays live as long as the
    // cases array, because the lists are initialised directly inside it, but a list built
    // elsewhere and assigned later could dangle.
    struct Case { int index; std::initializer_list<SlotValue> slots; };
    const Case cases[] = {
        { 0, { { 1, 1 }, { 5, 0.5 }, { 9, 6000 }, { 12, 5000 }, { 13, 0.2 }, { 16, 1 }, { 18, 30 },
               { 19, 0.045 }, { 20, 0.45 }, { 21, 0.5 }, { 22, 0.2 }, { 23, 1 }, { 24, 0.01 }, { 25, 0.2 } } },
        { 2, { { 0, 1 }, { 1, 1 }, { 5, 0.5 }, { 9, 6000 }, { 10, 0.6 }, { 12, 3200 }, { 13, 0.2 }, { 16, 1 },
               { 18, 32 }, { 19, 0.03 }, { 20, 0.8 }, { 21, 0.38 }, { 22, 0.03 }, { 23, 1 }, { 24, 0.01 },
               { 25, 0.5 } } },
        { 4, { { 0, 1 }, { 1, 0.6 }, { 2, 1 }, { 3, 0.35 }, { 4, 5.5 }, { 5, 0.5 }, { 9, 6000 }, { 10, 0.85 },
               { 11, 1 }, { 12, 5600 }, { 13, 0.1 }, { 16, 1 }, { 18, 12 }, { 19, 0.012 }, { 21, 0.11 },
               { 22, 0.22 }, { 23, 1 }, { 24, 0.01 }, { 25, 0.3 } } },
        { 5, { { 5, 0.5 }, { 9, 6000 }, { 10, 1 }, { 11, 1 }, { 12, 1150 }, { 13, 0.35 }, { 16, 1 },
               { 19, 0.05 }, { 21, 0.4 }, { 22, 0.24 }, { 23, 4 }, { 24, 0.011 } } },
        { 6, { { 5, 0.5 }, { 8, 0.9 }, { 9, 7000 }, { 10, 0.3 }, { 11, 2 }, { 12, 8000 }, { 13, 0.2 },
               { 16, 1 }, { 19, 0.05 }, { 21, 0.4 }, { 22, 0.07 }, { 23, 1 }, { 24, 0.01 }, { 28, 5000 } } },
        { 8, { { 1, 1 }, { 5, 0.5 }, { 9, 6000 }, { 10, 0.8 }, { 12, 1500 }, { 13, 0.2 }, { 16, 1 },
               { 18, 10 }, { 19, 0.08 }, { 20, 0.2 }, { 21, 0.36 }, { 22, 0.07 }, { 23, 1 }, { 24, 0.01 } } },
        { 12, { { 1, 1 }, { 4, 19 }, { 5, 0.5 }, { 7, 2.4 }, { 9, 6000 }, { 12, 5000 }, { 13, 0.2 }, { 16, 1 },
               { 18, 28 }, { 19, 0.04 }, { 20, 0.3 }, { 21, 0.48 }, { 22, 0.2 }, { 23, 1 }, { 24, 0.01 },
               { 25, 0.15 } } },
        { 21, { { 0, 2 }, { 1, 0.8 }, { 2, 3 }, { 3, 0.25 }, { 4, 12 }, { 5, 0.5 }, { 9, 6000 }, { 12, 5000 },
               { 13, 0.2 }, { 16, 1 }, { 19, 0.05 }, { 21, 0.5 }, { 22, 0.2 }, { 23, 1 }, { 24, 0.01 },
               { 26, 0.3 }, { 27, 2 } } },
        { 24, { { 0, 64 }, { 1, 0.3 }, { 2, 0.6 }, { 3, 0.06 }, { 4, 36 }, { 5, 0.04 }, { 6, 0.4 }, { 7, 0.6 },
               { 9, 0.1 }, { 10, 4000 }, { 15, 0.3 } } },
        { 31, { { 0, 3 }, { 1, 1 }, { 2, 1.48 }, { 3, 2.3 }, { 4, 7.1 }, { 5, 1 }, { 6, 3 }, { 7, 0.5 },
               { 8, 4 }, { 9, 0.12 }, { 10, 0.1 }, { 11, 0.08 }, { 12, 0.15 }, { 13, 0.6 }, { 14, 8 },
               { 15, 0.02 }, { 16, 0.5 }, { 17, 0.15 }, { 18, 3000 } } },
        { 43, { { 0, 4 }, { 1, 0.3 }, { 3, 1 }, { 4, 0.7 }, { 5, 0.01 }, { 6, 0.3 }, { 7, 1.2 }, { 9, 0.05 },
               { 11, 0.15 }, { 12, 4000 }, { 13, 10 }, { 14, 0.6 }, { 15, 0.5 } } },
        { 46, { { 5, 4 }, { 6, 2 }, { 7, 0.5 }, { 10, 0.05 }, { 12, 4 } } },
        { 47, { { 0, 1 }, { 6, 2 }, { 7, 0.5 }, { 10, 0.05 }, { 12, 4 } } },
        { 48, { { 0, 2 }, { 2, 1 }, { 5, 4 }, { 8, 1 }, { 10, 0.05 }, { 12, 30 } } },
        { 49, { { 1, 0.2 }, { 2, 1 } } },
    };
    for (const Case& c : cases)
    {
        // The empty braces set every element to 0. Declaring the array inside the loop matters,
        // because otherwise slots of the previous instrument would carry over into the next one.
        float want[kNumControls] {};
        // The slot number indexes the array directly, so it must stay below kNumControls; the
        // highest one used in the cases is 28. If a slot were listed twice, the later value would
        // win.
        for (const SlotValue& sv : c.slots)
            want[sv.slot] = sv.value;
        const InstDef& d = instrument (c.index);
        // The loop runs over all slots and not just the listed ones, which is what catches an
        // unexpected extra value in the table.
        for (int k = 0; k < kNumControls; ++k)
            EXPECT_EQ (d.patch[k], want[k]) << d.name << " slot " << k;
    }
}

TEST (Instruments, IndexLookupClampsAndNameLookupIsExact)
{
    // Indexes below 0 give the first instrument and those from 50 upward give the last one, so -3
    // reads as 0 and 1000 as 49. Callers therefore get a real entry for any int and need no range
    // check of their own.
    const struct { int index; const char* name; } byIndex[] = {
        { -3, "Kick Analog" }, { 0, "Kick Analog" }, { 49, "Audio Input" }, { 50, "Audio Input" }, { 1000, "Audio Input" },
    };
    for (const auto& c : byIndex)
        EXPECT_STREQ (instrument (c.index).name, c.name) << c.index;

    // The match is exact: a change of case, a trailing space or a mere prefix gives -1, and so do
    // an empty and a null name. This result must be tested before use as an index, because
    // instrument (-1) would quietly return Kick Analog.
    const struct { const char* name; int index; } byName[] = {
        { "Stretch", 48 }, { "Kick Analog", 0 }, { "Audio Input", 49 }, { "stretch", -1 }, { "", -1 },
        { "Stretch ", -1 }, { "Stret", -1 }, { nullptr, -1 },
    };
    // The null case is replaced by text only in the failure message; findInstrument itself still
    // receives the null pointer.
    for (const auto& c : byName)
        EXPECT_EQ (findInstrument (c.name), c.index) << (c.name ? c.name : "(null)");

    // This round trip proves uniqueness. If two instruments had the same name, the look-up could
    // return only one index for it, so the pass for the other would fail.
    for (int i = 0; i < kNumInstruments; ++i)
        EXPECT_EQ (findInstrument (instrument (i).name), i) << "names are unique: " << instrument (i).name;
}

TEST (Instruments, KindNamesClampTheirIndex)
{
    // Kinds below 0 read as the first name and kinds above 7 as the last. The expected names also
    // depend on the type behind Engine: an unsigned one would turn -1 into a large number, and an
    // 8-bit one would turn 1 << 30 into 0.
    const struct { int kind; const char* name; } cases[] = {
        { 0, "Analog" }, { 1, "Analog FM" }, { 2, "Virtual Analog" }, { 3, "Wavetable" }, { 4, "FM" },
        { 5, "Physical" }, { 6, "Sample" }, { 7, "Input" }, { -1, "Analog" }, { 8, "Input" }, { 1 << 30, "Input" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ (engineName (static_cast<Engine> (c.kind)), c.name) << c.kind;
}

TEST (Instruments, MutationNamesPerFamily)
{
    // The inner index is the mutation number, so the order within a row matters as much as the
    // spelling. A row with too few names would still compile, with null pointers filling the rest,
    // and would then fail the string comparison.
    const char* const families[6][kNumMutations] = {
        { "Base", "Deep", "Tight", "Hard", "Soft", "Dirty", "Cross FM", "Metal", "Noisy", "Hybrid", "Sync", "Long" },
        { "Base", "Deep", "Tight", "Fold", "Soft", "Crush", "Phase", "Metal", "Noisy", "Glitch", "Sync", "Long" },
        { "Base", "Deep", "Tight", "Hard", "Soft", "Feedback", "Algo +1", "Inharmonic", "Noisy", "Glass", "Algo +3", "Long" },
        { "Base", "Deep", "Tight", "Stick", "Mallet", "Rattle", "Next Model", "Metallic", "Wires", "Sparse", "Edge Hit", "Long" },
        { "Base", "Deep", "Tight", "Hot", "High", "Lo-Fi", "Reverse", "Half Speed", "Double Speed", "Crushed", "Loop", "Long" },
        { "Thru", "Gate 30ms", "Gate 60ms", "Gate 100ms", "Gate 150ms", "Gate 220ms", "Gate 300ms", "Gate 450ms",
          "Gate 600ms", "Gate 900ms", "Gate 1.4s", "Gate 2.5s" },
    };
    // kind -> family; the analog kinds share one and an out-of-range kind reads it too.
    const struct { int kind, family; } kinds[] = {
        { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 1 }, { 4, 2 }, { 5, 3 }, { 6, 4 }, { 7, 5 }, { -1, 0 }, { 8, 0 },
    };
    // Each kind is paired with each mutation, so kinds 0, 1 and 2 are all read against the same
    // row. An out-of-range kind behaves differently here than in engineName: kind 8 gets the
    // Analog family, while engineName gives it the last name, "Input".
    for (const auto& k : kinds)
        for (int m = 0; m < kNumMutations; ++m)
            EXPECT_STREQ (mutationName (static_cast<Engine> (k.kind), m), families[k.family][m]) << k.kind << "/" << m;

    // These cases name the expected text outright, without going through the family table above.
    // They also show that the mutation is clamped within its own family: -5 gives entry 0 and 12
    // gives entry 11, so Engine::Input with 12 is "Gate 2.5s".
    const struct { Engine kind; int mutation; const char* name; } edges[] = {
        { Engine::AnalogFM, 6, "Cross FM" }, { Engine::VirtualAnalog, 6, "Cross FM" }, { Engine::Physical, 6, "Next Model" },
        { Engine::Input, 0, "Thru" }, { Engine::FM, -5, "Base" }, { Engine::Input, -1, "Thru" },
        { Engine::Input, 12, "Gate 2.5s" }, { Engine::Sample, 1 << 30, "Long" },
    };
    for (const auto& e : edges)
        EXPECT_STREQ (mutationName (e.kind, e.mutation), e.name) << e.mutation;
}

// A bipolar macro normally rests at 0.5, the middle of its travel. The first macro of Chords is
// the one exception, at 0.26, so code that resets macros has to read def and cannot assume 0.5 for
// all bipolar ones.
TEST (Instruments, ChordsIsTheOnlyBipolarMacroAwayFromTheMiddle)
{
    for (int i = 0; i < kNumInstruments; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            const Macro& m = instrument (i).macros[k];
            // Chords is found by name, so the rule survives a reordering of the table. If the name
            // were gone, the look-up would give -1, no pass would match, and every bipolar macro
            // would be held to 0.5.
            const bool isChord = i == findInstrument ("Chords") && k == 0;
            // Unipolar macros are skipped because their defaults vary, such as 0, 1 and 0 for the
            // three macros of Sampler. Their values are checked in the macro table test.
            if (! m.unipolar)
            {
                EXPECT_EQ (m.def, isChord ? 0.26f : 0.5f) << instrument (i).name << " " << k;
            }
        }
    }
}
