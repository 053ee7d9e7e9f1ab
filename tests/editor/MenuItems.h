// A popup menu as text, one entry an item: "id text", with " (off)" when disabled; "# text" for a
// section header and "---" for a separator.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

inline juce::StringArray menuItems (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            items.add ("---");
        else if (item.isSectionHeader)
            items.add ("# " + item.text);
        else
            items.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)"));
    }
    return items;
}
