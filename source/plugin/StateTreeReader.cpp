// The value-tree stream walked the way the framework's reader walks it, with every count checked against
// the bytes left: that reader trusts its counts, reserving or looping on them before any data is seen.
#include "plugin/StateTreeReader.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace trv
{
namespace
{
// A saved state nests three deep and holds about 1500 nodes, properties and values; the margins are wide.
// The item limit bounds what the parsed tree costs beyond the bytes themselves.
constexpr int kMaxDepth = 16;
constexpr int kMaxItems = 1 << 16;

// The framework's variant markers.
enum Marker : uint8_t
{
    intMarker = 1,
    trueMarker = 2,
    falseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8
};

class StreamCheck
{
public:
    StreamCheck (const void* data, size_t size) : at (static_cast<const uint8_t*> (data)), left (size) {}

    bool tree (int depth)
    {
        if (depth > kMaxDepth || ! item() || ! name())
            return false;
        int properties;
        if (! count (properties))
            return false;
        for (int i = 0; i < properties; ++i)
            if (! item() || ! name() || ! variant (depth))
                return false;
        int children;
        if (! count (children))
            return false;
        for (int i = 0; i < children; ++i)
            if (! tree (depth + 1))
                return false;
        return true;
    }

private:
    bool skip (size_t n)
    {
        if (n > left)
            return false;
        at += n;
        left -= n;
        return true;
    }

    // The stream's compressed int: a size byte (top bit for the sign) and up to 4 little-endian bytes.
    bool compressedInt (int& value)
    {
        if (left < 1)
            return false;
        const uint8_t sizeByte = *at;
        skip (1);
        const int bytes = sizeByte & 0x7f;
        if (bytes > 4 || (size_t) bytes > left)
            return false;
        uint8_t raw[4] {};
        std::memcpy (raw, at, (size_t) bytes);
        skip ((size_t) bytes);
        const auto magnitude = static_cast<int32_t> (juce::ByteOrder::littleEndianInt (raw));
        const bool negative = (sizeByte & 0x80) != 0;
        if (negative && magnitude == std::numeric_limits<int32_t>::min())
            return false;
        value = negative ? -magnitude : magnitude;
        return true;
    }

    bool item() { return ++items <= kMaxItems; }

    // A count of items of at least one byte each cannot exceed the bytes left.
    bool count (int& n) { return compressedInt (n) && n >= 0 && (size_t) n <= left; }

    // A type or property name: a non-empty NUL-terminated UTF-8 string.
    bool name()
    {
        const auto* end = static_cast<const uint8_t*> (std::memchr (at, 0, left));
        if (end == nullptr || end == at)
            return false;
        const auto length = (size_t) (end - at);
        if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (at), (int) length))
            return false;
        return skip (length + 1);
    }

    bool variant (int depth)
    {
        int bytes;
        if (! compressedInt (bytes) || bytes < 0)
            return false;
        if (bytes == 0)
            return true;
        if (left < 1)
            return false;
        const uint8_t marker = *at;
        skip (1);
        const auto payload = (size_t) bytes - 1;
        switch (marker)
        {
            case intMarker: return skip (4);
            case int64Marker:
            case doubleMarker: return skip (8);
            case trueMarker:
            case falseMarker: return true;
            case stringMarker:
            {
                if (payload > left)
                    return false;
                const auto* text = reinterpret_cast<const char*> (at);
                const auto* nul = static_cast<const char*> (std::memchr (text, 0, payload));
                const auto length = nul != nullptr ? (size_t) (nul - text) : payload;
                return juce::CharPointer_UTF8::isValidString (text, (int) length) && skip (payload);
            }
            case arrayMarker:
            {
                int elements;
                if (depth >= kMaxDepth || ! count (elements))
                    return false;
                for (int i = 0; i < elements; ++i)
                    if (! item() || ! variant (depth + 1))
                        return false;
                return true;
            }
            case binaryMarker:
            default: return skip (payload);
        }
    }

    const uint8_t* at;
    size_t left;
    int items = 0;
};
} // namespace

juce::ValueTree readStateTree (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return {};
    if (! StreamCheck (data, size).tree (0))
        return {};
    return juce::ValueTree::readFromData (data, size);
}
} // namespace trv
