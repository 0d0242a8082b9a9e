#pragma once
#include "import/SpireFormat.h"

#include <juce_core/juce_core.h>

namespace PresetImport
{
// Reads the object "parameters" of a ".spf2" text into `values` (each member as a number, then as a
// 32-bit float). False, with a text for the user in `error`, when the text has no such object.
bool readSpireJson (const juce::String& text, SpireValues& values, juce::String& error);
}
