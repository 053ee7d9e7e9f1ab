// One send bus's effect processor: 22 effect types over shared delay memory, wet output only.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>
#include "engine/sendfx/SendFxBlocks.h"

namespace trv
{
namespace send
{
    // Effect types in the order of the send-type choice list.
    enum Type : int
    {
        room, hall, plate, spring, shimmer, gatedVerb, cloud,
        stereoDelay, pingPong, tapeEcho, dubEcho, multiTap, reverseDelay, pitchDelay,
        chorus, flanger, phaser, ringMod,
        overdrive, wavefolder, bitcrusher, resonator,
        typeCount
    };
} // namespace send

class SendFx
{
public:
    // A power-of-two ring; pos is where the next write goes.
    struct Line
    {
        std::vector<float> data;
        int mask = 0;
        int pos = 0;
        // Writes since the last one above the settle bound, and since the last one that was not 0, each
        // counted up to the line's size: at the size, everything the line holds is that small.
        int quietWrites = 0;
        int zeroWrites = 0;

        void noteWrites (float peak, int count) noexcept
        {
            quietWrites = peak <= sendfx::settleBound ? std::min (quietWrites + count, mask + 1) : 0;
            zeroWrites = peak == 0.0f ? std::min (zeroWrites + count, mask + 1) : 0;
        }
        bool settled (bool exact) const noexcept { return (exact ? zeroWrites : quietWrites) > mask; }
    };

    // A line opened for one call: pointer, mask and position stay in registers; the position is put
    // back when the cursor closes.
    class Cursor
    {
    public:
        explicit Cursor (Line& l) noexcept : line (l), data (l.data.data()), mask (l.mask), pos (l.pos) {}
        ~Cursor()
        {
            line.pos = pos;
            line.noteWrites (std::bit_cast<float> (peakBits), writes);
        }
        Cursor (const Cursor&) = delete;
        Cursor& operator= (const Cursor&) = delete;

        void write (float x) noexcept
        {
            put (x);
            step();
        }

        // Writes without advancing: taps of d >= 1 still read the inputs of d samples ago.
        void put (float x) noexcept
        {
            data[pos] = x;
            peakBits = std::max (peakBits, sendfx::magnitudeBits (x));
        }
        void step() noexcept
        {
            pos = (pos + 1) & mask;
            ++writes;
        }

        float tap (int m) const noexcept { return data[(pos - m) & mask]; }

        using Fraction = sendfx::Fraction;

        Fraction fraction (float delay) const noexcept { return sendfx::splitDelay (delay, mask); }

        float tap (Fraction f) const noexcept
        {
            return sendfx::interpolate (data[(pos - f.back) & mask], data[(pos - f.back + 1) & mask], f.weight);
        }

        // Linear interpolation d samples back, in double precision.
        float tapFrac (float delay) const noexcept { return tap (fraction (delay)); }

    private:
        Line& line;
        float* data;
        int mask;
        int pos;
        int32_t peakBits = 0; // of what was written
        int writes = 0;
    };

    // A run of writes to a line: its values are set in place where the run fits before the ring's end, and
    // the run reaches the line, its position advanced, when the writer closes.
    class LineRun
    {
    public:
        LineRun (Line& l, int count) noexcept
            : line (l), length (count), to (sendfx::writeRun (l.data.data(), l.mask, l.pos, scratch, count))
        {
        }
        ~LineRun()
        {
            line.noteWrites (sendfx::writePeak (to, length), length);
            sendfx::finishWrite (line.data.data(), line.mask, line.pos, to, length);
            line.pos = (line.pos + length) & line.mask;
        }
        LineRun (const LineRun&) = delete;
        LineRun& operator= (const LineRun&) = delete;

        float& operator[] (int i) noexcept { return to[i]; }

    private:
        Line& line;
        int length;
        float scratch[sendfx::maxRun];
        float* to;
    };

    // Taps of a run from a line's write position, before the run's own writes.
    [[gnu::always_inline]] static void tapLine (const Line& line, const float* delay, bool oneDelay, float* out,
                                                int count) noexcept
    {
        sendfx::tapRun (line.data.data(), line.mask, line.pos, delay, oneDelay, out, count);
    }

    // Per-call constants of the reverb family, derived from the type's row and the controls.
    struct ReverbSetup
    {
        float size, decayTime;       // s, T in seconds
        float lineDelay[8];          // L_k, samples
        float lineGain[8];           // g_k
        float damping;               // c of the line low-passes
        float preDelay;              // D, samples; 0 = no pre-delay stage
        int diffuserDelay[8];        // whole samples
        float diffusion;             // Cd
        float modDepth;              // M, samples
        double lfoIncrement;         // per sample
        float dispersion;            // spring allpass coefficient b, 0 off
        float shimmer;               // shimmer feedback z, 0 off
        float gateThreshold;         // sum of |L| + |R| that opens the gate
        float gateHoldSamples;
    };

    SendFx() = default;
    ~SendFx() = default;
    SendFx (const SendFx&) = delete;
    SendFx& operator= (const SendFx&) = delete;

    void prepare (double newSampleRate);
    void clearAll() noexcept;
    void process (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                  const float* p, double bpm) noexcept;

    ReverbSetup reverbSetup (int type, const float* p) const noexcept;
    float delayTarget (int type, float timeControl, double bpm) const noexcept;

    // Tests only: run every call in full, never skipping silent input.
    bool renderInFull = false;
    // The last call had silent input into a settled bus: its output was zeros and only the phases moved.
    bool dormant = false;

    float sampleRate = 48000.0f;
    int lastType = -1;
    uint32_t rng = 0x12345678u;

    Line verbLines[8];
    Line diffusers[8];
    Line preDelays[2];
    float verbLp[8] {};
    float verbOut[2] {};
    float gateGain = 0.0f;
    float gateHold = 0.0f;
    float springX[2][16] {};
    float springY[2][16] {};
    double verbPhase = 0.0;

    Line shiftL;
    float shiftPhaseL = 0.0f;
    Line shiftR;
    float shiftPhaseR = 0.0f;

    Line echoL;
    Line echoR;
    float echoTime = -1.0f;
    float echoLp[2] {};
    float echoHp[2] {};
    float reversePhase = 0.0f;
    double wowPhase = 0.0;

    float phaserX[2][6] {};
    float phaserY[2][6] {};
    float modFb[2] {};
    double modPhase = 0.0;
    double ringPhase = 0.0;

    float outLp[2] {};
    float outHp[2] {};
    float held[2] {};
    float crushPhase = 1.0f;

    Line combs[4];
    float combLp[4] {};

private:
    void reverb (const float* inL, const float* inR, float* outL, float* outR, int n, int type, const float* p) noexcept;
    void delay (const float* inL, const float* inR, float* outL, float* outR, int n, int type, const float* p,
                double bpm) noexcept;
    void modulation (const float* inL, const float* inR, float* outL, float* outR, int n, int type,
                     const float* p) noexcept;
    void ringMod (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept;
    void drive (const float* inL, const float* inR, float* outL, float* outR, int n, int type, const float* p) noexcept;
    void crusher (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept;
    void resonator (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept;

    bool dormantExact = false; // settled to exact zeros, not only below the bound
    bool quietInput = false;   // the current call's input is silent

    // Silence in and out: whether the type's feedback stays below 1 with these controls, whether the bus
    // holds nothing audible, and the running phases' move over n silent samples.
    bool decays (int type, const float* p) const noexcept;
    bool settled (int type, const float* p, bool exact) noexcept;
    struct LineSet
    {
        Line* lines[20];
        int count = 0;
    };
    LineSet linesOf (int type, const float* p) noexcept; // the lines the type uses with these controls
    void idle (int n, int type, const float* p, double bpm) noexcept;
    void idleDelay (int n, int type, const float* p, double bpm) noexcept;
    void idleRingMod (int n, const float* p) noexcept;
    void idleCrusher (int n, const float* p) noexcept;

    float reverbShimmer (int type, const float* p) const noexcept;
    double reverbLfoStep (int type) const noexcept;
    double modulationStep (float rate) const noexcept;
    static float delayFeedback (int type, const float* p) noexcept;

    struct Shifter
    {
        float window;    // W, samples
        float phaseStep; // (1 - ratio) / W
    };
    Shifter shifter (float ratio) const noexcept;
    Shifter pitchShifter (float semitoneControl) const noexcept;

    // A shifter's two heads over a run of samples: where each reads and how its window weighs it.
    struct ShifterHeads
    {
        int back[2][sendfx::maxRun];
        double weight[2][sendfx::maxRun];
        float halfCos[sendfx::maxRun]; // half the cosine of head 1's window
    };
    static void shifterHeads (float& phase, Shifter s, int mask, ShifterHeads& heads, int count) noexcept;
    static float pitchShift (Cursor& line, float x, const ShifterHeads& heads, int i) noexcept;
};

// One sample through a shifter's two crossfaded heads; the second window is the first one's complement.
inline float SendFx::pitchShift (Cursor& line, float x, const ShifterHeads& heads, int i) noexcept
{
    line.write (x);
    const float first = line.tap (Cursor::Fraction { heads.back[0][i], heads.weight[0][i] });
    const float second = line.tap (Cursor::Fraction { heads.back[1][i], heads.weight[1][i] });
    return first * (0.5f - heads.halfCos[i]) + second * (0.5f + heads.halfCos[i]);
}
} // namespace trv
