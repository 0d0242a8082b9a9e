#pragma once

// The stop of an import run as the long steps deep inside reading see it. A folder walk, a large
// file read, an archive's entries and their inflation take no stop of their own, so the run installs
// its stop on its thread while it selects and reads files.
#include "import/ScopedThreadValue.h"

#include <functional>

namespace PresetImport
{
// Asked while waiting or working: true once the caller's run is being stopped. An empty one never stops.
using StopCheck = std::function<bool()>;

// While it lives, importStopRequested() on this thread asks the check it was given.
using ScopedImportStop = ScopedThreadValue<StopCheck, struct ImportStopSlot>;

// True once the run reading on this thread is being stopped; false outside a run.
bool importStopRequested();
} // namespace PresetImport
