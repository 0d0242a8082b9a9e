#include "import/SerumTranslation.h"

namespace PresetImport::serum
{
bool routesToFilter (const juce::var& tree, int i)
{
    const auto dest = plainString (child (tree, "RoutingSlot" + juce::String (i)), "kParamRoutingDest");
    return dest.isEmpty() ? i == 0 : dest == "kRoutingDestFilter";
}

// Until the oscillators are translated, the engine's oscillators stay silent.
void translateOscillators (Translation&) {}
} // namespace PresetImport::serum
