// A prepared processor whose MIDI goes in through processBlock, as from a host, so the engine fills the
// ring that the service timer drains; the status texts are collected.
#pragma once

#include "FakeHost.h"
#include "TempFolders.h"

#include <vector>

struct MidiRig
{
    TempHome home;
    TarvikProcessor p;
    FakeHost host { p, 48000.0, 512 };
    std::vector<juce::String> texts;

    MidiRig()
    {
        host.head.playing = false;
        host.prepare (512);
        p.onStatus = [this] (const juce::String& text) { texts.push_back (text); };
    }

    void cc (int number, int value) { host.midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0); }
    void noteOn (int note, int velocity)
    {
        host.midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
    }
    // One host block carrying the queued MIDI, then one timer tick.
    void tick()
    {
        host.block (512);
        host.midi.clear(); // what the engine sent out is not fed back in
        p.timerCallback();
    }
    void learn (std::vector<int> targets)
    {
        p.learnQueue = std::move (targets);
        p.learnedSources.clear();
        p.engine.learn.store (true);
    }
    float raw (int t, int k) { return p.trackRaw[t][k]->load(); }
};
