// The browser's details panel reads the import notes from the root tag of any preset file it shows.
#include "library/ImportNoteLines.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto lines = ImportNoteLines::readFromText (reinterpret_cast<const char*> (data), size);
    for (const auto& line : lines)
        if (line.trim().isEmpty())
            __builtin_trap();  // empty pieces are dropped
    return 0;
}
