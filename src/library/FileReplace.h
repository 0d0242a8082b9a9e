#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Replaces a file's content so that readers only ever see the old or the new file whole: the
// bytes go to a uniquely named hidden file beside the target (created exclusively, so two
// processes never share one) which is then renamed over it. False, with the target untouched
// and no temporary left behind, when any step fails.
bool replaceFileAtomically (const juce::File& target, const void* data, size_t size);
