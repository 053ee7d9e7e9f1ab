// Counts the heap allocations and frees that the current thread makes while a watched spin lock is held.
#pragma once

#include <juce_core/juce_core.h>

class LockedAllocations
{
public:
    // Watches lock on the constructing thread until destruction.
    explicit LockedAllocations (const juce::SpinLock& lock);
    ~LockedAllocations();

    long allocations() const;
    long frees() const;

    LockedAllocations (const LockedAllocations&) = delete;
    LockedAllocations& operator= (const LockedAllocations&) = delete;
};
