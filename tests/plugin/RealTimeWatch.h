// Counts heap, lock and wait calls made by the current thread while a watch is open.
#pragma once

#include <cstddef>

struct RealTimeCounts
{
    long allocations = 0;
    std::size_t largestAllocation = 0; // bytes of the largest single request
    long frees = 0;
    long mutexLocks = 0;
    long waits = 0;
};

// Opens counting on the constructing thread; other threads (timers, the wavetable builder) are ignored.
class RealTimeWatch
{
public:
    RealTimeWatch();
    ~RealTimeWatch();
    RealTimeCounts counts() const;

    RealTimeWatch (const RealTimeWatch&) = delete;
    RealTimeWatch& operator= (const RealTimeWatch&) = delete;
};

// False in builds where malloc itself cannot be replaced (the sanitizers own it); operator new is always counted.
bool realTimeWatchSeesMalloc();
