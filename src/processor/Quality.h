#pragma once

#include <juce_core/juce_core.h>

namespace Corvelle
{
// Numbered as stored in projects and as the voice's render paths are numbered.
enum class Quality : int
{
    ECO = 0,
    STANDARD = 1,
    STUDIO = 2
};

// "eco", "standard", "studio", read case-insensitively; anything else gives the fallback.
Quality qualityFromName (const juce::String& name, Quality fallback);
juce::String qualityToName (Quality q);
} // namespace Corvelle
