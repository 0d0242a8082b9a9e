#include "import/ImportText.h"

#include <cstring>
#include <vector>

namespace PresetImport
{
bool isValidUtf8 (const unsigned char* s, size_t size) noexcept
{
    size_t i = 0;
    while (i < size)
    {
        const unsigned c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra;
        unsigned min, cp;
        if ((c & 0xe0) == 0xc0)
            extra = 1, min = 0x80, cp = c & 0x1f;
        else if ((c & 0xf0) == 0xe0)
            extra = 2, min = 0x800, cp = c & 0x0f;
        else if ((c & 0xf8) == 0xf0)
            extra = 3, min = 0x10000, cp = c & 0x07;
        else
            return false;
        if (size - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

juce::String textFromBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (const void* zero = std::memchr (bytes, 0, size))
        size = (size_t) (static_cast<const unsigned char*> (zero) - bytes);
    if (isValidUtf8 (bytes, size))
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) size);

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
    return p.isEmpty() ? text : juce::String (text.getCharPointer(), p);
}
} // namespace PresetImport
