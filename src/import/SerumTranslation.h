#pragma once

// The Serum 2 translation's frame: parameter access on the decoded module tree, the parsed
// modulation list and the state that the translation's steps hand on to each other.
#include "import/Cbor.h"
#include "import/ImportPatch.h"

#include <map>
#include <utility>
#include <vector>

namespace PresetImport
{
// One Serum 2 modulation routing (a "ModSlot" module).
struct SrSlot
{
    int source = 0;    // Serum 2 source: 1..4 envelopes, 6..15 LFOs, 16 velocity, 25..32 macros
    int auxSource = 0; // second source, 0 when absent
    int destModuleID = -1;
    juce::String destModuleTypeString; // "Oscillator", "WTOsc", "VoiceFilter", "Global", ...
    juce::String destModuleParamName;  // "kParamFreq", ...
    float amount = 0;                  // -1..1, scaled by the auxiliary macro when there is one
    bool bipolar = false;
    // The source's level at rest: a macro's stored value, an LFO's mean over its first two seconds,
    // 0 for any other source. Worked out once per source while the list is parsed, so a preset of
    // very many slots costs one pass per resting offset.
    double restingLevel = 0;
};

using SrModList = std::vector<SrSlot>;

// The modulation list's slots grouped by destination (module type and parameter), each group in
// list order, so that a resting offset reads only the slots aimed at its parameter however long
// the list is.
class SrDestinations
{
public:
    SrDestinations() = default;
    explicit SrDestinations (const SrModList& list);
    // Indices into the list of the slots aimed at this parameter of this module type.
    const std::vector<size_t>& slotsFor (const juce::String& moduleType, const juce::String& parameter) const;

private:
    std::map<std::pair<juce::String, juce::String>, std::vector<size_t>> groups;
};

// The Serum 2 parameter `name` of `module` as a number within the parameter's known range (or the
// explicit one); `fallback`, unclamped, when the module has no parameters, the value is missing or
// unusable (text other than "On"/"Off", arrays, objects) or not finite.
double srNum (const juce::var& module, const juce::String& name, double fallback);
double srNum (const juce::var& module, const juce::String& name, double fallback, double minimum, double maximum);

// The known range of a Serum 2 parameter; -1e6..1e6 for names outside the table.
std::pair<double, double> srRange (const juce::String& name);

// A parameter as text, empty when absent.
juce::String plainString (const juce::var& module, const juce::String& name);

// The value 0..1 of the macro that source number `source` (25..32) stands for.
float srMacro (const juce::var& tree, int source);

// What the modulation matrix adds at rest to a parameter's normalised value: routed macros at their
// stored values and, unless the parameter is global or an oscillator's coarse or fine pitch, routed
// LFOs at their mean level. `index` below 0 matches every destination module.
float srResting (const juce::var& tree, const SrModList& list, const juce::String& moduleType, int index,
                 const juce::String& parameter);
// The same through the list's destinations: the same sum, in the same order.
float srResting (const SrModList& list, const SrDestinations& destinations, const juce::String& moduleType, int index,
                 const juce::String& parameter);

// An LFO's curve as (position 0..1, level 0..1) points, at least three; the default triangle when
// the stored curve is unusable.
std::vector<std::pair<double, double>> srLfoShape (const juce::var& lfoModule);

// Seconds per LFO cycle; a tempo-synced LFO at 120 BPM, a stopped free one 1e9.
double srLfoPeriod (const juce::var& lfoModule);

// The mean level of an LFO over its first two seconds after a note starts (200 samples).
double srLfoMean (const juce::var& lfoModule);

// The modulation list: every usable "ModSlot" member of the root, in stored order.
SrModList srParseModulation (const juce::var& tree);

// Translates one decoded Serum 2 sound into the patch. Never fails: what the tree lacks takes its
// default, and every approximation becomes a note.
void serumTranslate (const juce::var& tree, Builder& builder, Patch& patch);

namespace serum
{
// One Serum 2 oscillator as a candidate for an engine oscillator.
struct SrRow
{
    int module = 0; // 0..2, or 4 for the sub oscillator
    bool isSub = false;
    int wave = 0;
    float shape = 0.5f;
    float level = 0;  // linear; balanced once the unison is known
    float pitch = 0;  // semitones, before the global transpose
    float fine = 0;   // cents, before the global tuning offset
    int unison = 1;   // Serum 2 voice count
    float detune = 0; // 0..1 after its resting offset
    float randomPhase = 100;
    bool routed = false; // the oscillator feeds the voice filter
};

// One preset's translation in progress and what its steps hand on to the later ones.
struct Translation
{
    Translation (const juce::var& t, Builder& b) : tree (t), builder (b) {}

    const juce::var& tree;
    Builder& builder;
    NoteList notes;
    SrModList list;

    // Global step
    float transpose = 0;   // semitones added to every oscillator
    float tuningCents = 0; // from the global tuning's distance to 440 Hz

    // Oscillator step: rows sorted loudest first (row k is engine oscillator k + 1)
    std::vector<SrRow> rows;
    float noiseLevel = 0;
    bool noiseRouted = false;

    // Filter step, read by the envelope step
    int filterIndex = 0;     // the Serum 2 voice filter that counts
    bool filterInUse = false;
    int envelopeSlot = -1;   // index into `list` of the envelope on the filter's cutoff, -1 for none

    // Envelope step
    bool fenvInUse = false;

    juce::var module (const juce::String& name) const { return child (tree, name); }
    float resting (const juce::String& moduleType, int index, const juce::String& parameter) const
    {
        // The list is set once after parsing; its destinations are grouped at the first look-up.
        if (destinationsFor != list.size())
        {
            destinations = SrDestinations (list);
            destinationsFor = list.size();
        }
        return srResting (list, destinations, moduleType, index, parameter);
    }
    void set (const juce::String& id, float value) { builder.set (id, value); }

private:
    mutable SrDestinations destinations;
    mutable size_t destinationsFor = size_t (-1);
};

// Whether Serum 2 source i (0..2 oscillators, 3 noise, 4 sub) feeds the voice filter.
bool routesToFilter (const juce::var& tree, int i);

// The steps, in the order serumTranslate runs them.
void translateGlobal (Translation& t);      // transpose and tuning
void translateOscillators (Translation& t); // oscillators, wavetables, sub, noise, unison
void translateFilter (Translation& t);      // voice filter
void translateEnvelopes (Translation& t);   // amplitude and filter envelopes, LFO rules
void translateVoice (Translation& t);       // velocity depth, voice mode and glide
void translateEffects (Translation& t);     // effects rack and compressor adjustment
void translateMacros (Translation& t);      // macros, silent-source safeguard, arpeggiator and clip notes
} // namespace serum
} // namespace PresetImport
