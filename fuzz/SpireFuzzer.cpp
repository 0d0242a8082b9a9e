// Spire files: the same bytes go through the binary reader (bank or record) and, as text, through
// the JSON reader; every preset found is translated.
#include "import/SpireBank.h"
#include "import/SpireJson.h"
#include "import/SpireTranslate.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace PresetImport;
    juce::String error;
    readSpireBinary (data, size, "Fuzz", [] (const juce::String& name, const SpireValues& v) { spireToPatch (v, name, "Bank"); },
                     error);

    const auto* text = reinterpret_cast<const char*> (data);
    const auto textLength = static_cast<int> (::strnlen (text, size));
    SpireValues values;
    if (juce::CharPointer_UTF8::isValidString (text, textLength)
        && readSpireJson (juce::String::fromUTF8 (text, textLength), values, error))
        spireToPatch (values, "Fuzz", "Bank");
    return 0;
}
