#pragma once

// The Diva translation's internals: shared by its steps and reachable by the tests.
#include "import/DivaImport.h"
#include "import/ResponseTables.h"

#include <array>
#include <vector>

namespace PresetImport
{
// What the Diva voice stack (several voices per note at fixed offsets) becomes in the engine.
struct DivaStack
{
    float pitch = 0;      // semitones added to every oscillator
    int voices = 1;       // unison voices
    float detune = 0;     // unison detune as a frequency ratio minus 1
    int chord = -1;       // exact chord-table match
    int nearChord = -1;   // approximate chord-table match
    std::vector<int> intervals; // above the lowest voice, when there is no exact match
};
DivaStack divaStack (const DivaSections& sections);

// The chord generator's chords as intervals above the root, by `chord_type` index.
const std::vector<std::vector<int>>& divaChords();

// A Diva envelope in the builder's units: seconds, seconds, level, seconds.
struct DivaEnvelope
{
    float attack, decay, sustain, release;
};
DivaEnvelope divaEnvelope (const DivaSections& sections, const char* section, bool forFilter);

// The measured response of Diva filter model `index` (0..6) at resonance `res`.
struct DivaFilterResponse
{
    float cutoffRatio, peakDb, peakRatio;
};
DivaFilterResponse divaFilterAt (int index, float res);

// One Diva LFO as the engine can play it.
struct DivaLfo
{
    float rate = 1;     // Hz; a synced LFO's rate at 120 BPM
    int sync = 0;       // engine division, 0 when free or unmatched
    int shape = 0;      // engine LFO shape
    bool invert = false, unipolar = false, onModWheel = false, delayed = false, syncUnmatched = false;
};
DivaLfo divaLfo (const DivaSections& sections, const char* section);

// Octave folding into the oscillators' +-24 semitone range: one computation whatever the value
// (a loop of octave steps would never end for a huge pitch). `folded` tells whether it moved.
float foldPitch (float semitones, bool& folded);

namespace diva
{
// One wave the engine is to play.
struct OscRow
{
    int wave;
    float level;
    float pitch; // semitones from the played note
    float shape;
};

enum Wave { saw = 0, pulse = 1, triangle = 2, sine = 3, supersaw = 4, fold = 5 };

// One preset's translation in progress and what its steps hand on to the later ones.
struct Translation
{
    Translation (const DivaSections& s, Builder& b) : sections (s), builder (b) {}

    const DivaSections& sections;
    Builder& builder;
    NoteList notes;

    // Oscillators
    std::vector<OscRow> rows; // the kept rows; row k is oscillator k + 1
    float noiseLevel = 0;     // linear, before the unison correction

    // Filter modulation and envelopes
    DivaSource filterMod, ampMod;
    const char* filterEnvSection = "ENV2";
    float envAmount = 0;       // filter envelope depth, semitones
    bool envFlag = true;       // false when the filter envelope only carries velocity
    float staticOffset = 0;    // constant cutoff offset, semitones

    // Filter as written
    int filterIndex = 0, filterMode = 0, filterType = 0;
    float soundLevel = 0, cutoff = 20000, resonance = 0.7071f;

    float v (const char* section, const char* key, float defaultValue) const
    {
        return dv (sections, section, key, defaultValue);
    }
    int rounded (const char* section, const char* key, float defaultValue) const;
    void set (const char* id, float value) { builder.set (id, value); }
    float written (const char* id) const { return builder.patch->params.at (id); }
};

// The steps, in the order the translation runs them.
void translateOscillators (Translation& t);  // OSC, VCC: waves, levels, stack, noise
void translateFilterSources (Translation& t); // VCF1 modulation inputs
void translateEnvelopes (Translation& t);     // VCA1, ENV1, ENV2
void translateFilter (Translation& t);        // VCF1, self-oscillation rebuild
void translateHighPass (Translation& t);      // HPF
void translateModulation (Translation& t);    // LFO1, LFO2, routes
void translateVoice (Translation& t);         // VCC mode and glide
void translateArpeggiator (Translation& t);   // ARP, CLK
void translateEffects (Translation& t);       // effect slots
void noteUnmappedFeatures (Translation& t);

void translate (Translation& t);
} // namespace diva
} // namespace PresetImport
