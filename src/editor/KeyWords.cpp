/*
 * Puts the command-key prefix of the given style before the key's character; the macOS signs are
 * UTF-8 bytes, hence fromUTF8.
 */
#include "editor/KeyWords.h"

namespace KeyWords
{
juce::String command (juce::juce_wchar key, bool withShift, Style style)
{
    const auto letter = juce::String::charToString (key);
    if (style == Style::macOS)
        return juce::String::fromUTF8 (withShift ? "\xe2\x87\xa7\xe2\x8c\x98" : "\xe2\x8c\x98") + letter;
    return juce::String (withShift ? "Shift+Ctrl+" : "Ctrl+") + letter;
}
} // namespace KeyWords
