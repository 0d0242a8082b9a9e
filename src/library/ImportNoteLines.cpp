/*
 * Gets an import's notes from the start of a preset file: read loads a prefix, readFromText finds
 * the root's start tag and its attribute in it, and split makes the lines.
 */
#include "library/ImportNoteLines.h"

#include "library/LibraryScan.h"
#include "library/PresetTextScan.h"

namespace ImportNoteLines
{
constexpr size_t maxPrefixBytes = 64 * 1024;

juce::StringArray split (const juce::String& importNote)
{
    juce::StringArray lines;
    // For example "filter changed; ; two voices" gives "Filter changed" and "Two voices"; the
    // blank piece is dropped.
    for (auto piece : juce::StringArray::fromTokens (importNote, ";", ""))
    {
        piece = piece.trim();
        if (piece.isNotEmpty())
            lines.add (piece.substring (0, 1).toUpperCase() + piece.substring (1));
    }
    return lines;
}

juce::StringArray readFromText (const char* data, size_t size)
{
    // The start tag alone: the rest may be cut off.
    const auto tag = PresetTextScan::rootStartTag ({ data, size });
    // An empty tag means no complete start tag was found, hence no lines.
    return tag.empty() ? juce::StringArray() : split (PresetTextScan::attributeText (tag, "importNote"));
}

juce::StringArray read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! LibraryScan::loadPrefix (file, bytes, (int64_t) maxPrefixBytes))
        return {};
    return readFromText (static_cast<const char*> (bytes.getData()), bytes.getSize());
}
} // namespace ImportNoteLines
