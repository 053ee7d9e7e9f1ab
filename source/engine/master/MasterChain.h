// The end of an engine call: send returns, then equaliser, compressor, DJ filter, drive, volume and meters.
#pragma once

#include "engine/dsp/Biquad.h"
#include "engine/dsp/Svf.h"

namespace trv
{
class SendFx;

// The engine's work buffers of one call, each holding at least n samples.
struct MasterBuffers
{
    float* mainL;
    float* mainR;
    float* fx1InL;
    float* fx1InR;
    float* fx2InL;
    float* fx2InR;
    float* fx1OutL;
    float* fx1OutR;
    float* fx2OutL;
    float* fx2OutR;
    const float* scBuf;  // the sidechain track's signal
    const float* inMono; // the host input, mono, after the input gain
};

// State of the master chain; the engine holds one and publishes gainReduction and outPeak after each call.
class MasterChain
{
public:
    // Clears the equaliser, compressor and DJ filter states and marks every band for a new design.
    void prepare (double sampleRate) noexcept;

    // Runs both send buses into the main mix, then the master chain over the mix in place, and copies
    // the result to outL and outR where they are set. globals: the 53 plain values of the call.
    void process (const MasterBuffers& b, int n, SendFx& fx1, SendFx& fx2, const float* globals, double bpm,
                  float* outL, float* outR) noexcept;

    Biquad eq[8];
    float eqGain[8] {};     // gain of each band's current design, dB
    float eqRate = 48000.0f;
    float compRate = 48000.0f;
    float compEnv = 0.0f;   // gain-reduction envelope, dB (0 or negative)
    Svf djLp[2], djHp[2];   // left and right
    float outPeak[2] {};
    float gainReduction = 0.0f; // meter value, dB
    // Tests only: run every stage in full, never skipping silence.
    bool renderInFull = false;
    // The last call found a silent mix and every filter at rest, and ran only the compressor's envelope.
    bool rested = false;

private:
    void resetPoisonedState() noexcept;
    void mixSendReturns (const MasterBuffers& b, int n, SendFx& fx1, SendFx& fx2, const float* g, double bpm) noexcept;
    bool designBands (const float* gains) noexcept;
    void equalise (float* left, float* right, int n, const float* gains) noexcept;
    void compress (const MasterBuffers& b, int n, const float* g, bool silentMix) noexcept;
    void djFilter (float* left, float* right, int n, float knob) noexcept;
    bool equaliserAtRest (const float* gains) noexcept;
    bool djFilterAtRest (float knob) const noexcept;
    static void drive (float* left, float* right, int n, float amount) noexcept;
    void volumeAndMeters (float* left, float* right, int n, float master) noexcept;

    double sampleRate = 48000.0;
};
} // namespace trv
