// The role icons of the rack tiles, drawn as vector shapes in the current colour.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "model/Instruments.h"

namespace trvui
{
// Draws the icon of role into area; a role outside the list draws the percussion icon.
void drawRoleIcon (juce::Graphics& g, trv::Cat role, juce::Rectangle<float> area);
} // namespace trvui
