// Serum 2 wavetable files: the bytes go through the WAV reader, and a table it accepts is cut into
// frames at several positions and matched against the engine's waveforms.
#include "import/SerumWavetables.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace PresetImport;
    const auto table = srParseWavTable (data, size);
    if (table == nullptr)
        return 0;
    for (const double position : { -1.0, 0.0, 100.5, 256.0, 1.0e9 })
    {
        auto frame = srTakeFrame (*table, position);
        srApplyWarp ("kBendPosNeg", 0.5, frame);
        srMatchFrame (frame);
    }
    return 0;
}
