#pragma once

#include <juce_core/juce_core.h>

// Why a file or folder named on the command line cannot be imported from (it does not exist,
// cannot be read, or is neither a folder nor a file the import reads), in a few words; empty when
// it can. Checked before the run, so that a mistyped path is an error rather than "files found: 0".
juce::String whyNotAnImportSource (const juce::File& source);
