#pragma once

// The Diva translation's internals: shared by its steps and reachable by the tests.
#include "import/DivaImport.h"

#include <vector>

namespace PresetImport::diva
{
// Notes of one translation: each text once, in the order first added.
struct NoteList
{
    juce::StringArray texts;
    void add (const juce::String& text) { texts.addIfNotAlreadyThere (text); }
};

// One wave the engine is to play.
struct OscRow
{
    int wave;
    float level;
    float pitch; // semitones from the played note
    float shape;
};

// One preset's translation in progress.
struct Translation
{
    Translation (const DivaSections& s, Builder& b) : sections (s), builder (b) {}

    const DivaSections& sections;
    Builder& builder;
    NoteList notes;

    std::vector<OscRow> rows; // the kept oscillator rows, row k being oscillator k + 1
    float noiseLevel = 0;     // linear, before the unison correction

    float v (const char* section, const char* key, float defaultValue) const
    {
        return dv (sections, section, key, defaultValue);
    }
    void set (const char* id, float value) { builder.set (id, value); }
};

// Runs the translation steps in their order on a builder that holds the neutral patch.
void translate (Translation& t);
} // namespace PresetImport::diva
