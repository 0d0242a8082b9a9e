// An import reads the source mark from the head of every ".preset" under its output folder, whatever
// the files there hold: each input is such a file, read as the run reads it.
#include "import/ImportedSources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <unistd.h>

namespace
{
// A folder of this process's own under the temporary folder, removed at exit.
const juce::File& scratchFolder()
{
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("tw-marks-fuzz-" + juce::String ((int) getpid()));
    static const bool made = []
    {
        folder.getChildFile ("Diva/Bank").createDirectory();
        std::atexit ([] { folder.deleteRecursively(); });
        return true;
    }();
    (void) made;
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto& folder = scratchFolder();
    if (! folder.getChildFile ("Diva/Bank/Sound.preset").replaceWithData (data, size))
        return 0;

    PresetImport::ImportedSources sources;
    sources.collect (folder);
    // One file holds one mark at most.
    if (sources.size() > 1)
        __builtin_trap();
    return 0;
}
