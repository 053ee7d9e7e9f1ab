// Every plug-in test runs with JUCE's message manager, the processor's timer included, and HOME at a
// fresh folder.
#include "JuceEnvironment.h"

namespace
{
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
} // namespace
