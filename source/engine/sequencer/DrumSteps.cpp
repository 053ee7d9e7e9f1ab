// Step evaluation: play orders, conditions, chance, fills, and the sorted events of one segment.
#include "engine/DrumEngine.h"

#include "engine/dsp/EngineMath.h"
#include "engine/sequencer/TickMath.h"
#include "engine/voices/VoiceMath.h"
#include "model/Instruments.h"
#include "model/Names.h"
#include "model/ParamDefs.h"

#include <algorithm>
#include <cmath>

namespace trv
{
namespace
{
// Works out what the tracks play in a stretch of time and renders it. The scheduler walks the
// ticks that can reach into a segment, has each resolved to a step with its condition, chance and
// fill, and spreads the repeats out as events. Played notes join the same list, which is sorted by
// offset, and rendering then alternates between audio up to the next event and the handling of
// that event. Conditions on the previous result, the random walk and the random draws carry state
// from tick to tick, so results depend on the order in which ticks are first evaluated.
enum Cond
{
    always, fill, notFill, first, notFirst, prev, notPrev,
    c1of2, c2of2, c1of3, c2of3, c3of3, c1of4, c2of4, c3of4, c4of4, c1of8, c8of8
};

enum Curve { flat, rampUp, rampDown, peak, alternate, randomCurve, flam };

// The order is the numbering of the fill type parameter, which is read as 0 to 5.
enum FillType { stepsOnly, roll, build, stutter, randomFill, drop };

// Keeps the result in 0 to b - 1 for negative a too: -1 with b = 4 gives 3, where % gives -1. b
// must be positive.
int floorMod (int a, int b)
{
    const int r = a % b;
    return r < 0 ? r + b : r;
}

// Whether a condition holds on pass `pass` of the track.
bool conditionHolds (int cond, int pass, bool fillOn, bool prevCond)
{
    switch (cond)
    {
        case always:   return true;
        case fill:     return fillOn;
        case notFill:  return ! fillOn;
        case first:    return pass == 0;
        case notFirst: return pass > 0;
        case prev:     return prevCond;
        case notPrev:  return ! prevCond;
        case c1of2:    return pass % 2 == 0;
        case c2of2:    return pass % 2 == 1;
        case c1of3:    return pass % 3 == 0;
        case c2of3:    return pass % 3 == 1;
        case c3of3:    return pass % 3 == 2;
        case c1of4:    return pass % 4 == 0;
        case c2of4:    return pass % 4 == 1;
        // Passes count from 0, so the third of four holds on passes 2, 6, 10 and so on.
        case c3of4:    return pass % 4 == 2;
        case c4of4:    return pass % 4 == 3;
        case c1of8:    return pass % 8 == 0;
        case c8of8:    return pass % 8 == 7;
        default:       return true;
    }
}

// Velocity factor of repeat i, counted from 0. A single hit and an unknown curve keep full
// velocity; the early return also keeps the division below from having a zero divisor.
float curveFactor (int curve, int i, int repeats, float randomDraw)
{
    if (repeats <= 1 || curve == flat || curve > flam)
        return 1.0f;
    const float y = (float) i / (float) (repeats - 1);
    switch (curve)
    {
        // Four repeats give about 0.35, 0.57, 0.78 and 1.
        case rampUp:      return 0.35f + 0.65f * y;
        case rampDown:    return 1.0f - 0.65f * y;
        // Five repeats give 0.4, 0.7, 1, 0.7 and 0.4.
        case peak:        return 0.4f + 0.6f * (1.0f - std::abs (2.0f * y - 1.0f));
        case alternate:   return (i % 2 == 0) ? 1.0f : 0.5f;
        case randomCurve: return 0.4f + 0.6f * randomDraw;
        default:          return i == repeats - 1 ? 1.0f : 0.45f; // flam
    }
}
} // namespace

float DrumEngine::rngDraw()
{
    return voice::unitOf (voice::nextRandom (rng));
}

// INT_MIN stands for "no tick yet". Cached entries are matched by tick number alone, not by
// pattern, so without this a tick number that comes round again could return an old result. The
// previous condition starts out as met.
void DrumEngine::clearTickState()
{
    for (auto& tr : tracks)
    {
        for (auto& e : tr.tickCache)
            e.tick = INT_MIN;
        tr.walkTick = INT_MIN;
        tr.recTick = INT_MIN;
        tr.stutterTick = INT_MIN;
        tr.prevCond = true;
    }
}

// Maps a tick to a step index from 0 to count - 1. The tick must not be negative, or % would give
// a negative index. Apart from the random walk, the orders are pure functions of their arguments,
// so asking again for a tick gives the same step.
int DrumEngine::playIndex (int track, int tick, int order, int count)
{
    // Also keeps the modulus 2 * count - 2 below from being zero.
    if (count < 2)
        return 0;
    const uint32_t ut = (uint32_t) tick;
    const uint32_t uc = (uint32_t) count;
    const int r = tick % count;

    switch (order)
    {
        case 0: return r;
        case 1: return count - 1 - r;
        case 2:
        {
            // Back and forth with the end steps played once: a count of 4 gives 0 1 2 3 2 1, then
            // repeats.
            const int q = tick % (2 * count - 2);
            return q < count ? q : 2 * count - 2 - q;
        }
        case 3:
        {
            // Back and forth with the end steps played twice: 0 1 2 3 3 2 1 0.
            const int q = tick % (2 * count);
            return q < count ? q : 2 * count - 1 - q;
        }
        case 4: return (int) (mixHash (ut * 0x9E3779B1u + (uint32_t) track * 977u) % uc);
        case 5:
        {
            Track& tr = tracks[track];
            // The walk moves only when ticks follow one another: three chances in five forward,
            // one back, one staying put. The wider type keeps the + 1 from overflowing.
            if ((long long) tick == (long long) tr.walkTick + 1)
            {
                const uint32_t x = mixHash (ut * 40503u + (uint32_t) track * 131u) % 5u;
                const int move = x <= 2 ? 1 : (x == 3 ? -1 : 0);
                tr.walkPos = floorMod (tr.walkPos + move, count);
            }
            else if (tick != tr.walkTick)
            {
                // After a jump the walk restarts at a place hashed from the tick. Asking for the
                // same tick again moves nothing.
                tr.walkPos = (int) (mixHash (ut + 7u * (uint32_t) track) % uc);
            }
            tr.walkTick = tick;
            // The stored position may come from a longer track, so it is limited to the current
            // count.
            return std::clamp (tr.walkPos, 0, count - 1);
        }
        // From the outside in: a count of 8 gives 0 7 1 6 2 5 3 4. The next order is the same run
        // backwards.
        case 6: return r % 2 == 0 ? r / 2 : count - 1 - r / 2;
        case 7:
        {
            const int m = count - 1 - r;
            return m % 2 == 0 ? m / 2 : count - 1 - m / 2;
        }
        case 8: return (tick / 2) % count;
        case 9:
        {
            // Even steps first, then odd ones. Rounding the half up covers odd counts: 5 gives 0 2
            // 4 1 3.
            const int h = (count + 1) / 2;
            return r < h ? 2 * r : 2 * (r - h) + 1;
        }
        // Three steps forward, two back: 0 1 2, 1 2 3, 2 3 4.
        case 10: return (tick - 2 * (tick / 3)) % count;
        case 11:
        {
            // A shuffle that plays each step once per pass. The seed uses only track and pass, so
            // every tick of a pass rebuilds the same permutation. The array limits the count to
            // 64.
            const uint32_t pass = ut / uc;
            uint32_t o = mixHash ((uint32_t) track * 104729u + pass * 7919u + 17u);
            uint8_t perm[64];
            for (int i = 0; i < count; ++i)
                perm[i] = (uint8_t) i;
            for (int z = count; z >= 2; --z)
            {
                o = mixHash (o + (uint32_t) z - 1u);
                std::swap (perm[z - 1], perm[o % (uint32_t) z]);
            }
            return perm[r];
        }
        default: return r;
    }
}

// Resolves tick k of a track once and caches it. Neighbouring segments look at the same ticks
// again; a second evaluation would draw new chances and overwrite the previous-condition state.
// The returned reference is into an eight-slot cache, so evaluating a tick eight away replaces its
// contents.
DrumEngine::TickEntry& DrumEngine::evalTick (int t, int k)
{
    TickEntry& e = tracks[t].tickCache[k & 7];
    if (e.tick == k)
        return e;

    Track& tr = tracks[t];
    e = TickEntry {};
    e.tick = k;

    const Pattern& pat = project->patterns[std::clamp (curPattern.load(), 0, kNumPatterns - 1)];
    const TrackSeq& seq = pat.tracks[t];
    const int len = trackLength (seq);
    const int fillType = truncChoice (global (GlobalParam::filltype), 0, 5);
    const float amount = voice::clampControl (global (GlobalParam::fillamt), 0.0f, 1.0f);

    float progress = 0.0f;
    int playedTick = k;
    if (fillOn)
    {
        if (tr.stutterTick == INT_MIN)
            tr.stutterTick = k;
        const double passLen = std::max<int> (pat.length, 1) * 0.25;
        // Beats since the pass began. With a length of 16 the pass lasts 4 beats, so a tick 3
        // beats in has progress 0.75. Ticks from before the pass count as 0, and those past its
        // end wrap round.
        const double into = k * tickLength (seq) + patOrigin - (patEnd - passLen);
        progress = (float) (std::fmod (std::max (into, 0.0), passLen) / passLen);
        if (fillType == stutter)
        {
            const int span = progress < 0.5f ? 4 : (progress < 0.75f ? 2 : 1);
            // Loops a shrinking span from the tick where the fill began: with a start of 16 and a
            // span of 4, tick 21 plays tick 17.
            playedTick = tr.stutterTick + floorMod (k - tr.stutterTick, span);
        }
    }
    else
    {
        // Forgetting the start lets the next fill loop from its own first tick.
        tr.stutterTick = INT_MIN;
    }

    e.step = playIndex (t, std::max (playedTick, 0), seq.playMode, len);
    const Step& st = seq.steps[e.step];
    e.vel = st.vel;
    e.repeats = (uint8_t) std::clamp<int> (st.repeats, 1, 8);
    e.curve = st.curve;
    e.note = st.note;
    e.micro = (int8_t) std::clamp<int> (st.micro, -23, 23);

    bool fire = false;
    if (st.on != 0)
    {
        // Counted from the real tick, so a stutter doesn't change which pass the conditions see.
        const int pass = k / len;
        const bool holds = conditionHolds (st.cond, pass, fillOn, tr.prevCond);
        bool drew = false;
        if (holds)
        {
            // Chance is a percentage scaled by the global amount: 50 at a scale of 1 fires on
            // draws below 0.5. From 99.5 up no number is drawn.
            const float p = (float) st.chance * global (GlobalParam::prob);
            if (p >= 99.5f)
            {
                fire = true;
            }
            else
            {
                fire = p > 100.0f * rngDraw();
                drew = true;
            }
        }
        // Plain steps and those that test the previous result leave it alone unless chance was
        // drawn, so several such steps in a row can follow one earlier decision.
        const bool keepsPrev = st.cond == always || st.cond == prev || st.cond == notPrev;
        if (! keepsPrev || drew)
            tr.prevCond = fire;
    }

    const bool lockOnlyStep = st.on == 0 && st.lockCount > 0;
    // Makes a single plain hit on a step that didn't fire. The step index stays, so the step's
    // locks still apply to it.
    auto extraHit = [&e] (int vel) -> TickEntry&
    {
        e.vel = (uint8_t) vel;
        e.repeats = 1;
        e.curve = 0;
        e.note = 0;
        e.micro = 0;
        e.fire = true;
        e.lockOnly = false;
        return e;
    };

    if (fillType > stepsOnly && fillOn)
    {
        const Cat role = instrument (truncChoice (tr.eff[TrackParam::inst], 0, 49)).cat;
        switch (fillType)
        {
            case roll:
                if (fire)
                {
                    // Repeats grow through the pass: amount 1 at progress 0.5 gives 4. A step that
                    // already has more keeps its own.
                    e.repeats = (uint8_t) std::max<int> (e.repeats, std::min ((int) (amount * progress * 4.0f), 6) + 2);
                    e.curve = rampUp;
                }
                break;
            case build:
                if (fire && progress > 0.75f)
                {
                    e.repeats = (uint8_t) std::max<int> (e.repeats, 2);
                    e.curve = rampUp;
                }
                else if (! fire && (role == Cat::Snare || role == Cat::Tom || role == Cat::Clap || role == Cat::Perc))
                {
                    // At amount 1 and progress 0.5 the hit is added with a chance of 0.65, at
                    // velocity 80.
                    if (amount * (0.7f * progress + 0.3f) > rngDraw())
                        return extraHit ((int) std::clamp (progress * 80.0f + 40.0f, 1.0f, 127.0f));
                }
                break;
            case randomFill:
            {
                // One draw serves both cases: at amount 1 about 30% of hits are removed and 40% of
                // silent steps gain one.
                const float r = rngDraw();
                if (fire && r < amount * 0.3f)
                {
                    e.fire = false;
                    e.lockOnly = false;
                    return e;
                }
                if (! fire && r < amount * 0.4f)
                    return extraHit ((int) std::clamp (rngDraw() * 60.0f + 50.0f, 1.0f, 127.0f));
                break;
            }
            case drop:
                // Kick and bass fall silent, but lock-only steps still send their locks.
                if (role == Cat::Kick || role == Cat::Bass)
                {
                    e.fire = false;
                    e.lockOnly = lockOnlyStep;
                    return e;
                }
                if (fire && progress > 0.75f)
                {
                    e.repeats = (uint8_t) std::max<int> (e.repeats, (int) (amount * 2.0f) + 2);
                    e.curve = rampUp;
                }
                break;
            default:
                break;
        }
    }

    e.fire = fire;
    e.lockOnly = ! fire && lockOnlyStep;
    return e;
}

// Adds the hits that fall between beats s0 and s1 as events for the m samples from offset c.
// refBeat is the beat that belongs to offset c.
void DrumEngine::scheduleSegment (int c, int m, double s0, double s1, double refBeat)
{
    const Pattern& pat = project->patterns[std::clamp (curPattern.load(), 0, kNumPatterns - 1)];
    const double bps = clockBpm / 60.0 / sampleRate;
    const float swing = global (GlobalParam::swing);

    for (int t = 0; t < kNumTracks; ++t)
    {
        const double tickLen = tickLength (pat.tracks[t]);
        const double slack = kSampleSlack * bps / tickLen;
        // The limits keep the later conversions to int in range.
        const double a = std::clamp ((s0 - patOrigin) / tickLen, -kMaxTick, kMaxTick);
        const double b = std::clamp ((s1 - patOrigin) / tickLen, -kMaxTick, kMaxTick);
        if (b <= 0.0)
        {
            curStep[t].exchange (-1);
            continue;
        }

        if (global (GlobalParam::mute1 + t) <= 0.5f)
        {
            // Swing, micro timing and the last ratchet reach up to 1.85 ticks past the tick's start.
            const int firstTick = std::max ((int) std::ceil (a - 2.0), 0);
            const int lastTick = (int) std::floor (b + 0.5);
            for (int k = firstTick; k <= lastTick; ++k)
            {
                const TickEntry& e = evalTick (t, k);
                if ((! e.fire && ! e.lockOnly) || k == tracks[t].recTick)
                    continue;

                // Swing delays odd ticks by up to half a tick at 1; micro timing shifts by 48ths
                // of a tick either way.
                const double base = k + ((k & 1) != 0 ? swing * 0.5 : 0.0) + e.micro / 48.0;
                const int nr = e.lockOnly ? 1 : e.repeats;
                for (int i = 0; i < nr; ++i)
                {
                    const double x = (e.curve == flam ? base + i * 0.11 : base + (double) i / nr) + slack;
                    // The window includes its start and excludes its end, so a hit on the border
                    // of two adjoining segments plays in just one of them.
                    if (x < a || x >= b)
                        continue;
                    const int off = c + std::clamp ((int) ((x * tickLen + patOrigin - refBeat) / bps), 0, m - 1);
                    // Drawn only when the curve uses it, so other steps don't advance the shared
                    // random sequence.
                    const float draw = (nr > 1 && e.curve == randomCurve) ? rngDraw() : 0.0f;
                    const int vel = (int) std::clamp (e.vel * curveFactor (e.curve, i, nr, draw), 1.0f, 127.0f);
                    if (eventCount < kMaxEvents)
                        events[eventCount++] = { off, e.lockOnly, (uint8_t) t, (uint8_t) vel, e.note, e.step };
                }
            }
        }

        // The small subtraction keeps a segment that ends exactly on tick 5 showing tick 4. Muted
        // tracks get here too, so their step display keeps moving.
        curStep[t].exchange (evalTick (t, std::max ((int) std::floor (b - 0.000000001), 0)).step);
    }
}

// Step -1 marks a played note, which takes no locks. Hits outside this segment are passed over,
// and only a hit that got an event is recorded.
void DrumEngine::addNoteEvents (const NoteHits& notes, int c, int m)
{
    for (int i = 0; i < notes.count; ++i)
    {
        const NoteHit& h = notes.hits[i];
        if (h.pos < c || h.pos >= c + m || eventCount >= kMaxEvents)
            continue;
        events[eventCount++] = { h.pos, false, (uint8_t) h.track, (uint8_t) std::clamp (h.vel, 1, 127),
                                 (int8_t) std::clamp (h.note, -60, 60), -1 };
        recordNoteHit (h, c);
    }
}

// Insertion sort in place. The strict comparison keeps events with equal offsets in the order they
// were added.
void DrumEngine::sortEvents()
{
    for (int i = 1; i < eventCount; ++i)
    {
        const Event e = events[i];
        int j = i - 1;
        while (j >= 0 && events[j].offset > e.offset)
        {
            events[j + 1] = events[j];
            --j;
        }
        events[j + 1] = e;
    }
}

void DrumEngine::renderRange (int from, int to)
{
    for (int q = from; q < to; q += kChunk)
        renderChunk (q, std::min (kChunk, to - q));
}

// Splits the audio at event offsets, so a hit starts on its exact sample. Events that share an
// offset are handled back to back with nothing rendered between them. The event count isn't reset
// here.
void DrumEngine::renderSegment (int c, int m)
{
    sortEvents();
    int q = c;
    for (int i = 0; i < eventCount; ++i)
    {
        const Event& e = events[i];
        if (e.offset > q)
        {
            renderRange (q, e.offset);
            q = e.offset;
        }
        settleIdle (e.track);
        handleEvent (e);
    }
    // Renders the rest after the last event, or the whole segment if there was none.
    renderRange (q, c + m);
}
} // namespace trv
