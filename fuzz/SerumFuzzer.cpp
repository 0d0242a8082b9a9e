// Serum 2 files: the bytes go through the whole reader (container, zstd, CBOR, translation), and
// also straight into the CBOR decoder, strict and as a recovered payload, and on into the
// translation, so the decoder and translator are reached without a valid zstd frame.
#include "import/Cbor.h"
#include "import/SerumImport.h"
#include "import/SerumTranslation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// The translation looks for wavetable files in the user's folders: the fuzzer gets folders of its
// own, so inputs never read (or depend on) what lies in the real ones.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    std::string home = "/tmp/tw-serum-fuzz-XXXXXX";
    if (::mkdtemp (home.data()) == nullptr)
        std::abort();
    for (const char* folder : { "/data", "/presets", "/config", "/documents" })
        std::system (("mkdir -p '" + home + folder + "'").c_str());
    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv ("XDG_DOCUMENTS_DIR", (home + "/documents").c_str(), 1);
    ::setenv ("CW_DATA_DIR", (home + "/data").c_str(), 1);
    ::setenv ("CW_PRESET_DIR", (home + "/presets").c_str(), 1);
    return 0;
}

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
