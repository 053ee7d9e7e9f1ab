// Checks the shared wavetable bank: handles share and free it, requests build on its thread and wake it once.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>
#include "omb/WavetableBank.h"

namespace
{
using omb::WavetableBank;

// Polls until the condition holds, for at most 30 s (a build takes milliseconds; sanitizer builds far more).
bool eventually (const std::function<bool()>& condition)
{
    // A steady clock keeps the limit right even if the system time is changed during the test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (! condition())
    {
        // Giving up with false turns a stuck build into a failed assertion instead of a test run
        // that never ends.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// Table i is published (a table not built yet reads as table 0). Asks for it as a voice would.
bool built (int i) { return WavetableBank::get (i) != nullptr && (i == 0 || WavetableBank::get (i) != WavetableBank::get (0)); }

// Builds table i apart from the bank, as the reference for its contents: table 77 is family 9,
// variant 5. The samples are returned by value, so they outlive the temporary table.
std::vector<float> freshBuild (int i)
{
    return omb::Wavetable::build ([i] (int frame, float* out) { omb::generate (i / 8, i % 8, frame, out); })->data;
}
} // namespace

TEST (WavetableBank, WithoutAHandleThereIsNoBankToAskOrWake)
{
    // The bank is shared by the whole process, so this holds only while no other test leaves a
    // handle alive.
    for (int i : { 0, 8, 77, 127 })
    {
        WavetableBank::request (i);
        EXPECT_EQ (WavetableBank::get (i), nullptr) << i;
    }
    EXPECT_EQ (WavetableBank::wakeUps(), 0);
}

TEST (WavetableBank, HandlesShareOneBankAndTheLastOneFreesIt)
{
    // Held by pointer so that the test can end each handle at a chosen moment.
    auto first = std::make_unique<WavetableBank::Handle>();
    const omb::Wavetable* const table0 = WavetableBank::get (0);
    ASSERT_NE (table0, nullptr) << "the first handle builds table 0 at once";
    EXPECT_EQ (table0->data, freshBuild (0));

    auto second = std::make_unique<WavetableBank::Handle>();
    EXPECT_EQ (WavetableBank::get (0), table0) << "a second handle builds nothing again";
    // Nothing calls request for table 8; the polling does it, because get also asks for a table
    // that is missing.
    ASSERT_TRUE (eventually ([] { return built (8); }));
    const omb::Wavetable* const table8 = WavetableBank::get (8);

    first.reset();
    EXPECT_EQ (WavetableBank::get (0), table0) << "the bank outlives the first handle";
    EXPECT_EQ (WavetableBank::get (8), table8);

    // From here table0 and table8 point to freed tables, so the checks below only ask the bank
    // again.
    second.reset();
    EXPECT_EQ (WavetableBank::get (0), nullptr) << "the last handle frees the bank";
    EXPECT_EQ (WavetableBank::get (8), nullptr);

    {
        // The inner scope ends this handle before the last check, which expects no bank.
        const WavetableBank::Handle again;
        ASSERT_NE (WavetableBank::get (0), nullptr) << "a later handle starts a new bank";
        EXPECT_EQ (WavetableBank::get (0)->data, freshBuild (0));
        EXPECT_EQ (WavetableBank::get (8), WavetableBank::get (0)) << "with only table 0 built at first";
    }
    EXPECT_EQ (WavetableBank::get (0), nullptr);
}

TEST (WavetableBank, ARequestWakesTheThreadOnlyWhenItSetsTheWantedFlag)
{
    const WavetableBank::Handle bank;
    struct Step
    {
        const char* what;
        std::vector<int> asked;
        bool builtBefore; // the asked tables are published before the step asks
        int wakeUps;      // wake-ups since the bank was made, after the step
    };
    // The steps build on each other and the counts add up: 77 wakes the thread once, asking again
    // adds nothing, then 3 and 90 add one each, which makes 3.
    const Step steps[] = {
        { "a built table", { 0 }, true, 0 },
        { "a missing table, asked for on every call", { 77 }, false, 1 },
        { "the same table again", { 77 }, false, 1 },
        { "two more missing tables", { 3, 90 }, false, 3 },
        { "the three tables once built", { 77, 3, 90 }, true, 3 },
    };
    for (const auto& step : steps)
    {
        if (step.builtBefore)
        {
            // Waiting polls get as well, but adds no wake-up, because earlier steps have already
            // asked for these tables.
            for (int i : step.asked)
            {
                ASSERT_TRUE (eventually ([i] { return built (i); })) << step.what << ": table " << i;
            }
        }
        // With a wake-up on every call the count would run into the thousands; the repeats make
        // that plain.
        for (int call = 0; call < 1000; ++call)
            for (int i : step.asked)
            {
                const omb::Wavetable* got = WavetableBank::get (i);
                ASSERT_NE (got, nullptr);
                if (step.builtBefore)
                {
                    EXPECT_TRUE (i == 0 || got != WavetableBank::get (0)) << step.what;
                }
            }
        EXPECT_EQ (WavetableBank::wakeUps(), step.wakeUps) << step.what;
    }
    // Compares whole tables, so one published before it was completely filled would fail.
    for (int i : { 3, 77, 90 })
        EXPECT_EQ (WavetableBank::get (i)->data, freshBuild (i)) << "table " << i;
}

TEST (WavetableBank, TheLastHandleStopsTheThreadWithinItsTimeOut)
{
    auto bank = std::make_unique<WavetableBank::Handle>();
    // Starts at 1 because the handle has already built table 0. Asking for all the others leaves
    // the thread a long queue.
    for (int i = 1; i < omb::Wavetable::kNumTables; ++i)
        WavetableBank::request (i);
    // Waits for the first result so that the handle is dropped while the thread is at work, not
    // before it has started.
    ASSERT_TRUE (eventually ([] { return built (1); })) << "the thread goes on with tables 2, 3 and so on";

    const auto start = std::chrono::steady_clock::now();
    bank.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT (took, std::chrono::milliseconds (2000)) << "the thread stops between two tables";
    EXPECT_EQ (WavetableBank::get (0), nullptr);
}
