#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Replaces a file's content so that readers only ever see the old or the new file whole: the
// bytes go to a uniquely named hidden file beside the target (created exclusively, so two
// processes never share one), are flushed to the disk, and the file is then renamed over the
// target and the folder flushed, so a crash or power loss at any moment leaves the old or the
// new file whole. False, with the target untouched and no temporary left behind, when any step
// fails.
bool replaceFileAtomically (const juce::File& target, const void* data, size_t size);

// The same, telling which step failed.
enum class FileReplaceOutcome
{
    replaced,
    notCreated,  // the temporary file could not be made beside the target
    notWritten,  // the bytes could not all be written and flushed (a full disk)
    notMoved     // the temporary file could not be renamed over the target
};
FileReplaceOutcome replaceFile (const juce::File& target, const void* data, size_t size);
