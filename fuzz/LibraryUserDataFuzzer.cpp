// "PresetLibrary.xml" is shared by every host process and may have been written by anything.
#include "library/LibraryUserData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto file = juce::File::createTempFile (".xml");
    file.replaceWithData (data, size);
    std::unordered_map<std::string, bool> favorites;
    juce::StringArray recent;
    LibraryUserData::readUserDataFile (file, favorites, recent);
    if (recent.size() > 30)
        __builtin_trap();
    LibraryUserData::documentText (favorites, recent);
    return 0;
}
