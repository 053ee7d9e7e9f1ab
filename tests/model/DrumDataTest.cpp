// Checks the project records' defaults, the lock insertion rule and the kit-name conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/DrumData.h"

namespace
{
// Also checks the lock slots that lockCount marks as unused, so a default step has no leftover
// values behind its count. A field added to the step needs a line here, or its default goes
// untested.
bool isDefaultStep (const trv::Step& s)
{
    if (s.on != 0 || s.vel != 100 || s.chance != 100 || s.cond != 0 || s.repeats != 1 || s.curve != 0
        || s.lockCount != 0 || s.note != 0 || s.micro != 0)
        return false;
    for (const auto& lock : s.locks)
        if (lock.param != 0 || lock.value != 0.0f)
            return false;
    return true;
}
} // namespace

// A new project is not yet the default project: its patterns are valid but empty, and its kits are
// all zeros until initKit or initProject fills them.
TEST (ProjectRecords, NewProjectHoldsDefaultPatternsSongsChainAndZeroKits)
{
    auto project = std::make_unique<trv::Project>();
    for (const auto& pattern : project->patterns)
    {
        ASSERT_EQ (pattern.length, 16);
        for (const auto& track : pattern.tracks)
        {
            ASSERT_EQ (track.length, 16);
            ASSERT_EQ (track.speed, 4);
            ASSERT_EQ (track.playMode, 0);
            for (const auto& step : track.steps)
                ASSERT_TRUE (isDefaultStep (step));
        }
    }
    for (const auto& song : project->songs)
    {
        ASSERT_EQ (song.count, 0);
        for (const auto& slot : song.slots)
            ASSERT_TRUE (slot.pattern == 0 && slot.repeats == 1);
    }
    EXPECT_EQ (project->chain.count, 0);
    for (auto p : project->chain.patterns)
        ASSERT_EQ (p, 0);
    // Zero is not the default of each parameter, so such a kit has neither a usable sound nor a
    // name; code that creates a project has to initialise the kits itself.
    for (const auto& kit : project->kits)
    {
        for (const auto& track : kit.values)
            for (float v : track)
                ASSERT_EQ (v, 0.0f);
        for (char c : kit.name)
            ASSERT_EQ (c, 0);
    }
}

// Locks keep the order in which their parameters first came. Adding 9, 5 and 9 again leaves two
// locks: the third call finds parameter 9 in slot 0 and changes its value there. The search must
// come before the check for a full step, or the last case could not replace parameter 7.
TEST (ProjectRecords, AddLockReplacesSameParameterAppendsNewOnesAndDropsTheNinth)
{
    struct Add { int param; float value; };
    struct Case
    {
        const char* what;
        std::vector<Add> adds;
        std::vector<Add> expected; // the valid locks in order
    };
    const Case cases[] = {
        { "one lock", { { 9, 0.6f } }, { { 9, 0.6f } } },
        { "same parameter replaces in place", { { 9, 0.6f }, { 5, -3.0f }, { 9, 0.2f } }, { { 9, 0.2f }, { 5, -3.0f } } },
        { "eight distinct fill the step",
          { { 0, 1 }, { 1, 2 }, { 2, 0.1f }, { 3, 0.2f }, { 4, 0.3f }, { 5, 4 }, { 6, 0.4f }, { 7, 0.5f } },
          { { 0, 1 }, { 1, 2 }, { 2, 0.1f }, { 3, 0.2f }, { 4, 0.3f }, { 5, 4 }, { 6, 0.4f }, { 7, 0.5f } } },
        { "a ninth distinct parameter is dropped",
          { { 0, 1 }, { 1, 2 }, { 2, 0.1f }, { 3, 0.2f }, { 4, 0.3f }, { 5, 4 }, { 6, 0.4f }, { 7, 0.5f }, { 8, 0.9f } },
          { { 0, 1 }, { 1, 2 }, { 2, 0.1f }, { 3, 0.2f }, { 4, 0.3f }, { 5, 4 }, { 6, 0.4f }, { 7, 0.5f } } },
        { "a full step still replaces",
          { { 0, 1 }, { 1, 2 }, { 2, 0.1f }, { 3, 0.2f }, { 4, 0.3f }, { 5, 4 }, { 6, 0.4f }, { 7, 0.5f }, { 7, 0.9f } },
          { { 0, 1 }, { 1, 2 }, { 2, 0.1f }, { 3, 0.2f }, { 4, 0.3f }, { 5, 4 }, { 6, 0.4f }, { 7, 0.9f } } },
    };
    for (const auto& c : cases)
    {
        trv::Step step;
        for (const auto& add : c.adds)
            step.addLock (add.param, add.value);
        // A fatal check, because the loop below reads as many locks as are expected and would
        // compare unused slots if the count were wrong.
        ASSERT_EQ (step.lockCount, c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ (step.locks[i].param, c.expected[i].param) << c.what << " lock " << i;
            EXPECT_EQ (step.locks[i].value, c.expected[i].value) << c.what << " lock " << i;
        }
        // A step that is off but has locks does not count as empty, so code that skips or clears
        // empty steps must keep it.
        EXPECT_FALSE (step.isEmpty()) << c.what;
        EXPECT_EQ (step.on, 0) << c.what << ": adding locks makes a lock-only step, not a hit";
    }
}

TEST (ProjectRecords, AddLockOnACorruptCountNeverWritesPastTheLocks)
{
    trv::Step step;
    // The step has room for eight locks, so both the search and the append must be bounded by the
    // array and not by this count alone. The call must leave the count and the stored locks as
    // they were.
    step.lockCount = 200; // as a raw copy from outside could leave it
    step.addLock (3, 0.5f);
    EXPECT_EQ (step.lockCount, 200);
    for (const auto& lock : step.locks)
        EXPECT_NE (lock.value, 0.5f);
}

// The limit counts bytes, but a character is kept whole or dropped whole. With 21 letters, a
// two-byte character would end at byte 23, so it goes and 21 bytes remain; with 20 letters it ends
// at 22 and stays. Malformed bytes are removed without a replacement sign, which leaves two spaces
// in "Kit  9".
TEST (ProjectRecords, SetKitNameCopiesWholeCharactersIntoTwentyTwoBytes)
{
    struct Case { const char* what; const char* in; const char* stored; };
    const Case cases[] = {
        { "plain", "Ombrelyn", "Ombrelyn" },
        { "empty", "", "" },
        { "exactly 22 bytes", "abcdefghijklmnopqrstuv", "abcdefghijklmnopqrstuv" },
        { "23 bytes lose the last", "abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrstuv" },
        { "two-byte character that fits", "abcdefghijklmnopqrst\xC3\xA9", "abcdefghijklmnopqrst\xC3\xA9" },
        { "two-byte character across the limit", "abcdefghijklmnopqrstu\xC3\xA9", "abcdefghijklmnopqrstu" },
        { "four-byte character across the limit", "abcdefghijklmnopqr\xF0\x9F\xA5\x81" "x", "abcdefghijklmnopqr\xF0\x9F\xA5\x81" },
        { "four-byte character one byte short", "abcdefghijklmnopqrs\xF0\x9F\xA5\x81", "abcdefghijklmnopqrs" },
        { "malformed bytes are dropped", "Kit\xFF\x80 \xE2\x82 9", "Kit  9" },
    };
    for (const auto& c : cases)
    {
        trv::Kit kit;
        std::memset (kit.name, 'X', sizeof (kit.name)); // a longer name before
        trv::setKitName (kit, c.in);
        EXPECT_STREQ (kit.name, c.stored) << c.what;
        // Runs to the end of the array, beyond the 22 usable bytes, so nothing of a longer earlier
        // name is left in the stored record.
        for (size_t i = std::strlen (c.stored); i < sizeof (kit.name); ++i)
            EXPECT_EQ (kit.name[i], 0) << c.what << ": byte " << i << " not cleared";
    }

    // A null pointer is accepted and treated like an empty name.
    trv::Kit kit;
    trv::setKitName (kit, nullptr);
    EXPECT_STREQ (kit.name, "");
}

// Reading is more lenient than writing: setKitName drops malformed bytes, while kitName turns each
// byte that belongs to no valid character into one U+FFFD. The cut-off pair E2 82 therefore gives
// two signs, and the surrogate ED A0 80 three.
TEST (ProjectRecords, KitNameDecodesStoredBytesSafely)
{
    struct Case { const char* what; std::string bytes; std::u32string text; };
    // Some literals are split because a hex escape takes in all hex digits that follow: "\x80B"
    // would be read as one escape, not as a byte and the letter B.
    const Case cases[] = {
        { "ascii", "Wood & Skin", U"Wood & Skin" },
        { "two and four bytes", "Caf\xC3\xA9 \xF0\x9F\xA5\x81", U"Caf\u00E9 \U0001F941" },
        { "stray continuation", "A\x80" "B", U"A\uFFFDB" },
        { "lead byte cut short by the end", "AB\xE2\x82", U"AB\uFFFD\uFFFD" },
        { "lead byte followed by ascii", "\xC3" "A", U"\uFFFDA" },
        { "overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD" },
        { "overlong three-byte form", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD" },
        { "surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD" },
        { "above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "invalid lead bytes", "\xF5\xFF", U"\uFFFD\uFFFD" },
        { "all 24 bytes used, no terminator", std::string (24, 'A'), std::u32string (24, U'A') },
    };
    for (const auto& c : cases)
    {
        trv::Kit kit;
        ASSERT_LE (c.bytes.size(), sizeof (kit.name));
        // Written straight into the array to get past setKitName's filtering. Shorter names end at
        // the zeros of the new kit; the 24-byte case has no terminator, so kitName must stop at
        // the end of the array.
        std::memcpy (kit.name, c.bytes.data(), c.bytes.size());
        const juce::String text = trv::kitName (kit);
        // Compared as code points, so the expected text does not depend on how the string class
        // stores its characters.
        const std::u32string decoded (reinterpret_cast<const char32_t*> (text.toUTF32().getAddress()));
        EXPECT_TRUE (decoded == c.text) << c.what << ": got " << text;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
            << c.what;
    }
}

TEST (ProjectRecords, KitNameRoundTripsThroughSetKitName)
{
    trv::Kit kit;
    // The name takes 11 + 3 + 2 = 16 bytes, below the limit of 22, so nothing is cut and the
    // three-byte dash must come back unchanged.
    trv::setKitName (kit, "Glitch Lab \xE2\x80\x94 B");
    EXPECT_EQ (trv::kitName (kit), juce::String (juce::CharPointer_UTF8 ("Glitch Lab \xE2\x80\x94 B")));
}
