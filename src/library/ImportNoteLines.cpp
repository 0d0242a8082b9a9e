#include "library/ImportNoteLines.h"

#include "library/LibraryScan.h"
#include "processor/UntrustedXml.h"

namespace ImportNoteLines
{
namespace
{
constexpr size_t maxPrefixBytes = 64 * 1024;

// The root element's start tag, closed as an empty element ("<ROOT a='1'/>"), or empty when the
// prefix holds none. Declarations, comments and processing instructions before it are skipped.
std::string rootStartTag (const char* data, size_t size)
{
    const std::string text (data, size);
    size_t p = 0;
    while ((p = text.find ('<', p)) != std::string::npos)
    {
        if (text.compare (p, 4, "<!--") == 0)
        {
            const auto end = text.find ("-->", p + 4);
            if (end == std::string::npos)
                return {};
            p = end + 3;
            continue;
        }
        if (p + 1 < size && (text[p + 1] == '?' || text[p + 1] == '!'))
        {
            const auto end = text.find ('>', p);
            if (end == std::string::npos)
                return {};
            p = end + 1;
            continue;
        }
        char quote = 0;
        for (size_t q = p + 1; q < size; ++q)
        {
            const char c = text[q];
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
            {
                auto tag = text.substr (p, q - p);
                if (! tag.empty() && tag.back() == '/')
                    tag.pop_back();
                return tag + "/>";
            }
        }
        return {};
    }
    return {};
}
} // namespace

juce::StringArray split (const juce::String& importNote)
{
    juce::StringArray lines;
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
    const auto tag = rootStartTag (data, size);
    const auto root = Corvelle::parseUntrustedXml (tag.data(), tag.size());
    return root != nullptr ? split (root->getStringAttribute ("importNote")) : juce::StringArray();
}

juce::StringArray read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! LibraryScan::loadPrefix (file, bytes, (int64_t) maxPrefixBytes))
        return {};
    return readFromText (static_cast<const char*> (bytes.getData()), bytes.getSize());
}
} // namespace ImportNoteLines
