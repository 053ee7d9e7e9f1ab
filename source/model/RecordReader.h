// Reads the fixed-size little-endian fields of the saved records and remembers whether the data ran out.
#pragma once

#include <cstdint>
#include <cstring>

#include <juce_core/juce_core.h>

namespace trv
{
// Every short read yields zeros and sets `truncated`.
class RecordReader
{
public:
    explicit RecordReader (juce::InputStream& source) : in (source) {}

    // Fills n bytes of dest, zeroing what the data does not hold.
    void bytes (void* dest, int n)
    {
        const int got = juce::jmax (0, in.read (dest, n));
        if (got < n)
        {
            std::memset (static_cast<char*> (dest) + got, 0, (size_t) (n - got));
            truncated = true;
        }
    }

    uint8_t byte()
    {
        uint8_t value = 0;
        bytes (&value, 1);
        return value;
    }

    int8_t signedByte() { return static_cast<int8_t> (byte()); }

    int32_t littleEndianInt()
    {
        uint8_t raw[4];
        bytes (raw, 4);
        return static_cast<int32_t> (juce::ByteOrder::littleEndianInt (raw));
    }

    float littleEndianFloat()
    {
        uint8_t raw[4];
        bytes (raw, 4);
        return floatAt (raw);
    }

    // The little-endian float at raw, which must hold 4 bytes.
    static float floatAt (const uint8_t* raw)
    {
        const uint32_t bits = juce::ByteOrder::littleEndianInt (raw);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    bool truncated = false;

private:
    juce::InputStream& in;
};
} // namespace trv
