// Popup menus of the faceplate widgets: shown asynchronously in the opening widget's look, with result
// callbacks that act only while that widget still exists (the editor may close with a menu open).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace trvui
{
template <typename Widget, typename Handler>
std::function<void (int)> whileAlive (Widget& widget, Handler handler)
{
    return [safe = juce::Component::SafePointer<Widget> (&widget), handler] (int result)
    {
        if (auto* w = safe.getComponent())
            handler (*w, result);
    };
}

inline void showMenu (juce::Component& target, juce::PopupMenu menu, std::function<void (int)> callback,
                      bool atPointer)
{
    menu.setLookAndFeel (&target.getLookAndFeel());
    const auto options = juce::PopupMenu::Options().withTargetComponent (&target);
    menu.showMenuAsync (atPointer ? options.withMousePosition() : options, std::move (callback));
}
} // namespace trvui
