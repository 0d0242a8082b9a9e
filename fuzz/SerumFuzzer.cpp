// Serum 2 files: the bytes go through the whole reader (container, zstd, CBOR, translation), and
// also straight into the CBOR decoder, strict and as a recovered payload, and on into the
// translation, so the decoder and translator are reached without a valid zstd frame.
#include "import/Cbor.h"
#include "import/SerumImport.h"
#include "import/SerumTranslation.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace PresetImport;
    std::vector<Patch> patches;
    juce::String error;
    importSerum (juce::MemoryBlock (data, size), "Fuzz", "Bank", patches, error);

    for (const bool tolerant : { false, true })
    {
        Cbor cbor;
        cbor.data = data;
        cbor.size = size;
        cbor.tolerant = tolerant;
        const auto root = cbor.read (0);
        Patch patch;
        Builder builder (patch);
        serumTranslate (root, builder, patch);
    }
    return 0;
}
