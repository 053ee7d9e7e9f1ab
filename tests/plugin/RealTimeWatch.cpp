// Replaces the global allocation, lock and wait entry points of the test binary to count their calls.
#include "plugin/RealTimeWatch.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace
{
// The flag and the tally are thread_local, so a hook sees those of the thread that called it. A
// thread without an open watch passes straight through to the real function and counts nothing.
thread_local bool watching = false;
thread_local RealTimeCounts tally;

// Runs before the request is made, so a request that then fails is counted too.
void countAllocation (std::size_t size) noexcept
{
    if (! watching)
        return;
    ++tally.allocations;
    if (size > tally.largestAllocation)
        tally.largestAllocation = size;
}

// Freeing null does nothing in the heap, so it is left out of the count.
void countFree (void* p) noexcept
{
    if (watching && p != nullptr)
        ++tally.frees;
}

// Looks the wrapped function up once; RTLD_NEXT skips this binary's own replacement.
template <typename Fn>
Fn next (Fn& slot, const char* name) noexcept
{
    // The slot is a static of the calling hook, so each wrapped function keeps its own pointer and
    // later calls skip the lookup.
    if (slot == nullptr)
        slot = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
    return slot;
}
} // namespace

RealTimeWatch::RealTimeWatch()
{
    // Clearing here keeps an earlier watch's counts out of this one. One thread can have one watch
    // open at a time: a second would wipe the first's tally and, when it closes, end the counting
    // for both.
    tally = {};
    watching = true;
}

RealTimeWatch::~RealTimeWatch() { watching = false; }

// Hands out a copy, so the caller can keep the numbers after the watch has closed.
RealTimeCounts RealTimeWatch::counts() const { return tally; }

#if KORVANE_SANITIZE
// The sanitizers own malloc; allocations are still counted through operator new.
bool realTimeWatchSeesMalloc() { return false; }

static void* rawAlloc (std::size_t size) noexcept { return std::malloc (size); }
static void* rawAlignedAlloc (std::size_t size, std::size_t align) noexcept
{
    void* p = nullptr;
    // posix_memalign reports failure through its return value, so p is used only when that is 0.
    return posix_memalign (&p, align, size) == 0 ? p : nullptr;
}
static void rawFree (void* p) noexcept { std::free (p); }
#else
// glibc's own names for the allocator, which bypass the replacements below. A lookup through dlsym
// would not do here, as it may allocate and so come back into malloc.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

bool realTimeWatchSeesMalloc() { return true; }

// Going to __libc_malloc directly keeps operator new from being counted twice, once in allocate
// and again in the malloc hook.
static void* rawAlloc (std::size_t size) noexcept { return __libc_malloc (size); }
static void* rawAlignedAlloc (std::size_t size, std::size_t align) noexcept { return __libc_memalign (align, size); }
static void rawFree (void* p) noexcept { __libc_free (p); }

extern "C" void* malloc (std::size_t size)
{
    countAllocation (size);
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    countAllocation (count * size);
    // Both factors are passed on as they came, so the C library makes its own overflow check.
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    // A realloc counts as one allocation, even if the block grows in place, and the old block is
    // not counted as a free.
    countAllocation (size);
    return __libc_realloc (p, size);
}

extern "C" void free (void* p)
{
    countFree (p);
    __libc_free (p);
}
#endif

static void* allocate (std::size_t size)
{
    countAllocation (size);
    // operator new has to return a real pointer for size 0, while malloc (0) may return null,
    // which would be taken for a failure here. Hence the request for 1 byte.
    if (void* p = rawAlloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

static void* allocateAligned (std::size_t size, std::align_val_t align)
{
    countAllocation (size);
    if (void* p = rawAlignedAlloc (size == 0 ? 1 : size, static_cast<std::size_t> (align)))
        return p;
    throw std::bad_alloc();
}

static void release (void* p) noexcept
{
    countFree (p);
    rawFree (p);
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t align) { return allocateAligned (size, align); }
void* operator new[] (std::size_t size, std::align_val_t align) { return allocateAligned (size, align); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The function is noexcept, so an escaping bad_alloc would end the program; it becomes null
    // instead.
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
// Size and alignment can be ignored by the delete forms, because plain and aligned blocks both go
// back through the same free.
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }

// Locks and waits: counted, then handed to the C library.
extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    static int (*real) (pthread_mutex_t*) = nullptr;
    // Counted before the call, so a lock taken without contention weighs as much as one that
    // blocks.
    if (watching)
        ++tally.mutexLocks;
    return next (real, "pthread_mutex_lock") (m);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static int (*real) (pthread_mutex_t*) = nullptr;
    // An attempt counts as a lock even when it fails to get the mutex.
    if (watching)
        ++tally.mutexLocks;
    return next (real, "pthread_mutex_trylock") (m);
}

extern "C" int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    static int (*real) (pthread_cond_t*, pthread_mutex_t*) = nullptr;
    if (watching)
        ++tally.waits;
    return next (real, "pthread_cond_wait") (c, m);
}

extern "C" int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
{
    static int (*real) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*) = nullptr;
    if (watching)
        ++tally.waits;
    return next (real, "pthread_cond_timedwait") (c, m, t);
}

extern "C" int nanosleep (const struct timespec* wanted, struct timespec* left)
{
    static int (*real) (const struct timespec*, struct timespec*) = nullptr;
    // One call is one wait, however short the requested time.
    if (watching)
        ++tally.waits;
    return next (real, "nanosleep") (wanted, left);
}

extern "C" int usleep (useconds_t micros)
{
    static int (*real) (useconds_t) = nullptr;
    if (watching)
        ++tally.waits;
    return next (real, "usleep") (micros);
}

extern "C" int sem_wait (sem_t* s)
{
    static int (*real) (sem_t*) = nullptr;
    if (watching)
        ++tally.waits;
    return next (real, "sem_wait") (s);
}
