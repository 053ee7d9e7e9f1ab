// The Wavetable voice: a scanned 32-frame table with fold, phase distortion, detune, sub, crush, noise and click.
#include "engine/voices/GenVoice.h"

namespace trv
{
void GenVoice::renderWavetable (float*, int) noexcept
{
    active = false; // STUB: not built yet
}
} // namespace trv
