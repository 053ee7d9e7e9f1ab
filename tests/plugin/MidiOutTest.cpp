// With "MIDI Out" on, every hit of the default pattern leaves the processor as a note at its sample.
#include <gtest/gtest.h>

#include "model/Names.h"
#include "plugin/FakeHost.h"

#include <algorithm>
#include <iterator>
#include <tuple>

namespace
{
struct Note
{
    juce::int64 sample;
    bool on;
    int channel;
    int number;
    int velocity;

    auto key() const { return std::make_tuple (sample, on, channel, number, velocity); }
    bool operator< (const Note& other) const { return key() < other.key(); }
    bool operator== (const Note& other) const { return key() == other.key(); }
};

std::ostream& operator<< (std::ostream& os, const Note& n)
{
    return os << (n.on ? "on " : "off ") << n.number << " ch " << n.channel << " vel " << n.velocity << " @ " << n.sample;
}

// The engine's chance generator: xorshift32 from its fixed seed, one draw per chance roll.
struct ChanceDraws
{
    uint32_t state = 0xF0E6E5;
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) state * 0x1p-32f;
    }
};

bool conditionHolds (int cond, int pass, bool prevCond)
{
    switch (cond)
    {
        case 1: return false; // "Fill": no fill is playing
        case 3: return pass == 0;
        case 4: return pass > 0;
        case 5: return prevCond;
        case 6: return ! prevCond;
        case 7: case 8: return pass % 2 == cond - 7;
        case 9: case 10: case 11: return pass % 3 == cond - 9;
        case 12: case 13: case 14: case 15: return pass % 4 == cond - 12;
        case 16: return pass % 8 == 0;
        case 17: return pass % 8 == 7;
        default: return true; // "Always", "Not Fill" and values above the list
    }
}

// The notes a pattern sends while the host plays from beat 0: one note-on per hit at the sample
// where its tick starts, and its note-off 60 ms plus one call later. The clock cuts its segments at
// every pattern end, so a tick that starts a pass plays at the first sample at or after its beat.
std::vector<Note> scheduleOf (const trv::Pattern& pattern, double rate, double bpm, int callLength, juce::int64 total)
{
    const double samplesPerBeat = rate * 60.0 / bpm;
    const double passBeats = juce::jmax ((int) pattern.length, 1) * 0.25;
    const int noteLength = (int) (rate * 0.06);
    std::vector<Note> notes;
    ChanceDraws draws;
    int drawingTracks = 0;
    for (int t = 0; t < trv::kNumTracks; ++t)
    {
        const auto& seq = pattern.tracks[t];
        const int len = juce::jlimit (1, 64, (int) seq.length);
        // Chance draws interleave across tracks by segment; with one drawing track they run in tick order.
        bool rolls = false;
        for (int s = 0; s < len; ++s)
            rolls |= seq.steps[s].on && seq.steps[s].chance < 100;
        drawingTracks += rolls ? 1 : 0;
        EXPECT_EQ (seq.playMode, 0) << "the derivation covers the forward order only";

        const double tickBeats = 0.25 / trv::Names::speedMul[juce::jmin ((int) seq.speed, 8)];
        bool prevCond = true;
        juce::int64 lastOff = -1;
        for (int k = 0; k * tickBeats * samplesPerBeat < (double) total; ++k)
        {
            const auto& step = seq.steps[k % len];
            if (! step.on)
                continue;
            const bool held = conditionHolds (step.cond, k / len, prevCond);
            const bool drawn = held && step.chance < 100; // global chance is 1
            const bool fires = held && (! drawn || (float) step.chance > 100.0f * draws.next());
            // "Always", "Prev" and "Not Prev" only pass their result on when they rolled the dice.
            const bool onlyWhenDrawn = step.cond == 0 || step.cond == 5 || step.cond == 6;
            if (drawn || ! onlyWhenDrawn)
                prevCond = fires;
            if (! fires)
                continue;
            EXPECT_LE (step.repeats, 1) << "the derivation covers single hits only";
            EXPECT_EQ (step.micro, 0) << "the derivation covers steps without micro timing";
            const double beat = k * tickBeats;
            const double at = beat * samplesPerBeat;
            const auto on = (juce::int64) (std::fmod (beat, passBeats) == 0.0 ? std::ceil (at - 1e-6) : std::floor (at + 1e-6));
            const auto off = on + callLength + noteLength - 1;
            EXPECT_GT (on, lastOff) << "a hit before the previous note-off is outside this derivation";
            lastOff = off;
            notes.push_back ({ on, true, 1, 36 + t, step.vel });
            if (off < total)
                notes.push_back ({ off, false, 1, 36 + t, 0 });
        }
    }
    EXPECT_LE (drawingTracks, 1);
    std::sort (notes.begin(), notes.end());
    return notes;
}
} // namespace

// Host blocks beyond the prepared size reach the engine as several calls; their notes arrive all the same.
TEST (MidiOut, DefaultPatternSendsOneNotePerHitAtItsSampleWithItsNoteOff)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr double rate = 48000.0;
    struct Case
    {
        int preparedBlock;
        int hostBlock;
        int engineCall; // what one engine call renders: the host block, cut at the sub-block limit
    };
    const Case cases[] = { { 512, 512, 512 }, { 1, 1, 1 }, { 1000, 1000, 1000 }, { 2048, 2048, 2048 }, { 512, 4096, 2048 } };
    for (const auto& c : cases)
    {
        TarvikProcessor processor;
        FakeHost host (processor, rate, c.hostBlock);
        host.prepare (c.preparedBlock);
        processor.globalParams[trv::GlobalParam::midiout]->setValueNotifyingHost (1.0f);
        ASSERT_EQ (processor.globalRaw[trv::GlobalParam::swing]->load(), 0.0f);

        // Four bars and a beat, in whole host blocks.
        const auto total = (juce::int64) (17.0 * 60.0 / host.head.bpm * rate) / c.hostBlock * c.hostBlock;
        std::vector<Note> sent;
        while (host.samplePos < total)
        {
            const auto start = host.samplePos;
            host.block (c.hostBlock);
            for (const auto m : host.midi)
            {
                const auto msg = m.getMessage();
                ASSERT_TRUE (msg.isNoteOnOrOff()) << msg.getDescription();
                sent.push_back ({ start + m.samplePosition, msg.isNoteOn(), msg.getChannel(), msg.getNoteNumber(),
                                  msg.isNoteOn() ? (int) msg.getVelocity() : 0 });
            }
            host.midi.clear();
        }
        std::sort (sent.begin(), sent.end());
        const auto expected = scheduleOf (processor.project->patterns[0], rate, host.head.bpm, c.engineCall, total);
        ASSERT_GT (expected.size(), 40u);
        std::vector<Note> missing, extra;
        std::set_difference (expected.begin(), expected.end(), sent.begin(), sent.end(), std::back_inserter (missing));
        std::set_difference (sent.begin(), sent.end(), expected.begin(), expected.end(), std::back_inserter (extra));
        EXPECT_TRUE (missing.empty() && extra.empty())
            << "host blocks of " << c.hostBlock << " prepared for " << c.preparedBlock << "\n  missing: "
            << ::testing::PrintToString (missing) << "\n  unexpected: " << ::testing::PrintToString (extra);
    }
}
