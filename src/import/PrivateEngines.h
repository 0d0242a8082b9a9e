#pragma once

// Private processors of the import are built on the message thread, as they end there (see
// ImportGraveyard): the framework's parameter state starts its message-thread timer before it has
// filled its tables, so a running message loop could read a processor that a worker is still
// building.
#include "import/ImportStop.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace PresetImport
{
// A new private processor. On the message thread, or with no message manager, it is built here.
// Elsewhere the message thread builds it (its loop through a posted message; an import run that
// blocks it, through tendMessageThread) while this thread waits; nullptr when stopped() turned true
// first: the message thread may be the one waiting for this caller to leave. A caller that gives no
// stop cannot be released that way: when the message thread has not begun its build within
// unservedBuildMs (no message loop runs), it is built here.
constexpr int unservedBuildMs = 2000;
std::unique_ptr<CorvelleAudioProcessor> acquirePrivateEngine (const StopCheck& stopped);

// Builds every processor asked for now. Call on the message thread.
void servePrivateEngines();

// What an import run executing on the message thread does instead of sleeping for about
// milliseconds: it builds the processors its workers ask for and deletes the ones they are done with.
void tendMessageThread (int milliseconds);

// While it lives, an import run executing on the message thread tends it itself, and neither
// builds nor disposals post messages that nothing would deliver meanwhile.
class BlockingImport
{
public:
    BlockingImport();
    ~BlockingImport();

private:
    JUCE_DECLARE_NON_COPYABLE (BlockingImport)
};

// Diagnostics for tests: processors asked for and not yet built.
int waitingEngineRequests();
} // namespace PresetImport
