// Reads a value tree from bytes a host or a file handed over, after checking that they form one whole tree.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace trv
{
// The tree in the framework's binary stream form, or an invalid tree when the bytes are not one complete,
// well-formed tree: cut short, counts larger than the bytes that follow, invalid UTF-8 or nesting deeper
// than any saved state. Bytes after the tree are ignored, as the framework does. Nothing is allocated on
// the strength of a count before the bytes it announces are known to be there.
juce::ValueTree readStateTree (const void* data, size_t size);
} // namespace trv
