/*
 * Fills a project with its starting content: kits from the factory table, generated patterns and a
 * short demo song. Each kit track is built in layers, from parameter defaults through the
 * instrument's macros and the kit design to category settings and per-kit extras, and later layers
 * overwrite earlier ones. The patterns are all cleared before the generator fills the first few,
 * and the hand edits come last because generating a pattern replaces its tracks.
 */
#include "model/DefaultProject.h"

#include "model/BeatGenerator.h"
#include "model/Instruments.h"
#include "model/ParamDefs.h"

namespace trv
{
namespace
{
struct KitExtra
{
    int kit;
    int track; // counted from 1
    int param;
    float value;
    // When set, names an instrument whose index plus one is stored, and value is ignored.
    const char* layer = nullptr;
};
} // namespace

#include "model/FactoryKitTable.inc"

namespace
{
// The roles the starter patterns are generated for, one per track.
constexpr Cat kStarterRoles[kNumTracks] = { Cat::Kick, Cat::Snare, Cat::Hat, Cat::Perc,
                                            Cat::Tom,  Cat::Chord, Cat::Clap, Cat::Cymbal };

int instrumentOrFirst (const char* name)
{
    // An unknown name falls back to instrument 0, so the result can always be used as an index.
    const int found = findInstrument (name);
    return found > 0 ? found : 0;
}

void initTrack (float* values, const FactoryTrack& design)
{
    // Every parameter gets its default first, so a reused kit keeps no old values and the lines
    // below set only what differs.
    for (int k = 0; k < kNumTrackParams; ++k)
        values[k] = trackDef (k).def;

    const int index = instrumentOrFirst (design.instrument);
    const InstDef& inst = instrument (index);
    values[TrackParam::inst] = static_cast<float> (index);
    values[TrackParam::mut] = static_cast<float> (design.mutation);
    values[TrackParam::a] = inst.macros[0].def;
    values[TrackParam::b] = inst.macros[1].def;
    values[TrackParam::c] = inst.macros[2].def;
    values[TrackParam::pitch] = design.pitch;
    values[TrackParam::decay] = design.decay;
    values[TrackParam::vol] = design.vol;
    values[TrackParam::pan] = design.pan;
    values[TrackParam::fx1] = design.fx1;
    values[TrackParam::fx2] = design.fx2;

    if (inst.cat == Cat::Hat)
        values[TrackParam::choke] = 1; // Group 1: the hats cut each other off
    if (inst.cat == Cat::Bass || inst.cat == Cat::Chord)
    {
        values[TrackParam::hold] = 0.08f;
        values[TrackParam::cutoff] = 2600.0f;
        values[TrackParam::res] = 0.25f;
        values[TrackParam::fltenv] = 0.35f;
    }
    // Sampler plays pool slot 1; Slicer and Stretch (play mode above 0.5) play slot 0.
    if (inst.engine == Engine::Sample)
        values[TrackParam::sample] = inst.patch[0] > 0.5f ? 0.0f : 1.0f;
}
} // namespace

void initKit (Kit& kit, int index)
{
    // An index outside the factory range borrows the tracks of kit 0 but is named by its own
    // number, one above the index, and returns before the extras.
    const bool factory = index >= 0 && index < kNumFactoryKits;
    const FactoryKit& design = factoryKits[factory ? index : 0];
    // 64-bit so that the largest index still gets a number.
    const juce::String name = factory ? juce::String (design.name) : "Kit " + juce::String (juce::int64 (index) + 1);
    setKitName (kit, name.toRawUTF8());

    for (int t = 0; t < kNumTracks; ++t)
        initTrack (kit.values[t], design.tracks[t]);

    if (! factory)
        return;
    // Runs after initTrack, which would otherwise overwrite these values.
    for (const KitExtra& extra : kitExtras)
        if (extra.kit == index)
            kit.values[extra.track - 1][extra.param] =
                extra.layer != nullptr ? static_cast<float> (instrumentOrFirst (extra.layer) + 1) : extra.value;
}

void initProject (Project& project)
{
    for (int i = 0; i < kNumKits; ++i)
        initKit (project.kits[i], i);
    for (Pattern& pattern : project.patterns)
        pattern = Pattern();
    for (Song& song : project.songs)
        song = Song();
    project.chain.count = 0;

    // Pattern i uses style i and its own seed. Density 0.62 lies above the generator's 0.55
    // threshold, so some unaccented hits also get a reduced chance.
    for (int i = 0; i < kNumFactoryKits; ++i)
        genBeat (project.patterns[i], kStarterRoles, i, 0.62f, 11u + static_cast<unsigned> (i));

    // Hand edits in the first pattern: a sparse chord line and a snare roll on fills.
    TrackSeq& chords = project.patterns[0].tracks[5];
    // Clears the generated chord steps but leaves the track's length as it was.
    for (Step& step : chords.steps)
        step = Step();
    chords.steps[3].on = 1;
    chords.steps[3].vel = 92;
    chords.steps[10].on = 1;
    chords.steps[10].vel = 84;
    chords.steps[10].note = 3;
    chords.steps[10].addLock (TrackParam::fx2, 0.6f);

    // Laid over the generated snare step: fields not set here, such as chance, keep what the
    // generator left.
    Step& roll = project.patterns[0].tracks[1].steps[14];
    roll.on = 1;
    roll.vel = 96;
    roll.cond = 1;    // Fill
    roll.repeats = 3;
    roll.curve = 1;   // Ramp Up

    Song& demo = project.songs[0];
    demo.count = 4;
    demo.slots[0] = { 0, 2 };
    demo.slots[1] = { 1, 1 };
    demo.slots[2] = { 0, 1 };
    demo.slots[3] = { 2, 1 };
}
} // namespace trv
