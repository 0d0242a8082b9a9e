#pragma once
#include "import/SpireFormat.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace PresetImport
{
// Receives each preset that a Spire file yields, one at a time, so that a large bank never holds
// more than one value map.
using SpirePresetSink = std::function<void (const juce::String& name, const SpireValues& values)>;

// Reads a ".sbf" bank or a single ".spf" record (decided by the bytes, not the extension) and hands
// every accepted preset to `sink`. False, with a text for the user in `error`, when none was accepted.
bool readSpireBinary (const std::uint8_t* bytes, std::size_t size, const juce::String& baseName,
                      const SpirePresetSink& sink, juce::String& error);

// Placeholder names that a bank walk skips: empty, "Default", "Init" and "Init" with a number.
bool isSpirePlaceholderName (const juce::String& name);
}
