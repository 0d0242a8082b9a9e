#include "library/Utf8Text.h"

#include "processor/UntrustedXml.h"

namespace Utf8Text
{
namespace
{
// Length of the well-formed sequence at p (at most `left` bytes), 0 when it is malformed.
size_t sequenceLength (const unsigned char* p, size_t left) noexcept
{
    const unsigned c = p[0];
    if (c < 0x80)
        return 1;
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    if (c >= 0xc2 && c <= 0xdf)
        n = 2;
    else if (c >= 0xe0 && c <= 0xef)
    {
        n = 3;
        if (c == 0xe0) lo = 0xa0;  // overlong
        if (c == 0xed) hi = 0x9f;  // surrogates
    }
    else if (c >= 0xf0 && c <= 0xf4)
    {
        n = 4;
        if (c == 0xf0) lo = 0x90;  // overlong
        if (c == 0xf4) hi = 0x8f;  // above U+10FFFF
    }
    else
        return 0;
    if (n > left || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t i = 2; i < n; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    return n;
}
}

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
        const size_t n = sequenceLength (p + i, size - i);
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
