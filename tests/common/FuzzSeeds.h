#pragma once
#include <juce_core/juce_core.h>

namespace tw::test
{
// Stores a fixture's bytes as a seed for the named fuzz target when TW_FUZZ_SEEDS names a folder;
// does nothing otherwise, so tests call it freely.
void saveSeed (const juce::String& fuzzerName, const juce::MemoryBlock& bytes);
void saveSeed (const juce::String& fuzzerName, const juce::String& text);
}
