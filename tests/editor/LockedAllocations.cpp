// Replaces the global operator new and delete of the test binary; each call made while the watched lock is
// held by someone (in these tests only the message thread takes it) is counted.
#include "editor/LockedAllocations.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local const juce::SpinLock* watched = nullptr;
thread_local long allocationCount = 0;
thread_local long freeCount = 0;

bool held (const juce::SpinLock& lock) noexcept
{
    if (! lock.tryEnter())
        return true;
    lock.exit();
    return false;
}

void* allocate (std::size_t size)
{
    if (watched != nullptr && held (*watched))
        ++allocationCount;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (p != nullptr && watched != nullptr && held (*watched))
        ++freeCount;
    std::free (p);
}
} // namespace

LockedAllocations::LockedAllocations (const juce::SpinLock& lock)
{
    allocationCount = 0;
    freeCount = 0;
    watched = &lock;
}

LockedAllocations::~LockedAllocations() { watched = nullptr; }

long LockedAllocations::allocations() const { return allocationCount; }
long LockedAllocations::frees() const { return freeCount; }

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
