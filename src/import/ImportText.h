#pragma once

#include <juce_core/juce_core.h>

namespace PresetImport
{
// Text of a preset file: the bytes up to the first zero byte, read as UTF-8 when they are valid
// UTF-8 and as Latin-1 otherwise (older presets carry accented names in their platform's encoding).
juce::String textFromBytes (const void* data, size_t size);

// A file's text shown as a name or inside a note: at most `maxCharacters` characters, the rest cut.
juce::String cutText (const juce::String& text, int maxCharacters);

// The longest preset name an import keeps, and the longest piece of a file's text in a note.
constexpr int maxImportNameLength = 256;
constexpr int maxNoteTextLength = 64;
} // namespace PresetImport
