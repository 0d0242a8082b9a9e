/*
 * Checks and repairs UTF-8 before it becomes a juce::String. toString and printable share one
 * scheme: a first pass lets good input through without a rebuild, otherwise the text is walked
 * sequence by sequence, whole sequences are copied and a malformed byte is replaced through
 * append. A sequence length of 0 marks such a byte, and the walk then moves on by one.
 */
#include "library/Utf8Text.h"

#include "processor/UntrustedXml.h"

#include <algorithm>
#include <cstring>

namespace Utf8Text
{
bool isEncodable (int64_t cp) noexcept
{
    return cp > 0 && cp <= 0x10ffff && ! (cp >= 0xd800 && cp <= 0xdfff);
}

// Writes whatever it is given: cp must already satisfy isEncodable, since a surrogate would come
// out as three bytes that are not valid UTF-8.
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
        // U+FFFD, the replacement used below, takes this branch and gives the bytes ef, bf, bd.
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
    // A replaced byte grows from one to three, so the spare 8 covers four replacements; beyond
    // that the string grows by itself.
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

namespace
{
    bool isControl (unsigned char c) noexcept { return c < 0x20 || c == 0x7f; }

    // U+FFFE or U+FFFF, which XML 1.0 does not allow.
    bool isNonCharacter (const unsigned char* p, size_t n) noexcept
    {
        // The length is tested first, so p[1] and p[2] are read only when the sequence has them.
        return n == 3 && p[0] == 0xef && p[1] == 0xbf && (p[2] == 0xbe || p[2] == 0xbf);
    }

    bool isPrintable (const unsigned char* p, size_t size) noexcept
    {
        for (size_t i = 0; i < size;)
        {
            const size_t n = Corvelle::utf8SequenceLength (p + i, size - i);
            if (n == 0 || (n == 1 && isControl (p[i])) || isNonCharacter (p + i, n))
                return false;
            i += n;
        }
        return true;
    }
}

juce::String printable (const juce::String& text)
{
    // The raw bytes, not the framework's character count: a string built from malformed UTF-8
    // reports a size that does not match what it holds.
    const char* data = text.toRawUTF8();
    const size_t size = std::strlen (data);
    const auto* p = reinterpret_cast<const unsigned char*> (data);
    if (isPrintable (p, size))
        return text;
    std::string clean;
    clean.reserve (size + 8);
    for (size_t i = 0; i < size;)
    {
        const size_t n = Corvelle::utf8SequenceLength (p + i, size - i);
        if (n == 0 || isNonCharacter (p + i, n))
            append (clean, 0xfffd);
        else if (n == 1 && isControl (p[i]))
            clean += ' ';
        else
            clean.append (data + i, n);
        // n is 0 for a malformed byte; without the minimum of 1 the loop would never get past it.
        i += std::max<size_t> (n, 1);
    }
    return juce::String::fromUTF8 (clean.data(), (int) clean.size());
}
}
