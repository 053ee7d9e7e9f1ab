// TarvikProcessor's 20 ms service timer on the message thread: linked MIDI, the host-knob queue, finished
// recordings and retired samples.
#include "plugin/DrumProcessor.h"

#include "plugin/ParamWrite.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using trv::MidiMap;

// The age test is strict, so a sample exactly 3000 ms old waits for a later tick.
constexpr unsigned int kRetireMs = 3000;
constexpr int kMidiBatch = 64;

// The caller holds the engine's lock, so no render call can start a voice or end one meanwhile.
bool anyVoicePlays (const trv::DrumEngine& engine, const trv::SampleData* sample)
{
    // Voices are matched by address. One that has ended may still hold the pointer, so only active
    // voices count as users of the sample.
    for (const auto& track : engine.tracks)
        for (const auto& voice : track.voices)
            if (voice.active && voice.sample == sample)
                return true;
    return false;
}
} // namespace

// Runs every step under the service lock that setPool also takes, so the pool and the retired list
// cannot change between steps. The lock is re-entrant, so a step may call a method that takes it
// again.
void TarvikProcessor::timerCallback()
{
    const juce::ScopedLock serviceGuard (serviceLock);
    drainMidi();
    // One knob goes out per tick, so a full queue of 80 takes about 80 x 20 ms = 1.6 s.
    sendQueuedKnob();
    takeFinishedRecording();
    // setPool stamps retired samples with this same millisecond counter, so the two can be
    // subtracted.
    freeRetiredSamples (juce::Time::getMillisecondCounter());
}

// The callback is optional: with none set, the text is dropped.
void TarvikProcessor::report (const juce::String& text)
{
    if (onStatus)
        onStatus (text);
}

// Empties the ring in batches of up to 64 entries, copying each batch out before handling it, and
// returns once a pass finds nothing to read.
void TarvikProcessor::drainMidi()
{
    auto& fifo = engine.midiFifo;
    for (;;)
    {
        uint8_t batch[kMidiBatch][3];
        int count = 0;
        // Relaxed is enough here because the read index is advanced by this function itself. The
        // write index is moved by the other side, so it is loaded with acquire before the entries
        // are copied.
        int read = fifo.readIndex.load (std::memory_order_relaxed);
        const int written = fifo.writeIndex.load (std::memory_order_acquire);
        // Equal indices mean an empty ring. The modulo wraps the index: from capacity - 1 with the
        // writer at 1, two entries are copied and read ends at 1.
        for (; count < kMidiBatch && read != written; ++count, read = (read + 1) % fifo.capacity)
            std::copy_n (engine.midiFifoData[read], 3, batch[count]);
        if (count == 0)
            return;
        // The slots go back to the engine before the entries are handled.
        fifo.readIndex.store (read, std::memory_order_release);
        for (int i = 0; i < count; ++i)
            handleMidi (batch[i][0], batch[i][1], batch[i][2]);
    }
}

// Routes one message: a waiting learn queue takes it first, otherwise the mapped target number
// decides by its range whether a parameter is driven or a button pressed.
void TarvikProcessor::handleMidi (int kind, int number, int value)
{
    if (! learnQueue.empty())
    {
        learnFrom (kind, number, value);
        return;
    }
    // Kind 0 looks in the controller map, any other kind in the note map. The mask keeps the index
    // within 0 to 127, and a target of 0 means nothing is mapped.
    const int target = (kind == 0 ? midiMap.cc : midiMap.note)[number & 127].load();
    const float v = (float) value / 127.0f;
    const int s = std::clamp (engine.selTrack.load(), 0, trv::kNumTracks - 1);
    if (target >= MidiMap::kSelTrackParam && target < MidiMap::kSelTrackParam + trv::kNumTrackParams)
    {
        driveTrackParam (s, target - MidiMap::kSelTrackParam, v);
    }
    else if (target >= MidiMap::kTrackParam && target < MidiMap::kTrackParam + 100 * trv::kNumTracks)
    {
        // Each track owns a block of 100 target numbers: kTrackParam + 305 is parameter 5 of track
        // 3. Remainders past the last parameter are ignored.
        if (target % 100 < trv::kNumTrackParams)
            driveTrackParam ((target - MidiMap::kTrackParam) / 100, target % 100, v);
    }
    else if (target >= MidiMap::kGlobalParam && target < MidiMap::kGlobalParam + trv::kNumGlobalParams)
    {
        auto& p = *globalParams[target - MidiMap::kGlobalParam];
        trv::gestureWrite (p, p.convertFrom0to1 (v));
    }
    else if (target != 0 && (kind == 1 || value > 63))
    {
        // A controller presses only above 63, so a button that sends 127 and then 0 acts once. A
        // note acts at any value.
        pressButton (target);
    }
}

void TarvikProcessor::driveTrackParam (int track, int k, float normalised)
{
    auto& p = *trackParams[track][k];
    // Converting to the plain value snaps it to the parameter's steps and skew.
    const float plain = p.convertFrom0to1 (normalised);
    // An instrument change must go through selectInstrument, which also resets the macros; a bare
    // parameter write would leave the old ones.
    if (k == trv::TrackParam::inst)
        selectInstrument (track, (int) std::lround (plain));
    else
        trv::gestureWrite (p, plain);
}

void TarvikProcessor::pressButton (int target)
{
    const int s = std::clamp (engine.selTrack.load(), 0, trv::kNumTracks - 1);
    // A running engine gets the pattern queued. A stopped one switches at once, and the queue is
    // set to -1 so that an earlier request cannot override the choice later.
    const auto stepPattern = [this] (int p) {
        if (engine.running.load())
        {
            engine.queuedPattern.store (p);
            return;
        }
        engine.curPattern.store (p);
        engine.queuedPattern.store (-1);
    };

    if (target >= MidiMap::kPlayTrack && target < MidiMap::kPlayTrack + trv::kNumTracks)
    {
        // The bit is or-ed in atomically, so presses of several tracks add up until the mask is
        // consumed: track 3 sets bit value 8.
        engine.playMask.fetch_or (1 << (target - MidiMap::kPlayTrack));
    }
    else if (target >= MidiMap::kSelectTrack && target < MidiMap::kSelectTrack + trv::kNumTracks)
    {
        engine.selTrack.store (target - MidiMap::kSelectTrack);
    }
    else if (target >= MidiMap::kMuteTrack && target < MidiMap::kMuteTrack + trv::kNumTracks)
    {
        const int g = trv::GlobalParam::mute1 + target - MidiMap::kMuteTrack;
        trv::gestureWrite (*globalParams[g], globalRaw[g]->load() > 0.5f ? 0.0f : 1.0f);
    }
    else if (target == MidiMap::kPlay)
    {
        const bool wasPlaying = engine.playing.load();
        engine.playing.store (! wasPlaying);
        // Clearing the play flag is paired with a voice stop, so sounding voices are asked to end
        // too. Starting needs no such request.
        if (wasPlaying)
            engine.stopVoices.store (true);
    }
    else if (target == MidiMap::kRec)
        engine.recording.store (! engine.recording.load());
    else if (target == MidiMap::kFill)
        engine.fillReq.store (1);
    else if (target == MidiMap::kPrevTrack)
        engine.selTrack.store (std::max (s - 1, 0));
    else if (target == MidiMap::kNextTrack)
        engine.selTrack.store (std::min (s + 1, trv::kNumTracks - 1));
    else if (target == MidiMap::kPrevPattern)
        stepPattern (std::max (engine.curPattern.load() - 1, 0));
    else if (target == MidiMap::kNextPattern)
        stepPattern (std::min (engine.curPattern.load() + 1, trv::kNumPatterns - 1));
}

// Fills the queue that the timer then empties: 8 knobs on each of 8 tracks, 8 globals and 8 mutes
// make 80.
void TarvikProcessor::sendMainKnobsToHost()
{
    using namespace trv::TrackParam;
    using namespace trv::GlobalParam;
    static constexpr int perTrack[] = { a, b, c, pitch, decay, fx1, fx2, vol };
    static constexpr int globals[] = { xy, master, tempo, swing, fillamt, prob, fx1ret, fx2ret };
    // A second call starts the list afresh instead of appending duplicates.
    knobQueue.clear();
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (const int k : perTrack)
            knobQueue.push_back (trackParams[t][k]);
    for (const int g : globals)
        knobQueue.push_back (globalParams[g]);
    for (int t = 0; t < trv::kNumTracks; ++t)
        knobQueue.push_back (globalParams[mute1 + t]);
}

void TarvikProcessor::sendQueuedKnob()
{
    if (knobQueue.empty())
        return;
    // The reference is to the parameter, not to the queue's element, so it outlives the erase on
    // the next line.
    auto& p = *knobQueue.front();
    knobQueue.erase (knobQueue.begin());
    // The writes below are the program's own: live recording must not take them for knob moves.
    engine.knobRecHold.store (8);
    // A move towards the middle and back, always: a host registers a parameter only when it moves.
    const float x = p.getValue();
    // Moving towards the middle keeps the value within 0 to 1 at both ends: 0 becomes 0.002 and 1
    // becomes 0.998.
    const float nudged = x < 0.5f ? x + 0.002f : x - 0.002f;
    p.beginChangeGesture();
    p.setValue (nudged);
    p.sendValueChangedMessageToListeners (nudged);
    p.setValue (x);
    p.sendValueChangedMessageToListeners (x);
    p.endChangeGesture();
    if (knobQueue.empty())
        report ("Sent 80 knobs to the host. In Live: right-click the plug-in's title bar > Save as Default "
                "Configuration.");
}

void TarvikProcessor::freeRetiredSamples (juce::uint32 now)
{
    if (retiredSamples.empty())
        return;
    // A host that stops calling processBlock never lets the voice stop happen, so age alone is not enough.
    // The samples are freed after the lock is left: the audio thread never waits for a free.
    std::vector<std::shared_ptr<trv::SampleData>> released;
    // Reserving before the lock is taken means push_back never allocates while the audio thread
    // may want the lock.
    released.reserve (retiredSamples.size());
    {
        const juce::SpinLock::ScopedLockType guard (engine.lock);
        // The unsigned subtraction stays right when the counter wraps: a stamp 256 ms before the
        // wrap, read 256 ms after it, gives an age of 512.
        for (auto& [stamp, sample] : retiredSamples)
            if (now - stamp > kRetireMs && ! anyVoicePlays (engine, sample.get()))
                released.push_back (std::move (sample));
    }
    // Moving a sample out left its entry null, which marks it for removal here. The last
    // references held by released go when the function returns.
    std::erase_if (retiredSamples, [] (const auto& entry) { return entry.second == nullptr; });
}
