// The per-track LFO: 24 deterministic waves and five random or chaotic ones kept as state.
#pragma once

#include <cstdint>

namespace trv
{
struct DrumLfo
{
    double phase = 0.0;     // 0 <= phase < 1 (0.99999 once a One-Shot cycle has ended)
    float sh = 0.0f;        // "Sample & Hold" value
    float prevRand = 0.0f;  // start of a "Smooth Random" cycle
    float curRand = 0.0f;   // end of a "Smooth Random" cycle, target of "Drift"
    float drift = 0.0f;
    float chaos = 0.37f;    // logistic-map state of "Chaos"
    float prevChaos = 0.0f;
    float stairs[4] {};     // the four "Jitter" steps
    bool done = false;      // a One-Shot cycle has ended
    uint32_t rng = 0x12345678u;

    static constexpr int kNumWaves = 29;
    static constexpr int kFirstStatefulWave = 24;
    static constexpr int kDriftWave = 26;
    static constexpr int kModeOneShot = 2;

    // Restarts the cycle and refreshes the random values; the drift value carries on.
    void reset() noexcept;

    // One chunk: moves the phase by inc cycles and redraws the random values at a wrap. In One-Shot mode
    // the phase stops at the end of its first cycle until the next reset.
    void advance (double inc, int mode) noexcept;

    // `chunks` calls of advance with one step, as they would leave the LFO; the sums between two wraps are
    // taken together.
    void advanceChunks (double inc, int mode, int chunks) noexcept;

    // The current value of wave 0..28 (others give 0); inc is the chunk's phase step, which sets how
    // fast "Drift" glides.
    float value (int wave, double inc) noexcept;

    // The deterministic wave 0..23 at phase 0..1, in -1..1; 0 for any other wave number.
    static float shape (int wave, float phase) noexcept;

    // One step of the logistic map, restarted at 0.37 when it leaves 0.001..0.999.
    static float logistic (float c) noexcept;

private:
    float draw() noexcept;
};
} // namespace trv
