/*
 * Decodes UTF-8 strictly for kit names and keeps a step's lock list bounded and free of duplicate
 * parameters. setKitName and kitName walk their bytes through the same decodeUtf8, so both agree
 * on what is malformed, but the first drops such bytes and the second shows a replacement
 * character. Stored lock counts and name bytes are treated as possibly out of range, so each loop
 * is bounded by the array size.
 */
#include "model/DrumData.h"

#include <cstring>

namespace trv
{
namespace
{
constexpr juce::juce_wchar kMalformed = -1;

// Decodes the character at bytes[pos] (stopping at end) and advances pos past it. A malformed
// sequence (stray continuation, overlong form, surrogate, above U+10FFFF, cut short) yields
// kMalformed and advances by one byte, so decoding resynchronises on the next lead byte.
juce::juce_wchar decodeUtf8 (const uint8_t* bytes, int end, int& pos)
{
    const uint8_t lead = bytes[pos];
    int extra = 0;
    juce::juce_wchar c = 0;
    // Only the first continuation byte needs a narrower range: E0 A0 starts at U+0800 and F0 90 at
    // U+10000, which rules out overlong forms, ED 9F ends just below the surrogates, and F4 8F
    // ends at U+10FFFF.
    uint8_t low = 0x80, high = 0xBF; // allowed range of the first continuation byte
    if (lead < 0x80)
    {
        ++pos;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        extra = 1;
        c = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        extra = 2;
        c = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        extra = 3;
        c = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    else
    {
        ++pos;
        return kMalformed;
    }

    // The last continuation byte sits at pos + extra and must lie before end, so this check has to
    // precede the loop's reads.
    if (pos + extra >= end)
    {
        ++pos;
        return kMalformed;
    }
    for (int i = 1; i <= extra; ++i)
    {
        const uint8_t next = bytes[pos + i];
        const bool fits = i == 1 ? (next >= low && next <= high) : (next & 0xC0) == 0x80;
        if (! fits)
        {
            ++pos;
            return kMalformed;
        }
        // Each continuation byte appends six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        c = (c << 6) | (next & 0x3F);
    }
    pos += extra + 1;
    return c;
}
} // namespace

void Step::addLock (int param, float value)
{
    // A stored count above kMaxLocks is cut to 8 here, so neither the search nor the append leaves
    // the array.
    const int count = lockCount < kMaxLocks ? lockCount : kMaxLocks;
    for (int i = 0; i < count; ++i)
    {
        if (locks[i].param == param)
        {
            locks[i].value = value;
            return;
        }
    }
    if (count < kMaxLocks)
    {
        locks[count] = { static_cast<uint8_t> (param), value };
        lockCount = static_cast<uint8_t> (count + 1);
    }
}

void setKitName (Kit& kit, const char* utf8)
{
    // Clearing first leaves the terminator in place whatever is copied, and a null utf8 gives an
    // empty name.
    std::memset (kit.name, 0, sizeof (kit.name));
    if (utf8 == nullptr)
        return;

    const auto* bytes = reinterpret_cast<const uint8_t*> (utf8);
    const int end = static_cast<int> (std::strlen (utf8));
    constexpr int textLimit = kKitNameBytes - 2; // 23 bytes with the terminator
    int written = 0;
    for (int pos = 0; pos < end;)
    {
        const int start = pos;
        if (decodeUtf8 (bytes, end, pos) == kMalformed)
            continue;
        const int size = pos - start;
        // Stops at the first character that does not fit, even if a shorter one follows: with 21
        // bytes written, a two-byte character would make 23 and ends the copy.
        if (written + size > textLimit)
            break;
        std::memcpy (kit.name + written, utf8 + start, static_cast<size_t> (size));
        written += size;
    }
}

juce::String kitName (const Kit& kit)
{
    const auto* bytes = reinterpret_cast<const uint8_t*> (kit.name);
    const int end = static_cast<int> (::strnlen (kit.name, sizeof (kit.name)));
    // Each decoded step consumes at least one byte, so 24 name bytes yield at most 24 characters
    // and the last element stays the zero terminator.
    juce::juce_wchar chars[kKitNameBytes + 1] {};
    int count = 0;
    for (int pos = 0; pos < end;)
    {
        const juce::juce_wchar c = decodeUtf8 (bytes, end, pos);
        chars[count++] = c == kMalformed ? juce::juce_wchar (0xFFFD) : c;
    }
    return juce::String (juce::CharPointer_UTF32 (chars));
}
} // namespace trv
