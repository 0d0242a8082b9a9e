// Spire files: the same bytes go through the binary reader (bank or record) and, as text, through
// the JSON reader; every preset found is translated. The text is taken as the front end takes it:
// UTF-8 when it is, Latin-1 otherwise.
#include "import/ImportText.h"
#include "import/SpireBank.h"
#include "import/SpireJson.h"
#include "import/SpireTranslate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace PresetImport;
    juce::String error;
    readSpireBinary (data, size, "Fuzz", [] (const juce::String& name, const SpireValues& v) { spireToPatch (v, name, "Bank"); },
                     error);

    SpireValues values;
    if (readSpireJson (textFromBytes (data, size), values, error))
        spireToPatch (values, "Fuzz", "Bank");
    return 0;
}
