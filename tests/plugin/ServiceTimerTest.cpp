// The service timer's MIDI step and host-knob queue: linked controllers and notes arrive through
// processBlock and the engine's ring, as from a host, and act on the engine and the parameters.
#include <gtest/gtest.h>

#include "MidiRig.h"
#include "model/Instruments.h"
#include "plugin/DrumProcessor.h"

#include <array>
#include <functional>

namespace
{
using trv::MidiMap;

// What the host sees of parameter changes: values and gesture starts and ends, in order.
class HostView : public juce::AudioProcessorListener
{
public:
    // Gesture events carry no value of their own and store 0, so value means something only when
    // what is 'v'.
    struct Event
    {
        char what; // 'b' gesture begins, 'v' value, 'e' gesture ends
        int index;
        float value;
    };

    // Listening starts here, so parameter writes made before construction are not in events. The
    // processor must outlive this object, because the destructor unregisters through the
    // reference.
    explicit HostView (TarvikProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostView() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ 'v', index, value });
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'b', index, 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'e', index, 0.0f });
    }
    // The listener interface declares this as pure virtual, so it needs a body even though no test
    // looks at these changes.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int count (char what, int index) const
    {
        return (int) std::count_if (events.begin(), events.end(),
                                    [&] (const Event& e) { return e.what == what && e.index == index; });
    }

    // Kept public so tests can check the exact order and the total, and clear the list between
    // ticks.
    std::vector<Event> events;

private:
    TarvikProcessor& processor;
};

int hostIndex (juce::RangedAudioParameter* p) { return p->getParameterIndex(); }

// The reverse of hostIndex. The cast result is used unchecked, so index must belong to a parameter
// that carries an ID.
juce::String idOf (int index, TarvikProcessor& p)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getParameters()[index])->paramID;
}

// The engine commands a button can change.
struct Commands
{
    // playMask holds one bit per track: track 1 is 1 and track 8 is 1 << 7 = 128. The track and
    // pattern numbers count from 0.
    int playMask, selTrack, fillReq, curPattern, queuedPattern;
    bool playing, recording, stopVoices;
    std::array<bool, 8> muted;

    // Compares every field, including all eight mutes, so a button that also changes something it
    // should not fails its case.
    bool operator== (const Commands&) const = default;
};

Commands commandsOf (TarvikProcessor& p)
{
    // The values are matched to the fields by position, so this order must follow the declaration
    // order in Commands. The final {} starts all mutes as false.
    Commands c { p.engine.playMask.load(), p.engine.selTrack.load(), p.engine.fillReq.load(),
                 p.engine.curPattern.load(), p.engine.queuedPattern.load(), p.engine.playing.load(),
                 p.engine.recording.load(), p.engine.stopVoices.load(), {} };
    // Mutes are parameters, not engine commands, so they are read from their raw values and count
    // as on above 0.5. The sum mute1 + t needs the eight mute parameters to be consecutive.
    for (int t = 0; t < 8; ++t)
        c.muted[(size_t) t] = p.globalRaw[trv::GlobalParam::mute1 + t]->load() > 0.5f;
    return c;
}
} // namespace

// Each case takes a snapshot after its setup, edits that copy into what the presses should
// produce, sends them, and compares the whole snapshot. Fields a case does not mention are thereby
// checked to stay as they were.
TEST (ServiceTimer, EveryButtonAction)
{
    struct Press { int kind; int value; }; // kind 0: controller 20, 1: note 70
    // The indices count from 0, and a mutedTrack of -1 mutes nothing during setup.
    struct Setup { int selTrack = 0; int curPattern = 0; bool playing = false; int mutedTrack = -1; };
    struct Case
    {
        const char* name;
        int target;
        Setup setup;
        std::vector<Press> presses;
        // Edits the snapshot taken before the presses. An empty body therefore states that the
        // presses must change nothing.
        std::function<void (Commands&)> change;
    };
    const std::vector<Press> knob { { 0, 127 } };
    // In the codes from 4000, 4100 and 4200 the last digits give the track, counted from 0: 4007
    // plays track 8, 4103 selects index 3 and 4202 toggles mute index 2. The codes from 4300 are
    // single buttons.
    const Case cases[] = {
        { "play track 1", 4000, {}, knob, [] (Commands& c) { c.playMask = 1; } },
        { "play track 8", 4007, {}, knob, [] (Commands& c) { c.playMask = 128; } },
        { "select track 4", 4103, {}, knob, [] (Commands& c) { c.selTrack = 3; } },
        { "mute track 3", 4202, {}, knob, [] (Commands& c) { c.muted[2] = true; } },
        { "unmute track 3", 4202, { .mutedTrack = 2 }, knob, [] (Commands& c) { c.muted[2] = false; } },
        { "PLAY starts", 4300, {}, knob, [] (Commands& c) { c.playing = true; } },
        { "PLAY stops and releases the voices", 4300, { .playing = true }, knob,
          [] (Commands& c) { c.playing = false, c.stopVoices = true; } },
        { "PLAY pressed and released toggles once", 4300, {}, { { 0, 127 }, { 0, 0 } },
          [] (Commands& c) { c.playing = true; } },
        { "a value of 63 presses nothing, 64 does", 4300, {}, { { 0, 63 } }, [] (Commands&) {} },
        { "a value of 64 presses", 4300, {}, { { 0, 64 } }, [] (Commands& c) { c.playing = true; } },
        { "a note toggles PLAY on every note-on", 4300, {}, { { 1, 100 }, { 1, 1 } },
          [] (Commands& c) { c.stopVoices = true; } },
        { "REC", 4301, {}, knob, [] (Commands& c) { c.recording = true; } },
        { "FILL", 4302, {}, knob, [] (Commands& c) { c.fillReq = 1; } },
        { "previous track", 4303, { .selTrack = 3 }, knob, [] (Commands& c) { c.selTrack = 2; } },
        { "previous track on track 1", 4303, {}, knob, [] (Commands&) {} },
        { "next track", 4304, { .selTrack = 3 }, knob, [] (Commands& c) { c.selTrack = 4; } },
        { "next track on track 8", 4304, { .selTrack = 7 }, knob, [] (Commands&) {} },
        { "previous pattern", 4305, { .curPattern = 5 }, knob, [] (Commands& c) { c.curPattern = 4; } },
        { "previous pattern from 1", 4305, { .curPattern = 1 }, knob, [] (Commands& c) { c.curPattern = 0; } },
        { "previous pattern at 0", 4305, {}, knob, [] (Commands&) {} },
        { "next pattern", 4306, { .curPattern = 5 }, knob, [] (Commands& c) { c.curPattern = 6; } },
        { "next pattern at 63", 4306, { .curPattern = 63 }, knob, [] (Commands&) {} },
        { "previous pattern while running only queues", 4305, { .curPattern = 5, .playing = true }, knob,
          [] (Commands& c) { c.queuedPattern = 4; } },
        { "next pattern while running only queues", 4306, { .curPattern = 63, .playing = true }, knob,
          [] (Commands& c) { c.queuedPattern = 63; } },
        { "a code that names nothing", 4399, {}, knob, [] (Commands&) {} },
        { "a code past the parameters", 1036, {}, knob, [] (Commands&) {} },
    };
    for (const auto& c : cases)
    {
        // A new rig for each case, so a transport state, queued pattern or mute left by one case
        // cannot reach the next.
        MidiRig rig;
        auto& e = rig.p.engine;
        e.selTrack.store (c.setup.selTrack);
        e.curPattern.store (c.setup.curPattern);
        e.playing.store (c.setup.playing);
        if (c.setup.mutedTrack >= 0)
            rig.p.globalParams[trv::GlobalParam::mute1 + c.setup.mutedTrack]->setValueNotifyingHost (1.0f);
        // The controller and the note are both linked to the same target, so the kind of each
        // press alone decides which route is tested.
        rig.p.midiMap.cc[20].store (c.target);
        rig.p.midiMap.note[70].store (c.target);
        rig.tick(); // the engine takes up the transport state before the presses arrive
        // Pattern steps act differently while running, so a case whose transport state was not
        // taken up would test the wrong path. A failure here ends the whole test, not just this
        // case.
        ASSERT_EQ (e.running.load(), c.setup.playing) << c.name;

        // Taken after the setup tick, so whatever that tick changed belongs to the baseline. For
        // the running case at pattern 5, expected keeps curPattern 5 and only queuedPattern
        // becomes 4.
        auto expected = commandsOf (rig.p);
        c.change (expected);
        // All presses go in before the one tick that follows. Two note-ons on PLAY start and then
        // stop, so playing ends as false, as it began, and only stopVoices differs.
        for (const auto& press : c.presses)
            press.kind == 0 ? rig.cc (20, press.value) : rig.noteOn (70, press.value);
        rig.tick();
        EXPECT_EQ (commandsOf (rig.p), expected) << c.name;
    }
}

TEST (ServiceTimer, ContinuousTargetsWriteTheSnappedPlainValueInOneGesture)
{
    // The limits come from the parameter definitions, so the expected values follow when a range
    // is changed there.
    const auto& swingDef = trv::globalDef (trv::GlobalParam::swing);
    const auto& decayDef = trv::trackDef (trv::TrackParam::decay);
    const auto& cutoffDef = trv::trackDef (trv::TrackParam::cutoff);
    // track and k name the parameter that must move: track -1 picks the global list, otherwise k
    // is looked up in that track's list, counted from 0.
    struct Case { const char* name; int target; int selTrack; int value; int track; int k; float expected; };
    // A code from 2000 holds the track in its hundreds digit and the parameter in the last two:
    // 2206 is track index 2, parameter 6. Codes from 1000 use the selected track instead, so 1006
    // with selTrack 5 reaches the same parameter on index 5. A selTrack of 12 must end up at index
    // 7.
    const Case cases[] = {
        { "swing at 0", 3003, 0, 0, -1, trv::GlobalParam::swing, swingDef.min },
        { "swing at 127", 3003, 0, 127, -1, trv::GlobalParam::swing, swingDef.max },
        { "mute 8 as a fader", 3052, 0, 127, -1, trv::GlobalParam::mute8, 1.0f },
        { "track 3 decay", 2206, 0, 127, 2, trv::TrackParam::decay, decayDef.max },
        { "selected track 6 decay", 1006, 5, 0, 5, trv::TrackParam::decay, decayDef.min },
        { "selected track, clamped to 8", 1023, 12, 127, 7, trv::TrackParam::cutoff, cutoffDef.max },
    };
    for (const auto& c : cases)
    {
        MidiRig rig;
        rig.p.engine.selTrack.store (c.selTrack);
        rig.p.midiMap.cc[20].store (c.target);
        auto* param = c.track < 0 ? rig.p.globalParams[c.k] : rig.p.trackParams[c.track][c.k];
        param->setValueNotifyingHost (0.5f); // away from both ends, so every case moves it
        // Attached after the write above, so events holds only what the controller message causes.
        HostView host (rig.p);
        rig.cc (20, c.value);
        rig.tick();
        // getValue is normalised to 0..1, so it is converted back to the plain range before it is
        // compared with the definition's limits.
        EXPECT_NEAR (param->convertFrom0to1 (param->getValue()), c.expected, 1.0e-4f) << c.name;
        const int i = hostIndex (param);
        EXPECT_EQ (host.count ('b', i), 1) << c.name;
        EXPECT_EQ (host.count ('v', i), 1) << c.name;
        EXPECT_EQ (host.count ('e', i), 1) << c.name;
        // One begin, one value and one end make three, so a total of 3 rules out events on any
        // other parameter.
        EXPECT_EQ (host.events.size(), 3u) << c.name << ": nothing else is written";
    }
}

TEST (ServiceTimer, SwingFollowsAControllerAndTheSameValueTwiceWritesOnce)
{
    MidiRig rig;
    auto* swing = rig.p.globalParams[trv::GlobalParam::swing];
    rig.p.midiMap.cc[20].store (3003);
    // One view spans both ticks, so the counts of 1 below show that the second message, which
    // matches the value already held, opens no gesture either.
    HostView host (rig.p);
    rig.cc (20, 64);
    rig.tick();
    rig.cc (20, 64);
    rig.tick();
    EXPECT_FLOAT_EQ (rig.p.globalRaw[trv::GlobalParam::swing]->load(), swing->convertFrom0to1 (64.0f / 127.0f));
    EXPECT_EQ (host.count ('v', hostIndex (swing)), 1);
    EXPECT_EQ (host.count ('b', hostIndex (swing)), 1);
}

TEST (ServiceTimer, UnusedCodesInTheParameterRangesWriteNothing)
{
    // 3053 is one past mute 8 at 3052, and 2800 would be track index 8, one past the last track.
    // The others lie in gaps of the 1000 and 2000 ranges.
    for (const int target : { 2036, 2099, 2800, 3053, 1500 })
    {
        MidiRig rig;
        rig.p.midiMap.cc[20].store (target);
        HostView host (rig.p);
        rig.cc (20, 127);
        rig.tick();
        EXPECT_TRUE (host.events.empty()) << target;
    }
}

TEST (ServiceTimer, AnInstrumentControllerReselectsOnEveryMessage)
{
    // track is the index that must change: 1000 follows selTrack, while 2100 stays on index 1
    // although index 5 is selected.
    struct Case { int target; int selTrack; int value; int track; };
    const Case cases[] = { { 1000, 2, 127, 2 }, { 1000, 0, 64, 0 }, { 2100, 5, 0, 1 } };
    for (const auto& c : cases)
    {
        MidiRig rig;
        rig.p.engine.selTrack.store (c.selTrack);
        rig.p.midiMap.cc[20].store (c.target);
        // Spreads 0..127 over the instrument list: 0 gives the first, 127 the last,
        // kNumInstruments - 1, and values between round to the nearest.
        const int index = (int) std::lround (c.value / 127.0 * (trv::kNumInstruments - 1));
        // The second round sends a value the instrument parameter already holds. If it were
        // skipped as unchanged, as for swing, the macro would stay at 0.93.
        for (int round = 0; round < 2; ++round)
        {
            // The user moved a macro in between: the same message puts the instrument's default back.
            auto* macro = rig.p.trackParams[c.track][trv::TrackParam::a];
            macro->setValueNotifyingHost (0.93f);
            // Cleared so that a positive hold after the tick can only come from this round.
            rig.p.engine.knobRecHold.store (0);
            rig.cc (20, c.value);
            rig.tick();
            EXPECT_EQ (rig.raw (c.track, trv::TrackParam::inst), (float) index) << c.target << " round " << round;
            EXPECT_FLOAT_EQ (rig.raw (c.track, trv::TrackParam::a), trv::instrument (index).macros[0].def)
                << c.target << " round " << round;
            EXPECT_GT (rig.p.engine.knobRecHold.load(), 0) << "the instrument's own writes are not recorded";
        }
    }
}

TEST (ServiceTimer, ABurstOfControllerMessagesIsHandledInOneTick)
{
    MidiRig rig;
    auto* swing = rig.p.globalParams[trv::GlobalParam::swing];
    rig.p.midiMap.cc[20].store (3003);
    HostView host (rig.p);
    // The values run 1 to 127, then 0, then 1 to 72. Neighbours always differ, so no message
    // repeats the value just before it.
    for (int i = 1; i <= 200; ++i)
        rig.cc (20, i % 128);
    // 200 messages are 3 * 64 + 8, so this single tick has to go on to a fourth batch.
    rig.tick();
    EXPECT_EQ (host.count ('v', hostIndex (swing)), 200) << "more than three batches of 64";
    EXPECT_FLOAT_EQ (rig.p.globalRaw[trv::GlobalParam::swing]->load(), swing->convertFrom0to1 (72.0f / 127.0f));
    // Equal indices mean the ring is empty, so nothing is left over for a later tick.
    EXPECT_EQ (rig.p.engine.midiFifo.readIndex.load(), rig.p.engine.midiFifo.writeIndex.load());
}

TEST (ServiceTimer, EightyKnobsAreHandedToTheHostOnePerTick)
{
    MidiRig rig;
    std::vector<juce::String> expectedIds;
    // Eight tracks with eight knobs give 64 entries; the eight globals bring them to 72 and the
    // eight mutes to 80. The order matters, since each tick is compared with the entry at its own
    // position.
    for (int t = 1; t <= 8; ++t)
        for (const char* id : { "a", "b", "c", "pitch", "decay", "fx1", "fx2", "vol" })
            expectedIds.push_back ("t" + juce::String (t) + "_" + id);
    for (const char* id : { "xy", "master", "tempo", "swing", "fillamt", "prob", "fx1ret", "fx2ret" })
        expectedIds.push_back (id);
    for (int t = 1; t <= 8; ++t)
        expectedIds.push_back ("mute" + juce::String (t));
    ASSERT_EQ (expectedIds.size(), 80u);

    // Edge values: exactly the middle moves down, the bottom up and the top down.
    rig.p.trackParams[0][trv::TrackParam::a]->setValueNotifyingHost (0.5f);
    rig.p.trackParams[0][trv::TrackParam::b]->setValueNotifyingHost (0.0f);
    rig.p.trackParams[0][trv::TrackParam::c]->setValueNotifyingHost (1.0f);
    rig.p.sendMainKnobsToHost();
    rig.p.sendMainKnobsToHost(); // a second call starts over, it does not add
    // Also protects the loop below, which calls front() on the queue in each of its 80 passes.
    ASSERT_EQ (rig.p.knobQueue.size(), 80u);

    HostView host (rig.p);
    for (int tick = 0; tick < 80; ++tick)
    {
        host.events.clear();
        rig.p.engine.knobRecHold.store (0);
        // Read before the timer runs, because the tick moves the queue on to the next knob.
        const int index = hostIndex (rig.p.knobQueue.front());
        auto* param = rig.p.getParameters()[index];
        const float x = param->getValue();
        rig.p.timerCallback();

        EXPECT_EQ (idOf (index, rig.p), expectedIds[(size_t) tick]) << "tick " << tick;
        ASSERT_EQ (host.events.size(), 4u) << "tick " << tick;
        // The nudge points towards the middle, so it stays inside 0..1: 0.0 goes to 0.002, 1.0 to
        // 0.998, and 0.5 counts as the upper half and goes to 0.498.
        const float nudged = x < 0.5f ? x + 0.002f : x - 0.002f;
        // Written out without using x, so the first three ticks also fail if a parameter did not
        // hold the edge value set above.
        static const float edgeNudges[] = { 0.5f - 0.002f, 0.0f + 0.002f, 1.0f - 0.002f };
        if (tick < 3)
        {
            EXPECT_EQ (host.events[1].value, edgeNudges[tick]) << "track 1's macros at the middle and the ends";
        }
        EXPECT_EQ (host.events[0].what, 'b');
        EXPECT_EQ (host.events[1].what, 'v');
        EXPECT_EQ (host.events[1].value, nudged) << "tick " << tick;
        EXPECT_EQ (host.events[2].what, 'v');
        EXPECT_EQ (host.events[2].value, x) << "tick " << tick;
        EXPECT_EQ (host.events[3].what, 'e');
        for (const auto& e : host.events)
            EXPECT_EQ (e.index, index);
        EXPECT_EQ (param->getValue(), x) << "back at its old value, tick " << tick;
        EXPECT_EQ (rig.p.engine.knobRecHold.load(), 8);
        // The message must appear with the last knob, at tick 79, and not before.
        EXPECT_EQ (rig.texts.size(), tick == 79 ? 1u : 0u) << "tick " << tick;
    }
    EXPECT_EQ (rig.texts.at (0), "Sent 80 knobs to the host. In Live: right-click the plug-in's title bar > Save as "
                                 "Default Configuration.");
    host.events.clear();
    rig.p.timerCallback();
    EXPECT_TRUE (host.events.empty()) << "the 81st tick sends nothing";
}
