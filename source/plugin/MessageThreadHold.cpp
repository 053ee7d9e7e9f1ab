// MessageThreadHold: parks the message thread in a posted message until the hold is destroyed.
#include "plugin/MessageThreadHold.h"

MessageThreadHold::~MessageThreadHold()
{
    if (gate != nullptr)
        gate->released.signal();
}

void MessageThreadHold::hold (int timeoutMs)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (gate != nullptr || messages == nullptr || messages->isThisTheMessageThread())
        return;
    gate = std::make_shared<Gate>();
    // The message owns the gate too: it may run after the hold has ended, and then passes at once.
    juce::MessageManager::callAsync ([g = gate] {
        g->parked.signal();
        g->released.wait (-1);
    });
    gate->parked.wait (timeoutMs);
}
