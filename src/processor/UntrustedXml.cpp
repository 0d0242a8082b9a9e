#include "processor/UntrustedXml.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace Corvelle
{
namespace
{
using Byte = unsigned char;

// Scans markup tag by tag. Positions are byte offsets; every search stays inside [0, size).
class ShapeScan
{
public:
    ShapeScan (const char* d, size_t n, const XmlBounds& b) noexcept : data (d), size (n), bounds (b) {}

    bool run() noexcept
    {
        while (pos < size)
        {
            const void* lt = std::memchr (data + pos, '<', size - pos);
            if (lt == nullptr)
                return true;
            pos = (size_t) (static_cast<const char*> (lt) - data);
            if (! tag())
                return false;
        }
        return true;
    }

private:
    bool startsWith (const char* s) const noexcept
    {
        const size_t n = std::strlen (s);
        return size - pos >= n && std::memcmp (data + pos, s, n) == 0;
    }

    // Moves past the next occurrence of s; false when there is none.
    bool skipPast (const char* s) noexcept
    {
        const size_t n = std::strlen (s);
        for (size_t i = pos; i + n <= size; ++i)
            if (std::memcmp (data + i, s, n) == 0)
            {
                pos = i + n;
                return true;
            }
        return false;
    }

    // From inside a tag to just past its '>', skipping quoted attribute values; notes "/>".
    // A '<' inside a tag, even quoted, is no XML (writers escape it) and is refused, so that
    // every '<' the parser could take for an element is counted here.
    bool skipTagBody (bool& selfClosing) noexcept
    {
        char quote = 0;
        for (; pos < size; ++pos)
        {
            const char c = data[pos];
            if (c == '<')
                return false;
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
            {
                selfClosing = data[pos - 1] == '/';
                ++pos;
                return true;
            }
        }
        return false;
    }

    bool tag() noexcept
    {
        if (startsWith ("<!--"))
            return skipPast ("-->");
        if (startsWith ("<![CDATA["))
            return skipPast ("]]>");
        // Inside an element the framework's parser skips a processing instruction as white space,
        // then steps back to it before text that follows and spins there for ever: only the
        // prolog may hold one.
        if (startsWith ("<?"))
            return depth == 0 && skipPast ("?>");
        if (startsWith ("<!"))
            return false;  // a document type: its entities could expand without bound

        bool selfClosing = false;
        if (startsWith ("</"))
        {
            pos += 2;
            return --depth >= 0 && skipTagBody (selfClosing);
        }

        ++pos;
        if (++depth > bounds.maxDepth || ++elements > bounds.maxElements)
            return false;
        if (! skipTagBody (selfClosing))
            return false;
        if (selfClosing)
            --depth;
        return true;
    }

    const char* data;
    size_t size;
    XmlBounds bounds;
    size_t pos = 0;
    int depth = 0;
    int elements = 0;
};
void clampLongExponents (juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto& text = element.getAttributeValue (i);
        const auto bounded = withBoundedExponent (text);
        if (bounded != text)
            element.setAttribute (element.getAttributeName (i), bounded);
    }
    for (auto* child : element.getChildIterator())
        clampLongExponents (*child);  // at most maxDepth deep
}
} // namespace

juce::String withBoundedExponent (const juce::String& value)
{
    auto text = value.toStdString();
    const auto digit = [&text] (size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    size_t i = 0;
    while (i < text.size() && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    for (bool point = false; i < text.size(); ++i)
    {
        if (text[i] == '.' && ! point)
            point = true;
        else if (! digit (i))
            break;
    }
    if (i >= text.size() || (text[i] != 'e' && text[i] != 'E'))
        return value;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    const size_t start = i;
    while (digit (i))
        ++i;
    if (i - start <= 6)
        return value;
    text.replace (start, i - start, "999999");
    return juce::String::fromUTF8 (text.c_str(), (int) text.size());
}

// Length of the sequence at p (1..4), or 0 when it is not a complete, shortest-form code point.
size_t utf8SequenceLength (const unsigned char* p, size_t left) noexcept
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;

    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    if (b >= 0xc2 && b <= 0xdf)
        n = 2;
    else if (b >= 0xe0 && b <= 0xef)
    {
        n = 3;
        if (b == 0xe0)
            lo = 0xa0;  // overlong below U+0800
        else if (b == 0xed)
            hi = 0x9f;  // surrogates
    }
    else if (b >= 0xf0 && b <= 0xf4)
    {
        n = 4;
        if (b == 0xf0)
            lo = 0x90;  // overlong below U+10000
        else if (b == 0xf4)
            hi = 0x8f;  // past U+10FFFF
    }
    else
        return 0;

    if (left < n || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t i = 2; i < n; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    return n;
}

bool isValidUtf8 (const char* data, size_t size) noexcept
{
    const auto* p = reinterpret_cast<const Byte*> (data);
    for (size_t i = 0; i < size;)
    {
        const size_t n = utf8SequenceLength (p + i, size - i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// A character reference must name a code point a UTF-8 string can hold: JUCE's parser writes
// whatever number it reads (zero, a surrogate, eight hex digits) into the string, and walking such
// a string reads past its end.
bool characterReferencesValid (const char* data, size_t size) noexcept
{
    for (size_t i = 0; i + 1 < size; ++i)
    {
        if (data[i] != '&' || data[i + 1] != '#')
            continue;
        size_t j = i + 2;
        const bool hex = j < size && (data[j] == 'x' || data[j] == 'X');
        j += hex ? 1 : 0;
        const size_t first = j;
        uint32_t code = 0;
        for (; j < size && data[j] != ';'; ++j)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (Byte) data[j])
                                  : (data[j] >= '0' && data[j] <= '9' ? data[j] - '0' : -1);
            if (digit < 0 || j - first >= 8)
                return false;
            code = code * (hex ? 16u : 10u) + (uint32_t) digit;
        }
        if (j == size || j == first || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i = j;
    }
    return true;
}

bool xmlShapeWithinLimits (const char* data, size_t size, const XmlBounds& bounds) noexcept
{
    return ShapeScan (data, size, bounds).run();
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* data, size_t size, const XmlBounds& bounds)
{
    if (data == nullptr || size > bounds.maxBytes)
        return nullptr;
    if (const void* zero = std::memchr (data, 0, size))
        size = (size_t) (static_cast<const char*> (zero) - data);
    if (size == 0 || ! isValidUtf8 (data, size) || ! characterReferencesValid (data, size)
        || ! xmlShapeWithinLimits (data, size, bounds))
        return nullptr;

    // Parsed from text, never from a file: the parser then has no folder to resolve outside
    // entities against.
    juce::XmlDocument document (juce::String::fromUTF8 (data, (int) size));
    auto root = document.getDocumentElement();
    if (root != nullptr)
        clampLongExponents (*root);
    return root;
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file, const XmlBounds& bounds)
{
    if (! file.existsAsFile() || file.getSize() > (juce::int64) bounds.maxBytes)
        return nullptr;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return nullptr;
    // A file that grows while it is read, or a device that never ends, stops one byte past the cap.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) bounds.maxBytes + 1);
    return parseUntrustedXml (static_cast<const char*> (bytes.getData()), bytes.getSize(), bounds);
}
} // namespace Corvelle
