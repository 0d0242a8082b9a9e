#include "import/ImportStop.h"

namespace PresetImport
{
namespace
{
thread_local const StopCheck* installed = nullptr;
}

ScopedImportStop::ScopedImportStop (const StopCheck& stopped) : previous (installed)
{
    installed = &stopped;
}

ScopedImportStop::~ScopedImportStop()
{
    installed = previous;
}

bool importStopRequested()
{
    return installed != nullptr && *installed && (*installed)();
}
} // namespace PresetImport
