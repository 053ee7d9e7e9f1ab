// Test rig: a project, a prepared engine and a loop of block calls that collects the MIDI it sends.
#pragma once

#include "engine/DrumEngine.h"
#include "model/ParamDefs.h"

#include <cmath>
#include <functional>
#include <ostream>
#include <memory>
#include <vector>

namespace trv::test
{
struct MidiOut
{
    long long time; // absolute sample position
    bool on;        // note-on, else note-off
    int note;
    int vel;
    int channel;
};

struct Hit
{
    long long time;
    int track;
    int vel;
};

struct TimedVel
{
    long long time;
    int vel;
    bool operator== (const TimedVel& o) const { return time == o.time && vel == o.vel; }
};

inline std::ostream& operator<< (std::ostream& os, const TimedVel& h)
{
    return os << "{" << h.time << ", " << h.vel << "}";
}

class EngineRig
{
public:
    explicit EngineRig (double rate = 48000.0, int block = 2048)
        : sampleRate (rate)
    {
        for (int t = 0; t < kNumTracks; ++t)
            for (int k = 0; k < kNumTrackParams; ++k)
                trackVals[t][k] = trackDef (k).def;
        for (int g = 0; g < kNumGlobalParams; ++g)
            globals[g] = globalDef (g).def;
        globals[GlobalParam::midiout] = 1.0f;
        globals[GlobalParam::sync] = 0.0f;
        globals[GlobalParam::tempo] = 120.0f;
        globals[GlobalParam::filltype] = 0.0f;

        engine->project = project.get();
        prepare (rate, block);
        mainL.assign ((size_t) engine->maxBlock, 0.0f);
        mainR.assign ((size_t) engine->maxBlock, 0.0f);
    }

    void prepare (double rate, int block)
    {
        sampleRate = rate;
        const juce::SpinLock::ScopedLockType sl (engine->lock);
        engine->prepare (rate, block);
    }

    TrackSeq& seq (int track, int pattern = 0) { return project->patterns[pattern].tracks[track]; }
    Step& step (int track, int s, int pattern = 0) { return seq (track, pattern).steps[s]; }

    // Turns a step on with a velocity that names it in the MIDI output.
    Step& on (int track, int s, int vel = 100, int pattern = 0)
    {
        Step& st = step (track, s, pattern);
        st.on = 1;
        st.vel = (uint8_t) vel;
        return st;
    }

    // Runs calls of callSize samples (the last one shorter) until `samples` have been rendered.
    void run (long long samples, int callSize)
    {
        for (long long done = 0; done < samples;)
        {
            const int n = (int) std::min<long long> (callSize, samples - done);
            call (n);
            done += n;
        }
    }

    void call (int n, bool withMidi = true)
    {
        if (beforeCall)
            beforeCall (calls, now);
        DrumEngine::IO io;
        if ((int) mainL.size() < n)
        {
            mainL.assign ((size_t) n, 0.0f);
            mainR.assign ((size_t) n, 0.0f);
        }
        io.out[0][0] = mainL.data();
        io.out[0][1] = mainR.data();
        io.numSamples = n;
        if ((long long) input.size() >= now + n)
            io.inL = input.data() + now;
        io.midi = withMidi ? &midi : nullptr;
        io.hostInfo = hostInfo;
        io.hostPlaying = hostPlaying;
        io.ppq = ppq;
        io.bpm = hostBpm;
        engine->process (io, trackVals, globals);

        if (withMidi)
        {
            for (const auto meta : midi)
            {
                const auto msg = meta.getMessage();
                if (msg.isNoteOnOrOff())
                    sent.push_back ({ now + meta.samplePosition, msg.isNoteOn(), msg.getNoteNumber(),
                                      msg.getVelocity(), msg.getChannel() });
            }
            midi.clear();
        }
        if (keepAudio)
            audio.insert (audio.end(), mainL.begin(), mainL.begin() + std::min (n, engine->maxBlock));
        if (afterCall)
            afterCall (calls, now);
        ppq += n * hostBpm / 60.0 / sampleRate;
        now += n;
        ++calls;
    }

    // Note-ons sent for hits, in sending order; track -1 gives every track.
    std::vector<Hit> hits (int track = -1) const
    {
        std::vector<Hit> h;
        for (const auto& m : sent)
            if (m.on && (track < 0 || m.note - 36 == track))
                h.push_back ({ m.time, m.note - 36, m.vel });
        return h;
    }

    std::vector<int> velocities (int track) const
    {
        std::vector<int> v;
        for (const auto& h : hits (track))
            v.push_back (h.vel);
        return v;
    }

    std::vector<TimedVel> timedVels (int track) const
    {
        std::vector<TimedVel> v;
        for (const auto& h : hits (track))
            v.push_back ({ h.time, h.vel });
        return v;
    }

    std::vector<long long> times (int track) const
    {
        std::vector<long long> v;
        for (const auto& h : hits (track))
            v.push_back (h.time);
        return v;
    }

    // The host plays from ppq at bpm, and host sync is on.
    void followHost (double bpm, double startPpq)
    {
        globals[GlobalParam::sync] = 1.0f;
        hostInfo = true;
        hostPlaying = true;
        hostBpm = bpm;
        ppq = startPpq;
    }

    // Root mean square of the kept left main output over samples from .. to - 1.
    double rms (long long from, long long to) const
    {
        double sum = 0.0;
        for (long long i = from; i < to; ++i)
            sum += (double) audio[(size_t) i] * audio[(size_t) i];
        return std::sqrt (sum / (double) std::max<long long> (to - from, 1));
    }

    double sampleRate;
    std::unique_ptr<Project> project = std::make_unique<Project>();
    std::unique_ptr<DrumEngine> engine = std::make_unique<DrumEngine>();
    float trackVals[kNumTracks][kNumTrackParams] {};
    float globals[kNumGlobalParams] {};
    juce::MidiBuffer midi; // input for the next call; output after it
    std::vector<float> input; // mono audio input by absolute sample position; none where it runs out
    std::vector<float> mainL, mainR;
    std::vector<MidiOut> sent;
    bool keepAudio = false;
    std::vector<float> audio; // left main output of every call, when kept

    bool hostInfo = false;
    bool hostPlaying = false;
    double hostBpm = 120.0;
    double ppq = 0.0;

    long long now = 0;
    int calls = 0;
    std::function<void (int call, long long now)> beforeCall;
    std::function<void (int call, long long now)> afterCall;
};
} // namespace trv::test
