#include "import/ImportedSources.h"

#include "library/PresetIndexFile.h"
#include "library/PresetTextScan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace PresetImport
{
namespace
{
std::uint64_t hashText (const juce::String& text, std::uint64_t basis)
{
    const char* utf8 = text.toRawUTF8();
    // The zero byte ends each text, so "ab" + "c" and "a" + "bc" hash apart.
    return PresetIndexFile::fnv1a64 (reinterpret_cast<const std::uint8_t*> (utf8), std::strlen (utf8) + 1, basis);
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

// The root element's start tag: the first tag after the declaration and any comments. The mark
// stands among its attributes, after the name and the notes, so the head of the file holds it.
std::string_view rootTag (std::string_view text)
{
    for (size_t at = text.find ('<'); at != std::string_view::npos; at = text.find ('<', at + 1))
    {
        if (at + 1 < text.size() && (text[at + 1] == '?' || text[at + 1] == '!'))
            continue;
        const size_t end = text.find ('>', at);
        return end == std::string_view::npos ? std::string_view() : text.substr (at, end - at);
    }
    return {};
}

bool readMark (const juce::File& file, std::string& head, std::uint64_t& mark)
{
    // The first block holds the root tag of nearly every preset; long notes take a second read, up
    // to a bound past which a root tag is no import's.
    constexpr size_t firstBytes = 4096, mostBytes = 65536;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    head.resize (mostBytes);
    size_t have = 0;
    for (size_t want = firstBytes; have < want; want = mostBytes)
    {
        const int read = in.read (head.data() + have, (int) (want - have));
        if (read <= 0)
            break;
        have += (size_t) read;
        if (const auto tag = rootTag (std::string_view (head.data(), have)); ! tag.empty())
            return parseMark (PresetTextScan::attributeValue (tag, importSourceAttribute), mark);
    }
    return false;
}
} // namespace

std::uint64_t sourceFileKey (const juce::String& fileName, const juce::String& bank, const juce::MemoryBlock& bytes)
{
    auto h = hashText (bank, hashText (fileName, PresetIndexFile::fnv1a64 (nullptr, 0)));
    const auto size = (std::uint64_t) bytes.getSize();
    std::uint8_t sizeBytes[8];
    for (int i = 0; i < 8; ++i)
        sizeBytes[i] = (std::uint8_t) (size >> (8 * i));
    h = PresetIndexFile::fnv1a64 (sizeBytes, sizeof sizeBytes, h);
    return PresetIndexFile::fnv1a64 (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize(), h);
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
    if (! folder.isDirectory())
        return;
    std::string head;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.preset", juce::File::findFiles,
                                                             juce::File::FollowSymlinks::no))
    {
        if (marks.size() >= maxPresets || (stop && stop()))
            break;
        std::uint64_t mark = 0;
        if (readMark (entry.getFile(), head, mark))
            marks.push_back (mark);
    }
    std::sort (marks.begin(), marks.end());
}

bool ImportedSources::contains (const juce::String& mark) const
{
    std::uint64_t value = 0;
    return parseMark (mark.toRawUTF8(), value) && std::binary_search (marks.begin(), marks.end(), value);
}
} // namespace PresetImport
