#include "import/SpireImport.h"

#include "import/SpireBank.h"
#include "import/SpireJson.h"
#include "import/SpireTranslate.h"

namespace PresetImport
{
bool importSpire (const juce::MemoryBlock& data, const juce::String& name, const juce::String& bank,
                  std::vector<Patch>& out, juce::String& error)
{
    // Each record is translated as soon as it is read, so a large bank never holds its value maps.
    return readSpireBinary (static_cast<const std::uint8_t*> (data.getData()), data.getSize(), name,
                            [&] (const juce::String& presetName, const SpireValues& values)
                            { out.push_back (spireToPatch (values, presetName, bank)); },
                            error);
}

bool importSpireJson (const juce::String& text, const juce::String& name, const juce::String& bank,
                      std::vector<Patch>& out, juce::String& error)
{
    SpireValues values;
    if (! readSpireJson (text, values, error))
        return false;
    out.push_back (spireToPatch (values, name, bank));
    return true;
}
}
