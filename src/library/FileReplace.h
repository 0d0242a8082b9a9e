#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Replaces a file's content so that readers only ever see the old or the new file whole: the
// bytes go to a hidden temporary file beside the target (StagedFile: created exclusively, so two
// processes never share one), are flushed to the disk, and the file is then renamed over the
// target and the folder flushed, so a crash or power loss at any moment leaves the old or the
// new file whole. False, with the target untouched and no temporary left behind, when any step
// fails.
bool replaceFileAtomically (const juce::File& target, const void* data, size_t size);
