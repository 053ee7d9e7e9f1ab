// The Track page's instrument, mutation and layer menus, built from the instrument table.
#include "editor/pages/TrackMenus.h"

namespace trvui
{
namespace
{
constexpr int kNumKinds = 8;

// The submenus of kinds 0 to kinds - 1, instrument j as item j + idOffset, ticked when j + idOffset
// is tickedId; a submenu is ticked with its item when tickSubmenu.
void addKindSubmenus (juce::PopupMenu& menu, int kinds, int idOffset, int tickedId, bool tickSubmenu)
{
    for (int n = 0; n < kinds; ++n)
    {
        juce::PopupMenu sub;
        bool holdsTicked = false;
        for (int j = 0; j < trv::kNumInstruments; ++j)
        {
            const auto& inst = trv::instrument (j);
            if (static_cast<int> (inst.engine) != n)
                continue;
            const bool ticked = j + idOffset == tickedId;
            holdsTicked = holdsTicked || ticked;
            sub.addItem (j + idOffset, juce::String::fromUTF8 (inst.name), true, ticked);
        }
        menu.addSubMenu (trv::engineName (static_cast<trv::Engine> (n)), sub, true, nullptr,
                         tickSubmenu && holdsTicked);
    }
}
} // namespace

void fillInstrumentMenu (juce::PopupMenu& menu, int current)
{
    addKindSubmenus (menu, kNumKinds, 1, current + 1, true);
}

void fillMutationMenu (juce::PopupMenu& menu, trv::Engine kind, int current)
{
    for (int i = 1; i <= trv::kNumMutations; ++i)
        menu.addItem (i, juce::String (i) + "  " + trv::mutationName (kind, i - 1), true, i == current + 1);
}

void fillLayerMenu (juce::PopupMenu& menu, int current)
{
    menu.addItem (1, "Off", true, current == 0);
    // An audio input is not offered as a layer.
    addKindSubmenus (menu, kNumKinds - 1, 2, current + 1, false);
}
} // namespace trvui
