// Colours compared the way a rendered pixel can be: within a tolerance in each channel, alpha ignored.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

inline bool nearColour (juce::Colour got, juce::Colour want, int tolerance = 6)
{
    return std::abs (got.getRed() - want.getRed()) <= tolerance
           && std::abs (got.getGreen() - want.getGreen()) <= tolerance
           && std::abs (got.getBlue() - want.getBlue()) <= tolerance;
}
