// The SAMPLES page: the pool grid, the selected slot's waveform, loading, clearing, playing a slot on the
// selected track, and recording from the input or the master output.
#pragma once

#include <array>

#include "editor/pages/Page.h"

namespace trvui
{
class SamplesPage : public Page
{
public:
    // The play-as modes, in button order: the names of the three sample instruments.
    static constexpr std::array<const char*, 3> modes { "Sampler", "Slicer", "Stretch" };

    explicit SamplesPage (Ctx& ctx);
};
} // namespace trvui
