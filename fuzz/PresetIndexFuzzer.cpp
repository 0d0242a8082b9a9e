// The index file is read at the first scan of every host process; it may hold anything.
#include "library/PresetIndexFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<PresetLibrary::Entry> entries;
    if (PresetIndexFile::decode (data, size, "/r", entries))
    {
        // What the reader accepts, the writer writes back unchanged.
        const auto again = PresetIndexFile::encode ("/r", entries);
        std::vector<PresetLibrary::Entry> reread;
        if (! PresetIndexFile::decode (again.getData(), again.getSize(), "/r", reread) || reread.size() != entries.size())
            __builtin_trap();
        for (auto& e : entries)
            PresetLibrary::finaliseEntry (e);
    }
    return 0;
}
