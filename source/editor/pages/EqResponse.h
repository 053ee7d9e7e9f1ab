// The master equaliser's response as the MASTER page draws it, from the engine's own band design.
#pragma once

#include <array>

namespace trvui
{
using EqGains = std::array<float, 8>;

// The response of bands 0..7 at gains in dB, at x 0..1 across 20 Hz..20 kHz (logarithmic), in dB
// divided by 18; designed at 48 kHz whatever the engine runs at. Bands under 0.05 dB are left out.
float eqResponse (const EqGains& gains, float x);
} // namespace trvui
