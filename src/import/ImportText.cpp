/*
 * Turns raw file bytes into text and shortens text for display, counting characters rather than
 * bytes.
 */
#include "import/ImportText.h"

#include "processor/UntrustedXml.h"

#include <cstring>
#include <vector>

namespace PresetImport
{
juce::String textFromBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    const auto* bytes = static_cast<const unsigned char*> (data);
    // A zero in the first byte leaves size 0, not a null pointer.
    if (const void* zero = std::memchr (bytes, 0, size))
        size = (size_t) (static_cast<const unsigned char*> (zero) - bytes);
    if (Corvelle::isValidUtf8 (reinterpret_cast<const char*> (bytes), size))
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) size);

    // Latin-1 byte values equal their code points, so widening is the whole conversion: 0xE9
    // becomes U+00E9.
    std::vector<juce::juce_wchar> latin1 (bytes, bytes + size);
    latin1.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (latin1.data()));
}

juce::String cutText (const juce::String& text, int maxCharacters)
{
    // Counting characters walks the text only as far as the cut.
    auto p = text.getCharPointer();
    for (int i = 0; i < maxCharacters; ++i)
        if (p.getAndAdvance() == 0)
            return text;
    // With a limit of 3, "abc" ends exactly here and returns whole, while "abcd" becomes "abc".
    return p.isEmpty() ? text : juce::String (text.getCharPointer(), p);
}
} // namespace PresetImport
