#pragma once

// Every line an import run names, handed on as the run names it: the summary keeps the first
// twelve of each list for the window's report, while the command line prints them all.
#include "import/ScopedThreadValue.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace PresetImport
{
enum class ImportLine
{
    failed,     // a file that could not be read: "Broken.h2p: not a Diva preset"
    notWritten, // a preset that could not be written: "Bass 12: cannot write the file (disk full?)"
    leftOut,    // an archive entry or a bank's presets: "Pack.zip/Bank/Huge.h2p: file too large (70 MB)"
    damaged     // a preset recovered from a damaged file: "Pad: file is damaged ..."
};

using ImportLineTaker = std::function<void (ImportLine, const juce::String&)>;

// While a taker lives, an import run on this thread hands it every line it names.
using ScopedImportLineTaker = ScopedThreadValue<ImportLineTaker, struct ImportLineTakerSlot>;
} // namespace PresetImport
