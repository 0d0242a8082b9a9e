// The preset text scan reads every preset file below the presets root, whatever it holds; the
// library's names, the import's notes and marks are read from the root tag by its reader of
// attributes.
#include "library/PresetLibrary.h"
#include "library/PresetTextScan.h"
#include "processor/UntrustedXml.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// Whatever the XML parser reads from the root's start tag, the scanner reads: each attribute the
// parser finds is found by the scanner at the same place (first by that name) with the same value.
void compareWithTheParser (std::string_view text)
{
    using namespace PresetTextScan;
    const auto tag = rootStartTag (text);
    if (tag.empty() || ! Corvelle::isValidUtf8 (tag.data(), tag.size()))
        return;
    std::string document (tag);
    if (document.back() == '/')
        document.pop_back();
    document += "/>";
    const auto parsed = Corvelle::parseUntrustedXml (document.data(), document.size());
    if (parsed == nullptr)
        return;
    for (int i = 0; i < parsed->getNumAttributes(); ++i)
    {
        const auto name = parsed->getAttributeName (i).toStdString();
        TagReader reader (tag);
        Attribute first;
        bool found = false;
        while (! found && reader.next (first))
            found = first.name == name;
        if (! found)
            __builtin_trap();  // the parser saw an attribute the scanner stepped over
        if (first.tight && attributeText (tag, name) != parsed->getAttributeValue (i))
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
