#pragma once

// How texts name key shortcuts: the command key is Ctrl on Linux and Windows and ⌘ on macOS,
// where Shift is written ⇧ before it.
#include <juce_core/juce_core.h>

namespace KeyWords
{
enum class Style
{
    ctrl,
    macOS
};

#if JUCE_MAC
inline constexpr Style platformStyle = Style::macOS;
#else
inline constexpr Style platformStyle = Style::ctrl;
#endif

// The command key with key ("Ctrl+Z", "Shift+Ctrl+Z"; on macOS "⌘Z", "⇧⌘Z").
juce::String command (juce::juce_wchar key, bool withShift, Style style = platformStyle);
} // namespace KeyWords
