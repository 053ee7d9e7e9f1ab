// Checks the pattern record's bytes, its round trip, and how the reader clamps or rejects bad records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "model/PatternRecord.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Builds raw records byte by byte.
struct Record
{
    // The bytes collected so far. The cases take this member directly once a chain of calls is
    // complete.
    Bytes b;
    // Keeps only the low eight bits, so a negative value can be passed as its byte, 0xFB for -5.
    // Like the other builders it returns the record itself, so that calls chain in the order the
    // bytes appear.
    Record& u8 (int v) { b.push_back (static_cast<uint8_t> (v)); return *this; }
    // Appends the float's bit pattern with the lowest byte first. 0.6f has the bits 0x3F19999A and
    // so becomes 9A 99 19 3F.
    Record& f32 (float v)
    {
        uint32_t bits;
        // Copies the bits, since reading a float through an integer pointer would be undefined
        // behaviour.
        std::memcpy (&bits, &v, 4);
        // Shifting instead of copying the four bytes fixes their order whatever the byte order of
        // the machine running the test.
        for (int i = 0; i < 4; ++i)
            u8 (static_cast<int> ((bits >> (8 * i)) & 0xFF));
        return *this;
    }
    // The four-byte track header. The entry count is only announced here; the caller has to append
    // that many steps, and the malformed cases deliberately don't.
    Record& track (int length, int speed, int mode, int entries) { return u8 (length).u8 (speed).u8 (mode).u8 (entries); }
    // A track with nothing stored is just its header: length 16, speed 4, play mode 0 and no
    // entries.
    Record& defaultTracks (int count)
    {
        for (int i = 0; i < count; ++i)
            track (16, 4, 0, 0);
        return *this;
    }
    // index, on, vel, chance, cond, repeats, curve, note, micro, lock count
    Record& step (int index, int locks = 0, int on = 1, int vel = 100, int chance = 100, int cond = 0, int repeats = 1,
                  int curve = 0, int note = 0, int micro = 0)
    {
        // Always ten bytes. The lock count is the second argument for convenience but is written
        // last, directly before the locks, which the caller adds with that many calls to lock.
        return u8 (index).u8 (on).u8 (vel).u8 (chance).u8 (cond).u8 (repeats).u8 (curve).u8 (note).u8 (micro).u8 (locks);
    }
    // Five bytes per lock: the parameter number and its value as a float.
    Record& lock (int param, float value) { return u8 (param).f32 (value); }
    // Shortens the record from its end to imitate truncated input. The count must not exceed the
    // current size, or the unsigned subtraction wraps round.
    Record& cut (size_t bytesToDrop) { b.resize (b.size() - bytesToDrop); return *this; }
};

// A record with pattern length 16 whose track 0 is the given entries; tracks 1 to 7 stay default.
Record firstTrack (int entries, const std::function<void (Record&)>& body)
{
    Record r;
    // The entry count goes into the header before body runs and is not checked against what body
    // appends, so the two have to be kept in step by hand.
    r.u8 (16).track (16, 4, 0, entries);
    body (r);
    r.defaultTracks (7);
    return r;
}

// Runs the real writer into memory and returns a copy of the bytes, because the stream's buffer is
// gone once this function ends.
Bytes written (const trv::Pattern& p)
{
    juce::MemoryOutputStream out;
    trv::writePattern (p, out);
    const auto* data = static_cast<const uint8_t*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

struct ReadResult
{
    bool ok;
    trv::Pattern pattern;
    // The stream position after the read. Comparing it with the record's size shows whether the
    // reader took the whole record and stopped there, which matters when records follow one
    // another.
    juce::int64 consumed;
};

ReadResult readBack (const Bytes& bytes)
{
    // An exact-size heap copy, so that the sanitizer sees any read past the record.
    std::unique_ptr<uint8_t[]> exact (new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (! bytes.empty())
        std::memcpy (exact.get(), bytes.data(), bytes.size());
    // The false tells the stream not to make its own copy, so the reader works directly on the
    // exact-size buffer. The buffer is declared first and so outlives the stream.
    juce::MemoryInputStream in (exact.get(), bytes.size(), false);
    ReadResult result;
    result.ok = trv::readPattern (in, result.pattern);
    result.consumed = in.getPosition();
    return result;
}

// Stops at the first difference, as a shifted read would otherwise produce thousands of failures.
// The ASSERTs only leave this helper, so the caller carries on afterwards.
void expectSamePattern (const trv::Pattern& a, const trv::Pattern& b, const char* what)
{
    ASSERT_EQ (a.length, b.length) << what;
    for (int t = 0; t < trv::kNumTracks; ++t)
    {
        const auto &x = a.tracks[t], &y = b.tracks[t];
        ASSERT_TRUE (x.length == y.length && x.speed == y.speed && x.playMode == y.playMode) << what << " track " << t;
        for (int s = 0; s < trv::kNumSteps; ++s)
        {
            const auto &p = x.steps[s], &q = y.steps[s];
            ASSERT_TRUE (p.on == q.on && p.vel == q.vel && p.chance == q.chance && p.cond == q.cond
                         && p.repeats == q.repeats && p.curve == q.curve && p.lockCount == q.lockCount
                         && p.note == q.note && p.micro == q.micro)
                << what << " track " << t << " step " << s;
            // Walks every lock slot, not just the first lockCount, so leftover values in unused
            // slots count as a difference too.
            for (int l = 0; l < trv::kMaxLocks; ++l)
                ASSERT_TRUE (p.locks[l].param == q.locks[l].param && p.locks[l].value == q.locks[l].value)
                    << what << " track " << t << " step " << s << " lock " << l;
        }
    }
}
} // namespace

// Checks both directions against hand-written bytes, so a writer and reader that share the same
// mistake can't pass. An empty pattern takes 33 bytes: one for the length and four for each of the
// eight tracks.
TEST (PatternRecord, WritesTheDocumentedBytesAndReadsThemBack)
{
    struct Case
    {
        const char* what;
        std::function<void (trv::Pattern&)> edit;
        Bytes expected;
    };
    const Case cases[] = {
        { "default pattern", [] (trv::Pattern&) {}, Record().u8 (0x10).defaultTracks (8).b },
        { "step 5 on", [] (trv::Pattern& p) { p.tracks[0].steps[5].on = 1; },
          firstTrack (1, [] (Record& r) { r.u8 (0x05).u8 (0x01).u8 (0x64).u8 (0x64).u8 (0).u8 (0x01).u8 (0).u8 (0).u8 (0).u8 (0); }).b },
        { "step 5 on with a lock of parameter 9 at 0.6",
          [] (trv::Pattern& p) { p.tracks[0].steps[5].on = 1; p.tracks[0].steps[5].addLock (9, 0.6f); },
          firstTrack (1, [] (Record& r) {
              r.u8 (0x05).u8 (0x01).u8 (0x64).u8 (0x64).u8 (0).u8 (0x01).u8 (0).u8 (0).u8 (0).u8 (0x01);
              r.u8 (0x09).u8 (0x9A).u8 (0x99).u8 (0x19).u8 (0x3F);
          }).b },
        { "lock-only step is a 20-byte entry",
          [] (trv::Pattern& p) { p.tracks[0].steps[2].addLock (23, 500.0f); p.tracks[0].steps[2].addLock (5, -12.0f); },
          firstTrack (1, [] (Record& r) { r.step (2, 2, 0).lock (23, 500.0f).lock (5, -12.0f); }).b },
        { "note and micro before the lock count, as signed bytes",
          [] (trv::Pattern& p) {
              // The signed fields are stored as two's complement bytes: -5 becomes 256 - 5 = 0xFB
              // and -23 becomes 0xE9.
              auto& s = p.tracks[0].steps[0];
              s.on = 1; s.vel = 127; s.chance = 40; s.cond = 17; s.repeats = 8; s.curve = 6; s.note = -5; s.micro = -23;
          },
          firstTrack (1, [] (Record& r) { r.step (0, 0, 1, 127, 40, 17, 8, 6, 0xFB, 0xE9); }).b },
        { "steps beyond the track length are kept",
          [] (trv::Pattern& p) {
              // Steps 1 and 63 are both on while the track plays only 4 steps. Step 63 must still
              // be written, so that lengthening the track later brings it back.
              p.length = 4;
              p.tracks[7].length = 4; p.tracks[7].speed = 8; p.tracks[7].playMode = 11;
              p.tracks[7].steps[1].on = 1; p.tracks[7].steps[63].on = 1;
          },
          [] {
              // Built by hand because firstTrack can only fill track 0, and this case puts its
              // entries in the last track.
              Record r;
              r.u8 (4).defaultTracks (7).track (4, 8, 11, 2).step (1).step (63);
              return r.b;
          }() },
    };
    for (const auto& c : cases)
    {
        trv::Pattern pattern;
        c.edit (pattern);
        EXPECT_EQ (written (pattern), c.expected) << c.what;

        // Reads the expected bytes rather than the writer's output, so a fault in the writer does
        // not also show up as one in the reader.
        const auto back = readBack (c.expected);
        EXPECT_TRUE (back.ok) << c.what;
        EXPECT_EQ (back.consumed, (juce::int64) c.expected.size()) << c.what;
        expectSamePattern (back.pattern, pattern, c.what);
    }
}

TEST (PatternRecord, FullPatternsRoundTripBackToBack)
{
    // Every field at varied in-range values, every track full, then a second record behind it.
    trv::Pattern first;
    first.length = 64;
    for (int t = 0; t < trv::kNumTracks; ++t)
    {
        auto& track = first.tracks[t];
        // Gives the lengths 1, 10, 19 and so on up to 64 for track 7, which covers both ends of
        // the allowed range.
        track.length = static_cast<uint8_t> (1 + t * 9);
        track.speed = static_cast<uint8_t> (t);
        track.playMode = static_cast<uint8_t> (11 - t);
        for (int s = 0; s < trv::kNumSteps; ++s)
        {
            auto& step = track.steps[s];
            step.on = static_cast<uint8_t> ((s + t) % 3 != 0);
            step.vel = static_cast<uint8_t> ((s * 7 + t) % 128);
            step.chance = static_cast<uint8_t> (s % 101);
            step.cond = static_cast<uint8_t> (s % 18);
            step.repeats = static_cast<uint8_t> (1 + s % 8);
            step.curve = static_cast<uint8_t> (s % 7);
            // Runs from -128 to 124, so the sign has to survive the trip through a byte. Micro on
            // the next line stays within -23 to 23, the limits the reader clamps to.
            step.note = static_cast<int8_t> (s * 4 - 128);
            step.micro = static_cast<int8_t> (s % 47 - 23);
            // Gives 0 to 8 locks on the parameters 2, 6, 10 up to 30. The values must lie within
            // each parameter's range or the reader would change them; 0.375 for parameter 14, a
            // choice, also shows that fractions come back unrounded.
            for (int l = 0; l < (s + t) % 9; ++l)
                step.addLock (l * 4 + 2, 0.125f * static_cast<float> (l));
            // Happens where s + t is a multiple of 9, since then both the on flag and the lock
            // count are 0, as in step 0 of track 0.
            if (step.isEmpty())
                step = trv::Step(); // not stored, so it comes back as a default step
        }
    }
    trv::Pattern second;
    second.tracks[3].steps[9].on = 1;

    Bytes bytes = written (first);
    const Bytes tail = written (second);
    bytes.insert (bytes.end(), tail.begin(), tail.end());

    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    trv::Pattern a, b;
    ASSERT_TRUE (trv::readPattern (in, a));
    // Succeeds only if the first read ended exactly on its last byte; one byte too many or too few
    // would make this read start inside the wrong field.
    ASSERT_TRUE (trv::readPattern (in, b));
    EXPECT_TRUE (in.isExhausted());
    expectSamePattern (a, first, "first");
    expectSamePattern (b, second, "second");
}

TEST (PatternRecord, WritesOnlyTheHeldLocksOfACorruptCount)
{
    trv::Pattern pattern;
    auto& step = pattern.tracks[0].steps[0];
    step.addLock (5, 1.0f);
    // Sets a count far above the slots a step has. Trusting it would make the writer read beyond
    // the lock array.
    step.lockCount = 200;
    const Bytes bytes = written (pattern);
    // 33 bytes for the bare pattern, 10 for the step and 5 for each of the eight lock slots, 83 in
    // all.
    ASSERT_EQ (bytes.size(), 33u + 10u + 8u * 5u);
    // Byte 14 is the stored lock count: five bytes of pattern length and track header come first,
    // then nine step fields. It has to match the locks actually written, or a reader would lose
    // its place.
    EXPECT_EQ (bytes[5 + 9], 8);
}

TEST (PatternRecord, ReaderClampsOrRejectsMalformedRecords)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Supplies 65 complete entries with valid indexes, the last one reusing index 0, so the
    // rejection can only come from the announced count and not from missing data or a bad index.
    auto sixtyFourSteps = [] (int announced) {
        return firstTrack (announced, [] (Record& r) {
            for (int i = 0; i < 65; ++i)
                r.step (i % 64);
        });
    };
    using Check = std::function<void (const trv::Pattern&)>;
    const Check none = [] (const trv::Pattern&) {};
    // The return type is spelled out because a lambda would otherwise return the step by value.
    auto firstStep = [] (const trv::Pattern& p) -> const trv::Step& { return p.tracks[0].steps[0]; };

    struct Case
    {
        const char* what;
        Bytes bytes;
        bool ok;
        // Runs only for records that are accepted; rejected ones carry an empty check.
        Check check;
    };
    const Case cases[] = {
        // Rejected.
        { "track 0 announces 65 well-formed entries", sixtyFourSteps (65).b, false, none },
        { "track 5 announces 65", Record().u8 (16).defaultTracks (5).track (16, 4, 0, 65).b, false, none },
        { "track announces 255", Record().u8 (16).track (16, 4, 0, 255).b, false, none },
        { "empty input", Bytes {}, false, none },
        { "only the pattern length", Record().u8 (16).b, false, none },
        { "ends between tracks", Record().u8 (16).defaultTracks (3).b, false, none },
        { "ends inside a track header", Record().u8 (16).defaultTracks (7).u8 (16).u8 (4).b, false, none },
        { "ends after an entry that is not the last",
          Record().u8 (16).track (16, 4, 0, 2).step (0).b, false, none },
        { "ends inside a step entry", Record().u8 (16).track (16, 4, 0, 1).step (0).cut (4).b, false, none },
        { "ends inside a lock value",
          Record().u8 (16).track (16, 4, 0, 1).step (0, 1).lock (5, 1.0f).cut (2).b, false, none },
        { "ends after the lock count",
          Record().u8 (16).track (16, 4, 0, 1).step (0, 3).lock (5, 1.0f).b, false, none },
        { "ends inside the last entry of the last track",
          Record().u8 (16).defaultTracks (7).track (16, 4, 0, 1).step (3).cut (1).b, false, none },

        // Accepted, with every out-of-range field clamped.
        { "64 entries is the limit", firstTrack (64, [] (Record& r) { for (int i = 0; i < 64; ++i) r.step (i); }).b, true,
          [] (const trv::Pattern& p) { for (const auto& s : p.tracks[0].steps) ASSERT_EQ (s.on, 1); } },
        { "lengths 0 read as 1, speed and play mode at their top",
          [] { Record r; r.u8 (0).track (0, 8, 11, 0).track (65, 9, 12, 0).track (255, 255, 255, 0).track (64, 0, 0, 0).defaultTracks (4); return r.b; }(),
          true,
          [] (const trv::Pattern& p) {
              EXPECT_EQ (p.length, 1);
              // Length, speed and play mode of the first four tracks. A length of 0 rises to 1 and
              // 65 falls to 64, while speed 9 becomes 8 and mode 12 becomes 11.
              const int expected[4][3] = { { 1, 8, 11 }, { 64, 8, 11 }, { 64, 8, 11 }, { 64, 0, 0 } };
              for (int t = 0; t < 4; ++t)
                  EXPECT_TRUE (p.tracks[t].length == expected[t][0] && p.tracks[t].speed == expected[t][1]
                               && p.tracks[t].playMode == expected[t][2]) << "track " << t;
          } },
        { "pattern length 200 reads as 64", Record().u8 (200).defaultTracks (8).b, true,
          [] (const trv::Pattern& p) { EXPECT_EQ (p.length, 64); } },
        { "cond, repeats, curve and micro at their limits; on, vel, chance and note as stored",
          firstTrack (6, [] (Record& r) {
              // Mixes both rules: on 7, velocity 200 and chance 250 are kept as stored, while cond
              // 200 becomes 17, repeats 0 becomes 1 and curve 7 becomes 6. The byte 0x80 is -128,
              // kept for the note but raised to -23 for micro.
              r.step (0, 0, 7, 200, 250, 200, 0, 7, 0x80, 0x80);
              r.step (1, 0, 1, 0, 0, 17, 9, 6, 0x7F, 0x7F);
              r.step (2, 0, 1, 100, 100, 18, 8, 255, 0, 0xE9);
              r.step (3, 0, 1, 100, 100, 0, 255, 0, 0, 0x17);
              // 0xE8 is -24 and 0x18 in the next entry is 24, each one step outside the micro
              // range, so they become -23 and 23.
              r.step (4, 0, 1, 100, 100, 0, 1, 0, 0, 0xE8);
              r.step (5, 0, 1, 100, 100, 0, 1, 0, 0, 0x18);
          }).b,
          true,
          [] (const trv::Pattern& p) {
              struct Want { int on, vel, chance, cond, repeats, curve, note, micro; };
              const Want want[] = { { 7, 200, 250, 17, 1, 6, -128, -23 }, { 1, 0, 0, 17, 8, 6, 127, 23 },
                                    { 1, 100, 100, 17, 8, 6, 0, -23 },    { 1, 100, 100, 0, 8, 0, 0, 23 },
                                    { 1, 100, 100, 0, 1, 0, 0, -23 },     { 1, 100, 100, 0, 1, 0, 0, 23 } };
              for (int i = 0; i < 6; ++i)
              {
                  const auto& s = p.tracks[0].steps[i];
                  const Want& w = want[i];
                  // The unary plus in the message turns the byte-sized fields into ints; without
                  // it they would be printed as characters.
                  EXPECT_TRUE (s.on == w.on && s.vel == w.vel && s.chance == w.chance && s.cond == w.cond
                               && s.repeats == w.repeats && s.curve == w.curve && s.note == w.note && s.micro == w.micro)
                      << "step " << i << ": on " << +s.on << " vel " << +s.vel << " chance " << +s.chance << " cond "
                      << +s.cond << " repeats " << +s.repeats << " curve " << +s.curve << " note " << +s.note << " micro "
                      << +s.micro;
              }
          } },
        { "parameter 40, 36 and 255 and non-finite values are skipped, the rest kept",
          firstTrack (1, [nan, inf] (Record& r) {
              // Seven locks are announced and two survive. 36 is the first number past the last
              // track parameter, 35, and the skipped locks must still be read in full for the
              // later ones to line up.
              r.step (0, 7).lock (40, 0.5f).lock (3, 0.25f).lock (36, 0.5f).lock (4, nan).lock (255, 0.1f)
                  .lock (35, 1.0f).lock (6, -inf);
          }).b,
          true,
          [firstStep] (const trv::Pattern& p) {
              const auto& s = firstStep (p);
              ASSERT_EQ (s.lockCount, 2);
              EXPECT_TRUE (s.locks[0].param == 3 && s.locks[0].value == 0.25f);
              EXPECT_TRUE (s.locks[1].param == 35 && s.locks[1].value == 1.0f);
              EXPECT_TRUE (s.locks[2].param == 0 && s.locks[2].value == 0.0f) << "unused entries stay zero";
          } },
        { "the same parameter twice keeps the second value",
          firstTrack (1, [] (Record& r) { r.step (0, 3, 0).lock (9, 0.1f).lock (2, 0.3f).lock (9, 0.6f); }).b,
          true,
          [firstStep] (const trv::Pattern& p) {
              const auto& s = firstStep (p);
              ASSERT_EQ (s.lockCount, 2);
              EXPECT_EQ (s.on, 0) << "lock-only step";
              // The repeated parameter replaces the value in its existing slot, so 9 stays ahead
              // of 2 and the count remains 2.
              EXPECT_TRUE (s.locks[0].param == 9 && s.locks[0].value == 0.6f);
              EXPECT_TRUE (s.locks[1].param == 2 && s.locks[1].value == 0.3f);
          } },
        { "ten distinct parameters keep the first eight; a later repeat still replaces",
          firstTrack (1, [] (Record& r) {
              r.step (0, 11);
              for (int k = 0; k < 10; ++k)
                  r.lock (k + 2, 0.05f * static_cast<float> (k));
              // By now the eight slots hold parameters 2 to 9, and 10 and 11 have been dropped. A
              // repeat of 2 needs no free slot, so it must still take effect.
              r.lock (2, 0.9f);
          }).b,
          true,
          [firstStep] (const trv::Pattern& p) {
              const auto& s = firstStep (p);
              ASSERT_EQ (s.lockCount, 8);
              EXPECT_EQ (s.locks[0].value, 0.9f);
              for (int k = 0; k < 8; ++k)
                  EXPECT_EQ (s.locks[k].param, k + 2);
          } },
        { "lock values clamped into their parameter's range",
          firstTrack (1, [] (Record& r) {
              r.step (0, 8).lock (0, 1.0e30f).lock (1, -5.0f).lock (35, 3.0e9f).lock (5, 100.0f).lock (23, 5.0f)
                  .lock (12, 100.0f).lock (13, 1000.0f).lock (17, 28.5f);
          }).b,
          true,
          [firstStep] (const trv::Pattern& p) {
              const auto& s = firstStep (p);
              ASSERT_EQ (s.lockCount, 8);
              // For a choice the top is its list size minus one: 49 for 50 instruments, 63 for 64
              // sample slots. 1.0e30 and 3.0e9 don't fit an int, so these values have to be
              // limited before any conversion to one.
              const float want[8] = { 49.0f, 0.0f, 2.0f, 24.0f, 20.0f, 63.0f, 50.0f, 28.0f };
              for (int i = 0; i < 8; ++i)
                  EXPECT_EQ (s.locks[i].value, want[i]) << "lock of parameter " << +s.locks[i].param;
          } },
        { "more parameters clamped: below the range and float ranges",
          firstTrack (1, [] (Record& r) {
              r.step (0, 6).lock (18, 0.0f).lock (18, -1.0e38f).lock (26, 99.0f).lock (7, -3.0f).lock (31, -0.4f)
                  .lock (34, 4.6f);
          }).b,
          true,
          [firstStep] (const trv::Pattern& p) {
              const auto& s = firstStep (p);
              // Six locks are read but parameter 18 occurs twice, which leaves five. Both of its
              // values lie below 0.05 and end up there.
              ASSERT_EQ (s.lockCount, 5);
              const float want[5] = { 0.05f, 4.0f, -1.0f, 0.0f, 4.0f };
              for (int i = 0; i < 5; ++i)
                  EXPECT_EQ (s.locks[i].value, want[i]) << "lock of parameter " << +s.locks[i].param;
          } },
        { "step indexes 64 and 255 are read and dropped",
          firstTrack (3, [] (Record& r) { r.step (64, 1).lock (5, 1.0f); r.step (255); r.step (7); }).b,
          true,
          [] (const trv::Pattern& p) {
              // Only step 7 may be on. The dropped entry for index 64 carries a lock whose five
              // bytes must be consumed too, or the following entries would be misread.
              for (int i = 0; i < 64; ++i)
                  EXPECT_EQ (p.tracks[0].steps[i].on, i == 7 ? 1 : 0) << "step " << i;
          } },
        { "a later entry with the same index replaces the whole step",
          firstTrack (2, [] (Record& r) { r.step (4, 1, 1, 90).lock (5, 2.0f); r.step (4, 0, 1, 60, 100, 0, 2); }).b,
          true,
          [] (const trv::Pattern& p) {
              const auto& s = p.tracks[0].steps[4];
              EXPECT_TRUE (s.vel == 60 && s.repeats == 2 && s.lockCount == 0);
              // The lock from the earlier entry must be cleared out of its slot as well, not
              // merely hidden by a count of 0.
              EXPECT_TRUE (s.locks[0].param == 0 && s.locks[0].value == 0.0f);
          } },
        { "a step entry with 255 announced locks reads them all",
          firstTrack (2, [] (Record& r) {
              r.step (0, 255);
              for (int i = 0; i < 255; ++i)
                  r.lock (i % 40, 0.5f);
              r.step (1);
          }).b,
          true,
          [] (const trv::Pattern& p) {
              EXPECT_EQ (p.tracks[0].steps[0].lockCount, 8);
              EXPECT_EQ (p.tracks[0].steps[1].on, 1) << "the next entry starts after all 255 locks";
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = readBack (c.bytes);
        // An unexpected result ends the whole test, so the cases after it are not run.
        ASSERT_EQ (result.ok, c.ok);
        // After a rejected record neither the stream position nor the contents of the pattern are
        // checked, so callers can't rely on either.
        if (! c.ok)
            continue;
        EXPECT_EQ (result.consumed, (juce::int64) c.bytes.size()) << "the whole record and nothing more";
        c.check (result.pattern);
    }
}

TEST (PatternRecord, ReaderResetsThePatternFirst)
{
    trv::Pattern pattern;
    // Starts from a pattern that differs in its length, a step and a lock. The default record has
    // no step entries, so nothing in it would overwrite step 9 of track 2; the old step disappears
    // only if the reader resets the pattern itself.
    pattern.length = 3;
    pattern.tracks[2].steps[9].on = 1;
    pattern.tracks[2].steps[9].addLock (4, 0.1f);
    const Bytes bytes = Record().u8 (16).defaultTracks (8).b;
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    ASSERT_TRUE (trv::readPattern (in, pattern));
    expectSamePattern (pattern, trv::Pattern(), "after reading a default record");
}
