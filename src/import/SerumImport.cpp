/*
 * Reads the container, names the patch, has serumTranslate fill it through a Builder and appends
 * it to `out`. If the container cannot be read, `out` stays as it was.
 */
#include "import/SerumImport.h"

#include "import/SerumContainer.h"
#include "import/SerumTranslation.h"

namespace PresetImport
{
bool importSerum (const juce::MemoryBlock& data, const juce::String& name, const juce::String& bank,
                  std::vector<Patch>& out, juce::String& error)
{
    SerumContainer container;
    if (! readSerumContainer (data.getData(), data.getSize(), container, error))
        return false;

    Patch patch;
    patch.name = container.presetName.isNotEmpty() ? container.presetName : name;
    patch.source = "Serum 2";
    patch.bank = bank;
    if (container.damaged)
        patch.note = "file is damaged - recovered " + juce::String (container.recoveredPercent)
                     + " %, missing parts use defaults";
    Builder builder (patch);
    serumTranslate (container.root, builder, patch);
    // The builder works on this patch, so it may be moved away only once the translation is done.
    out.push_back (std::move (patch));
    return true;
}
} // namespace PresetImport
