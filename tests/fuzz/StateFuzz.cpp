// libFuzzer target: any bytes a host may hand to setStateInformation. One processor lives through all
// inputs, as in a host; after each one it must hold a project, parameters and selections in range.
#include "plugin/StateInvariants.h"

#include <cstdio>
#include <cstdlib>

namespace
{
TarvikProcessor* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // A "~" pool path must never reach the musician's own files.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korvane-fuzz-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    juce::MessageManager::getInstance();
    // Never destroyed: libFuzzer may end the process from any input.
    processor = new TarvikProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    processor->setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    // What the service timer would have freed by the next input.
    processor->freeRetiredSamples (juce::Time::getMillisecondCounter() + 3600 * 1000);
    if (const auto broken = brokenInvariant (*processor); broken.isNotEmpty())
    {
        std::fprintf (stderr, "broken after restore: %s\n", broken.toRawUTF8());
        std::abort();
    }
    return 0;
}
