// The audio engine: clock, steps, hits, MIDI, live recording, the sampling recorder and the block call.
#pragma once

#include "engine/track/DrumLfo.h"
#include "engine/voices/GenVoice.h"
#include "engine/master/MasterChain.h"
#include "engine/sendfx/SendFx.h"
#include "engine/track/TrackTone.h"
#include "model/DrumData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <vector>

namespace trv
{
struct InstDef;
struct MidiMap;
struct SampleData;

class DrumEngine
{
public:
    static constexpr int kMaxEvents = 512;
    static constexpr int kMaxNoteEvents = 64;
    static constexpr int kChunk = 32;
    static constexpr int kPoolSlots = 64;
    static constexpr int kNumGlobals = 53;
    static constexpr int kFifoCapacity = 256;

    // What the audio callback hands to one engine call.
    struct IO
    {
        float* out[9][2] {};           // pair 0 main, pair t + 1 track t's bus; null when off
        const float* inL = nullptr;    // null without input
        const float* inR = nullptr;    // null for a mono input (inL serves both sides)
        int numSamples = 0;
        juce::MidiBuffer* midi = nullptr; // first sub-block of a host block only
        bool hostInfo = false;         // the host gave a tempo
        bool hostPlaying = false;      // the host plays and gave a position
        double ppq = 0.0;
        double bpm = 120.0;
    };

    // One scheduled event of the current segment.
    struct Event
    {
        int offset = 0;
        bool lockOnly = false;
        uint8_t track = 0;
        uint8_t vel = 100;
        int8_t note = 0;
        int step = -1; // -1 for a MIDI or pad hit (no locks)
    };

    // The cached evaluation of one tick of one track.
    struct TickEntry
    {
        int tick = INT_MIN; // INT_MIN: empty
        int step = 0;
        bool fire = false;
        bool lockOnly = false;
        uint8_t vel = 100;
        uint8_t repeats = 1;
        uint8_t curve = 0;
        int8_t note = 0;
        int8_t micro = 0;
    };

    // Per-track render and sequencer state.
    struct Track
    {
        GenVoice voices[4]; // 0 and 1 alternate for the main instrument, 2 and 3 for the layer
        int mainVoice = 0;
        int layerVoice = 2;
        const InstDef* mainDef = nullptr;
        const InstDef* layerDef = nullptr;
        int mainMut = 0;
        int layerMut = 0;
        int note = 0;
        DrumLfo lfo;
        // The LFO's phase step per chunk, kept with what it was worked out from: the divisions are
        // slow, and chunks mostly repeat them.
        struct LfoStep
        {
            int sync = -1, n = 0;
            float freeRate = 0.0f;
            double bpm = 0.0, inc = 0.0;
        } lfoStep;

        // The latest voice patch built for the main and the layer instrument, with what it was built from:
        // chunks mostly repeat it.
        struct KeptPatch
        {
            const InstDef* def = nullptr;
            int mutation = 0;
            float a = 0.0f, b = 0.0f, c = 0.0f;
            float controls[GenVoice::kNumControls] {};
            float freqMul = 1.0f;
        } mainPatch, layerPatch;

        TrackTone tone; // drive, filter with its envelope, insert effect
        float inEnv = 0.0f;
        float panGain[2] {};
        float panAngle = -1.0f; // the angle panSin and panCos were taken at; -1 none yet
        float panSin = 0.0f, panCos = 0.0f;
        voice::KeptExp2 mainTranspose, layerTranspose, decayStretch; // 2^x of the pitches and the decay
        float level = 0.0f;
        int tail = 0;
        // An open idle stretch: chunks of idleLength samples (0: none open) after the one that opened it,
        // counted but not yet stepped.
        int idleLength = 0;
        int idleChunks = 0;

        float eff[kNumTrackParams] {};
        bool effFresh = false; // eff holds this call's values under the current locks
        float lockValue[kNumTrackParams] {};
        bool lockOn[kNumTrackParams] {};
        bool lockAny = false;

        int noteOffIn = 0; // samples until the pending MIDI note-off, 0 none

        TickEntry tickCache[8] {};
        int walkTick = INT_MIN;
        int walkPos = 0;
        int recTick = INT_MIN;
        int stutterTick = INT_MIN;
        bool prevCond = true;
    };

    DrumEngine();
    ~DrumEngine();

    DrumEngine (const DrumEngine&) = delete;
    DrumEngine& operator= (const DrumEngine&) = delete;

    // Sizes every buffer for calls of up to max(blockSize, 64) samples. The caller holds `lock`.
    void prepare (double sampleRate, int blockSize);

    // Renders one call. trackVals: 8 rows of 36 plain values; globals: the 53 plain global values.
    void process (IO& io, const float (*trackVals)[kNumTrackParams], const float* globals);

    // Adds one hit of the named instrument into out from offset on, at 44100 Hz and 120 BPM, with a voice of
    // its own that runs until it falls idle or out is full. For offline renders: it allocates that voice.
    static void renderHit (std::vector<float>& out, int offset, const char* instrument, int mutation, float pitch,
                           float decay, float level);

    //==============================================================================
    // Shared members
    Project* project = nullptr;
    juce::SpinLock lock;
    const SampleData* pool[kPoolSlots] {};

    std::atomic<bool> playing { false };
    std::atomic<bool> recording { false };
    std::atomic<bool> songMode { false };
    std::atomic<int> curPattern { 0 };
    std::atomic<int> queuedPattern { -1 };
    std::atomic<int> curSong { 0 };
    std::atomic<int> kitY { 1 };
    std::atomic<int> selTrack { 0 };
    std::atomic<int> fillReq { 0 };
    std::atomic<int> playMask { 0 };
    std::atomic<int> knobRecHold { 8 };
    const MidiMap* midiMap = nullptr;
    std::atomic<bool> learn { false };

    // Single-producer (engine) single-consumer (processor timer) ring over midiFifoData.
    struct MidiFifo
    {
        int capacity = kFifoCapacity;
        std::atomic<int> readIndex { 0 };
        std::atomic<int> writeIndex { 0 };
    } midiFifo;
    uint8_t midiFifoData[kFifoCapacity][3]; // {kind: 0 controller, 1 note; number; value}

    std::atomic<float> trackLevel[kNumTracks] {};
    std::atomic<float> outLevelL { 0.0f };
    std::atomic<float> outLevelR { 0.0f };
    std::atomic<int> curStep[kNumTracks];
    std::atomic<int> hitCount[kNumTracks] {};
    std::atomic<int> songPos { 0 };
    std::atomic<bool> running { false };
    std::atomic<bool> fillActive { false };
    std::atomic<double> bpm { 120.0 };
    std::atomic<float> gainReduction { 0.0f };

    // Sampling recorder handshake
    std::atomic<int> recState { 0 };  // 0 idle, 1 armed, 2 recording, 3 finished
    std::atomic<int> recSource { 0 }; // 0 audio input, 1 resample the main output
    std::atomic<int> recLength { 0 };
    std::atomic<bool> recStop { false };
    std::vector<float> recBuf;

    double sampleRate = 48000.0;
    int maxBlock = 512;
    Track tracks[kNumTracks];
    bool discrete[kNumTrackParams] {};
    bool prevValid = false;
    bool wasRunning = false;
    std::atomic<bool> stopVoices { false };
    SendFx fx1, fx2;
    MasterChain master; // equaliser, compressor, DJ filter, drive, volume and their state
    IO* io = nullptr;
    // Tests only: every stage computes in full, skipping no work on silence, for comparison with the
    // skipping paths.
    bool renderInFull = false;

    friend struct EngineProbe; // lets tests read the work buffers of a call

private:
    // Positions are running sums that carry rounding, so an event due exactly on a sample can come out
    // a hair early or late and move to a neighbouring sample. Events are placed this many samples
    // later, and segment ends this many earlier, so exact times stay exact.
    static constexpr double kSampleSlack = 0.0001;

    // A MIDI or pad hit of the current call.
    struct NoteHit
    {
        int pos = 0;
        int track = 0;
        int vel = 0;
        int note = 0;
    };

    struct NoteHits
    {
        NoteHit hits[kMaxNoteEvents];
        int count = 0;
    };

    // Clock (DrumClock.cpp)
    void runClock();
    void startAt (double pos);
    bool positionInSong (const uint8_t* patterns, const uint8_t* repeats, int count);
    int wantedMode() const;
    void patternBoundary();
    void reattachLoop (double oldOrigin, double oldPatLen);
    double patLen (int pattern) const;
    bool fillOnAt (double pos) const;
    void runSegments (int n, const NoteHits& notes);

    // Steps and events (DrumSteps.cpp)
    void clearTickState();
    int playIndex (int track, int tick, int order, int count);
    TickEntry& evalTick (int track, int tick);
    void scheduleSegment (int c, int m, double s0, double s1, double refBeat);
    void addNoteEvents (const NoteHits& notes, int c, int m);
    void sortEvents();
    void renderSegment (int c, int m);
    void renderRange (int from, int to);

    // Effective values (DrumEffective.cpp)
    void computeEff (int track);

    // Hits (DrumHits.cpp)
    void handleEvent (const Event& e);

    // MIDI (DrumMidi.cpp)
    void readMidi (int n, NoteHits& notes);
    void addPadHits (NoteHits& notes);
    void pushFifo (int kind, int number, int value);
    void scheduleNoteOffs (int n);
    void sendHitNote (int track, int offset, int vel);
    void flushNoteOffs();

    // Live recording (LiveRecording.cpp)
    bool knobRecordingHeld (int n);
    void recordKnobMoves (int n);
    void recordNoteHit (const NoteHit& hit, int segmentStart);

    // Sampling recorder (SamplingRecorder.cpp)
    void recorderBoundary (int offset);
    void runRecorder (int n);

    // Tracks (DrumRender.cpp)
    void renderChunk (int offset, int n);
    void renderTrackChunk (int t, int offset, int n);
    float trackLfo (int t, int n, int chunks, int target);
    void settleIdle (int t);
    void mixMaster (int n);

    float rngDraw();
    float global (int g) const { return globalVals[g]; }

    //==============================================================================
    // Engine-internal state (audio thread only)
    float trackVals[kNumTracks][kNumTrackParams] {};
    float prevTrackVals[kNumTracks][kNumTrackParams] {};
    float globalVals[kNumGlobals] {};
    uint32_t rng = 0xF0E6E5;
    uint32_t hitSerial = 1;
    double transportPos = 0.0;
    double blockBpm = 120.0; // tempo in use, clamped
    double clockBpm = 120.0; // tempo positions advance at: the host's own while following it
    double playPos = 0.0;
    double patOrigin = 0.0;
    double patEnd = 4.0;
    double fillEnd = -1.0;
    double loopStart = 0.0;
    double loopLen = 0.0;
    bool loopOn = false;
    bool fillOn = false;
    int songRow = 0;
    int songRepeat = 0;
    int seqMode = 0; // 0 pattern, 1 chain, 2 song
    int songIndex = -1;
    Event events[kMaxEvents];
    int eventCount = 0;
    int noteOffAt[kNumTracks] {}; // offset in this call of a due note-off not yet sent, -1 none

    std::vector<float> mainL, mainR;
    std::vector<float> fx1InL, fx1InR, fx2InL, fx2InR;
    std::vector<float> fx1OutL, fx1OutR, fx2OutL, fx2OutR;
    std::vector<float> scBuf;
    std::vector<float> inMono;
    float chunkBuf[kChunk] {};
    int scTrack = -1;
    int knobHoldSpan = 0; // samples rendered since the knob-record hold last counted down
    bool recWait = false;
    bool recToPassEnd = false; // the resample take began at a pattern start and ends at the next
    int recStartAt = -1;
    int recStopAt = -1;
};
} // namespace trv
