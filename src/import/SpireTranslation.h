#pragma once
// The shared state of one Spire translation and its stages, in the order spireToPatch runs them.
#include "import/ImportMath.h"
#include "import/SpireTranslate.h"

#include <array>

namespace PresetImport::Spire
{
struct Osc
{
    bool active = false;
    int type = 0;
    float level = 0, pitch = 0, ctrlA = 0;
    int voices = 1;
    float detuneCents = 0, width = 0, wtMix = 0;
    int wave = 0;
};

struct Row
{
    int wave;
    float level, pitch, shape;
    int osc; // the Spire oscillator, 1..4
};

// What a modulation target receives: static offset, per-envelope and per-LFO sums, and whether
// some modulation went uncounted (a dynamic source or a second source).
struct RouteSums
{
    float staticOffset = 0;
    std::array<float, 4> env {}, lfo {};
    bool uncounted = false;
};

enum class Depth { pitch, shape, cutoff };

struct LfoResult
{
    float rate;
    int sync, shape;
    float depth;
};

struct FilterPlan
{
    int chosen = 1, family = 1, mode = 0, target = 45;
    float staticOffset = 0, keytrack = 0, highPassHz = 0;
    std::array<float, 4> envCutoff {}, lfoCutoff {};
};

struct Translation
{
    Translation (const SpireValues& v, Patch& p) : values (v), patch (p), builder (p) {}

    const SpireValues& values;
    Patch& patch;
    Builder builder;
    NoteList notes;

    float modWheel = 0, transpose = 0;
    std::array<Osc, 4> oscs {};
    std::vector<Row> rows;
    std::vector<bool> rowUnison;
    float noise = 0;

    FilterPlan filter;
    int filterEnv = 0, pitchEnv = 0, cutoffLfo = 0, pitchLfo = 0; // Spire numbers, 0 for none
    float dfe = 0, lfoCutoffDepth = 0;
    std::array<float, 4> pitchEnvAmount {}, pitchLfoAmount {};
    LfoResult pitchLfoResult {};
    bool regularFilter = false;
    float cutoffKnob = 1;

    float value (const std::string& key, float fallback) const { return spV (values, key, fallback); }
    int code (const std::string& key, float fallback = 0) const { return roundHalfEven (double (value (key, fallback)) * 999.0); }
    float amount (const std::string& key) const { return 2.0f * (value (key, 0.5f) - 0.5f); }
    void set (const juce::String& id, float v) { builder.set (id, v); }

    RouteSums route (int target, Depth scale) const;
    LfoResult spireLfo (int n);
};

std::string key (const char* stem, int n, const std::string& suffix);

void oscillators (Translation&);
void filterPlan (Translation&);
bool cutoffModulated (const Translation&, int target);
void envelopesAndLfos (Translation&);
void pitchRoutes (Translation&);
void filterSettings (Translation&);
void filterDependents (Translation&);
void voiceAndArpeggiator (Translation&);
void effects (Translation&);

// A period in quarter-note beats from Spire's sync position s (0 = 16 bars ... 4 = 1 bar, then
// dotted, straight and triplet values in turn), shared by the LFOs and the arpeggiator.
double spireSyncBeats (int s);

// A pitch folded by octaves into -24.5..24.5 semitones.
float foldPitch (float p);
}
