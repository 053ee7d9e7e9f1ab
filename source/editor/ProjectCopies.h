// Whole records copied into and out of the project under the engine's lock. The lock is held for the copy
// alone: what a copy needs is allocated before it and freed after it, since the audio thread spins on it.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

#include "editor/Ctx.h"

namespace trvui
{
// source (a pattern or kit of the project) into clipboard, replacing and freeing the previous copy.
template <typename Record>
void copyOut (juce::SpinLock& lock, const Record& source, std::unique_ptr<Record>& clipboard)
{
    auto copy = std::make_unique<Record>();
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        *copy = source;
    }
    clipboard.swap (copy);
}

template <typename Record>
void copyIn (juce::SpinLock& lock, const Record& source, Record& target)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    target = source;
}

// Pattern 0..63 back to the default pattern.
void clearPattern (Ctx& ctx, int pattern);
} // namespace trvui
