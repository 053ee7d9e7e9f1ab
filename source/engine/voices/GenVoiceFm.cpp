// The FM voice: four sine operators in six algorithms with feedback, decays, pitch envelope, noise and click.
#include "engine/voices/GenVoice.h"

namespace trv
{
void GenVoice::renderFm (float*, int) noexcept
{
    active = false; // STUB: not built yet
}
} // namespace trv
