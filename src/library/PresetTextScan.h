#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The pieces of the preset text scan: the parameter values the sound fingerprint reads, the raw
// attribute lookup inside one tag, and the fingerprint itself. PresetLibrary::parsePresetText
// strings them together; they are exposed for the tests.
namespace PresetTextScan
{
// id, default
#define TW_FINGERPRINT_PARAMS(X) \
    X (osc1_wave, 0.0f) X (osc2_wave, 1.0f) X (osc3_wave, 3.0f) X (osc4_wave, 2.0f) \
    X (osc1_tune, 0.0f) X (osc2_tune, 0.0f) X (osc3_tune, 0.0f) X (osc4_tune, 0.0f) \
    X (osc1_level, 0.8f) X (osc2_level, 0.25f) X (osc3_level, 0.0f) X (osc4_level, 0.0f) \
    X (sub_level, 0.15f) X (noise_level, 0.0f) X (fx_delay, 0.16f) X (fx_delay_feedback, 0.45f) \
    X (fenv_decay, 0.2f) X (filter_cutoff, 2000.0f) X (filter_res, 0.3f) X (filter_drive, 1.0f) \
    X (filter_env_amount, 0.25f) X (filter_mode, 0.0f) X (amp_attack, 0.01f) X (amp_decay, 0.15f) \
    X (amp_sustain, 0.8f) X (amp_release, 0.35f) X (lfo_depth, 0.0f) X (lfo2_depth, 0.0f) \
    X (unison_voices, 4.0f) X (unison_detune, 0.015f) X (unison_spread, 0.7f) X (fx_chorus, 0.12f) \
    X (glide_time, 0.0f) X (fenv_sustain, 0.0f) X (fx_reverb, 0.24f) X (fx_reverb_size, 0.65f) \
    X (fx_drive, 0.12f) X (fx_tone, 0.5f) X (fx_wet, 0.5f) X (fx_width, 0.55f) X (fx_fold, 0.0f) \
    X (arp_on, 0.0f) X (seq_on, 0.0f) X (mod1_amt, 0.0f) X (mod2_amt, 0.0f) X (mod3_amt, 0.0f) \
    X (mod4_amt, 0.0f) X (filter_env_semis, 0.0f) X (filter_keytrack, 0.0f) X (hpf_cutoff, 20.0f) \
    X (lfo_sync, 0.0f) X (lfo2_sync, 0.0f) X (voice_mode, 0.0f) X (amp_velocity, 1.0f) \
    X (mod1_src, 1.0f) X (mod2_src, 4.0f) X (mod3_src, 0.0f) X (mod4_src, 0.0f)

struct ParamValues
{
#define TW_PARAM_ENUM(name, def) name,
    enum Id : int { TW_FINGERPRINT_PARAMS (TW_PARAM_ENUM) numIds };
#undef TW_PARAM_ENUM

    ParamValues();  // every value at its default

    // Position of a listed id (exact, case-sensitive), -1 for any other.
    static int lookup (std::string_view id);

    float operator[] (Id id) const noexcept { return values[(size_t) id]; }
    void set (Id id, float v) noexcept { values[(size_t) id] = v; }

    std::array<float, numIds> values {};
    bool hasEnvSemis = false;  // a PARAM element for filter_env_semis was read
};

// One attribute of a start tag as written: its name and its raw value (between its quotes, character
// references not decoded). tight: '=' and the opening quote follow the name at once.
struct Attribute
{
    std::string_view name, value;
    bool tight = false;
};

// Reads a start tag attribute by attribute. Every quoted run is one value and is stepped over whole,
// so no text inside a value (another attribute's name, a quote of the other kind, a ">") can read as
// an attribute or end the tag. The text starts at the tag's "<" (the element's name is skipped) or
// is a bare list of attributes; the tag ends at the first ">" outside quotes or with the text.
class TagReader
{
public:
    explicit TagReader (std::string_view tagText);

    // The next attribute that has a quoted value; false at the tag's end, or when a value's quote
    // is never closed (the rest of the text is that value, cut off).
    bool next (Attribute& out);
    // Once next() is false: the position of the tag's closing ">" in the text, or npos when the
    // text ended first (inside the tag or inside an open quote).
    size_t end() const noexcept { return closedAt; }

private:
    std::string_view text;
    size_t pos = 0, closedAt = std::string_view::npos;
    bool done = false;
};

// Position of the ">" that closes the start tag whose "<" is at text[open], or npos when the text
// ends first. A ">" inside a quoted value does not close it.
size_t startTagEnd (std::string_view text, size_t open);

// The raw value of the first attribute of that name (compared exactly) in one start tag's text,
// written with '=' and a quote right after the name; empty when absent or cut off.
std::string_view attributeValue (std::string_view tag, std::string_view attribute);

// The same value with its character references decoded (decodeName), as text.
juce::String attributeText (std::string_view tag, std::string_view attribute);

// The root element's start tag at the head of a document: from its "<" to just before its closing
// ">" (a "/" that closes an empty element included), or empty when the text holds none whole.
// Declarations, comments and processing instructions before it are skipped, and a ">" inside a
// quoted value does not end it.
std::string_view rootStartTag (std::string_view text);

// Reads a value text the way strtod does (leading blanks, longest valid prefix, 0 when none),
// always with '.' as the decimal point. False when the number is not finite as a float: such a
// value counts as absent.
bool readValue (std::string_view text, float& out);

// The twelve fingerprint bytes and the flag bits of a value set.
void computeFeatures (const ParamValues& p, std::array<uint8_t, 12>& fingerprint, uint8_t& flags);

// An attribute's raw value with its character references decoded, as UTF-8 bytes.
std::string decodeName (std::string_view raw);
}
