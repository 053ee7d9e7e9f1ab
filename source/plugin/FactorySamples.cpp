// TarvikProcessor's factory samples: three renders of built-in instruments in pool slots 0 to 2.
#include "plugin/DrumProcessor.h"

#include "plugin/FactorySampleTables.h"

#include <cmath>

// Fills pool slots 0 to 2 by rendering hits into one buffer at fixed offsets and passing it to
// finish, which normalises it, wraps it in a sample and installs that. Since finish leaves the
// buffer empty, it is sized and zeroed again before the next render.
void TarvikProcessor::makeFactorySamples()
{
    using namespace trv::factory;

    // Scales a render to a 0.9 peak and installs it; the buffer is moved into the sample.
    auto finish = [this] (std::vector<float>& buffer, const char* name, int slot) {
        // The floor avoids a division by zero on a silent render. A peak of 1.8 gives a gain of
        // 0.5.
        float peak = 0.0001f;
        for (float x : buffer)
            peak = std::max (peak, std::abs (x));
        const float gain = 0.9f / peak;
        for (float& x : buffer)
            x *= gain;
        auto sample = std::make_shared<trv::SampleData>();
        sample->name = name;
        sample->path = "factory:" + juce::String (slot);
        sample->data = std::move (buffer);
        buffer.clear();
        sample->rate = kRate;
        sample->findOnsets();
        setPool (slot, std::move (sample));
    };
    auto render = [] (std::vector<float>& buffer, const Hit& h) {
        trv::DrumEngine::renderHit (buffer, h.offset, h.instrument, h.mutation, h.pitch, h.decay, h.level);
    };

    std::vector<float> buffer ((size_t) kBreakLength, 0.0f);
    for (int i = 0; i < 32; ++i)
    {
        // Odd steps start late: i = 5 lands at 5 * 5512 + 787 = 28347. The last, i = 31, starts at
        // 171659, still inside kBreakLength.
        const bool odd = (i & 1) != 0;
        for (const auto& lane : kBreakLanes)
            if (lane.pattern[i] == lane.mark)
                render (buffer, { kSixteenth * i + (odd ? kSwing : 0), lane.instrument, lane.mutation, lane.pitch,
                                  lane.decay, odd ? lane.oddLevel : lane.evenLevel });
    }
    finish (buffer, "Factory Break", 0);

    buffer.assign ((size_t) kHitLength, 0.0f);
    for (const auto& h : kHitLayers)
        render (buffer, h);
    finish (buffer, "Factory Hit", 1);

    buffer.assign ((size_t) kStabLength, 0.0f);
    for (const auto& h : kStabLoop)
        render (buffer, h);
    finish (buffer, "Factory Stab Loop", 2);
}
