/*
 * Translates quality levels to and from the words kept in saved state, ignoring case and
 * surrounding spaces when reading.
 */
#include "processor/Quality.h"

namespace Corvelle
{
Quality qualityFromName (const juce::String& name, Quality fallback)
{
    const auto t = name.trim();
    if (t.equalsIgnoreCase ("eco"))
        return Quality::ECO;
    if (t.equalsIgnoreCase ("standard"))
        return Quality::STANDARD;
    if (t.equalsIgnoreCase ("studio"))
        return Quality::STUDIO;
    return fallback;
}

juce::String qualityToName (Quality q)
{
    switch (q)
    {
        case Quality::ECO:      return "eco";
        case Quality::STANDARD: return "standard";
        case Quality::STUDIO:   return "studio";
    }
    // Reached only by a value outside the enum, which is written as ECO.
    return "eco";
}
} // namespace Corvelle
