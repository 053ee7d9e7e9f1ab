// The clock: tempo, transport, start and re-sync, song and chain positions, step loop, fills, segments.
#include "engine/DrumEngine.h"

#include "engine/dsp/EngineMath.h"
#include "model/Names.h"
#include "model/ParamDefs.h"

#include <algorithm>
#include <cmath>

namespace trv
{
namespace
{
// Slack in beats for comparing positions built up by repeated addition, so a sum that lands a
// rounding error short of a pattern's end still counts as having reached it.
constexpr double kEps = 0.000000001;
// Host positions beyond this many beats (months of playing) are held there so that ticks fit an int.
constexpr double kMaxHostBeats = 1.0e7;
} // namespace

// Length in beats, a step being a quarter beat: 16 steps give 4.0. The floor of one step keeps the
// result at 0.25 or more, so callers may divide by it and patEnd moves forward at each boundary.
double DrumEngine::patLen (int pattern) const
{
    const int len = project->patterns[std::clamp (pattern, 0, kNumPatterns - 1)].length;
    return std::max (len, 1) * 0.25;
}

// 2 plays the song, 1 the chain, 0 the current pattern. Song mode with an empty song falls through
// to the chain test, and a chain of one entry counts as no chain.
int DrumEngine::wantedMode() const
{
    const Song& song = project->songs[std::clamp (curSong.load(), 0, kNumSongs - 1)];
    if (songMode.load() && song.count > 0)
        return 2;
    return project->chain.count >= 2 ? 1 : 0;
}

bool DrumEngine::fillOnAt (double pos) const
{
    return global (GlobalParam::fill) > 0.5f || fillEnd > pos;
}

// Settles tempo, position, loop and fill for the block. runSegments depends on the clockBpm,
// wasRunning, patEnd and loop fields left here, so this has to come first.
void DrumEngine::runClock()
{
    const IO& rec = *io;

    // A position that is not a number counts as no position at all.
    const bool hostPos = rec.hostPlaying && std::isfinite (rec.ppq);
    const double ppq = hostPos ? std::clamp (rec.ppq, -kMaxHostBeats, kMaxHostBeats) : 0.0;
    const bool hostSync = global (GlobalParam::sync) > 0.5f && rec.hostInfo;

    double tempo;
    bool runs, follow;
    if (hostSync)
    {
        tempo = rec.bpm;
        // With sync on but the host stopped, local play still runs at the host's tempo; only the
        // position is then free.
        runs = hostPos || playing.load();
        follow = hostPos;
    }
    else
    {
        tempo = global (GlobalParam::tempo);
        runs = playing.load();
        follow = false;
    }

    blockBpm = std::isfinite (tempo) ? std::clamp (tempo, 20.0, 400.0) : 120.0;
    bpm = blockBpm;
    // Following the host, positions move at the host's own tempo so they stay on its ppq.
    clockBpm = (follow && std::isfinite (rec.bpm) && rec.bpm > 0.0) ? rec.bpm : blockBpm;
    const double bps = clockBpm / 60.0 / sampleRate;

    if (runs)
    {
        if (follow)
        {
            if (! wasRunning)
            {
                transportPos = ppq;
                startAt (ppq);
            }
            else
            {
                // A drift of up to 16 samples is taken into transportPos alone. playPos stays
                // where the last segment ended, so in runSegments the next one starts there and
                // covers a small forward gap. A larger jump places everything anew.
                const double jump = std::abs (ppq - transportPos);
                transportPos = ppq;
                if (jump > 16.0 * bps + 0.000001)
                    startAt (ppq);
            }
        }
        else if (! wasRunning)
        {
            transportPos = 0.0;
            startAt (0.0);
        }
        wasRunning = true;
        running = true;
    }
    else
    {
        if (wasRunning)
        {
            for (auto& s : curStep)
                s = -1;
            loopOn = false;
            fillEnd = -1.0;
        }
        // While stopped there is no boundary to wait for, so a queued pattern takes over at once.
        // The exchange with -1 consumes the request.
        const int q = queuedPattern.exchange (-1);
        if (q >= 0)
            curPattern.exchange (std::min (q, kNumPatterns - 1));
        wasRunning = false;
        running = false;
    }

    const int loopIndex = truncChoice (global (GlobalParam::loop), 0, 6);
    if (runs && loopIndex > 0)
    {
        const double len = Names::loopBeats[loopIndex];
        if (! loopOn)
        {
            loopOn = true;
            // The slice snaps down to a grid of its own length: at beat 5.3 with a length of 0.5
            // it starts at 5.0. transportPos runs on underneath, which is where playPos returns on
            // release.
            loopStart = std::floor (transportPos / len) * len;
            playPos = transportPos;
        }
        loopLen = len;
        // The length can change while the loop is held, and loopStart is not snapped again. With a
        // start of 4.0 and playPos at 5.2, going from 2 beats to 0.5 puts the end at 4.5, so
        // playback returns to 4.0.
        if (playPos >= loopStart + len)
        {
            playPos = loopStart;
            clearTickState();
        }
    }
    else if (loopOn)
    {
        loopOn = false;
        playPos = transportPos;
        clearTickState();
    }

    // The request is consumed even when stopped, so it can't fire at a later start.
    const int fill = fillReq.exchange (0);
    // A fill lasts to the end of the pass, or one pattern longer if under half a beat remains:
    // with patEnd 8 and a 4-beat pattern, a request at 7.4 ends at 8, one at 7.6 at 12.
    if (runs && fill != 0)
        fillEnd = patEnd + (patEnd - transportPos < 0.5 ? patLen (curPattern.load()) : 0.0);

    fillOn = runs && fillOnAt (transportPos);
    fillActive = fillOn;
}

// Places song row, pass and pattern bounds for a position reached without playing up to it.
void DrumEngine::startAt (double pos)
{
    clearTickState();
    playPos = std::max (pos, 0.0);
    seqMode = wantedMode();
    songIndex = curSong.load();

    bool placed = false;
    if (seqMode == 2)
    {
        const Song& song = project->songs[std::clamp (songIndex, 0, kNumSongs - 1)];
        uint8_t patterns[kSongSlots], repeats[kSongSlots];
        for (int r = 0; r < song.count && r < kSongSlots; ++r)
        {
            patterns[r] = song.slots[r].pattern;
            repeats[r] = song.slots[r].repeats;
        }
        placed = positionInSong (patterns, repeats, std::min<int> (song.count, kSongSlots));
    }
    else if (seqMode == 1)
    {
        uint8_t repeats[kChainSlots];
        std::fill (std::begin (repeats), std::end (repeats), (uint8_t) 1);
        placed = positionInSong (project->chain.patterns, repeats, std::min<int> (project->chain.count, kChainSlots));
        songRepeat = 0;
    }

    if (! placed)
    {
        const double len = patLen (curPattern.load());
        patOrigin = 0.0;
        // The first multiple of the length beyond playPos: beat 5 in a 4-beat pattern gives 8.
        // patOrigin stays 0 because repeats of a pattern share one origin.
        patEnd = (std::floor (playPos / len + kEps) + 1.0) * len;
        songRow = 0;
        songRepeat = 0;
    }
    // runClock handles the loop after this call, so a loop still held is taken up again at the new
    // position.
    loopOn = false;
}

// Finds the row and pass sounding at playPos, the song repeating endlessly. With rows of 4 beats
// twice and 3 beats once, the total is 11: beat 16 leaves 5, which is row 0, pass 1, ending at 19.
// Returns false, changing nothing, for an empty list.
bool DrumEngine::positionInSong (const uint8_t* patterns, const uint8_t* repeats, int count)
{
    double total = 0.0;
    for (int r = 0; r < count; ++r)
        total += std::max<int> (repeats[r], 1) * patLen (patterns[r]);
    if (total <= 0.0)
        return false;

    const double rem = std::fmod (playPos, total);
    // Within rounding of the song's end no pass qualifies: the last pass of the last row then plays.
    int row = count - 1;
    int pass = std::max<int> (repeats[row], 1) - 1;
    double before = total - patLen (patterns[row]);
    double acc = 0.0;
    bool found = false;
    for (int r = 0; r < count && ! found; ++r)
    {
        const double len = patLen (patterns[r]);
        for (int k = 0; k < std::max<int> (repeats[r], 1); ++k)
        {
            if (acc + len - kEps > rem)
            {
                row = r;
                pass = k;
                before = acc;
                found = true;
                break;
            }
            acc += len;
        }
    }

    const double len = patLen (patterns[row]);
    const double songStart = playPos - rem;
    songRow = row;
    songRepeat = pass;
    // The origin is the start of the row's first pass, not of this one, matching patternBoundary,
    // which leaves patOrigin alone on repeats.
    patOrigin = songStart + before - pass * len;
    patEnd = songStart + before + len;
    curPattern.exchange (std::min<int> (patterns[row], kNumPatterns - 1));
    songPos = row;
    return true;
}

// Chooses what follows at patEnd. Mode and song changes take effect here, and a queued pattern is
// dropped while a song or chain plays.
void DrumEngine::patternBoundary()
{
    const int w = wantedMode();
    const int song = std::clamp (curSong.load(), 0, kNumSongs - 1);
    int next = curPattern.load();
    bool changed = false;

    if (w == 2)
    {
        const Song& s = project->songs[song];
        const int count = std::min<int> (s.count, kSongSlots);
        queuedPattern.exchange (-1);
        if (seqMode != 2 || song != songIndex)
        {
            songRow = 0;
            songRepeat = 0;
            changed = true;
        }
        else
        {
            songRepeat += 1;
            if (songRepeat >= std::max<int> (s.slots[std::min (songRow, count - 1)].repeats, 1))
            {
                songRepeat = 0;
                songRow = (songRow + 1) % count;
                changed = true;
            }
            else if (songRow >= count)
            {
                // The song may have become shorter than the row being repeated.
                songRow = 0;
            }
        }
        next = s.slots[songRow].pattern;
        songPos = songRow;
    }
    else if (w == 1)
    {
        const Chain& chain = project->chain;
        queuedPattern.exchange (-1);
        if (seqMode != 1)
            songRow = 0;
        else
            songRow = (songRow + 1) % std::max<int> (std::min<int> (chain.count, kChainSlots), 1);
        songRepeat = 0;
        // Set even when the next entry names the same pattern, so each chain entry gets its own
        // origin.
        changed = true;
        next = chain.patterns[songRow];
        songPos = songRow;
    }
    else
    {
        const int q = queuedPattern.exchange (-1);
        if (q >= 0)
            next = q;
    }
    next = std::clamp (next, 0, kNumPatterns - 1);

    seqMode = w;
    songIndex = song;

    if (next != curPattern.load() || changed)
    {
        const double oldOrigin = patOrigin;
        // Must be read before curPattern changes, since reattachLoop needs the outgoing pattern's
        // length.
        const double oldLen = patLen (curPattern.load());
        patOrigin = patEnd;
        clearTickState();
        curPattern.exchange (next);
        if (loopOn)
            reattachLoop (oldOrigin, oldLen);
    }
    // Added to the old end rather than to transportPos, so a segment's overshoot of part of a
    // sample doesn't build up.
    patEnd += patLen (next);
}

// For example, origin 8, length 4 and loopStart 14 give an offset of 2; with the new origin at 16
// the slice moves to 18, and playPos moves by the same 4 beats.
void DrumEngine::reattachLoop (double oldOrigin, double oldPatLen)
{
    // The held slice keeps its place within the pass, now in the new pattern's pass.
    const double offset = std::fmod (std::max (loopStart - oldOrigin, 0.0), oldPatLen);
    const double shift = patOrigin + offset - loopStart;
    loopStart += shift;
    playPos += shift;
}

// Cuts the block so that no segment's beat range crosses a pattern or loop end, then schedules,
// renders and advances each piece in turn.
void DrumEngine::runSegments (int n, const NoteHits& notes)
{
    const double bps = clockBpm / 60.0 / sampleRate;
    // The cuts below may stop up to kSampleSlack samples early, so the boundary tests allow the
    // same amount in beats.
    const double boundarySlack = std::max (kEps, kSampleSlack * bps);
    int c = 0;
    while (c < n)
    {
        int m = n - c;
        if (! wasRunning)
        {
            eventCount = 0;
            addNoteEvents (notes, c, m);
            renderSegment (c, m);
            c += m;
            continue;
        }

        const double toEnd = (patEnd - transportPos) / bps;
        // Rounded up to reach the end, and at least 1 so that the loop advances.
        if (m > toEnd)
            m = std::max ((int) std::ceil (toEnd - kSampleSlack), 1);

        double s0, s1, refBeat;
        if (loopOn)
        {
            const double toLoopEnd = (loopStart + loopLen - playPos) / bps;
            if (m > toLoopEnd)
                m = std::max ((int) std::ceil (toLoopEnd - kSampleSlack), 1);
            s0 = playPos;
            s1 = std::min (loopStart + loopLen, playPos + m * bps);
            refBeat = playPos;
        }
        else
        {
            // Held to patEnd even where the samples overshoot it. The next segment starts from
            // this s1 through playPos, so the leftover fraction falls to the new pattern.
            s1 = std::min (patEnd, transportPos + m * bps);
            s0 = std::min (s1, playPos);
            refBeat = transportPos;
        }

        fillOn = fillOnAt (transportPos);

        eventCount = 0;
        scheduleSegment (c, m, s0, s1, refBeat);
        addNoteEvents (notes, c, m);
        renderSegment (c, m);

        transportPos += m * bps;
        playPos = s1;
        // Comes before the loop test because a pattern change can shift loopStart and playPos.
        if (transportPos >= patEnd - boundarySlack)
        {
            patternBoundary();
            recorderBoundary (c + m);
        }
        if (loopOn && playPos >= loopStart + loopLen - boundarySlack)
        {
            playPos = loopStart;
            clearTickState();
        }
        c += m;
    }
}
} // namespace trv
