// The little-endian fields of the saved records: the float layout, and a reader that remembers whether the
// data ran out.
#pragma once

#include <cstdint>
#include <cstring>

#include <juce_core/juce_core.h>

namespace trv
{
// The IEEE single at raw[0..3], little-endian.
inline float floatAt (const uint8_t* raw)
{
    const uint32_t bits = juce::ByteOrder::littleEndianInt (raw);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

inline void putFloat (uint8_t* raw, float value)
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    bits = juce::ByteOrder::swapIfBigEndian (bits);
    std::memcpy (raw, &bits, sizeof (bits));
}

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

    int32_t littleEndianInt()
    {
        uint8_t raw[4];
        bytes (raw, 4);
        return static_cast<int32_t> (juce::ByteOrder::littleEndianInt (raw));
    }

    bool truncated = false;

private:
    juce::InputStream& in;
};
} // namespace trv
