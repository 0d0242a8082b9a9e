#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

// The published parameter table, written out by hand from the product's parameter list and checked
// row by row against what the processor actually publishes to a host.
namespace
{
enum class K { Linear, Skewed, Fine, Exact, Factor, Resonance, Int, Bool, Choice };

constexpr const char* kWaves = "Saw|Pulse|Triangle|Sine|Supersaw|Fold|Glass|Hollow";
constexpr const char* kLfoShapes = "Sine|Triangle|Saw|Square|S&H|Chaos";
constexpr const char* kSync = "Free|2/1|1/1|1/2|1/4|1/8|1/16|1/32|1/64|1/2.|1/4.|1/8.|1/16.|1/32.|1/1T|1/2T|1/4T|1/8T|1/16T";
constexpr const char* kSyncAuto = "Auto|2/1|1/1|1/2|1/4|1/8|1/16|1/32|1/64|1/2.|1/4.|1/8.|1/16.|1/32.|1/1T|1/2T|1/4T|1/8T|1/16T";
constexpr const char* kModSources = "None|LFO 1|LFO 2|Amp Env|Filter Env|Velocity|Mod Wheel|Macro 1|Macro 2|Macro 3|Macro 4|Mod Seq";
constexpr const char* kModDests = "None|Cutoff|Resonance|Pitch|Detune|Amp|OSC1 Shape|OSC2 Shape|OSC1 Level|OSC2 Level|Wavefold|Width|"
                                  "OSC3 Shape|OSC4 Shape|OSC3 Level|OSC4 Level";

struct Row
{
    const char* id;
    const char* name;
    K kind;
    float min, max;     // plain bounds (unused for choices)
    float def;          // plain default (the index for choices)
    float skew;         // skewed and exact ranges
    const char* choices;
    const char* label;
    int version;
    const char* defaultText;
    const char* maxText; // text at the top of the range (choices: the last name)
};

// Host order: row i is the parameter the host sees at index i.
const Row kTable[] = {
    { "osc1_wave", "Osc1 Wave", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, kWaves, "", 1, "Saw", nullptr },
    { "osc2_wave", "Osc2 Wave", K::Choice, 0.0f, -1.0f, 1.0f, 1.0f, kWaves, "", 1, "Pulse", nullptr },
    { "osc3_wave", "Osc3 Wave", K::Choice, 0.0f, -1.0f, 3.0f, 1.0f, kWaves, "", 1, "Sine", nullptr },
    { "osc4_wave", "Osc4 Wave", K::Choice, 0.0f, -1.0f, 2.0f, 1.0f, kWaves, "", 1, "Triangle", nullptr },
    { "osc1_tune", "Osc1 Tune", K::Int, -24.0f, 24.0f, 0.0f, 1.0f, nullptr, "", 1, "0", "24" },
    { "osc1_fine", "Osc1 Fine", K::Linear, -100.0f, 100.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "100.00" },
    { "osc1_shape", "Osc1 Shape", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "osc1_unison", "Osc 1 Unison", K::Bool, 0.0f, 1.0f, 1.0f, 1.0f, nullptr, "", 3, "On", "On" },
    { "osc2_tune", "Osc2 Tune", K::Int, -24.0f, 24.0f, 0.0f, 1.0f, nullptr, "", 1, "0", "24" },
    { "osc2_fine", "Osc2 Fine", K::Linear, -100.0f, 100.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "100.00" },
    { "osc2_shape", "Osc2 Shape", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "osc2_unison", "Osc 2 Unison", K::Bool, 0.0f, 1.0f, 1.0f, 1.0f, nullptr, "", 3, "On", "On" },
    { "osc3_tune", "Osc3 Tune", K::Int, -24.0f, 24.0f, 0.0f, 1.0f, nullptr, "", 1, "0", "24" },
    { "osc3_fine", "Osc3 Fine", K::Linear, -100.0f, 100.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "100.00" },
    { "osc3_shape", "Osc3 Shape", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "osc3_unison", "Osc 3 Unison", K::Bool, 0.0f, 1.0f, 1.0f, 1.0f, nullptr, "", 3, "On", "On" },
    { "osc4_tune", "Osc4 Tune", K::Int, -24.0f, 24.0f, 0.0f, 1.0f, nullptr, "", 1, "0", "24" },
    { "osc4_fine", "Osc4 Fine", K::Linear, -100.0f, 100.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "100.00" },
    { "osc4_shape", "Osc4 Shape", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "osc4_unison", "Osc 4 Unison", K::Bool, 0.0f, 1.0f, 1.0f, 1.0f, nullptr, "", 3, "On", "On" },
    { "sub_wave", "Sub Wave", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, "Sine|Square", "", 1, "Sine", nullptr },
    { "osc1_level", "Osc1 Level", K::Linear, 0.0f, 1.0f, 0.8f, 1.0f, nullptr, "", 1, "0.80", "1.00" },
    { "osc2_level", "Osc2 Level", K::Linear, 0.0f, 1.0f, 0.25f, 1.0f, nullptr, "", 1, "0.25", "1.00" },
    { "osc3_level", "Osc3 Level", K::Linear, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "1.00" },
    { "osc4_level", "Osc4 Level", K::Linear, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "1.00" },
    { "sub_level", "Sub Level", K::Linear, 0.0f, 1.0f, 0.15f, 1.0f, nullptr, "", 1, "0.15", "1.00" },
    { "noise_level", "Noise Level", K::Linear, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "1.00" },
    { "filter_cutoff", "Filter Cutoff", K::Skewed, 20.0f, 20000.0f, 2000.0f, 0.3f, nullptr, "", 1, "2000.00", "20000.00" },
    { "filter_res", "Filter Resonance", K::Resonance, 0.1f, 1.2f, 0.3f, 1.0f, nullptr, "", 1, "0.3000000", "1.2000000" },
    { "filter_drive", "Filter Drive", K::Linear, 1.0f, 10.0f, 1.0f, 1.0f, nullptr, "", 1, "1.00", "10.00" },
    { "filter_env_amount", "Filter Env Amount", K::Linear, 0.0f, 1.0f, 0.25f, 1.0f, nullptr, "", 1, "0.25", "1.00" },
    { "filter_mode", "Filter Mode", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, "LowPass|BandPass|HighPass", "", 1, "LowPass", nullptr },
    { "filter_type", "Filter Type", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, "SVT|Moog Ladder", "", 1, "SVT", nullptr },
    { "amp_attack", "Amp Attack", K::Fine, 0.001f, 5.0f, 0.011f, 1.0f, nullptr, "", 1, "0.0110000", "5.0000000" },
    { "amp_decay", "Amp Decay", K::Fine, 0.001f, 5.0f, 0.151f, 1.0f, nullptr, "", 1, "0.1510000", "5.0000000" },
    { "amp_sustain", "Amp Sustain", K::Linear, 0.0f, 1.0f, 0.8f, 1.0f, nullptr, "", 1, "0.80", "1.00" },
    { "amp_release", "Amp Release", K::Fine, 0.001f, 8.0f, 0.351f, 1.0f, nullptr, "", 1, "0.3510000", "8.0000000" },
    { "fenv_attack", "Filter Env Attack", K::Fine, 0.001f, 5.0f, 0.001f, 1.0f, nullptr, "", 1, "0.0010000", "5.0000000" },
    { "fenv_decay", "Filter Env Decay", K::Fine, 0.001f, 5.0f, 0.201f, 1.0f, nullptr, "", 1, "0.2010000", "5.0000000" },
    { "fenv_sustain", "Filter Env Sustain", K::Linear, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "1.00" },
    { "fenv_release", "Filter Env Release", K::Fine, 0.001f, 8.0f, 0.251f, 1.0f, nullptr, "", 1, "0.2510000", "8.0000000" },
    { "lfo_rate", "LFO 1 Rate", K::Linear, 0.01f, 20.0f, 5.0f, 1.0f, nullptr, "", 1, "5.00", "20.00" },
    { "lfo2_rate", "LFO 2 Rate", K::Linear, 0.01f, 20.0f, 2.0f, 1.0f, nullptr, "", 1, "2.00", "20.00" },
    { "lfo_depth", "LFO Depth", K::Linear, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "1.00" },
    { "lfo2_depth", "LFO 2 Depth", K::Linear, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "1.00" },
    { "lfo_shape", "LFO 1 Shape", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, kLfoShapes, "", 1, "Sine", nullptr },
    { "lfo2_shape", "LFO 2 Shape", K::Choice, 0.0f, -1.0f, 1.0f, 1.0f, kLfoShapes, "", 1, "Triangle", nullptr },
    { "unison_voices", "Unison Voices", K::Int, 1.0f, 8.0f, 4.0f, 1.0f, nullptr, "", 1, "4", "8" },
    { "unison_detune", "Unison Detune", K::Exact, 0.0f, 0.08f, 0.02f, 1.0f, nullptr, "ct", 1, "34.3", "133.2" },
    { "unison_spread", "Unison Spread", K::Linear, 0.0f, 1.0f, 0.7f, 1.0f, nullptr, "", 1, "0.70", "1.00" },
    { "unison_free", "Unison Free Phase", K::Bool, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 3, "Off", "On" },
    { "fx_chorus", "Chorus Mix", K::Linear, 0.0f, 1.0f, 0.12f, 1.0f, nullptr, "", 1, "0.12", "1.00" },
    { "fx_chorus_rate", "Chorus Rate", K::Linear, 0.0f, 1.0f, 0.45f, 1.0f, nullptr, "", 1, "0.45", "1.00" },
    { "fx_chorus_depth", "Chorus Depth", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "fx_delay", "Delay Mix", K::Linear, 0.0f, 1.0f, 0.16f, 1.0f, nullptr, "", 1, "0.16", "1.00" },
    { "fx_delay_time", "Delay Time", K::Fine, 0.0f, 1.0f, 0.3f, 1.0f, nullptr, "", 1, "0.3000000", "1.0000000" },
    { "fx_delay_sync", "Delay Sync", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, kSync, "", 3, "Free", nullptr },
    { "fx_delay_sync_r", "Delay Sync R", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, kSyncAuto, "", 3, "Auto", nullptr },
    { "fx_delay_pingpong", "Delay Ping-Pong", K::Bool, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 3, "Off", "On" },
    { "fx_delay_fine_l", "Delay Fine L", K::Factor, 0.5f, 2.0f, 1.0f, 1.0f, nullptr, "", 3, "0.0 %", "+100.0 %" },
    { "fx_delay_fine_r", "Delay Fine R", K::Factor, 0.5f, 2.0f, 1.0f, 1.0f, nullptr, "", 3, "0.0 %", "+100.0 %" },
    { "fx_delay_repeat", "Delay Repeat", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, kSyncAuto, "", 3, "Auto", nullptr },
    { "fx_delay_fine_rpt", "Delay Fine Repeat", K::Factor, 0.5f, 2.0f, 1.0f, 1.0f, nullptr, "", 3, "0.0 %", "+100.0 %" },
    { "fx_delay_centre", "Delay Centre", K::Exact, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 3, "0.0 %", "100.0 %" },
    { "fx_delay_feedback", "Delay Feedback", K::Linear, 0.0f, 1.0f, 0.45f, 1.0f, nullptr, "", 1, "0.45", "1.00" },
    { "fx_reverb", "Reverb Mix", K::Linear, 0.0f, 1.0f, 0.24f, 1.0f, nullptr, "", 1, "0.24", "1.00" },
    { "fx_reverb_size", "Reverb Size", K::Linear, 0.0f, 1.0f, 0.65f, 1.0f, nullptr, "", 1, "0.65", "1.00" },
    { "fx_reverb_damp", "Reverb Damp", K::Linear, 0.0f, 1.0f, 0.4f, 1.0f, nullptr, "", 1, "0.40", "1.00" },
    { "fx_reverb_type", "Reverb Type", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, "CLASSIC|CLUB|ROOM|STUDIO|ARENA|CONCERT", "", 4, "CLASSIC", nullptr },
    { "fx_reverb_mod", "Reverb Mod", K::Bool, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 5, "Off", "On" },
    { "fx_drive", "FX Drive", K::Linear, 0.0f, 1.0f, 0.12f, 1.0f, nullptr, "", 1, "0.12", "1.00" },
    { "fx_tone", "FX Tone", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "fx_wet", "FX Wet", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "fx_width", "Stereo Width", K::Linear, 0.0f, 1.0f, 0.55f, 1.0f, nullptr, "", 1, "0.55", "1.00" },
    { "fx_fold", "Wavefold", K::Linear, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "1.00" },
    { "fx_clean", "FX Clean Path", K::Bool, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 3, "Off", "On" },
    { "macro1", "Macro 1", K::Linear, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "1.00" },
    { "macro2", "Macro 2", K::Linear, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "1.00" },
    { "macro3", "Macro 3", K::Linear, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "1.00" },
    { "macro4", "Macro 4", K::Linear, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.00", "1.00" },
    { "master_gain", "Master Gain", K::Fine, 0.0f, 1.0f, 0.15f, 1.0f, nullptr, "", 1, "0.1500000", "1.0000000" },
    { "arp_on", "Arp On", K::Bool, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "Off", "On" },
    { "arp_sync", "Arp Sync", K::Bool, 0.0f, 1.0f, 1.0f, 1.0f, nullptr, "", 1, "On", "On" },
    { "arp_swing", "Arp Swing", K::Bool, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "Off", "On" },
    { "arp_rate", "Arp Rate", K::Choice, 0.0f, -1.0f, 2.0f, 1.0f, "1/4|1/8|1/16|1/32", "", 1, "1/16", nullptr },
    { "arp_mode", "Arp Mode", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, "Up|Down|UpDown|Random|AsPlayed", "", 1, "Up", nullptr },
    { "arp_octaves", "Arp Octaves", K::Int, 1.0f, 4.0f, 1.0f, 1.0f, nullptr, "", 1, "1", "4" },
    { "hold_on", "Hold", K::Bool, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "Off", "On" },
    { "chord_on", "Chord On", K::Bool, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "Off", "On" },
    { "chord_type", "Chord Type", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, "Maj|Min|Maj7|Min7|Sus2|Sus4|Add9|Dim|Aug|Power|Octave", "", 1, "Maj", nullptr },
    { "seq_on", "Seq On", K::Bool, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "Off", "On" },
    { "seq_rate", "Seq Rate", K::Linear, 0.5f, 32.0f, 8.0f, 1.0f, nullptr, "", 1, "8.00", "32.00" },
    { "seq_sync", "Seq Sync", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, kSync, "", 3, "Free", nullptr },
    { "seq_mode", "Seq Mode", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, "Stepped|Glide", "", 1, "Stepped", nullptr },
    { "seq_step_1", "Seq Step 1", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_2", "Seq Step 2", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_3", "Seq Step 3", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_4", "Seq Step 4", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_5", "Seq Step 5", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_6", "Seq Step 6", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_7", "Seq Step 7", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_8", "Seq Step 8", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_9", "Seq Step 9", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_10", "Seq Step 10", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_11", "Seq Step 11", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_12", "Seq Step 12", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_13", "Seq Step 13", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_14", "Seq Step 14", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_15", "Seq Step 15", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "seq_step_16", "Seq Step 16", K::Linear, 0.0f, 1.0f, 0.5f, 1.0f, nullptr, "", 1, "0.50", "1.00" },
    { "mod1_src", "Mod 1 Source", K::Choice, 0.0f, -1.0f, 1.0f, 1.0f, kModSources, "", 1, "LFO 1", nullptr },
    { "mod1_dst", "Mod 1 Dest", K::Choice, 0.0f, -1.0f, 1.0f, 1.0f, kModDests, "", 1, "Cutoff", nullptr },
    { "mod1_amt", "Mod 1 Amount", K::Fine, -1.0f, 1.0f, 0.25f, 1.0f, nullptr, "", 1, "0.2500000", "1.0000000" },
    { "mod2_src", "Mod 2 Source", K::Choice, 0.0f, -1.0f, 4.0f, 1.0f, kModSources, "", 1, "Filter Env", nullptr },
    { "mod2_dst", "Mod 2 Dest", K::Choice, 0.0f, -1.0f, 1.0f, 1.0f, kModDests, "", 1, "Cutoff", nullptr },
    { "mod2_amt", "Mod 2 Amount", K::Fine, -1.0f, 1.0f, 0.25f, 1.0f, nullptr, "", 1, "0.2500000", "1.0000000" },
    { "mod3_src", "Mod 3 Source", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, kModSources, "", 1, "None", nullptr },
    { "mod3_dst", "Mod 3 Dest", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, kModDests, "", 1, "None", nullptr },
    { "mod3_amt", "Mod 3 Amount", K::Fine, -1.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.0000000", "1.0000000" },
    { "mod4_src", "Mod 4 Source", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, kModSources, "", 1, "None", nullptr },
    { "mod4_dst", "Mod 4 Dest", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, kModDests, "", 1, "None", nullptr },
    { "mod4_amt", "Mod 4 Amount", K::Fine, -1.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 1, "0.0000000", "1.0000000" },
    { "filter_env_semis", "Filter Env Depth", K::Exact, -96.0f, 96.0f, 0.0f, 1.0f, nullptr, "st", 2, "0.0000000", "96.0000000" },
    { "filter_keytrack", "Filter Keytrack", K::Exact, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 2, "0.0000000", "1.0000000" },
    { "hpf_cutoff", "High-Pass Cutoff", K::Exact, 20.0f, 5000.0f, 20.0f, 0.3f, nullptr, "Hz", 2, "20.0000000", "5000.0000000" },
    { "lfo_sync", "LFO 1 Sync", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, kSync, "", 2, "Free", nullptr },
    { "lfo2_sync", "LFO 2 Sync", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, kSync, "", 2, "Free", nullptr },
    { "amp_velocity", "Amp Velocity", K::Exact, 0.0f, 1.0f, 1.0f, 1.0f, nullptr, "", 2, "1.0000000", "1.0000000" },
    { "fenv_velocity", "Filter Env Velocity", K::Exact, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "", 2, "0.0000000", "1.0000000" },
    { "voice_mode", "Voice Mode", K::Choice, 0.0f, -1.0f, 0.0f, 1.0f, "Poly|Mono|Legato", "", 2, "Poly", nullptr },
    { "glide_time", "Glide Time", K::Exact, 0.0f, 5.0f, 0.0f, 0.35f, nullptr, "s", 2, "0.0000000", "5.0000000" },

};
} // namespace

namespace
{
using Layout = ParameterLayout;

juce::StringArray split (const char* list) { return juce::StringArray::fromTokens (list, "|", ""); }

float plainDefault (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getDefaultValue()); }

// Sets a plain value as a host or a load would (snap, normalise, set) and reads back what the
// engine then sees through the parameter tree.
float setPlain (CorvelleAudioProcessor& proc, const char* id, float plain)
{
    auto* p = proc.apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
    return proc.apvts.getRawParameterValue (id)->load();
}

bool onGrid (float v, float min) { const float k = (v - min) / 0.01f; return std::abs (k - std::round (k)) < 0.05f; }

void checkMapping (const juce::RangedAudioParameter& p, const Row& r)
{
    const auto& range = p.getNormalisableRange();
    const float span = r.max - r.min;
    switch (r.kind)
    {
        case K::Linear:
        {
            EXPECT_FLOAT_EQ (range.interval, 0.01f);
            EXPECT_FLOAT_EQ (range.skew, 1.0f);
            const float mid = p.convertFrom0to1 (0.5f);
            EXPECT_NEAR (mid, r.min + 0.5f * span, 0.0051f);
            EXPECT_TRUE (onGrid (mid, r.min)) << mid;
            const float offGrid = p.convertFrom0to1 (p.convertTo0to1 (r.min + 0.3337f * span));
            EXPECT_TRUE (onGrid (offGrid, r.min)) << offGrid;
            break;
        }
        case K::Skewed:
        {
            EXPECT_FLOAT_EQ (range.interval, 0.01f);
            EXPECT_FLOAT_EQ (range.skew, r.skew);
            const float mid = p.convertFrom0to1 (0.5f);
            EXPECT_NEAR (mid, r.min + span * std::pow (0.5f, 1.0f / r.skew), 0.011f);
            EXPECT_TRUE (onGrid (mid, r.min)) << mid;
            break;
        }
        case K::Fine:
        {
            EXPECT_EQ (range.interval, 0.0f);
            const float v = r.min + 0.3337f * span;   // far from the 0.01 grid: kept as it is
            EXPECT_NEAR (p.convertFrom0to1 (p.convertTo0to1 (v)), v, 1.0e-6f * span);
            EXPECT_NEAR (p.convertFrom0to1 (0.5f), r.min + 0.5f * span, 1.0e-6f * span);
            break;
        }
        case K::Exact:
        {
            EXPECT_EQ (range.interval, 0.0f);
            EXPECT_EQ (p.convertFrom0to1 (0.0f), r.min);
            EXPECT_EQ (p.convertFrom0to1 (1.0f), r.max);
            EXPECT_EQ (p.convertTo0to1 (r.max - 1.0e-7f * span), 1.0f);
            EXPECT_NEAR (p.convertFrom0to1 (0.5f), r.min + span * std::pow (0.5f, 1.0f / r.skew), 1.0e-5f * span);
            break;
        }
        case K::Factor:
            EXPECT_EQ (p.convertTo0to1 (1.0f), 0.5f);
            EXPECT_EQ (p.convertFrom0to1 (0.0f), 0.5f);
            EXPECT_EQ (p.convertFrom0to1 (1.0f), 2.0f);
            EXPECT_FLOAT_EQ (p.convertFrom0to1 (0.75f), std::sqrt (2.0f));
            break;
        case K::Resonance:
            EXPECT_EQ (p.convertTo0to1 (0.1000005f), 0.0f);
            EXPECT_FLOAT_EQ (p.convertFrom0to1 (0.5f), 0.65f);
            break;
        case K::Int:
            EXPECT_EQ (p.getNumSteps(), (int) (r.max - r.min) + 1);
            EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText (juce::String ((int) r.min))), r.min);
            break;
        case K::Bool:
            EXPECT_EQ (p.getNumSteps(), 2);
            EXPECT_EQ (p.getValueForText ("yes"), 1.0f);
            EXPECT_EQ (p.getValueForText ("FALSE"), 0.0f);
            EXPECT_EQ (p.getValueForText ("2"), 1.0f);
            EXPECT_EQ (p.getText (0.0f, 0), "Off");
            break;
        case K::Choice:
            break;
    }
}
} // namespace

TEST (ParameterTable, EveryRowIsPublishedAsListed)
{
    CorvelleAudioProcessor proc;
    const auto& params = proc.getParameters();
    ASSERT_EQ (params.size(), 131);
    ASSERT_EQ ((int) std::size (kTable), 131);

    for (int i = 0; i < 131; ++i)
    {
        const auto& r = kTable[i];
        SCOPED_TRACE (juce::String (i) + " " + r.id);

        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        ASSERT_NE (withId, nullptr);

        EXPECT_EQ (withId->paramID, r.id);
        EXPECT_EQ (p->getName (100), r.name);
        EXPECT_EQ (withId->getVersionHint(), r.version);
        EXPECT_EQ (p->getLabel(), r.label);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());

        const bool isChoice = dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
        const bool isBool = dynamic_cast<juce::AudioParameterBool*> (p) != nullptr;
        const bool isInt = dynamic_cast<juce::AudioParameterInt*> (p) != nullptr;
        const bool isFloat = dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr;
        EXPECT_EQ (isChoice, r.kind == K::Choice);
        EXPECT_EQ (isBool, r.kind == K::Bool);
        EXPECT_EQ (isInt, r.kind == K::Int);
        EXPECT_EQ (isFloat, ! (isChoice || isBool || isInt));

        if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (p))
        {
            EXPECT_EQ (c->choices, split (r.choices));
            EXPECT_EQ (c->getIndex(), (int) r.def);
            EXPECT_EQ (p->getText (1.0f, 0), split (r.choices).strings.getLast());
        }
        else
        {
            EXPECT_EQ (p->getNormalisableRange().start, r.min);
            EXPECT_EQ (p->getNormalisableRange().end, r.max);
            EXPECT_FLOAT_EQ (plainDefault (*p), r.def);
            EXPECT_EQ (p->getText (1.0f, 0), r.maxText);
        }

        // The engine reads the same default through the processor's own index.
        const auto& names = Layout::names();
        const auto ap = (int) (std::find_if (names.begin(), names.end(),
                                             [&] (const char* n) { return juce::String (n) == r.id; })
                               - names.begin());
        ASSERT_LT (ap, 131);
        EXPECT_FLOAT_EQ (proc.paramValue ((Layout::AP) ap), plainDefault (*p));

        // Value texts both ways: the default's text reads back as the default.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 0), r.defaultText);
        EXPECT_NEAR (p->getValueForText (r.defaultText), p->getDefaultValue(), 1.0e-3f);

        // Typed text can never make a parameter non-finite.
        for (auto* typed : { "nan", "-NaN", "inf", "-inf", "" })
        {
            const float norm = p->getValueForText (typed);
            EXPECT_TRUE (norm >= 0.0f && norm <= 1.0f) << typed << " -> " << norm;
        }

        checkMapping (*p, r);
    }
}

TEST (ParameterTable, ApOrderCoversTheSameIdsAsHostOrder)
{
    CorvelleAudioProcessor proc;
    const auto& names = Layout::names();

    std::set<juce::String> apIds, hostIds;
    for (auto* n : names)
        apIds.insert (n);
    for (auto* p : proc.getParameters())
        hostIds.insert (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID);

    EXPECT_EQ (apIds.size(), 131u);
    EXPECT_EQ (apIds, hostIds);

    // The two orders differ: index 1 is osc2_wave for the host and osc1_tune for the engine.
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (proc.getParameters()[1])->paramID, "osc2_wave");
    EXPECT_STREQ (names[Layout::osc1_tune], "osc1_tune");
    EXPECT_EQ (Layout::osc1_tune, 1);
    EXPECT_STREQ (names[0], "osc1_wave");
    EXPECT_STREQ (names[130], "chord_type");
    EXPECT_STREQ (names[Layout::seq_step_1], "seq_step_1");
    EXPECT_STREQ (names[Layout::hpf_cutoff], "hpf_cutoff");

    // Every enumerator reads its own parameter: move each one and look for it at its index.
    for (int i = 0; i < Layout::numParams; ++i)
    {
        auto* p = proc.apvts.getParameter (names[(size_t) i]);
        ASSERT_NE (p, nullptr) << names[(size_t) i];
        const float target = p->getDefaultValue() < 0.5f ? 1.0f : 0.0f;
        p->setValueNotifyingHost (target);
        EXPECT_FLOAT_EQ (proc.paramValue ((Layout::AP) i), p->convertFrom0to1 (target)) << names[(size_t) i];
    }
}

TEST (ParameterTable, ParamValueFallsBackToTheDefaultForNonFiniteValues)
{
    CorvelleAudioProcessor proc;

    auto* attack = proc.apvts.getRawParameterValue ("amp_attack");
    attack->store (0.5f);
    EXPECT_FLOAT_EQ (proc.paramValue (Layout::amp_attack), 0.5f);
    attack->store (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (proc.paramValue (Layout::amp_attack), 0.011f);
    attack->store (std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (proc.paramValue (Layout::amp_attack), 0.011f);

    // A host that sends a non-finite normalised value: the tree may hold it, the engine never sees it.
    auto* cutoff = proc.apvts.getParameter ("filter_cutoff");
    cutoff->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (proc.paramValue (Layout::filter_cutoff), 2000.0f);
    auto* shape = proc.apvts.getParameter ("lfo2_shape");
    shape->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (std::isfinite (proc.paramValue (Layout::lfo2_shape)));
}

TEST (ParameterRanges, FineRangeKeepsFineValuesAndSnapsNearGridOnes)
{
    CorvelleAudioProcessor proc;
    const float def = plainDefault (*proc.apvts.getParameter ("amp_attack"));
    EXPECT_FLOAT_EQ (def, 0.011f);
    EXPECT_FLOAT_EQ (plainDefault (*proc.apvts.getParameter ("fenv_attack")), 0.001f);

    EXPECT_FLOAT_EQ (setPlain (proc, "amp_attack", 0.0123f), 0.0123f);
    EXPECT_EQ (setPlain (proc, "amp_attack", 0.01100001f), def);
    EXPECT_EQ (setPlain (proc, "amp_attack", 0.0005f), 0.001f);
    EXPECT_EQ (setPlain (proc, "amp_attack", 9.0f), 5.0f);

    // The default is a grid point exactly, so a host round trip does not move it.
    auto* p = proc.apvts.getParameter ("amp_decay");
    const float decay = plainDefault (*p);
    EXPECT_EQ (p->convertFrom0to1 (p->convertTo0to1 (decay)), decay);

    // fineParam moves its default onto the 0.01 grid counted from min.
    EXPECT_FLOAT_EQ (plainDefault (*Layout::fineParam ("t_fine", "T", 0.001f, 5.0f, 0.005f)), 0.001f);
    EXPECT_FLOAT_EQ (plainDefault (*Layout::fineParam ("t_fine", "T", 0.001f, 5.0f, 0.01f)), 0.011f);
    EXPECT_FLOAT_EQ (plainDefault (*Layout::fineParam ("t_fine", "T", -1.0f, 1.0f, 0.25f)), 0.25f);
}

TEST (ParameterRanges, ExactFactorResonanceAndCutoffMappings)
{
    CorvelleAudioProcessor proc;
    auto norm = [&] (const char* id, float v) { return proc.apvts.getParameter (id)->convertTo0to1 (v); };
    auto plain = [&] (const char* id, float p) { return proc.apvts.getParameter (id)->convertFrom0to1 (p); };

    EXPECT_EQ (plain ("hpf_cutoff", 1.0f), 5000.0f);
    EXPECT_EQ (plain ("hpf_cutoff", 0.0f), 20.0f);
    EXPECT_NEAR (plain ("hpf_cutoff", 0.5f), 20.0f + 4980.0f * std::pow (0.5f, 1.0f / 0.3f), 0.01f);
    EXPECT_EQ (norm ("glide_time", 4.999999f), 1.0f);
    EXPECT_NEAR (norm ("glide_time", 1.0f), std::pow (0.2f, 0.35f), 1.0e-6f);

    EXPECT_EQ (norm ("fx_delay_fine_l", 1.0f), 0.5f);
    EXPECT_EQ (norm ("fx_delay_fine_l", 0.5f), 0.0f);
    EXPECT_EQ (norm ("fx_delay_fine_l", 2.0f), 1.0f);
    EXPECT_FLOAT_EQ (plain ("fx_delay_fine_l", 0.75f), std::sqrt (2.0f));

    EXPECT_EQ (norm ("filter_res", 0.1000005f), 0.0f);
    EXPECT_FLOAT_EQ (plain ("filter_res", 0.5f), 0.65f);

    // Cutoff: every set lands on the grid 20 + k * 0.01.
    const float mid = plain ("filter_cutoff", 0.5f);
    EXPECT_NEAR (mid, 20.0f + 19980.0f * std::pow (0.5f, 1.0f / 0.3f), 0.006f);
    for (float v : { 20.004f, 440.123f, 1234.5678f, 19999.996f })
        EXPECT_TRUE (onGrid (setPlain (proc, "filter_cutoff", v), 20.0f)) << v;
    EXPECT_EQ (setPlain (proc, "filter_cutoff", 5.0f), 20.0f);
    EXPECT_EQ (setPlain (proc, "filter_cutoff", 30000.0f), 20000.0f);
}

TEST (ParameterText, OwnConversionsReadAndWriteAsUsersType)
{
    CorvelleAudioProcessor proc;
    auto* fine = proc.apvts.getParameter ("fx_delay_fine_rpt");
    auto factorOf = [&] (const juce::String& text) { return fine->convertFrom0to1 (fine->getValueForText (text)); };
    auto textOf = [&] (float v) { return fine->getText (fine->convertTo0to1 (v), 0); };

    const juce::String times (juce::CharPointer_UTF8 ("\xc3\x97"));
    for (auto text : { juce::String ("+50 %"), juce::String ("50"), juce::String ("x1.5"), juce::String ("X 1.5"),
                       times + "1,5", juce::String ("  +50,0% ") })
        EXPECT_NEAR (factorOf (text), 1.5f, 1.0e-6f) << text;
    EXPECT_EQ (factorOf ("-75 %"), 0.5f);
    EXPECT_EQ (factorOf ("x3"), 2.0f);
    EXPECT_EQ (factorOf ("x"), 0.5f);       // no number: a zero factor, clamped
    EXPECT_EQ (factorOf ("abc"), 1.0f);     // no number: 0 %
    EXPECT_EQ (textOf (1.5f), "+50.0 %");
    EXPECT_EQ (textOf (0.75f), "-25.0 %");
    EXPECT_EQ (textOf (1.0f), "0.0 %");
    EXPECT_EQ (ParameterNames::signedPercentText (0.99996f), "0.0 %");   // never "-0.0 %"
    EXPECT_EQ (ParameterNames::signedPercentText (1.0004f), "0.0 %");
    EXPECT_EQ (ParameterNames::signedPercentText (1.0006f), "+0.1 %");

    auto* centre = proc.apvts.getParameter ("fx_delay_centre");
    EXPECT_FLOAT_EQ (centre->convertFrom0to1 (centre->getValueForText ("45,5 %")), 0.455f);
    EXPECT_EQ (centre->convertFrom0to1 (centre->getValueForText ("150")), 1.0f);
    EXPECT_EQ (centre->convertFrom0to1 (centre->getValueForText ("-5")), 0.0f);
    EXPECT_EQ (centre->getText (0.5f, 0), "50.0 %");

    auto* detune = proc.apvts.getParameter ("unison_detune");
    EXPECT_EQ (detune->convertFrom0to1 (detune->getValueForText ("0")), 0.0f);
    EXPECT_NEAR (detune->convertFrom0to1 (detune->getValueForText ("34.3")), 0.02f, 1.0e-4f);
    EXPECT_EQ (detune->getText (1.0f, 0), "133.2");
    EXPECT_EQ (detune->getText (1.0f, 2), "133.2");   // own conversions ignore the host's limit

    // The framework's plain texts are cut to the host's limit.
    auto* cutoff = proc.apvts.getParameter ("filter_cutoff");
    EXPECT_EQ (cutoff->getText (cutoff->getDefaultValue(), 4), "2000");
    EXPECT_EQ (cutoff->convertFrom0to1 (cutoff->getValueForText ("  440.5 Hz")), 440.5f);
}

TEST (ParameterNames, SharedListsKeepTheirOwnOrder)
{
    using namespace ParameterNames;
    EXPECT_EQ (waveNames(), split (kWaves));
    EXPECT_EQ (lfoShapes(), split (kLfoShapes));
    EXPECT_EQ (lfoSyncNames(), split (kSync));
    EXPECT_EQ (lfoSyncNamesAuto(), split (kSyncAuto));
    EXPECT_EQ (modSourceNames(), split (kModSources));
    EXPECT_EQ (modDestNames(), split (kModDests));
}
