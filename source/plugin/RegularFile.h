// Files the plug-in opens by a path it was given: only regular files, never a FIFO, device or directory.
#pragma once

#include <juce_core/juce_core.h>

namespace trv
{
// Opening a FIFO blocks until a writer comes, and a directory or a device holds no data of ours.
bool isRegularFile (const juce::File& file);

enum class FileRead
{
    ok,
    unreadable, // missing, not a regular file, or a read error
    tooBig      // more than maxBytes
};

// Reads the whole of a regular file of at most maxBytes into dest. The file is checked after it is
// opened, without blocking, so a path swapped for a FIFO meanwhile cannot hang the caller.
FileRead readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& dest);
} // namespace trv
