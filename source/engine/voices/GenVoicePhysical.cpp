// The Physical voice: modal resonator banks, plucked and blown waveguides and a shaker.
#include "engine/voices/GenVoice.h"

namespace trv
{
void GenVoice::setUpPhysical() noexcept {}

void GenVoice::renderPhysical (float*, int) noexcept
{
    active = false; // STUB: not built yet
}
} // namespace trv
