// A processor deleted on a host's own thread parks the message thread first, so no timer runs into it.
#include <gtest/gtest.h>

#include "plugin/MessageThreadHold.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// A timer on the message thread whose callbacks take a while, as a busy one can.
struct SlowTimer : juce::Timer
{
    std::atomic<int> calls { 0 };
    std::atomic<bool> inside { false };

    void timerCallback() override
    {
        inside = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (15));
        ++calls;
        inside = false;
    }
};
} // namespace

TEST (MessageThreadHold, NoTimerRunsWhileAnotherThreadHoldsTheMessageThread)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    SlowTimer timer;
    timer.startTimer (5);

    bool calmAtHold = false;
    int callsAtHold = -1, callsAtRelease = -1;
    std::thread host ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        {
            MessageThreadHold hold;
            hold.hold();
            calmAtHold = ! timer.inside;
            callsAtHold = timer.calls;
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
            callsAtRelease = timer.calls;
        }
    });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
    host.join();
    timer.stopTimer();
    const int callsAtEnd = timer.calls;

    EXPECT_GT (callsAtHold, 0) << "the timer ran before the hold";
    EXPECT_TRUE (calmAtHold) << "the hold waits for a running callback to finish";
    EXPECT_EQ (callsAtRelease, callsAtHold) << "no callback runs while held";
    EXPECT_GT (callsAtEnd, callsAtRelease) << "the timer runs again once the hold ends";
}

TEST (MessageThreadHold, OnTheMessageThreadItHoldsNothing)
{
    MessageThreadHold hold;
    const auto start = std::chrono::steady_clock::now();
    hold.hold();
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (100));
}
