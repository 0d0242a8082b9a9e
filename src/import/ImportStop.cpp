/*
 * Polls the stop check installed on the calling thread.
 */
#include "import/ImportStop.h"

namespace PresetImport
{
bool importStopRequested()
{
    const auto* stopped = ScopedImportStop::current();
    // Calling an empty std::function throws, so it is tested before the call.
    return stopped != nullptr && *stopped && (*stopped)();
}
} // namespace PresetImport
