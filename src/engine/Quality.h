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

// True, with q set, when name is "eco", "standard" or "studio" in any mix of ASCII case (whole
// string); false with q untouched for null, empty or anything else.
bool qualityFromName (const char* name, Quality& q);

// The stored text form: "studio", "standard", and "eco" for anything else.
const char* qualityToName (Quality q);
} // namespace Corvelle
