// Every editor test runs with JUCE's message manager and GUI (under Xvfb), and HOME at a fresh folder.
#include "plugin/JuceEnvironment.h"

namespace
{
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
} // namespace
