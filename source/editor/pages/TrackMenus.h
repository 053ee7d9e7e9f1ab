// The Track page's instrument, mutation and layer menus, built from the instrument table.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/Instruments.h"

namespace trvui
{
// One submenu per synthesis kind, each instrument as item index + 1, ticked at current.
void fillInstrumentMenu (juce::PopupMenu& menu, int current);
// The twelve mutations of kind as items 1 to 12 ("7  Cross FM"), ticked at current + 1.
void fillMutationMenu (juce::PopupMenu& menu, trv::Engine kind, int current);
// "Off" as item 1, then a submenu per kind but Input, each instrument as item index + 2; current is
// the layer value (0 off, 1 + the instrument).
void fillLayerMenu (juce::PopupMenu& menu, int current);
} // namespace trvui
