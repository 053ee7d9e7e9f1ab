// Checks the parameter tables row by row, their clamped look-ups and the track host ids.
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "model/Names.h"
#include "model/ParamDefs.h"

using namespace trv;

namespace
{
using K = ParamKind;

// One expected row of a parameter table, written out by hand so that a change to any default,
// range or text has to be made in two places. The rows are brace-initialised by position, so the
// field order here must match the order of values in each row below.
struct ExpectedDef
{
    // Not a field that gets compared with the table entry. The table tests use it to prove that
    // the row stands at the position its enumerator names.
    int index;
    const char* id;
    const char* name;
    const char* shortName;
    // Decides how the numbers that follow are read: a Float row carries a real range, a Bool row
    // runs from 0 to 1, and a Choice row leaves min and max at 0 and uses def as an index into
    // choices.
    ParamKind kind;
    // In these rows centre is either -1 or a positive value strictly between min and max, such as
    // 1000 for the cutoff range of 20 to 20000.
    float min, max, def, centre;
    // The separating space belongs to the string, as in " st" or " Hz", while ":1" has none
    // because it follows the number directly. Parameters without a unit use an empty string rather
    // than null.
    const char* unit;
    // Set for Choice rows and null for Float and Bool rows. It points at a shared list and owns
    // nothing.
    const juce::StringArray* choices;
    const char* help;
};

// Compares one table entry with its expected row. Nearly all checks are EXPECT, so a row with
// several wrong fields reports them together, and even the one ASSERT only leaves this helper,
// which lets the calling loop go on to the next row.
void expectMatches (const PDef& d, const ExpectedDef& e)
{
    // Adds the row's id to each failure reported until this function returns; without it a
    // mismatch in a loop over dozens of rows would not say which one failed.
    SCOPED_TRACE (e.id);
    EXPECT_STREQ (d.id, e.id);
    EXPECT_STREQ (d.name, e.name);
    EXPECT_STREQ (d.shortName, e.shortName);
    EXPECT_EQ (d.kind, e.kind);
    // The floats are compared exactly, without a tolerance. That works because limits and defaults
    // are stored constants, not computed results, so the table has to hold the very same float.
    EXPECT_EQ (d.min, e.min);
    EXPECT_EQ (d.max, e.max);
    EXPECT_EQ (d.def, e.def);
    EXPECT_EQ (d.centre, e.centre);
    // A null unit gets its own failure here and ends the row's checks, which keeps the rule that a
    // missing unit is an empty string apart from a mere difference in text.
    ASSERT_NE (d.unit, nullptr);
    EXPECT_STREQ (d.unit, e.unit);
    // Compares addresses, not contents: the entry has to refer to the same shared list object. A
    // copy with identical strings would fail.
    EXPECT_EQ (d.choices, e.choices);
    EXPECT_STREQ (d.help, e.help);
    // The flag has no column of its own because it follows from the kind: Choice and Bool entries
    // must be discrete, Float entries must not. So instype expects true and cutoff expects false.
    EXPECT_EQ (d.discrete, e.kind != ParamKind::Float);
}
} // namespace

// Pins all 36 track parameters, from inst at 0 to out at 35, including the texts shown to the
// user. A deliberate change to the table needs the same change in the matching row here.
TEST (ParamDefs, TrackTableMatchesDefinitions)
{
    // Rows must stay in index order, since the loop below pairs row k with trackDef (k). Choice
    // rows give 0 for both min and max, and their def is a list position: 6 for lfosync selects
    // "1/4".
    const std::vector<ExpectedDef> expected {
        { TrackParam::inst, "inst", "Instrument", "MODEL", K::Choice, 0.0f, 0.0f, 0.0f, -1.0f, "", &chInst(),
          "The sound engine on this track. 50 instruments: analog, analog FM, virtual analog, wavetable, FM, physical modelling, samples and audio input." },
        { TrackParam::mut, "mut", "Mutation", "MUTATION", K::Choice, 0.0f, 0.0f, 0.0f, -1.0f, "", &chMut(),
          "A variation of the instrument. Every instrument has 12 mutations." },
        { TrackParam::a, "a", "Macro A", "A", K::Float, 0.0f, 1.0f, 0.5f, -1.0f, "", nullptr,
          "First sound control. What it does depends on the instrument (the label shows it)." },
        { TrackParam::b, "b", "Macro B", "B", K::Float, 0.0f, 1.0f, 0.5f, -1.0f, "", nullptr,
          "Second sound control. What it does depends on the instrument." },
        { TrackParam::c, "c", "Macro C", "C", K::Float, 0.0f, 1.0f, 0.5f, -1.0f, "", nullptr,
          "Third sound control. What it does depends on the instrument." },
        { TrackParam::pitch, "pitch", "Pitch", "PITCH", K::Float, -24.0f, 24.0f, 0.0f, -1.0f, " st", nullptr,
          "Tunes the track up or down, in semitones." },
        { TrackParam::decay, "decay", "Decay", "DECAY", K::Float, 0.0f, 1.0f, 0.5f, -1.0f, "", nullptr,
          "How long the sound rings. Left = short and tight, right = long." },
        { TrackParam::lfoamt, "lfoamt", "LFO Amount", "LFO", K::Float, -1.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "How much this track's LFO moves its target. Set the target and shape on the TRACK page." },
        { TrackParam::fx1, "fx1", "FX1 Send", "FX1", K::Float, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "How much of this track goes to send effect 1." },
        { TrackParam::fx2, "fx2", "FX2 Send", "FX2", K::Float, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "How much of this track goes to send effect 2." },
        { TrackParam::pan, "pan", "Pan", "PAN", K::Float, -1.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Left / right position." },
        { TrackParam::vol, "vol", "Volume", "VOLUME", K::Float, 0.0f, 1.0f, 0.75f, -1.0f, "", nullptr,
          "Track level." },
        { TrackParam::sample, "sample", "Sample Slot", "SAMPLE", K::Choice, 0.0f, 0.0f, 0.0f, -1.0f, "", &chSample(),
          "Which sample from the pool the sample instruments play." },
        { TrackParam::layinst, "layinst", "Layer Instrument", "LAYER", K::Choice, 0.0f, 0.0f, 0.0f, -1.0f, "", &chLayInst(),
          "Stacks a second instrument on this track (for example a sub under a kick)." },
        { TrackParam::laymut, "laymut", "Layer Mutation", "LAY MUT", K::Choice, 0.0f, 0.0f, 0.0f, -1.0f, "", &chMut(),
          "Mutation of the layered instrument." },
        { TrackParam::laylevel, "laylevel", "Layer Level", "LAY LVL", K::Float, 0.0f, 1.0f, 0.7f, -1.0f, "", nullptr,
          "Level of the layered instrument." },
        { TrackParam::laypitch, "laypitch", "Layer Pitch", "LAY PITCH", K::Float, -24.0f, 24.0f, 0.0f, -1.0f, " st", nullptr,
          "Tuning of the layered instrument." },
        { TrackParam::lfowave, "lfowave", "LFO Wave", "WAVE", K::Choice, 0.0f, 0.0f, 0.0f, -1.0f, "", &Names::lfoWaves,
          "LFO shape. 29 waveforms." },
        { TrackParam::lforate, "lforate", "LFO Rate", "RATE", K::Float, 0.05f, 40.0f, 2.0f, 2.0f, " Hz", nullptr,
          "LFO speed when SYNC is set to Free." },
        { TrackParam::lfosync, "lfosync", "LFO Sync", "SYNC", K::Choice, 0.0f, 0.0f, 6.0f, -1.0f, "", &Names::lfoSyncs,
          "Locks the LFO speed to the tempo, or Free to use RATE." },
        { TrackParam::lfodest, "lfodest", "LFO Target", "TARGET", K::Choice, 0.0f, 0.0f, 1.0f, -1.0f, "", &Names::lfoDests,
          "What the LFO moves." },
        { TrackParam::lfomode, "lfomode", "LFO Mode", "MODE", K::Choice, 0.0f, 0.0f, 1.0f, -1.0f, "", &Names::lfoModes,
          "Free = keeps running. Retrigger = restarts on every hit. One-Shot = plays once per hit." },
        { TrackParam::flttype, "flttype", "Filter Type", "FILTER", K::Choice, 0.0f, 0.0f, 0.0f, -1.0f, "", &Names::filterTypes,
          "Multimode filter: low-pass, high-pass or band-pass." },
        { TrackParam::cutoff, "cutoff", "Filter Cutoff", "CUTOFF", K::Float, 20.0f, 20000.0f, 20000.0f, 1000.0f, " Hz", nullptr,
          "Filter frequency." },
        { TrackParam::res, "res", "Filter Resonance", "RESO", K::Float, 0.0f, 1.0f, 0.1f, -1.0f, "", nullptr,
          "Emphasis at the cutoff frequency." },
        { TrackParam::fltenv, "fltenv", "Filter Envelope", "ENV", K::Float, -1.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "How much each hit sweeps the filter, up (right) or down (left)." },
        { TrackParam::fltdec, "fltdec", "Filter Env Decay", "ENV DEC", K::Float, 0.005f, 4.0f, 0.2f, 0.3f, " s", nullptr,
          "How long the filter sweep takes." },
        { TrackParam::atk, "atk", "Attack", "ATTACK", K::Float, 0.0f, 0.5f, 0.0f, 0.05f, " s", nullptr,
          "Fade-in time of the amp envelope." },
        { TrackParam::hold, "hold", "Hold", "HOLD", K::Float, 0.0f, 2.0f, 0.0f, 0.2f, " s", nullptr,
          "Holds the sound at full level before it decays. Use it for basses and chords." },
        { TrackParam::drive, "drive", "Drive", "DRIVE", K::Float, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Analog-style overdrive before the filter." },
        { TrackParam::velsens, "velsens", "Velocity Sens", "VELO", K::Float, 0.0f, 1.0f, 0.7f, -1.0f, "", nullptr,
          "How much step velocity changes loudness." },
        { TrackParam::instype, "instype", "Insert FX", "INSERT", K::Choice, 0.0f, 0.0f, 0.0f, -1.0f, "", &Names::insertTypes,
          "Per-track insert effect. Lock it per step to make effects part of the rhythm." },
        { TrackParam::insamt, "insamt", "Insert Amount", "AMOUNT", K::Float, 0.0f, 1.0f, 0.5f, -1.0f, "", nullptr,
          "Strength of the insert effect." },
        { TrackParam::insparam, "insparam", "Insert Param", "PARAM", K::Float, 0.0f, 1.0f, 0.5f, -1.0f, "", nullptr,
          "Tone / frequency / time of the insert effect." },
        { TrackParam::choke, "choke", "Choke Group", "CHOKE", K::Choice, 0.0f, 0.0f, 0.0f, -1.0f, "", &Names::chokes,
          "Tracks in the same group cut each other off (closed hat cuts open hat)." },
        { TrackParam::out, "out", "Output", "OUTPUT", K::Choice, 0.0f, 0.0f, 0.0f, -1.0f, "", &Names::outs,
          "Main mix, this track's individual output, or both." },
    };

    // Has to be an ASSERT, because the loop below indexes the vector up to kNumTrackParams and
    // would run past its end if a parameter had been added without a row here.
    ASSERT_EQ ((int) expected.size(), kNumTrackParams);
    for (int k = 0; k < kNumTrackParams; ++k)
    {
        // Ties each enumerator to its number. The number matters beyond this table, because step
        // locks in a pattern record name their parameter by it: 23 has to remain cutoff for a
        // stored lock of 23 to keep its meaning.
        EXPECT_EQ (expected[(size_t) k].index, k) << expected[(size_t) k].id;
        // The look-up goes through trackDef rather than the raw table, so the normal in-range path
        // of that function is exercised for each index as well.
        expectMatches (trackDef (k), expected[(size_t) k]);
    }
}

// Does for the 53 global parameters, xy at 0 to mute8 at 52, what the previous test does for the
// track ones.
TEST (ParamDefs, GlobalTableMatchesDefinitions)
{
    // The two send effects have matching sets of rows but different defaults, for example 0.5 for
    // fx1p1 against 0.64 for fx2p1, so one block can't be copied over the other. Both type rows
    // share one list and differ only in the default index, 1 and 8.
    const std::vector<ExpectedDef> expected {
        { GlobalParam::xy, "xy", "X/Y Morph", "X/Y", K::Float, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Morphs every track from the current kit (X) to kit Y." },
        { GlobalParam::master, "master", "Master Volume", "MASTER", K::Float, 0.0f, 1.0f, 0.75f, -1.0f, "", nullptr,
          "Overall output level." },
        { GlobalParam::tempo, "tempo", "Tempo", "TEMPO", K::Float, 30.0f, 300.0f, 124.0f, -1.0f, " BPM", nullptr,
          "Tempo when the host isn't playing (or host sync is off)." },
        { GlobalParam::swing, "swing", "Swing", "SWING", K::Float, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Delays every second step for a shuffled groove." },
        { GlobalParam::sync, "sync", "Host Sync", "SYNC", K::Bool, 0.0f, 1.0f, 1.0f, -1.0f, "", nullptr,
          "Follow the host's transport and tempo." },
        { GlobalParam::prob, "prob", "Global Chance", "CHANCE", K::Float, 0.0f, 1.0f, 1.0f, -1.0f, "", nullptr,
          "Scales the chance of every step." },
        { GlobalParam::filltype, "filltype", "Fill Type", "FILL TYPE", K::Choice, 0.0f, 0.0f, 1.0f, -1.0f, "", &Names::fillTypes,
          "What a fill does on top of steps that have the Fill condition." },
        { GlobalParam::fillamt, "fillamt", "Fill Amount", "FILL AMT", K::Float, 0.0f, 1.0f, 0.5f, -1.0f, "", nullptr,
          "How busy fills are." },
        { GlobalParam::fill, "fill", "Fill Hold", "FILL", K::Bool, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Plays the fill for as long as this is on." },
        { GlobalParam::loop, "loop", "Step Loop", "LOOP", K::Choice, 0.0f, 0.0f, 0.0f, -1.0f, "", &Names::loops,
          "Loops a slice of the pattern while the pattern keeps running underneath." },
        { GlobalParam::fx1type, "fx1type", "FX1 Type", "TYPE", K::Choice, 0.0f, 0.0f, 1.0f, -1.0f, "", &Names::sendTypes,
          "Effect on send bus 1. 22 effects." },
        { GlobalParam::fx1p1, "fx1p1", "FX1 Param 1", "P1", K::Float, 0.0f, 1.0f, 0.5f, -1.0f, "", nullptr,
          "First FX1 control." },
        { GlobalParam::fx1p2, "fx1p2", "FX1 Param 2", "P2", K::Float, 0.0f, 1.0f, 0.5f, -1.0f, "", nullptr,
          "Second FX1 control." },
        { GlobalParam::fx1p3, "fx1p3", "FX1 Param 3", "P3", K::Float, 0.0f, 1.0f, 0.5f, -1.0f, "", nullptr,
          "Third FX1 control." },
        { GlobalParam::fx1p4, "fx1p4", "FX1 Param 4", "P4", K::Float, 0.0f, 1.0f, 0.3f, -1.0f, "", nullptr,
          "Fourth FX1 control." },
        { GlobalParam::fx1ret, "fx1ret", "FX1 Return", "RETURN", K::Float, 0.0f, 1.0f, 0.7f, -1.0f, "", nullptr,
          "Level of FX1 in the mix." },
        { GlobalParam::fx1to2, "fx1to2", "FX1 into FX2", "FX1>FX2", K::Float, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Cascades the output of FX1 into FX2." },
        { GlobalParam::fx2type, "fx2type", "FX2 Type", "TYPE", K::Choice, 0.0f, 0.0f, 8.0f, -1.0f, "", &Names::sendTypes,
          "Effect on send bus 2. 22 effects." },
        { GlobalParam::fx2p1, "fx2p1", "FX2 Param 1", "P1", K::Float, 0.0f, 1.0f, 0.64f, -1.0f, "", nullptr,
          "First FX2 control." },
        { GlobalParam::fx2p2, "fx2p2", "FX2 Param 2", "P2", K::Float, 0.0f, 1.0f, 0.45f, -1.0f, "", nullptr,
          "Second FX2 control." },
        { GlobalParam::fx2p3, "fx2p3", "FX2 Param 3", "P3", K::Float, 0.0f, 1.0f, 0.5f, -1.0f, "", nullptr,
          "Third FX2 control." },
        { GlobalParam::fx2p4, "fx2p4", "FX2 Param 4", "P4", K::Float, 0.0f, 1.0f, 0.5f, -1.0f, "", nullptr,
          "Fourth FX2 control." },
        { GlobalParam::fx2ret, "fx2ret", "FX2 Return", "RETURN", K::Float, 0.0f, 1.0f, 0.7f, -1.0f, "", nullptr,
          "Level of FX2 in the mix." },
        { GlobalParam::eqon, "eqon", "EQ On", "EQ", K::Bool, 0.0f, 1.0f, 1.0f, -1.0f, "", nullptr,
          "Master 8-band equalizer." },
        { GlobalParam::eq1, "eq1", "EQ 50 Hz", "50", K::Float, -15.0f, 15.0f, 0.0f, -1.0f, " dB", nullptr,
          "Low shelf." },
        { GlobalParam::eq2, "eq2", "EQ 110 Hz", "110", K::Float, -15.0f, 15.0f, 0.0f, -1.0f, " dB", nullptr,
          "Bass." },
        { GlobalParam::eq3, "eq3", "EQ 250 Hz", "250", K::Float, -15.0f, 15.0f, 0.0f, -1.0f, " dB", nullptr,
          "Low mids." },
        { GlobalParam::eq4, "eq4", "EQ 630 Hz", "630", K::Float, -15.0f, 15.0f, 0.0f, -1.0f, " dB", nullptr,
          "Mids." },
        { GlobalParam::eq5, "eq5", "EQ 1.6 kHz", "1.6k", K::Float, -15.0f, 15.0f, 0.0f, -1.0f, " dB", nullptr,
          "Upper mids." },
        { GlobalParam::eq6, "eq6", "EQ 4 kHz", "4k", K::Float, -15.0f, 15.0f, 0.0f, -1.0f, " dB", nullptr,
          "Presence." },
        { GlobalParam::eq7, "eq7", "EQ 8 kHz", "8k", K::Float, -15.0f, 15.0f, 0.0f, -1.0f, " dB", nullptr,
          "Highs." },
        { GlobalParam::eq8, "eq8", "EQ 13 kHz", "13k", K::Float, -15.0f, 15.0f, 0.0f, -1.0f, " dB", nullptr,
          "High shelf (air)." },
        { GlobalParam::compon, "compon", "Compressor On", "COMP", K::Bool, 0.0f, 1.0f, 1.0f, -1.0f, "", nullptr,
          "Master compressor." },
        { GlobalParam::compmode, "compmode", "Compressor Mode", "MODE", K::Choice, 0.0f, 0.0f, 2.0f, -1.0f, "", &Names::compModes,
          "Clean, Punch (lets the hit through), Glue, Pump (ducks hard) or Crush." },
        { GlobalParam::compthr, "compthr", "Comp Threshold", "THRESH", K::Float, -48.0f, 0.0f, -10.0f, -1.0f, " dB", nullptr,
          "Level above which the compressor works." },
        { GlobalParam::compratio, "compratio", "Comp Ratio", "RATIO", K::Float, 1.0f, 20.0f, 3.0f, 4.0f, ":1", nullptr,
          "How hard it squeezes." },
        { GlobalParam::compatk, "compatk", "Comp Attack", "ATTACK", K::Float, 0.1f, 100.0f, 10.0f, 10.0f, " ms", nullptr,
          "How fast it clamps down." },
        { GlobalParam::comprel, "comprel", "Comp Release", "RELEASE", K::Float, 10.0f, 1000.0f, 120.0f, 120.0f, " ms", nullptr,
          "How fast it lets go." },
        { GlobalParam::compgain, "compgain", "Comp Makeup", "MAKEUP", K::Float, 0.0f, 24.0f, 0.0f, -1.0f, " dB", nullptr,
          "Gain after compression." },
        { GlobalParam::compmix, "compmix", "Comp Mix", "MIX", K::Float, 0.0f, 1.0f, 1.0f, -1.0f, "", nullptr,
          "Blend of dry and compressed (parallel compression)." },
        { GlobalParam::compsc, "compsc", "Comp Sidechain", "SIDECHAIN", K::Choice, 0.0f, 0.0f, 0.0f, -1.0f, "", &Names::compSources,
          "What the compressor listens to. Pick the kick track for classic pumping." },
        { GlobalParam::mfilter, "mfilter", "Master Filter", "FILTER", K::Float, -1.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "One-knob DJ filter: left = low-pass, right = high-pass, centre = off." },
        { GlobalParam::mdrive, "mdrive", "Master Drive", "DRIVE", K::Float, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Analog-style saturation on the whole mix." },
        { GlobalParam::midiout, "midiout", "MIDI Out", "MIDI OUT", K::Bool, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Sends a MIDI note for every hit (C1 upwards, one note per track)." },
        { GlobalParam::ingain, "ingain", "Input Gain", "IN GAIN", K::Float, 0.0f, 2.0f, 1.0f, -1.0f, "", nullptr,
          "Level of the audio input." },
        { GlobalParam::mute1, "mute1", "Mute 1", "M1", K::Bool, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Mutes track 1." },
        { GlobalParam::mute2, "mute2", "Mute 2", "M2", K::Bool, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Mutes track 2." },
        { GlobalParam::mute3, "mute3", "Mute 3", "M3", K::Bool, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Mutes track 3." },
        { GlobalParam::mute4, "mute4", "Mute 4", "M4", K::Bool, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Mutes track 4." },
        { GlobalParam::mute5, "mute5", "Mute 5", "M5", K::Bool, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Mutes track 5." },
        { GlobalParam::mute6, "mute6", "Mute 6", "M6", K::Bool, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Mutes track 6." },
        { GlobalParam::mute7, "mute7", "Mute 7", "M7", K::Bool, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Mutes track 7." },
        { GlobalParam::mute8, "mute8", "Mute 8", "M8", K::Bool, 0.0f, 1.0f, 0.0f, -1.0f, "", nullptr,
          "Mutes track 8." },
    };

    // Stops before the loop if the counts differ, since a missing row would otherwise be read past
    // the end of the vector.
    ASSERT_EQ ((int) expected.size(), kNumGlobalParams);
    for (int g = 0; g < kNumGlobalParams; ++g)
    {
        // The streamed id names the expected row, because the trace set up inside expectMatches
        // does not cover this check.
        EXPECT_EQ (expected[(size_t) g].index, g) << expected[(size_t) g].id;
        expectMatches (globalDef (g), expected[(size_t) g]);
    }
}

// A choice default is only a number, so inserting or moving a list entry would silently make it
// mean something else. This test ties the number to the entry's text: 8 for fx2type has to be
// "Ping-Pong", and 2 for compmode has to be "Glue".
TEST (ParamDefs, ChoiceDefaultsNameTheIntendedEntries)
{
    // Track and global parameters are numbered separately, both from 0, so an index is meaningless
    // without the flag that says which table it belongs to.
    struct Case { bool track; int index; const char* name; };
    const Case cases[] {
        { true, TrackParam::mut, "Mutation 1" },      { true, TrackParam::sample, "Slot 1" },
        { true, TrackParam::layinst, "Off" },         { true, TrackParam::laymut, "Mutation 1" },
        { true, TrackParam::lfowave, "Sine" },        { true, TrackParam::lfosync, "1/4" },
        { true, TrackParam::lfodest, "Pitch" },       { true, TrackParam::lfomode, "Retrigger" },
        { true, TrackParam::flttype, "Low-Pass" },    { true, TrackParam::instype, "Off" },
        { true, TrackParam::choke, "Off" },           { true, TrackParam::out, "Main" },
        { false, GlobalParam::filltype, "Roll" },     { false, GlobalParam::loop, "Off" },
        { false, GlobalParam::fx1type, "Hall" },      { false, GlobalParam::fx2type, "Ping-Pong" },
        { false, GlobalParam::compmode, "Glue" },     { false, GlobalParam::compsc, "Self" },
    };
    for (const auto& c : cases)
    {
        // Both look-ups return references, so the conditional binds to the table entry itself and
        // makes no copy.
        const auto& d = c.track ? trackDef (c.index) : globalDef (c.index);
        SCOPED_TRACE (d.id);
        // The list is dereferenced on the next line, so a null pointer must end the test here.
        ASSERT_NE (d.choices, nullptr);
        // The default is stored as a float and is cast to index the list. JUCE's StringArray gives
        // an empty string for an index outside the list, so a default beyond the end shows up as a
        // text mismatch, not a crash.
        EXPECT_EQ ((*d.choices)[(int) d.def], c.name);
    }
    // The instrument is the one track choice left out of the cases above. Only its default index
    // is fixed here, not the name of the entry at that position.
    EXPECT_EQ (trackDef (TrackParam::inst).def, 0.0f);
}

// Choice entries store no usable upper limit of their own; the highest valid index is the size of
// the list minus one. With 50 instruments that is 49, and code that clamped with the stored max
// would force every choice to 0.
TEST (ParamDefs, ChoiceRangesComeFromTheirLists)
{
    struct Case { int k; int size; };
    // layinst has one entry more than inst because its list has "Off" at position 0. Changing the
    // length of one of these lists also changes the highest index its parameter accepts.
    const Case cases[] { { TrackParam::inst, 50 },    { TrackParam::layinst, 51 }, { TrackParam::sample, 64 },
                         { TrackParam::mut, 12 },     { TrackParam::laymut, 12 },  { TrackParam::lfowave, 29 },
                         { TrackParam::lfosync, 15 }, { TrackParam::lfodest, 14 }, { TrackParam::out, 3 } };
    for (const auto& c : cases)
    {
        const auto& d = trackDef (c.k);
        SCOPED_TRACE (d.id);
        EXPECT_EQ (d.min, 0.0f);
        // Zero is the expected value here, not an unset one: the real limit must be taken from the
        // list, so that the two can't drift apart.
        EXPECT_EQ (d.max, 0.0f);
        // Guards the size call on the next line, which would otherwise go through a null pointer.
        ASSERT_NE (d.choices, nullptr);
        EXPECT_EQ (d.choices->size(), c.size);
    }
}

// The look-ups accept any int: negative indexes give the first entry and indexes past the end give
// the last. Callers can therefore use the returned reference without checking the index first.
TEST (ParamDefs, LookUpsClampOutOfRangeIndexes)
{
    struct Case { bool track; int index; const char* id; };
    // 36 and 53 are the first indexes past each table, where an off-by-one in the upper bound
    // would show. INT_MIN and INT_MAX cover the extremes of the type, where index arithmetic done
    // before the clamp could overflow.
    const Case cases[] { { true, -5, "inst" },       { true, INT_MIN, "inst" },   { true, 36, "out" },
                         { true, INT_MAX, "out" },   { false, -1, "xy" },         { false, INT_MIN, "xy" },
                         { false, 53, "mute8" },     { false, INT_MAX, "mute8" } };
    for (const auto& c : cases)
    {
        const auto& d = c.track ? trackDef (c.index) : globalDef (c.index);
        // The offending index is streamed, as several cases expect the same id and the id alone
        // would not tell them apart.
        EXPECT_STREQ (d.id, c.id) << c.index;
        // Picks the first or last entry from the sign alone, which is right only because each case
        // lies outside its table. A valid index such as 3 added to the cases would wrongly be
        // compared with the last entry.
        const auto& edge = c.track ? trackDef (c.index < 0 ? 0 : kNumTrackParams - 1)
                                   : globalDef (c.index < 0 ? 0 : kNumGlobalParams - 1);
        // Equal text would also pass for a copy or a separate fallback object, so the addresses
        // are compared too.
        EXPECT_EQ (&d, &edge) << "a clamped look-up returns the table entry itself";
    }
}

// The id is "t", the track number counted from 1, an underscore and the table's id, so track 2
// with parameter 23 gives "t3_cutoff". Renaming an id in the track table therefore changes the ids
// of eight host parameters.
TEST (ParamDefs, TrackParamIdsJoinTrackNumberAndId)
{
    struct Case { int track; int k; const char* id; };
    // The last two cases pass parameter indexes outside the table, which are clamped as in
    // trackDef: -3 becomes inst and 99 becomes out. The track numbers used here all lie between 0
    // and 7.
    const Case cases[] { { 0, 5, "t1_pitch" }, { 7, 35, "t8_out" }, { 2, 23, "t3_cutoff" },
                         { 0, 0, "t1_inst" },  { 4, -3, "t5_inst" }, { 5, 99, "t6_out" } };
    for (const auto& c : cases)
        EXPECT_EQ (trackParamId (c.track, c.k), c.id);
}
