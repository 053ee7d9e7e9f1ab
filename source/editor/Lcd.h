// The display strip: pattern, kit and tempo on the left, the message of the moment on the right.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "editor/Refreshable.h"

namespace trvui
{
class Ctx;

class Lcd : public juce::Component, public Refreshable
{
public:
    // The millisecond counter that value messages and toasts are stamped with; tests pass their own.
    using Clock = std::function<juce::uint32()>;
    static juce::uint32 systemClock() { return juce::Time::getMillisecondCounter(); }

    explicit Lcd (Ctx& ctx, Clock clock = systemClock);

    void refresh() override;
    void paint (juce::Graphics& g) override;

    // What the display draws now.
    const juce::String& statusText() const noexcept { return status; }
    const juce::String& messageText() const noexcept { return message; }
    bool isStepTinted() const noexcept { return stepTint; }

private:
    juce::String buildStatus() const;
    juce::String buildMessage (juce::uint32 now, bool& isValue) const;

    Ctx& ctx;
    Clock clock;
    juce::String status;
    juce::String message;
    bool stepTint = false;
};
} // namespace trvui
