// The Sample voice: Sampler, Slicer and Stretch playback of a pool sample, with crush, drive and decays.
#include "engine/voices/GenVoice.h"

namespace trv
{
void GenVoice::setUpSample() noexcept {}

void GenVoice::renderSample (float*, int) noexcept
{
    active = false; // STUB: not built yet
}
} // namespace trv
