// The preset text scan reads every preset file below the presets root, whatever it holds.
#include "library/PresetLibrary.h"

#include <cstddef>
#include <cstdint>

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
    return 0;
}
