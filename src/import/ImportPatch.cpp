/*
 * Turns translated settings into named parameter values held within fixed ranges, and supplies a
 * neutral starting patch for them. The builder's methods form the parameter ids from a number or
 * prefix and pass each value to set. Modulation routings take numbered slots in the order of the
 * calls. A separate lookup maps a period in beats to the nearest tempo-sync setting.
 */
#include "import/ImportPatch.h"

#include <cmath>

namespace PresetImport
{
// Infinities end at the nearer bound, and a value that is not a number ends at lo: such an attack
// passed to env becomes 0.001.
float clampValue (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        return lo; // also catches NaN
    return v > hi ? hi : v;
}

static juce::String oscId (int n, const char* suffix)
{
    return "osc" + juce::String (n) + "_" + suffix;
}

// wave is written as given, so the caller must pass a valid index; the other values are clamped
// here.
void Builder::osc (int n, int wave, float level, int tune, float fine, float shape)
{
    set (oscId (n, "wave"), (float) wave);
    set (oscId (n, "level"), clampValue (level, 0.0f, 1.0f));
    set (oscId (n, "tune"), (float) juce::jlimit (-24, 24, tune));
    set (oscId (n, "fine"), clampValue (fine, -100.0f, 100.0f));
    set (oscId (n, "shape"), clampValue (shape, 0.0f, 1.0f));
}

void Builder::unison (int voices, float detune, float spread)
{
    set ("unison_voices", (float) juce::jlimit (1, 8, voices));
    set ("unison_detune", clampValue (detune, 0.0f, 0.08f));
    set ("unison_spread", clampValue (spread, 0.0f, 1.0f));
}

// The prefix is joined to fixed endings, so "amp" writes amp_attack and its siblings. Times never
// go below 0.001.
void Builder::env (const juce::String& prefix, float attack, float decay, float sustain, float release)
{
    set (prefix + "_attack", clampValue (attack, 0.001f, 5.0f));
    set (prefix + "_decay", clampValue (decay, 0.001f, 5.0f));
    set (prefix + "_sustain", clampValue (sustain, 0.0f, 1.0f));
    set (prefix + "_release", clampValue (release, 0.001f, 8.0f));
}

bool Builder::mod (Corvelle::ModSource source, Corvelle::ModDestination destination, float amount)
{
    // A routing whose amount is not a number is as good as none.
    if (source == Corvelle::ModSource::none || destination == Corvelle::ModDestination::none || ! (std::abs (amount) >= 0.01f))
        return false;
    // Slots are handed out first come, first served, and a routing refused above uses none.
    // Callers should therefore add the routings that matter most first; a false return tells them
    // one was dropped.
    if (nextModSlot > 4)
        return false;
    const auto slot = "mod" + juce::String (nextModSlot++);
    set (slot + "_src", (float) Corvelle::toInt (source));
    set (slot + "_dst", (float) Corvelle::toInt (destination));
    set (slot + "_amt", clampValue (amount, -1.0f, 1.0f));
    return true;
}

// All sources start at level 0, so a translation that raises none of them stays silent.
// filter_cutoff, filter_mode and the envelope times are not written here.
void initNeutral (Builder& b)
{
    for (int n = 1; n <= 4; ++n)
        b.osc (n, 0, 0.0f, 0, 0.0f, 0.5f);
    b.set ("sub_level", 0.0f);
    b.set ("sub_wave", 1.0f);
    b.set ("noise_level", 0.0f);
    b.unison (1, 0.0f, 0.6f);
    // The slots are cleared through set rather than mod, which leaves nextModSlot where it was and
    // all slots free for the translation.
    for (int k = 1; k <= 4; ++k)
        for (const char* suffix : { "_src", "_dst", "_amt" })
            b.set ("mod" + juce::String (k) + suffix, 0.0f);

    static const std::pair<const char*, float> rest[] = {
        { "filter_env_amount", 0.0f }, { "filter_env_semis", 0.0f }, { "filter_keytrack", 0.0f },
        { "filter_drive", 1.0f },      { "hpf_cutoff", 20.0f },      { "lfo_depth", 0.0f },
        { "lfo2_depth", 0.0f },        { "lfo_sync", 0.0f },         { "lfo2_sync", 0.0f },
        { "amp_velocity", 0.0f },      { "fenv_velocity", 0.0f },    { "voice_mode", 0.0f },
        { "glide_time", 0.0f },        { "arp_on", 0.0f },           { "chord_on", 0.0f },
        { "hold_on", 0.0f },           { "seq_on", 0.0f },           { "fx_chorus", 0.0f },
        { "fx_delay", 0.0f },          { "fx_reverb", 0.0f },        { "fx_drive", 0.0f },
        { "fx_fold", 0.0f },           { "fx_tone", 1.0f },          { "fx_wet", 0.0f },
        { "fx_width", 0.625f },        { "master_gain", 0.2f },
    };
    for (const auto& [id, value] : rest)
        b.set (id, value);
}

void addImportNote (Patch& patch, const juce::String& text)
{
    patch.note = patch.note.isEmpty() ? text : patch.note + "; " + text;
}

const std::array<const char*, 19> cwSyncNames { "Free", "2/1",  "1/1",  "1/2",   "1/4",   "1/8",  "1/16",
                                                "1/32", "1/64", "1/2.", "1/4.",  "1/8.",  "1/16.", "1/32.",
                                                "1/1T", "1/2T", "1/4T", "1/8T",  "1/16T" };

// Entry k is the length in beats of name k in cwSyncNames, a quarter note being 1, so both tables
// must keep the same order. "Free" has length 0 and is left out of the search below, which divides
// by these values.
const std::array<double, 19> cwSyncBeats { 0.0,   8.0,     4.0,       2.0,       1.0,       0.5,       0.25,
                                           0.125, 0.0625,  3.0,       1.5,       0.75,      0.375,     0.1875,
                                           8.0 / 3.0, 4.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0 };

int cwSyncIndex (double period, double& error)
{
    // Zero and negative periods are raised to this floor as well; they end at the shortest entry,
    // 1/64, with a large error.
    const double x = period >= 1.0e-6 ? period : 1.0e-6; // NaN lands here too
    // The distance is the logarithm of the ratio, so being twice as long counts the same as being
    // half as long. A period of 0.7 is 0.069 from 0.75 but 0.049 from 2/3, so index 16, "1/4T", is
    // chosen.
    auto distance = [x] (int k) { return std::abs (std::log (x / cwSyncBeats[(size_t) k])); };

    int best = 1;
    // The cap keeps the error finite for an infinite period, which returns index 1 with an error
    // of 1e9.
    double bestDistance = std::min (distance (1), 1.0e9);
    for (int k = 2; k <= 18; ++k)
    {
        const double d = distance (k);
        // The small margin lets the earlier entry win a tie despite rounding.
        if (d < bestDistance - 1.0e-9)
        {
            best = k;
            bestDistance = d;
        }
    }
    error = bestDistance;
    return best;
}
} // namespace PresetImport
