#include "import/ImportedSources.h"

#include "library/LibraryScan.h"
#include "library/PresetIndexFile.h"
#include "library/PresetTextScan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace PresetImport
{
namespace
{
std::uint64_t hashNumber (std::uint64_t value, std::uint64_t basis)
{
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = (std::uint8_t) (value >> (8 * i));
    return PresetIndexFile::fnv1a64 (bytes, sizeof bytes, basis);
}

bool parseMark (std::string_view text, std::uint64_t& mark)
{
    if (text.size() != 16)
        return false;
    mark = 0;
    for (const char c : text)
    {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        mark = (mark << 4) | (std::uint64_t) digit;
    }
    return true;
}

bool readMark (const juce::File& file, juce::MemoryBlock& head, std::uint64_t& mark)
{
    // The mark stands among the root's attributes, after the name and the notes: the head of the
    // file holds it, up to a bound past which a root tag is no import's.
    constexpr int64_t mostBytes = 65536;
    if (! LibraryScan::loadPrefix (file, head, mostBytes))
        return false;
    const auto tag = PresetTextScan::rootStartTag ({ static_cast<const char*> (head.getData()), head.getSize() });
    return ! tag.empty() && parseMark (PresetTextScan::attributeValue (tag, importSourceAttribute), mark);
}
} // namespace

std::uint64_t hashText (const juce::String& text, std::uint64_t basis)
{
    const char* utf8 = text.toRawUTF8();
    // The zero byte ends each text, so "ab" + "c" and "a" + "bc" hash apart.
    return PresetIndexFile::fnv1a64 (reinterpret_cast<const std::uint8_t*> (utf8), std::strlen (utf8) + 1, basis);
}

std::uint64_t sourceFileKey (const juce::String& fileName, const juce::String& bank, const juce::MemoryBlock& bytes)
{
    auto h = hashNumber ((std::uint64_t) translationVersion, PresetIndexFile::fnv1a64 (nullptr, 0));
    h = hashNumber ((std::uint64_t) bytes.getSize(), hashText (bank, hashText (fileName, h)));
    return PresetIndexFile::fnv1a64 (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize(), h);
}

std::uint64_t withSourceInput (std::uint64_t key, const juce::String& what, std::uint64_t identity)
{
    return hashNumber (identity, hashText (what, key));
}

void noteSourceInput (const juce::String& what, std::uint64_t identity)
{
    if (const auto* taker = ScopedInputTaker::current(); taker != nullptr && *taker)
        (*taker) (what, identity);
}

juce::String sourceMark (std::uint64_t fileKey, int index)
{
    std::uint8_t indexBytes[4];
    for (int i = 0; i < 4; ++i)
        indexBytes[i] = (std::uint8_t) ((std::uint32_t) index >> (8 * i));
    const auto mark = PresetIndexFile::fnv1a64 (indexBytes, sizeof indexBytes, fileKey);
    return juce::String::toHexString ((juce::int64) mark).paddedLeft ('0', 16);
}

void ImportedSources::collect (const juce::File& folder, const StopCheck& stop)
{
    marks.clear();
    juce::MemoryBlock head;
    // The library's own walk: regular files only, linked folders once, the writer's stale
    // temporaries cleared on the way.
    LibraryScan::visitPresetFiles (
        folder, [this, &stop] { return marks.size() >= maxPresets || (stop && stop()); },
        [&] (LibraryScan::FoundFile&& found)
        {
            const auto id = juce::String::fromUTF8 (found.id.data(), (int) found.id.size());
            std::uint64_t mark = 0;
            // The walk lists ".xml" presets too, which no import writes.
            if (id.endsWithIgnoreCase (".preset") && readMark (folder.getChildFile (id), head, mark))
                marks.push_back (mark);
        });
    std::sort (marks.begin(), marks.end());
}

bool ImportedSources::contains (const juce::String& mark) const
{
    std::uint64_t value = 0;
    return parseMark (mark.toRawUTF8(), value) && std::binary_search (marks.begin(), marks.end(), value);
}
} // namespace PresetImport
