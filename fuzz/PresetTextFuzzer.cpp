// The preset text scan reads every preset file below the presets root, whatever it holds; the
// library's names, the import's notes and marks are read from the root tag by its reader of
// attributes.
#include "library/PresetLibrary.h"
#include "library/PresetTextScan.h"
#include "processor/UntrustedXml.h"  // isValidUtf8

#include <cctype>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>

namespace
{
// Every '&' starts a reference XML knows: the parser also reads broken ones its own way ("&quot"
// with no ';', "&QUOT;"), and where a value ends is then its guess.
bool referencesWellFormed (std::string_view tag)
{
    for (size_t at = tag.find ('&'); at != std::string_view::npos; at = tag.find ('&', at + 1))
    {
        const auto semi = tag.find (';', at);
        if (semi == std::string_view::npos)
            return false;
        const auto ref = tag.substr (at + 1, semi - at - 1);
        if (ref == "lt" || ref == "gt" || ref == "amp" || ref == "quot" || ref == "apos")
            continue;
        if (ref.size() < 2 || ref[0] != '#')
            return false;
        const bool hex = ref[1] == 'x';
        const auto digits = ref.substr (hex ? 2 : 1);
        if (digits.empty() || digits.size() > 6)
            return false;
        for (const char c : digits)
            if (! (c >= '0' && c <= '9') && ! (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))))
                return false;
    }
    return true;
}

// Well-formed as XML where the two readers could differ: no control characters but blanks, and
// names (the element's and the attributes') of name characters only. The framework's parser is
// lenient beyond that (a vertical tab as a blank, a name cut at a stray '@') in its own way.
bool plainMarkup (std::string_view tag)
{
    const auto nameCharacter = [] (unsigned char c)
    { return c >= 0x80 || std::isalnum (c) != 0 || c == '_' || c == ':' || c == '.' || c == '-'; };
    for (const char c : tag)
        if (((unsigned char) c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f)
            return false;
    size_t nameEnd = 1;
    while (nameEnd < tag.size() && nameCharacter ((unsigned char) tag[nameEnd]))
        ++nameEnd;
    if (nameEnd == 1 || (nameEnd < tag.size() && std::strchr (" \t\n\r/", tag[nameEnd]) == nullptr))
        return false;
    // Every value quoted, every quote a value's: name="...", nothing unquoted or stray.
    char quote = 0;
    size_t lastMark = 0;  // the last character outside quotes and blanks
    for (size_t i = 0; i < tag.size(); ++i)
    {
        const char c = tag[i];
        if (quote != 0)
        {
            quote = c == quote ? 0 : quote;
            continue;
        }
        if (c == '"' || c == '\'')
        {
            if (tag[lastMark] != '=')
                return false;
            quote = c;
        }
        else if (tag[lastMark] == '=' && std::strchr (" \t\n\r", c) == nullptr)
            return false;
        if (std::strchr (" \t\n\r", c) == nullptr)
            lastMark = i;
    }
    PresetTextScan::TagReader reader (tag);
    for (PresetTextScan::Attribute a; reader.next (a);)
        for (const char c : a.name)
            if (! nameCharacter ((unsigned char) c))
                return false;
    return true;
}

// Whatever the XML parser reads from the root's start tag, the scanner reads: each attribute the
// parser finds is found by the scanner (first by that name) with the same value.
void compareWithTheParser (std::string_view text)
{
    using namespace PresetTextScan;
    const auto tag = rootStartTag (text);
    if (tag.empty() || ! Corvelle::isValidUtf8 (tag.data(), tag.size()) || ! referencesWellFormed (tag)
        || ! plainMarkup (tag))
        return;
    std::string document (tag);
    if (document.back() == '/')
        document.pop_back();
    document += "/>";
    // One start tag of checked UTF-8 with no document type: the framework's parser reads it as it
    // is (the untrusted reader would rewrite number-like values).
    juce::XmlDocument reader (juce::String::fromUTF8 (document.data(), (int) document.size()));
    const auto parsed = reader.getDocumentElement();
    if (parsed == nullptr || reader.getLastParseError().isNotEmpty())
        return;
    for (int i = 0; i < parsed->getNumAttributes(); ++i)
    {
        const auto name = parsed->getAttributeName (i).toStdString();
        TagReader scanner (tag);
        Attribute first;
        bool found = false;
        while (! found && scanner.next (first))
            found = first.name == name;
        if (! found)
            __builtin_trap();  // the parser saw an attribute the scanner stepped over
        // References are compared only where both read them alike: the parser also takes names in
        // other letter cases ("&QUOT;"), which are no references.
        const bool plain = first.value.find ('&') == std::string_view::npos;
        if (first.tight && plain && attributeText (tag, name) != parsed->getStringAttribute (name.c_str()))
            __builtin_trap();  // another text stood in for the value
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String name;
    std::array<uint8_t, 12> fingerprint {};
    uint8_t flags = 0;
    if (PresetLibrary::parsePresetText (reinterpret_cast<const char*> (data), size, name, fingerprint, flags))
    {
        // The name must be sound text: it is shown, searched and written to the index.
        const auto bytes = name.toStdString();
        if (name.isNotEmpty() && bytes.empty())
            __builtin_trap();
    }
    compareWithTheParser ({ reinterpret_cast<const char*> (data), size });
    return 0;
}
