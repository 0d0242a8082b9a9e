/*
 * Holds the expected parameters as constant data, one Row each, with no logic beyond the row count
 * at the end. A row's position in kTable is its host index, so inserting or moving a row shifts
 * the index of those after it. The kind in a row tells how to read its other fields: a Choice
 * takes its names from a '|'-joined list and has no usable upper bound, while the other kinds
 * describe a numeric range. The two text fields pin the displayed format, so a changed number of
 * decimals matters as much as a changed value.
 */
#pragma once

// The published parameter table, written out by hand from the product's parameter list. The
// processor's tests check the layout against it; the host tests check what a real host sees.
namespace fixture
{
// The kinds differ in range and in expected text. Linear and Skewed rows show two decimals
// ("0.50", "2000.00"), Fine and Resonance rows seven ("0.0110000"), Int rows a whole number and
// Bool rows Off or On. A Factor row shows its distance from 1 in percent, so 1.0 reads "0.0 %" and
// 2.0 reads "+100.0 %". Exact has no single format: its rows show cents, percent or seven
// decimals, so their texts must be taken from the row and not worked out from the kind.
enum class K { Linear, Skewed, Fine, Exact, Factor, Resonance, Int, Bool, Choice };

// Eight names, and a default is a zero-based index into them: the four oscillators start at 0, 1,
// 3 and 2, which read Saw, Pulse, Sine and Triangle. Reordering the list would change what those
// numbers mean.
constexpr const char* kWaves = "Saw|Pulse|Triangle|Sine|Supersaw|Fold|Glass|Hollow";
// Shared by both LFO shape rows, which default to different entries: 0 is Sine and 1 is Triangle.
constexpr const char* kLfoShapes = "Sine|Triangle|Saw|Square|S&H|Chaos";
// Nineteen names: index 0 is Free, 1 to 8 are the plain note lengths from 2/1 to 1/64, 9 to 13 the
// dotted ones and 14 to 18 the triplets. The order isn't by duration, so a larger index doesn't
// mean a shorter note: 1/64 is 8 and 1/2. is 9.
constexpr const char* kSync = "Free|2/1|1/1|1/2|1/4|1/8|1/16|1/32|1/64|1/2.|1/4.|1/8.|1/16.|1/32.|1/1T|1/2T|1/4T|1/8T|1/16T";
// The same list as kSync except for the first name, so an index means the same length in both: 4
// is 1/4 either way. A length added to one list must go to the same place in the other to keep
// that true.
constexpr const char* kSyncAuto = "Auto|2/1|1/1|1/2|1/4|1/8|1/16|1/32|1/64|1/2.|1/4.|1/8.|1/16.|1/32.|1/1T|1/2T|1/4T|1/8T|1/16T";
// Twelve names with None at 0, so a slot whose source is 0 has none. The first two slots default
// to 1 and 4, LFO 1 and Filter Env.
constexpr const char* kModSources = "None|LFO 1|LFO 2|Amp Env|Filter Env|Velocity|Mod Wheel|Macro 1|Macro 2|Macro 3|Macro 4|Mod Seq";
// Sixteen names in one string split over two lines. The '|' that ends the first part is needed:
// without it Width and OSC3 Shape would merge into one name and later indices would drop by one.
// The OSC3 and OSC4 entries stand last, at 12 to 15. Moving the two shapes up beside OSC2 Shape
// would push OSC1 Level from 8 to 10, and every number after it would change meaning too.
constexpr const char* kModDests = "None|Cutoff|Resonance|Pitch|Detune|Amp|OSC1 Shape|OSC2 Shape|OSC1 Level|OSC2 Level|Wavefold|Width|"
                                  "OSC3 Shape|OSC4 Shape|OSC3 Level|OSC4 Level";

// The rows of kTable fill these fields by position, so the order here must match the order there.
// Four floats stand next to each other, and swapping two of them would still compile.
struct Row
{
    // Unique within the table. The id can't be derived from the name or the other way round:
    // lfo_rate is shown as "LFO 1 Rate" and fx_fold as "Wavefold".
    const char* id;
    // Spelling is part of the expectation, including its uneven spacing: "Osc1 Wave" but "Osc 1
    // Unison".
    const char* name;
    K kind;
    // Choice rows hold 0 and -1 here, so code that computes with a range must check the kind
    // first. For them the highest index is the number of names less one: three filter modes give
    // 2.
    float min, max;     // plain bounds (unused for choices)
    // In the parameter's own units, not scaled to 0..1. unison_voices has 4 on a range of 1 to 8,
    // which a host using a linear 0..1 scale sees as 3/7, about 0.43. Int, Bool and Choice rows
    // store whole numbers as floats.
    float def;          // plain default (the index for choices)
    // 1 means a linear range; only filter_cutoff, hpf_cutoff and glide_time differ. Read as a
    // juce::NormalisableRange skew, the middle of the control lies at min + (max - min) * 0.5^(1 /
    // skew). For the filter cutoff that is 20 + 19980 * 0.099, about 2000, so its default sits
    // near the centre.
    float skew;         // skewed and exact ranges
    // Null for every kind but Choice, so it must not be split without looking at the kind.
    const char* choices;
    // The unit, kept apart from the text: the detune row has "ct" here and "34.3" as its text. It
    // is empty in most rows, and the percent rows carry their sign in the text instead.
    const char* label;
    // Runs from 1 to 5 and doesn't follow the row order: rows with 3 stand between rows with 1,
    // and the last nine rows have 2. It can't be inferred from the position.
    int version;
    // The display of def, which needn't be the same number. Unison detune stores 0.02 and shows
    // 34.3, the ratio 1.02 in cents: 1200 * log2(1.02). The top of that range, 0.08, gives 133.2
    // in the same way.
    const char* defaultText;
    // Null in the Choice rows, so check it before comparing; there the expected text comes from
    // the list, HighPass for filter_mode. It may equal defaultText where the default is already
    // the maximum, as for amp_velocity.
    const char* maxText; // text at the top of the range (choices: the last name)
};

// Host order: row i is the parameter the host sees at index i.
inline const Row kTable[] = {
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

// Taken from the array itself, so it follows when a row is added or removed. The table now has 131
// rows, with osc1_wave at index 0 and glide_time at 130.
constexpr int kNumParams = (int) (sizeof (kTable) / sizeof (kTable[0]));
} // namespace fixture
