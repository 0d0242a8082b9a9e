// The import front end on arbitrary bytes: archives (nested, damaged, lying about sizes), Diva
// text and the other readers behind it. Every sound found then takes the path of its name into a
// preset: the run's clean-up, the file name and the document, which the plug-in's loader must take
// back with the same name, in valid UTF-8.
#include "ImportDataFuzzInput.h"
#include "import/ImportFrontEnd.h"
#include "import/ImportNames.h"
#include "import/ImportPresetFile.h"
#include "processor/UntrustedXml.h"

#include <cstdint>
#include <cstring>

namespace
{
bool validUtf8 (const juce::String& s)
{
    const char* bytes = s.toRawUTF8();
    return Corvelle::isValidUtf8 (bytes, std::strlen (bytes));
}

void checkNamePath (const PresetImport::Patch& patch)
{
    static const PresetImport::ImportRunContext context { {}, {}, "PARAMETERS" };
    PresetImport::Job job;
    job.patch = patch;
    job.patch.params.clear();
    job.patch.name = PresetImport::cleanImportName (patch.name);
    if (! validUtf8 (job.patch.name) || ! validUtf8 (PresetImport::safeFileName (job.patch.name))
        || ! validUtf8 (PresetImport::safeFileName (job.patch.bank)))
        __builtin_trap();
    const auto text = PresetImport::buildPresetXml (job, context)->toString();
    const auto loaded = Corvelle::parseUntrustedXml (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
    if (loaded == nullptr || loaded->getStringAttribute ("presetName") != job.patch.name)
        __builtin_trap(); // a name the plug-in's loader refuses or reads otherwise
}
} // namespace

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
    for (const auto& patch : patches)
        checkNamePath (patch);
    return 0;
}
