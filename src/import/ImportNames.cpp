#include "import/ImportNames.h"

#include "import/ImportText.h"
#include "library/Utf8Text.h"

namespace PresetImport
{
juce::String cleanImportName (const juce::String& name)
{
    // Names arrive from JSON, CBOR, binary records and file names: each reaches a file name and an
    // XML document, so it is made printable first.
    auto s = Utf8Text::printable (name).trim();
    int digits = 0;
    while (digits < s.length() && s[digits] >= '0' && s[digits] <= '9')
        ++digits;
    if (digits >= 2 && digits + 1 < s.length() && (s[digits] == '_' || s[digits] == ' '))
        s = s.substring (digits + 1).trim();
    // A name longer than any real one is cut: the preset file, the library and the window hold it whole.
    return cutText (s, maxImportNameLength).replaceCharacter ('_', ' ');
}

bool isPlaceholderName (const juce::String& cleanedName)
{
    const auto n = cleanedName.trim();
    if (n.length() >= 3 && n.startsWithChar ('-') && n.endsWithChar ('-'))
        return true;

    if (n.startsWithIgnoreCase ("init"))
    {
        const auto rest = n.substring (4).trim().removeCharacters ("()").trim();
        if (rest.isEmpty() || rest.containsOnly ("0123456789"))
            return true;
    }

    const auto l = n.toLowerCase();
    for (const char* phrase : { "thank you", "thanks", "enjoy", "more at" })
    {
        if (! l.startsWith (phrase))
            continue;
        const auto rest = l.substring ((int) strlen (phrase)).trim();
        if (rest.isEmpty() || rest.containsOnly ("!.:)( "))
            return true;
        if (juce::String (phrase) == "more at" && rest.startsWithChar (':'))
            return true;
    }
    return false;
}

std::uint64_t soundHash (const Patch& patch)
{
    auto key = patch.source + "|" + patch.name;
    for (const auto& [id, value] : patch.params)
        key << "|" << id << "=" << juce::String ((double) value, 4, false);

    std::uint64_t h = 0;
    for (auto p = key.getCharPointer(); ! p.isEmpty(); ++p)
        h = h * 101u + (std::uint64_t) *p;
    return h;
}
} // namespace PresetImport
