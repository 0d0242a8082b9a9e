#pragma once

// Private processors of the import end their lives on the message thread: a worker hands its
// finished processor over, and the message thread deletes it when it next drains.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace PresetImport
{
// Takes the processor when it must wait for the message thread; otherwise leaves it in engine,
// whose owner deletes it at once (on the message thread, or when no message manager exists).
void disposePrivateEngine (std::unique_ptr<juce::AudioProcessor>& engine);

// Hands a finished private processor over, or deletes it here when it need not wait.
inline void releasePrivateEngine (std::unique_ptr<juce::AudioProcessor> engine)
{
    disposePrivateEngine (engine);
}

// Deletes every parked processor, newest first. Call on the message thread.
void drainGraveyard();

// An import run executing on the message thread drains the graveyard itself while it runs, so
// disposals post nothing meanwhile.
void beginBlockingImport();
void endBlockingImport();
bool blockingImportRuns();

// Diagnostics for tests: processors waiting now, and drain messages posted in this process.
int parkedEngineCount();
int graveyardDrainPosts();
} // namespace PresetImport
