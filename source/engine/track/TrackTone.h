// A track's tone chain: drive, state-variable filter with its own envelope, and one insert effect.
#pragma once

#include "engine/dsp/Svf.h"
#include "engine/voices/VoiceMath.h"

#include <vector>

namespace trv
{
// The track's effective values the chain reads for one chunk; choices already rounded to integers.
struct ToneControls
{
    float drive = 0.0f;
    int flttype = 0;           // 0 low-pass, 1 high-pass, 2 band-pass
    float cutoff = 20000.0f;   // Hz
    float res = 0.0f;          // after the LFO
    float fltenv = 0.0f;       // envelope depth, -1..1 (7 octaves at full depth)
    float fltdec = 0.2f;       // seconds to fall by 60 dB
    float cutoffOffset = 0.0f; // octaves, from the LFO
    int instype = 0;           // insert type, 0 off
    float insamt = 0.0f;       // after the LFO
    float insparam = 0.0f;     // after the LFO
};

// Insert effect types, in the order of the insert-type choice list.
namespace Insert
{
enum Type : int { off, drive, crush, fold, ring, comb, punch };
}

// Filter and insert state of one track; the engine holds one per track and runs it once per chunk.
struct TrackTone
{
    float fltEnv = 0.0f; // set to 1 by every hit, decayed here once per chunk
    Svf filter;
    voice::KeptExp2 sweep; // 2^octaves of the filter sweep
    float decayChunk = 0.0f, decaySeconds = -1.0f, decayFactor = 1.0f; // the last chunk's envelope decay
    float rate = 48000.0f;
    int insType = Insert::off; // the type the insert state below belongs to
    float driveLp = 0.0f;
    float crushHeld = 0.0f;
    float crushPhase = 1.0f;
    float punchFast = 0.0f, punchSlow = 0.0f;
    double ringPhase = 0.0;
    std::vector<float> comb; // power-of-two size; empty until prepared
    int combMask = 0;
    int combPos = 0;

    // Sizes the comb line for the rate and clears the filter and insert states (allocates).
    void prepare (double sampleRate);

    // Runs the chain in place on n samples (1..32).
    void process (float* buf, int n, const ToneControls& c) noexcept;

private:
    void driveStage (float* buf, int n, float amount) const noexcept;
    void filterStage (float* buf, int n, const ToneControls& c) noexcept;
    void clearInsert() noexcept;
    void insertDrive (float* buf, int n, float amt, float par) noexcept;
    void insertCrush (float* buf, int n, float amt, float par) noexcept;
    void insertFold (float* buf, int n, float amt, float par) const noexcept;
    void insertRing (float* buf, int n, float amt, float par) noexcept;
    void insertComb (float* buf, int n, float amt, float par) noexcept;
    void insertPunch (float* buf, int n, float amt, float par) noexcept;
};
} // namespace trv
