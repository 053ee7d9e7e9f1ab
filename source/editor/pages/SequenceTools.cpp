// The sequencer page's track and pattern operations on the live project, under the engine's lock.
#include "editor/pages/SequenceTools.h"

#include "editor/Ctx.h"
#include "editor/ProjectCopies.h"
#include "model/BeatGenerator.h"
#include "model/Instruments.h"
#include "model/SeedMath.h"

#include <array>
#include <cmath>
#include <memory>

namespace trvui
{
namespace
{
// The steps a track's length covers: the length byte could say more than the 64 steps there are.
int stepsWithin (const trv::TrackSeq& track)
{
    // A length byte of 200 counts as 64, while 0 stays 0. Callers that divide by the length raise
    // it to 1 themselves; randomFill then copies nothing.
    return std::min<int> (track.length, trv::kNumSteps);
}

// A setting rounded half away from zero; a setting that is not a number counts as 0.
int rounded (float v)
{
    // The clamp before the conversion keeps large values within int. 2.5 gives 3, -2.5 gives -3,
    // and infinity gives 0 like a NaN.
    return std::isfinite (v) ? (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, v)) : 0;
}

uint32_t freshSeed()
{
    return (uint32_t) juce::Random::getSystemRandom().nextInt();
}

// Writes record over target under the engine's lock, then reloads the shown sequence.
template <typename Record>
void writeLive (Ctx& ctx, Record& target, const Record& record)
{
    copyIn (ctx.engine->lock, record, target);
    ctx.reloadSeq();
}

// Returns a reference into the live project without taking the lock; callers pass it to copyIn or
// copyOut, which are given the lock for the copy.
trv::TrackSeq& liveTrack (Ctx& ctx)
{
    return ctx.proc->project->patterns[ctx.currentPattern()].tracks[ctx.selectedTrack()];
}

trv::Pattern& livePattern (Ctx& ctx)
{
    return ctx.proc->project->patterns[ctx.currentPattern()];
}
} // namespace

trv::TrackSeq randomSteps (float density, uint32_t seed)
{
    uint32_t state = seed == 0 ? 0x9E3779B9u : trv::mixHash (seed);
    auto draw = [&state] { return trv::unitOf (trv::nextRandom (state)); };

    trv::TrackSeq out;
    for (int i = 0; i < trv::kNumSteps; ++i)
    {
        const bool onBeat = i % 4 == 0;
        // At density 0.4 the thresholds are 0.56 on the beat, 0.4 on the other even steps and 0.24
        // on odd ones.
        const float weight = onBeat ? 1.4f : i % 2 == 0 ? 1.0f : 0.6f;
        trv::Step& step = out.steps[i];
        step = {};
        // Written as a negated "greater than" so that a NaN density, for which the comparison is
        // false, gives silent steps.
        if (! (weight * density > draw()))
            continue;
        step.on = 1;
        // For draws from 0 to 1 this gives about 85 to 125 on the beat and 60 to 100 elsewhere.
        // The order of the draws is part of what a seed means, so moving one changes the rhythm.
        step.vel = (uint8_t) juce::jlimit (30, 127, (int) ((onBeat ? 105.0f : 80.0f) + 20.0f * (2.0f * draw() - 1.0f)));
        if (draw() < 0.15f * density)
            step.repeats = (uint8_t) (2 + (int) (2.0f * draw()));
        if (draw() < 0.2f)
            step.chance = (uint8_t) (50 + (int) (40.0f * draw()));
    }
    return out;
}

void randomFill (Ctx& ctx)
{
    randomFill (ctx, freshSeed() + 77u);
}

void randomFill (Ctx& ctx, uint32_t seed)
{
    // Drawn before the edit starts, so the edit itself is just a copy. Steps beyond the track's
    // length keep their content.
    const trv::TrackSeq rhythm = randomSteps (ctx.randDensity, seed);
    ctx.editTrack ([&rhythm] (trv::TrackSeq& track)
    {
        std::copy_n (rhythm.steps, stepsWithin (track), track.steps);
    });
}

void euclidFill (Ctx& ctx)
{
    // The rhythm for every length the live track may have, so the copy-in needs no more than a look-up.
    const int wantedHits = rounded (ctx.eucHits);
    const int rotation = rounded (ctx.eucRotate);
    std::array<std::array<bool, trv::kNumSteps>, trv::kNumSteps> onFor {};
    for (int length = 1; length <= trv::kNumSteps; ++length)
    {
        const int hits = juce::jlimit (0, length, wantedHits);
        for (int k = 0; k < length; ++k)
        {
            // The remainder of a negative number is negative, hence the second wrap: k 0, rotation
            // 3, length 8 gives -3, then 5. With 3 hits over 8 steps, m * 3 % 8 is below 3 at m 0,
            // 3 and 6.
            const int m = ((k - rotation) % length + length) % length;
            onFor[(size_t) length - 1][(size_t) k] = hits > 0 && (m * hits) % length < hits;
        }
    }
    ctx.editTrack ([&onFor] (trv::TrackSeq& track)
    {
        const int length = std::max (1, stepsWithin (track));
        for (int k = 0; k < length; ++k)
        {
            track.steps[k] = {};
            track.steps[k].on = onFor[(size_t) length - 1][(size_t) k] ? 1 : 0;
        }
    });
}

void shiftSteps (Ctx& ctx, int direction)
{
    const int by = direction < 0 ? -1 : 1;
    ctx.editTrack ([by] (trv::TrackSeq& track)
    {
        const int length = std::max (1, stepsWithin (track));
        trv::Step moved[trv::kNumSteps];
        // Adding length keeps the index from going negative: with 16 steps and by -1, step 0 moves
        // to 15. The targets are distinct, so the first length entries of moved are all filled
        // before the copy back.
        for (int i = 0; i < length; ++i)
            moved[(i + by + length) % length] = track.steps[i];
        std::copy_n (moved, length, track.steps);
    });
}

void clearTrack (Ctx& ctx)
{
    ctx.editTrack ([] (trv::TrackSeq& track)
    {
        for (auto& step : track.steps)
            step = {};
    });
}

void copyTrack (Ctx& ctx)
{
    copyOut (ctx.engine->lock, liveTrack (ctx), ctx.proc->trackClipboard);
    ctx.toast ("Track copied");
}

void pasteTrack (Ctx& ctx)
{
    if (const auto* copied = ctx.proc->trackClipboard.get())
        writeLive (ctx, liveTrack (ctx), *copied);
    else
        ctx.reloadSeq();
}

void generateBeat (Ctx& ctx)
{
    generateBeat (ctx, (unsigned) freshSeed());
}

void generateBeat (Ctx& ctx, unsigned seed)
{
    // The target is fixed before the beat is made, so a pattern change meanwhile does not redirect
    // it. The beat is built aside on the heap and copied in whole.
    trv::Pattern& target = livePattern (ctx);
    trv::Cat roles[trv::kNumTracks];
    for (int t = 0; t < trv::kNumTracks; ++t)
    {
        const float inst = ctx.proc->trackRaw[t][trv::TrackParam::inst]->load();
        roles[t] = trv::instrument (rounded (inst)).cat;
    }
    auto beat = std::make_unique<trv::Pattern>();
    trv::genBeat (*beat, roles, rounded (ctx.beatStyle), ctx.beatComplexity, seed);
    writeLive (ctx, target, *beat);
}

void clearPattern (Ctx& ctx)
{
    clearPattern (ctx, ctx.currentPattern());
    ctx.reloadSeq();
}

void copyPattern (Ctx& ctx)
{
    copyOut (ctx.engine->lock, livePattern (ctx), ctx.proc->patternClipboard);
    ctx.toast ("Pattern copied");
}

void pastePattern (Ctx& ctx)
{
    if (const auto* copied = ctx.proc->patternClipboard.get())
        writeLive (ctx, livePattern (ctx), *copied);
    else
        ctx.reloadSeq();
}
} // namespace trvui
