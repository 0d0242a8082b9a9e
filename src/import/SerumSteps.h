#pragma once
// The number-level rules of the Serum 2 translation after the oscillators: filter choice, envelope
// times, voice, macros, the silent-source safeguard and the effects. Each takes values already read
// from the preset (with their resting offsets) and writes engine parameters into the patch, so the
// rules can be checked without a preset tree.
#include "import/SerumTranslation.h"

#include <vector>

namespace PresetImport
{
// ---- filter ----

// The engine filter setting one Serum 2 voice filter becomes.
struct FilterChoice
{
    float cutoff = 20000.0f; // Hz
    float res = 0.7071f;     // Q for the state-variable filter, resonance for the ladder
    int mode = 0;            // 0 low-pass, 1 band-pass, 2 high-pass
    bool type = false;       // false state-variable, true ladder
};

void applyFilterChoice (Patch& patch, const FilterChoice& choice);

// Level sums of the sources, by whether they feed the Serum 2 filter.
struct SrSourceLevels
{
    float routedSum = 0, routedMax = 0, totalSum = 0, totalMax = 0;
    void add (float level, bool routed);
};

// Whether a switched-on filter still counts when most of the sound bypasses it.
bool srFilterInUse (bool switchedOn, const SrSourceLevels& levels, bool cutoffModulated, NoteList& notes);

float srCutoffHz (float frequency);   // Serum 2 cutoff knob 0..1 -> Hz
float srResonancePeak (float percent); // Serum 2 resonance -> resonance peak in dB

// The engine filter for Serum 2 type `type` at base cutoff c0 (Hz), resonance peak `peak` (dB) and
// an envelope sweep of `sweep` semitones; false when the type has no engine counterpart.
bool srFilterChoice (const juce::String& type, float c0, float peak, float sweep, FilterChoice& out);

// The voice filter's values as read, resting offsets applied (frequency 0..1, resonance 0..100).
struct SrFilterKnobs
{
    juce::String type;
    float frequency = 0.5f, resonance = 10.0f;
    double keytrack = 0, drive = 0, wet = 100;
};

// Key tracking, type, cutoff, resonance, drive and mix of a filter in use.
void srFilterSettings (Patch& patch, const SrFilterKnobs& knobs, float sweep, NoteList& notes);

// ---- envelopes ----

struct SrEnv
{
    float attack = 0.0005f, decay = 1.0f, sustain = 1.0f, release = 0.015f, hold = 0.0f;
};

// Serum 2 envelope `index` (module "Env" index) with the resting offsets of its knobs applied.
SrEnv srEnvelope (const juce::var& tree, const SrModList& list, int index);

// A Serum 2 envelope time moved by a resting offset on its knob scale (32 s at the top, fifth power).
float srKnobTime (double seconds, float offset);

void srAmpEnvelope (Builder& builder, const SrEnv& e);
// The filter envelope from a Serum 2 envelope routed to the cutoff with `amount` (-1..1).
void srFilterEnvelope (Builder& builder, const SrEnv& e, float amount);
// The filter envelope when nothing drives it.
void srIdleFilterEnvelope (Builder& builder);

// ---- LFOs ----

// LFO curve points (x 0..1 in the cycle, y the level 0..1), at least three.
using SrCurve = std::vector<std::pair<double, double>>;

// An LFO in envelope mode on the cutoff becomes the filter envelope, its end level moving the base
// cutoff; false when its curve does not fall from its peak.
bool srLfoFilterEnvelope (Builder& builder, const SrCurve& curve, float amount, double period, bool synced,
                          NoteList& notes);
// An LFO in envelope mode on pitch, through the filter envelope when that is free; true when it
// was placed on the filter envelope.
bool srLfoPitchEnvelope (Builder& builder, const SrCurve& curve, float amount, double period, bool synced,
                         bool filterEnvelopeTaken, NoteList& notes);
// A running LFO on the cutoff as the engine's first LFO.
void srLfoOnCutoff (Builder& builder, float amount, double period, bool synced, NoteList& notes);

// ---- voice, macros, safeguard, arpeggiator ----

void srVoiceMode (Builder& builder, double mono, double legato, double portamento);
void srMacroKnobs (Builder& builder, const float (&macros)[4]);
// Oscillator 1 becomes a sine when the sources in the patch sum to almost nothing.
void srSilentSafeguard (Builder& builder, NoteList& notes);

// ---- effects ----

// Engine reverb level for a Serum 2 reverb of `wet` percent (resting offset applied) and `size`;
// `engineSize` receives the matching engine size.
float srReverbLevel (float wet, double size, float& engineSize, bool& longerThanEngine);

// The knobs of one Serum 2 delay as read (range-clamped by the reader).
struct SrDelayKnobs
{
    double wet = 32, mode = 0, frequency = 800, bandwidth = 6.75;
    double timeL = 0.0625, timeR = 0.0625, link = 0, offsetL = 1, offsetR = 1;
    double feedback = 40, beatSync = 1;
};

struct SrDelay
{
    float level = 0, feedback = 0, time = 0.5f, fineL = 1, fineR = 1, fineRepeat = 1;
    int syncL = 0, syncR = 0, syncRepeat = 0;
    bool pingPong = false;
    NoteList notes;
};

SrDelay srDelayFromKnobs (const SrDelayKnobs& knobs, float wetOffset, float feedbackOffset);
double srDelayFilterDb (double frequency, double bandwidth);

// The strongest effect of each kind found in the rack.
struct SrEffects
{
    float reverb = 0, reverbSize = 0.5f;
    SrDelay delay;
    float chorus = 0, drive = 0;
    bool multiband = false;

    void addReverb (float level, float size);
    void addDelay (SrDelay d, NoteList& notes);
};

// Writes the condensed effects and `fx_wet`.
void srWriteEffects (Patch& patch, const SrEffects& fx);
// The multiband compressor as a fuller sustain and a narrower filter envelope.
void srMultibandCompressor (Patch& patch, NoteList& notes);

// A patch value, `fallback` when not written.
float srPatchValue (const Patch& patch, const juce::String& id, float fallback);
} // namespace PresetImport
