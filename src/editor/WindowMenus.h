#pragma once

// The window's popup menus. A menu window has no parent to take the look from: shown without its
// owner's look it would draw in the framework's default.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace WindowMenus
{
// Shows the menu in the look of the component it belongs to.
inline void show (juce::PopupMenu menu, const juce::Component& owner, const juce::PopupMenu::Options& options,
                  std::function<void (int)> onResult)
{
    menu.setLookAndFeel (&owner.getLookAndFeel());
    menu.showMenuAsync (options, std::move (onResult));
}
} // namespace WindowMenus
