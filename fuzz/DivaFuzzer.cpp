// The Diva reader and translation on arbitrary text: every value it writes must be finite.
#include "import/DivaImport.h"
#include "import/ImportText.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = PresetImport::textFromBytes (data, size);
    std::vector<PresetImport::Patch> patches;
    juce::String error;
    PresetImport::importDiva (text, "Fuzz", "Fuzz", patches, error);
    for (const auto& patch : patches)
        for (const auto& [id, value] : patch.params)
            if (! std::isfinite (value))
                __builtin_trap();
    return 0;
}
