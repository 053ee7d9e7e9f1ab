// Shared checks of the widget tests: steps of a poll with the repaints each should cause, and colours
// compared within the rounding of a blend.
#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <utility>

struct PollStep
{
    const char* what;
    std::function<void()> change;
    int repaints;
};

// Makes each step's change, polls, and checks the repaints counted meanwhile.
inline void checkPolls (std::initializer_list<PollStep> steps, const std::function<void()>& poll, int& repaints)
{
    for (const auto& s : steps)
    {
        s.change();
        poll();
        EXPECT_EQ (std::exchange (repaints, 0), s.repaints) << s.what;
    }
}

// Same colour channels within one step (a blend may round either way).
inline bool nearColour (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1
           && std::abs (a.getBlue() - b.getBlue()) <= 1 && a.getAlpha() == b.getAlpha();
}
