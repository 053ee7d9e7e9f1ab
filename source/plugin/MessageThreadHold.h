// Keeps the message thread still while a processor is torn down on another thread, as LV2 hosts do.
#pragma once

#include <juce_events/juce_events.h>

#include <memory>

// JUCE's timers call back on the message thread without a lock that stopTimer waits on, so a processor
// deleted on a host's own thread could see its timers, or the parameter state's, run into members
// already gone. hold() parks the message thread in a message of its own; the hold ends when this object
// is destroyed, so it is declared before every member it protects.
class MessageThreadHold
{
public:
    MessageThreadHold() = default;
    ~MessageThreadHold();
    MessageThreadHold (const MessageThreadHold&) = delete;
    MessageThreadHold& operator= (const MessageThreadHold&) = delete;

    // Returns once the message thread is parked (or at once on the message thread itself, or without one).
    // A message thread that doesn't answer within the time-out is not waited for any longer.
    void hold (int timeoutMs = 1000);

private:
    struct Gate
    {
        juce::WaitableEvent parked { true }, released { true };
    };
    std::shared_ptr<Gate> gate;
};
