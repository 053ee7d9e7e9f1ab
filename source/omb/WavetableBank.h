// The 128 wavetables shared by every processor in the process, built on demand on one background thread.
#pragma once

#include "omb/Wavetable.h"

namespace omb
{
class WavetableBank
{
public:
    // Holds the bank alive: the first handle creates it (and builds table 0), the last one destroys it.
    class Handle
    {
    public:
        Handle();
        ~Handle();
        Handle (const Handle&) = delete;
        Handle& operator= (const Handle&) = delete;
    };

    // Asks the bank thread for table i (0..127) unless it is built. Real-time safe: an atomic flag, and
    // a wake-up of the bank thread only when the flag was not yet set.
    static void request (int i) noexcept;

    // Table i when it is built; otherwise requests it and returns table 0. Null while no bank exists, or for an
    // index outside 0..127.
    static const Wavetable* get (int i) noexcept;

    // How often requests have woken the current bank's thread (0 while no bank exists): once per table
    // at most, which a caller asking on every render call relies on.
    static int wakeUps() noexcept;
};
} // namespace omb
