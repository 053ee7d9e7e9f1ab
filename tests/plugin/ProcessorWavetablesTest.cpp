// The processor's hold on the shared wavetable bank: shared between instances, warmed up at construction.
#include <gtest/gtest.h>

#include "plugin/DrumProcessor.h"

#include <chrono>
#include <memory>
#include <thread>

namespace
{
using omb::WavetableBank;

// Table 0 is the yardstick, so a table counts as built once get (i) returns something else. Asking
// about table 0 itself gives false.
bool published (int i) { return WavetableBank::get (i) != WavetableBank::get (0); }

// Looks before it sleeps, so a finished table costs no wait. After about 60 seconds it gives up,
// and the test fails instead of hanging.
bool eventuallyPublished (int i)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! published (i))
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}
} // namespace

TEST (ProcessorWavetables, ProcessorsShareTheBankWarmedUpWithEachFamilysFirstTable)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The bank is shared by the whole process, so a processor left over from another test would
    // fail here.
    ASSERT_EQ (WavetableBank::get (0), nullptr);

    auto first = std::make_unique<TarvikProcessor>();
    const omb::Wavetable* const table0 = WavetableBank::get (0);
    ASSERT_NE (table0, nullptr) << "table 0 is built before the constructor returns";
    EXPECT_EQ (WavetableBank::wakeUps(), 15) << "tables 8, 16, ..., 120 asked for once each";
    for (int t = 8; t < omb::Wavetable::kNumTables; t += 8)
        EXPECT_TRUE (eventuallyPublished (t)) << "table " << t << " is built without any voice asking";

    auto second = std::make_unique<TarvikProcessor>();
    EXPECT_EQ (WavetableBank::get (0), table0) << "the second processor builds nothing again";
    // Still 15: neither the second constructor nor the polling above may count as a new request.
    EXPECT_EQ (WavetableBank::wakeUps(), 15);

    first.reset();
    EXPECT_EQ (WavetableBank::get (0), table0) << "the bank stays while a processor holds it";
    second.reset();
    EXPECT_EQ (WavetableBank::get (0), nullptr) << "the last processor frees it";
}

// A host that deletes an instance right after scanning it: the bank is still building the warm-up tables.
TEST (ProcessorWavetables, DestroyingTheLastProcessorDuringABuildReturnsWithinTheTimeOut)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<TarvikProcessor>();
    // Table 120 is the last of the warm-up list. Were it ready, nothing would be left to
    // interrupt, so the test stops here.
    ASSERT_FALSE (published (120)) << "the warm-up is still under way";

    // Started after construction, so that only the destructor is timed.
    const auto start = std::chrono::steady_clock::now();
    processor.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (2000));
    EXPECT_EQ (WavetableBank::get (0), nullptr);
}
