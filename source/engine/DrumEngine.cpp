// The engine's construction, preparation and the frame of one block call.
#include "engine/DrumEngine.h"

#include "engine/dsp/EngineMath.h"
#include "model/ParamDefs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trv
{
// Readies the engine's state and runs one block call in a fixed order. The constructor sets
// neutral values, prepare sizes the buffers for a sample rate and block size, and process needs
// both that and a project before it renders. Each call copies the caller's values, clears the mix
// buffers, advances the clock, gathers hits and renders segments, which add into those buffers.
// The master chain then mixes them, and the recorder runs last, once the main output exists.
DrumEngine::DrumEngine()
{
    for (int k = 0; k < kNumTrackParams; ++k)
        discrete[k] = trackDef (k).discrete;
    for (int t = 0; t < kNumTracks; ++t)
    {
        trackLevel[t] = 0.0f;
        curStep[t] = -1;
        hitCount[t] = 0;
        // Zero is a valid sample offset, so -1 has to stand for no pending note-off.
        noteOffAt[t] = -1;
    }
    outLevelL = 0.0f;
    outLevelR = 0.0f;
    rng = 0xF0E6E5;
}

DrumEngine::~DrumEngine() = default;

void DrumEngine::prepare (double newRate, int blockSize)
{
    sampleRate = newRate;
    maxBlock = std::max (blockSize, 64);
    const float r = (float) newRate;

    for (int t = 0; t < kNumTracks; ++t)
    {
        Track& tr = tracks[t];
        for (auto& v : tr.voices)
        {
            v.rate = r;
            v.work.assign ((size_t) GenVoice::kWorkSize, 0.0f);
            v.active = false;
        }
        tr.tone.prepare (newRate);

        tr.lfo.rng = 0x51ED00u + 7919u * (uint32_t) t;
        tr.lfo.reset();
        // The kept LFO step isn't keyed by sample rate, so it is dropped here; otherwise a step
        // worked out at the old rate could be reused.
        tr.lfoStep = {};

        tr.panGain[0] = tr.panGain[1] = 0.0f;
        tr.tail = 0;
    }

    for (auto* v : { &mainL, &mainR, &fx1InL, &fx1InR, &fx2InL, &fx2InR,
                     &fx1OutL, &fx1OutR, &fx2OutL, &fx2OutR, &scBuf, &inMono })
        v->assign ((size_t) maxBlock, 0.0f);

    fx1.prepare (newRate);
    fx2.prepare (newRate);

    master.prepare (newRate);

    // A take in progress would read past the new buffer: the recorder starts over idle and empty.
    recBuf.assign ((size_t) (newRate * 30.0), 0.0f);
    recState = 0;
    recLength = 0;
    recWait = false;

    clearTickState();
    prevValid = false;
    wasRunning = false;
}

void DrumEngine::process (IO& ioRecord, const float (*trackValues)[kNumTrackParams], const float* globals)
{
    io = &ioRecord;
    // Before the first preparation there are no buffers, so nothing can be rendered.
    const int n = std::min ({ ioRecord.numSamples, maxBlock, (int) mainL.size() });
    if (n <= 0 || project == nullptr)
        return;

    // The spin lock isn't re-entrant: a caller that already holds it, as prepare requires, would
    // hang here.
    const juce::SpinLock::ScopedLockType sl (lock);
    fx1.renderInFull = fx2.renderInFull = master.renderInFull = renderInFull;

    // The sizes come from the member arrays, so the caller must supply all 8 rows of 36 values and
    // all 53 globals.
    std::memcpy (trackVals, trackValues, sizeof (trackVals));
    std::memcpy (globalVals, globals, sizeof (globalVals));
    for (auto& tr : tracks)
        tr.effFresh = false;

    // The exchange reads and clears the request in one step, so one arriving meanwhile waits for
    // the next call. Voices are released rather than cut.
    if (stopVoices.exchange (false))
        for (auto& tr : tracks)
            for (auto& v : tr.voices)
                if (v.active)
                    v.releasing = true;

    for (auto* v : { &scBuf, &mainL, &mainR, &fx1InL, &fx1InR, &fx2InL, &fx2InR })
        std::fill_n (v->data(), n, 0.0f);

    if (ioRecord.inL != nullptr)
    {
        // Mono input serves as both sides, so the average below returns it at its own level.
        const float* inR = ioRecord.inR != nullptr ? ioRecord.inR : ioRecord.inL;
        const float gain = global (GlobalParam::ingain);
        // A non-finite host sample counts as silence: it would stay in the track filters and inserts.
        for (int i = 0; i < n; ++i)
        {
            const float x = (ioRecord.inL[i] + inR[i]) * 0.5f * gain;
            inMono[(size_t) i] = std::isfinite (x) ? x : 0.0f;
        }
    }
    else
    {
        std::fill_n (inMono.data(), n, 0.0f);
    }

    const int sc = truncChoice (global (GlobalParam::compsc), 0, 9);
    // Choices 1 to 8 name a track, so 3 gives index 2; 0 and 9 give -1, no track.
    scTrack = (sc >= 1 && sc <= 8) ? sc - 1 : -1;
    recStartAt = -1;
    recStopAt = -1;

    runClock();
    recordKnobMoves (n);

    NoteHits notes;
    if (ioRecord.midi != nullptr)
        readMidi (n, notes);
    addPadHits (notes);
    scheduleNoteOffs (n);

    runSegments (n, notes);
    for (int t = 0; t < kNumTracks; ++t)
        settleIdle (t);
    // Runs after the segments to deal with note-offs they left unsent.
    flushNoteOffs();

    mixMaster (n);
    runRecorder (n);
}

void DrumEngine::mixMaster (int n)
{
    const MasterBuffers buffers { mainL.data(),   mainR.data(),   fx1InL.data(),  fx1InR.data(),
                                  fx2InL.data(),  fx2InR.data(),  fx1OutL.data(), fx1OutR.data(),
                                  fx2OutL.data(), fx2OutR.data(), scBuf.data(),   inMono.data() };
    master.process (buffers, n, fx1, fx2, globalVals, blockBpm, io->out[0][0], io->out[0][1]);
    outLevelL = master.outPeak[0];
    outLevelR = master.outPeak[1];
    gainReduction = master.gainReduction;
}
} // namespace trv
