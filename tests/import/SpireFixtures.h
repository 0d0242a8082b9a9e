#pragma once
// Writers of Spire files for the tests: binary records, banks and JSON presets.
#include "import/SpireFormat.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace tw::test
{
using Bytes = std::vector<std::uint8_t>;

// One 3165-byte record: the name (cut to 24 bytes), 253 bytes of header filler, then every value
// of the record order, taken from `values` where given and `fill` otherwise.
Bytes spireRecord (const std::string& name, const PresetImport::SpireValues& values = {}, float fill = 0.5f);

// The values of a plain sound (one saw through an open low-pass, centred tuning, full sustain) for
// records whose other values are 0; `extra` overrides or adds.
PresetImport::SpireValues spirePlainSound (const PresetImport::SpireValues& extra = {});

// A plain sound with the first oscillator at full mix, so the import's master gain can lift it to
// the factory loudness.
PresetImport::SpireValues spireFullMixSound (const PresetImport::SpireValues& extra = {});

// Writes raw bits into value i of a record (for NaN and friends).
void setSpireValue (Bytes& record, std::size_t index, float value);

// A bank: the magic "sbf\0", zero filler up to `firstOffset`, the records, then `tail` extra bytes.
Bytes spireBank (const std::vector<Bytes>& records, std::size_t firstOffset = 1033, std::size_t tail = 0);

// A ".spf2" text with the object "parameters" holding the values.
juce::String spireJson (const PresetImport::SpireValues& values);

juce::MemoryBlock toBlock (const Bytes& bytes);
}
