#include "library/Utf8Text.h"

#include "processor/UntrustedXml.h"

namespace Utf8Text
{
bool isEncodable (int64_t cp) noexcept
{
    return cp > 0 && cp <= 0x10ffff && ! (cp >= 0xd800 && cp <= 0xdfff);
}

void append (std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += (char) cp;
    else if (cp < 0x800)
    {
        out += (char) (0xc0 | (cp >> 6));
        out += (char) (0x80 | (cp & 0x3f));
    }
    else if (cp < 0x10000)
    {
        out += (char) (0xe0 | (cp >> 12));
        out += (char) (0x80 | ((cp >> 6) & 0x3f));
        out += (char) (0x80 | (cp & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (cp >> 18));
        out += (char) (0x80 | ((cp >> 12) & 0x3f));
        out += (char) (0x80 | ((cp >> 6) & 0x3f));
        out += (char) (0x80 | (cp & 0x3f));
    }
}

juce::String toString (const char* data, size_t size)
{
    if (Corvelle::isValidUtf8 (data, size))
        return juce::String::fromUTF8 (data, (int) size);
    std::string clean;
    clean.reserve (size + 8);
    const auto* p = reinterpret_cast<const unsigned char*> (data);
    for (size_t i = 0; i < size;)
    {
        const size_t n = Corvelle::utf8SequenceLength (p + i, size - i);
        if (n == 0)
        {
            append (clean, 0xfffd);
            ++i;
            continue;
        }
        clean.append (data + i, n);
        i += n;
    }
    return juce::String::fromUTF8 (clean.data(), (int) clean.size());
}
}
