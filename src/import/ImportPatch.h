#pragma once

#include <juce_core/juce_core.h>

#include "engine/ModRouting.h"

#include <array>
#include <map>

namespace PresetImport
{
// One imported sound: where it came from, the engine parameters its translator wrote (plain values,
// choices and switches as their index) and the notes on what had to be approximated.
struct Patch
{
    juce::String name;
    juce::String source; // "Serum 2", "Spire" or "Diva"
    juce::String bank;
    std::map<juce::String, float> params; // ordered by id, one entry per id
    juce::String note;                     // notes joined by "; "
    juce::String sourceMark;               // what shaped the sound (ImportedSources), set by the front end

    void set (const juce::String& id, float value) { params[id] = value; }
};

// The writer every translator uses: clamps what it writes to the engine's ranges and hands out the
// four modulation slots in order. Values that are not numbers never reach the patch.
struct Builder
{
    explicit Builder (Patch& p) : patch (&p) {}

    Patch* patch;
    int nextModSlot = 1; // 5 once all four slots are used

    void set (const juce::String& id, float value) { patch->set (id, value); }

    void osc (int n, int wave, float level, int tune, float fine, float shape);
    void unison (int voices, float detune, float spread);
    void env (const juce::String& prefix, float attack, float decay, float sustain, float release);
    // False when the routing is trivial (no source, no destination, |amount| < 0.01) or the matrix is full.
    bool mod (Corvelle::ModSource source, Corvelle::ModDestination destination, float amount);
};

// The neutral starting sound: silent oscillators, empty matrix, effects and note generators off.
void initNeutral (Builder& builder);

void addImportNote (Patch& patch, const juce::String& text);

// The notes of one translation: each text once, in the order of its first addition.
struct NoteList
{
    juce::StringArray texts;
    void add (const juce::String& text) { texts.addIfNotAlreadyThere (text); }
};

// The 19 tempo-sync divisions shared by the engine's sync parameters; index 0 is "Free".
extern const std::array<const char*, 19> cwSyncNames;
extern const std::array<double, 19> cwSyncBeats; // quarter-note beats

// The sync division (1..18) nearest on a log scale to a period in beats; error is |ln ratio|.
int cwSyncIndex (double periodBeats, double& error);

// v within lo..hi; a value that is not a number becomes lo.
float clampValue (float v, float lo, float hi) noexcept;
} // namespace PresetImport
