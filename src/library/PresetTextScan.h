#pragma once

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

// The raw value of an attribute inside one tag's text, empty when absent. The name counts only at
// the tag's start or after a blank, tab or line break, followed at once by '=' and a quote.
std::string_view attributeValue (std::string_view tag, std::string_view attribute);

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

// The presetName attribute's value with its character references decoded, as UTF-8 bytes.
std::string decodeName (std::string_view raw);
}
