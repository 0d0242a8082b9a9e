#pragma once
// Shared helpers of the Spire translation tests: translate a value map, read a parameter, ask for
// a note, and turn wanted results (a code, a depth in semitones, a cutoff) back into knob values.
#include "import/SpireTranslate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tw::test::spire
{
using PresetImport::Patch;
using PresetImport::SpireValues;

inline Patch translate (const SpireValues& values) { return PresetImport::spireToPatch (values, "Test", "Bank"); }

inline float param (const Patch& p, const char* id)
{
    const auto it = p.params.find (id);
    return it != p.params.end() ? it->second : std::nanf ("");
}

inline bool written (const Patch& p, const char* id) { return p.params.count (id) != 0; }


// Notes as the patch joins them.
inline juce::String joined (const std::vector<const char*>& texts)
{
    juce::StringArray a;
    for (auto* t : texts)
        a.add (t);
    return a.joinIntoString ("; ");
}

inline bool hasNote (const Patch& p, const juce::String& text) { return p.note.contains (text); }

// One worked example: values in, parameters (to 1e-3) and notes out.
struct Example
{
    const char* what;
    SpireValues values;
    std::vector<std::pair<const char*, float>> expect;
    std::vector<const char*> notes;
};

// With `onlyTheseNotes` the patch's notes must be exactly the listed ones, else each must be there.
inline void check (const Example& c, bool onlyTheseNotes)
{
    const auto p = translate (c.values);
    for (auto [id, v] : c.expect)
        EXPECT_NEAR (param (p, id), v, 1e-3) << c.what << ": " << id;
    if (onlyTheseNotes)
    {
        EXPECT_EQ (p.note, joined (c.notes)) << c.what;
        return;
    }
    for (auto* n : c.notes)
        EXPECT_TRUE (hasNote (p, n)) << c.what << ": " << n << " in " << p.note;
}

// The knob value of a Spire choice code.
inline float code (int c) { return float (c) / 999.0f; }

// The knob whose value a rising function maps to `target`.
inline float solve (const std::function<float (float)>& f, float target, float lo = 0, float hi = 1)
{
    for (int i = 0; i < 60; ++i)
    {
        const float mid = 0.5f * (lo + hi);
        (f (mid) < target ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

// An amount knob that gives `semitones` through the pitch or cutoff depth scale.
inline float pitchAmount (float semitones)
{
    const float a = solve ([] (float x) { return 175.0f * std::pow (x, 5.0f) + 1.3f * x; }, std::abs (semitones));
    return 0.5f + 0.5f * (semitones < 0 ? -a : a);
}

inline float cutoffAmount (float semitones)
{
    const float a = std::pow (std::abs (semitones) / 105.0f, 1.0f / 1.3f);
    return 0.5f + 0.5f * (semitones < 0 ? -a : a);
}

inline float cutoffKnob (int family, float hz)
{
    return solve ([family] (float x) { return PresetImport::spireFilterFd (family, x); }, hz);
}
}
