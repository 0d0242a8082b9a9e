#pragma once

#include "import/ImportPatch.h"

#include <map>
#include <vector>

namespace PresetImport
{
// A Diva preset's text as sections of key=value pairs; names and keys compare exactly.
using DivaSections = std::map<juce::String, std::map<juce::String, juce::String>>;

// Reads the preset part of a Diva text (everything before "$$$$") into sections.
DivaSections parseDivaSections (const juce::String& text);

// The number stored under section/key; the default when it is missing, empty, or not a finite
// 32-bit value (so "nan", "inf" and 1e39 read as the default). Text that does not begin with a
// number reads 0.
float dv (const DivaSections& sections, const char* section, const char* key, float defaultValue);

// Reads one Diva preset (".h2p" text) and appends its translation; false with "not a Diva preset"
// when the text is not one.
bool importDiva (const juce::String& text, const juce::String& name, const juce::String& bank,
                 std::vector<Patch>& out, juce::String& error);

// A Diva modulation source in terms the engine has: weights of the two envelopes, the two LFOs,
// velocity and a constant, and whether part of it had no equivalent.
struct DivaSource
{
    float env1 = 0, env2 = 0, lfo1 = 0, lfo2 = 0, velocity = 0, constant = 0;
    bool approximated = false;

    bool isZero() const noexcept;
    bool hasMotion() const noexcept; // any envelope or LFO part
    DivaSource scaled (float k) const noexcept;
};

DivaSource operator+ (const DivaSource& a, const DivaSource& b) noexcept;

// Resolves Diva source number `code`, following the MOD processors' inputs (section "MOD") to at
// most five levels.
DivaSource resolveDivaSource (const DivaSections& sections, int code, int depth = 0);
} // namespace PresetImport
