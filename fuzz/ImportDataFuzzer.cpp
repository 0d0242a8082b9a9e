// The import front end on arbitrary bytes: archives (nested, damaged, lying about sizes), Diva
// text and the other readers behind it.
#include "ImportDataFuzzInput.h"
#include "import/ImportFrontEnd.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const juce::MemoryBlock bytes (data + 1, size - 1);
    std::vector<PresetImport::Patch> patches;
    juce::String error;
    const bool ok = PresetImport::importData (importfuzz::fileNameFor (data[0]), bytes, "Fuzz", patches, error);
    if (ok == patches.empty())
        __builtin_trap(); // success means at least one sound
    return 0;
}
