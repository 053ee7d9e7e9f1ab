// The whole project as one little-endian byte block: magic, patterns, kits, songs and the chain.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

#include "model/DrumData.h"

namespace trv
{
// "TVP1" read as a little-endian int32.
constexpr int32_t kProjectMagic = 0x31505654;

// Writes every section with the values as held, without clamping; nothing follows the chain.
void writeProjectBlob (const Project& project, juce::OutputStream& out);

// Reads a blob over a fresh factory project, clamping every value. Null when the blob is rejected: a wrong
// magic, a float count outside 1 to 256, a broken pattern record, or data that ends before the chain does.
std::unique_ptr<Project> readProjectBlob (const void* data, size_t size);
} // namespace trv
