/*
 * Describes the parameters as one constant table, built by small helpers that each stand for one
 * kind of row. A helper sets only the fields its kind needs and leaves the others at the defaults
 * declared in Row, so a table line states just what is special about its parameter. A row's place
 * in the table is its place in the host's order, while its AP value is the processor's index. The
 * two orders differ, so a table position must not be used as an AP value or the other way round.
 */
#include "processor/ParameterLayout.h"

#include "engine/ModRouting.h"

// Every parameter the host sees, in the host's order, one row each. create() builds the layout from
// these rows and names() lists their ids in the processor's own order, so a parameter is added by
// adding its row (and its enumerator).
namespace
{
using AP = ParameterLayout::AP;
using Row = ParameterLayout::Row;
using Kind = Row::Kind;
using Text = Row::Text;
using List = const juce::StringArray& (*) ();
using Corvelle::ModDestination;
using Corvelle::ModSource;
using Corvelle::toInt;
using namespace ParameterNames;

// A choice with its default given as a position in the list: 2 for arp_rate means "1/16", and 1
// for lfo2_shape means "Triangle". Reordering a list therefore also moves the defaults of the rows
// that use it.
Row choice (AP index, const char* id, const char* name, List names, int def, int version)
{
    // The braces fill the first four fields of Row in the order they are declared; the rest take
    // their default initialisers. A field inserted before kind in Row would shift these values.
    // The bounds stay 0, because a choice gets its extent from its list.
    Row r { index, id, name, Kind::choice };
    r.def = (float) def;
    r.version = version;
    // Stores the function and not the list, so building the row does not build the list; that
    // happens when someone calls choices().
    r.choices = names;
    return r;
}

// A choice whose default is looked up by name; a name not in the list gives the first entry.
Row choiceNamed (AP index, const char* id, const char* name, List names, const char* def, int version)
{
    // The 0 is what def holds while defaultChoice decides the default. Looking the wave up by name
    // keeps "Saw" as the default of osc1_wave even if the engine's wave list is put in another
    // order.
    Row r = choice (index, id, name, names, 0, version);
    // Only the pointer is kept, so the name must outlive the table, as the string literals used
    // here do.
    r.defaultChoice = def;
    return r;
}

// A switch, with its default held as 1 or 0 in the same float field the other kinds use.
// updateVoicesFromParameters and pushEffectParameters read a switch as on above 0.5, so both
// values are well clear of the threshold.
Row toggle (AP index, const char* id, const char* name, bool def, int version)
{
    Row r { index, id, name, Kind::toggle };
    r.def = def ? 1.0f : 0.0f;
    r.version = version;
    return r;
}

// A whole number from min to max, both included. The float fields hold integers of this size
// exactly, so nothing is lost in the conversion. There is no version argument, so these rows keep
// hint 1; a new integer parameter that needs a higher one has to set r.version itself.
Row integer (AP index, const char* id, const char* name, int min, int max, int def)
{
    Row r { index, id, name, Kind::integer };
    r.min = (float) min;
    r.max = (float) max;
    r.def = (float) def;
    return r;
}

// Common base of the float kinds. It leaves skew at 1, the version hint at 1 and the text plain,
// so a helper that needs something else must set it on the returned row, as skewed, exact and
// factor do.
Row ranged (AP index, const char* id, const char* name, Kind kind, float min, float max, float def)
{
    Row r { index, id, name, kind };
    r.min = min;
    r.max = max;
    r.def = def;
    return r;
}

// The framework's linear range with a 0.01 step.
Row linear (AP index, const char* id, const char* name, float min, float max, float def)
{
    // Bounds and default should lie on the 0.01 grid counted from min, as they do in the rows
    // below: 0.25 over 0 to 1 is step 25.
    return ranged (index, id, name, Kind::linear, min, max, def);
}

// ParameterLayout::fineParam: fineRange, its default moved onto the 0.01 grid.
Row fine (AP index, const char* id, const char* name, float min, float max, float def)
{
    // The grid starts at min, not at 0. With a minimum of 0.001 the amp_decay default of 0.15 is
    // 14.9 steps up and becomes 0.151, while over 0 to 1 or -1 to 1 a default such as 0.25 stays
    // where it is.
    return ranged (index, id, name, Kind::fine, min, max, def);
}

// The framework's skewed range with a 0.01 step.
Row skewed (AP index, const char* id, const char* name, float min, float max, float skew, float def)
{
    // A skew below 1 gives the low end more of the control's travel. For filter_cutoff the default
    // of 2000 is (2000 - 20) / 19980 = 0.099 of the range, and 0.099 to the power 0.3 is about
    // 0.5, so it sits in the middle of the knob.
    Row r = ranged (index, id, name, Kind::skewed, min, max, def);
    r.skew = skew;
    return r;
}

Row resonance (AP index, const char* id, const char* name, float def)
{
    // The same bounds as resonanceRange() and as the clamp in updateVoicesFromParameters; all
    // three have to change together, or the host would show values the filter does not get.
    return ranged (index, id, name, Kind::resonance, 0.1f, 1.2f, def);
}

// A float without a step, so values between hundredths survive: unison_detune needs this, as its
// whole range is only 0 to 0.08 and a 0.01 grid would leave nine positions. The skew argument
// comes before the default, as in skewed; swapping the two still compiles.
Row exact (AP index, const char* id, const char* name, float min, float max, float skew, float def, int version,
           Text text = Text::plain, const char* label = "")
{
    Row r = ranged (index, id, name, Kind::exact, min, max, def);
    r.skew = skew;
    // In JUCE the hint orders Audio Unit parameters, lower hints first. A parameter added later
    // should get a higher hint than the existing ones, wherever its row stands, and the hint of an
    // existing row should stay as it is.
    r.version = version;
    r.text = text;
    // The label is the unit and has to fit the text: centsText gives a bare number, so
    // unison_detune adds "ct", while percentText already ends in " %", so fx_delay_centre leaves
    // the label empty.
    r.label = label;
    return r;
}

// A delay time factor 0.5..2 shown as a signed percentage.
Row factor (AP index, const char* id, const char* name, float def, int version)
{
    // The bounds match fineFactorRange() and the clamp in factorFromSignedPercentText. Skew stays
    // 1 because the log2 mapping does the shaping: 0.5, 1 and 2 lie at the start, middle and end.
    // The default of 1 reads "0.0 %".
    Row r = ranged (index, id, name, Kind::factor, 0.5f, 2.0f, def);
    r.version = version;
    r.text = Text::signedPercent;
    return r;
}
} // namespace

// The table is built on the first call and later calls return the same array. Positions and AP
// values part ways early: osc1_tune is at position 4 but has AP value 1, and osc1_unison is at
// position 7 with AP value 5. Code that starts from a row should use its index field to reach the
// processor's value.
const std::array<ParameterLayout::Row, (size_t) ParameterLayout::numParams>& ParameterLayout::rows()
{
    // The array size comes from numParams. A row without a new enumerator is one initialiser too
    // many and does not compile, but an enumerator without a row does compile and leaves a last
    // entry with a null id and index 0, so add both together. Each enumerator must appear in
    // exactly one row. The modulation defaults are enum numbers used as list positions, which
    // holds only while modSourceNames() and modDestNames() follow their enums. When a range
    // changes, compare it with the clamps in updateVoicesFromParameters, which would cut off
    // anything wider.
    static const std::array<Row, (size_t) numParams> table {
        choiceNamed (AP::osc1_wave, "osc1_wave", "Osc1 Wave", waveNames, "Saw", 1),
        choiceNamed (AP::osc2_wave, "osc2_wave", "Osc2 Wave", waveNames, "Pulse", 1),
        choiceNamed (AP::osc3_wave, "osc3_wave", "Osc3 Wave", waveNames, "Sine", 1),
        choiceNamed (AP::osc4_wave, "osc4_wave", "Osc4 Wave", waveNames, "Triangle", 1),
        integer (AP::osc1_tune, "osc1_tune", "Osc1 Tune", -24, 24, 0),
        linear (AP::osc1_fine, "osc1_fine", "Osc1 Fine", -100.0f, 100.0f, 0.0f),
        linear (AP::osc1_shape, "osc1_shape", "Osc1 Shape", 0.0f, 1.0f, 0.5f),
        toggle (AP::osc1_unison, "osc1_unison", "Osc 1 Unison", true, 3),
        integer (AP::osc2_tune, "osc2_tune", "Osc2 Tune", -24, 24, 0),
        linear (AP::osc2_fine, "osc2_fine", "Osc2 Fine", -100.0f, 100.0f, 0.0f),
        linear (AP::osc2_shape, "osc2_shape", "Osc2 Shape", 0.0f, 1.0f, 0.5f),
        toggle (AP::osc2_unison, "osc2_unison", "Osc 2 Unison", true, 3),
        integer (AP::osc3_tune, "osc3_tune", "Osc3 Tune", -24, 24, 0),
        linear (AP::osc3_fine, "osc3_fine", "Osc3 Fine", -100.0f, 100.0f, 0.0f),
        linear (AP::osc3_shape, "osc3_shape", "Osc3 Shape", 0.0f, 1.0f, 0.5f),
        toggle (AP::osc3_unison, "osc3_unison", "Osc 3 Unison", true, 3),
        integer (AP::osc4_tune, "osc4_tune", "Osc4 Tune", -24, 24, 0),
        linear (AP::osc4_fine, "osc4_fine", "Osc4 Fine", -100.0f, 100.0f, 0.0f),
        linear (AP::osc4_shape, "osc4_shape", "Osc4 Shape", 0.0f, 1.0f, 0.5f),
        toggle (AP::osc4_unison, "osc4_unison", "Osc 4 Unison", true, 3),
        choice (AP::sub_wave, "sub_wave", "Sub Wave", subWaveNames, 0, 1),
        linear (AP::osc1_level, "osc1_level", "Osc1 Level", 0.0f, 1.0f, 0.8f),
        linear (AP::osc2_level, "osc2_level", "Osc2 Level", 0.0f, 1.0f, 0.25f),
        linear (AP::osc3_level, "osc3_level", "Osc3 Level", 0.0f, 1.0f, 0.0f),
        linear (AP::osc4_level, "osc4_level", "Osc4 Level", 0.0f, 1.0f, 0.0f),
        linear (AP::sub_level, "sub_level", "Sub Level", 0.0f, 1.0f, 0.15f),
        linear (AP::noise_level, "noise_level", "Noise Level", 0.0f, 1.0f, 0.0f),
        skewed (AP::filter_cutoff, "filter_cutoff", "Filter Cutoff", 20.0f, 20000.0f, 0.3f, 2000.0f),
        resonance (AP::filter_res, "filter_res", "Filter Resonance", 0.3f),
        linear (AP::filter_drive, "filter_drive", "Filter Drive", 1.0f, 10.0f, 1.0f),
        linear (AP::filter_env_amount, "filter_env_amount", "Filter Env Amount", 0.0f, 1.0f, 0.25f),
        choice (AP::filter_mode, "filter_mode", "Filter Mode", filterModeNames, 0, 1),
        choice (AP::filter_type, "filter_type", "Filter Type", filterTypeNames, 0, 1),
        fine (AP::amp_attack, "amp_attack", "Amp Attack", 0.001f, 5.0f, 0.01f),
        fine (AP::amp_decay, "amp_decay", "Amp Decay", 0.001f, 5.0f, 0.15f),
        linear (AP::amp_sustain, "amp_sustain", "Amp Sustain", 0.0f, 1.0f, 0.8f),
        fine (AP::amp_release, "amp_release", "Amp Release", 0.001f, 8.0f, 0.35f),
        fine (AP::fenv_attack, "fenv_attack", "Filter Env Attack", 0.001f, 5.0f, 0.005f),
        fine (AP::fenv_decay, "fenv_decay", "Filter Env Decay", 0.001f, 5.0f, 0.2f),
        linear (AP::fenv_sustain, "fenv_sustain", "Filter Env Sustain", 0.0f, 1.0f, 0.0f),
        fine (AP::fenv_release, "fenv_release", "Filter Env Release", 0.001f, 8.0f, 0.25f),
        linear (AP::lfo_rate, "lfo_rate", "LFO 1 Rate", 0.01f, 20.0f, 5.0f),
        linear (AP::lfo2_rate, "lfo2_rate", "LFO 2 Rate", 0.01f, 20.0f, 2.0f),
        linear (AP::lfo_depth, "lfo_depth", "LFO Depth", 0.0f, 1.0f, 0.0f),
        linear (AP::lfo2_depth, "lfo2_depth", "LFO 2 Depth", 0.0f, 1.0f, 0.0f),
        choice (AP::lfo_shape, "lfo_shape", "LFO 1 Shape", lfoShapes, 0, 1),
        choice (AP::lfo2_shape, "lfo2_shape", "LFO 2 Shape", lfoShapes, 1, 1),
        integer (AP::unison_voices, "unison_voices", "Unison Voices", 1, 8, 4),
        exact (AP::unison_detune, "unison_detune", "Unison Detune", 0.0f, 0.08f, 1.0f, 0.02f, 1, Text::cents, "ct"),
        linear (AP::unison_spread, "unison_spread", "Unison Spread", 0.0f, 1.0f, 0.7f),
        toggle (AP::unison_free, "unison_free", "Unison Free Phase", false, 3),
        linear (AP::fx_chorus, "fx_chorus", "Chorus Mix", 0.0f, 1.0f, 0.12f),
        linear (AP::fx_chorus_rate, "fx_chorus_rate", "Chorus Rate", 0.0f, 1.0f, 0.45f),
        linear (AP::fx_chorus_depth, "fx_chorus_depth", "Chorus Depth", 0.0f, 1.0f, 0.5f),
        linear (AP::fx_delay, "fx_delay", "Delay Mix", 0.0f, 1.0f, 0.16f),
        fine (AP::fx_delay_time, "fx_delay_time", "Delay Time", 0.0f, 1.0f, 0.3f),
        choice (AP::fx_delay_sync, "fx_delay_sync", "Delay Sync", lfoSyncNames, 0, 3),
        choice (AP::fx_delay_sync_r, "fx_delay_sync_r", "Delay Sync R", lfoSyncNamesAuto, 0, 3),
        toggle (AP::fx_delay_pingpong, "fx_delay_pingpong", "Delay Ping-Pong", false, 3),
        factor (AP::fx_delay_fine_l, "fx_delay_fine_l", "Delay Fine L", 1.0f, 3),
        factor (AP::fx_delay_fine_r, "fx_delay_fine_r", "Delay Fine R", 1.0f, 3),
        choice (AP::fx_delay_repeat, "fx_delay_repeat", "Delay Repeat", lfoSyncNamesAuto, 0, 3),
        factor (AP::fx_delay_fine_rpt, "fx_delay_fine_rpt", "Delay Fine Repeat", 1.0f, 3),
        exact (AP::fx_delay_centre, "fx_delay_centre", "Delay Centre", 0.0f, 1.0f, 1.0f, 0.0f, 3, Text::percent),
        linear (AP::fx_delay_feedback, "fx_delay_feedback", "Delay Feedback", 0.0f, 1.0f, 0.45f),
        linear (AP::fx_reverb, "fx_reverb", "Reverb Mix", 0.0f, 1.0f, 0.24f),
        linear (AP::fx_reverb_size, "fx_reverb_size", "Reverb Size", 0.0f, 1.0f, 0.65f),
        linear (AP::fx_reverb_damp, "fx_reverb_damp", "Reverb Damp", 0.0f, 1.0f, 0.4f),
        choice (AP::fx_reverb_type, "fx_reverb_type", "Reverb Type", reverbTypeNames, 0, 4),
        toggle (AP::fx_reverb_mod, "fx_reverb_mod", "Reverb Mod", false, 5),
        linear (AP::fx_drive, "fx_drive", "FX Drive", 0.0f, 1.0f, 0.12f),
        linear (AP::fx_tone, "fx_tone", "FX Tone", 0.0f, 1.0f, 0.5f),
        linear (AP::fx_wet, "fx_wet", "FX Wet", 0.0f, 1.0f, 0.5f),
        linear (AP::fx_width, "fx_width", "Stereo Width", 0.0f, 1.0f, 0.55f),
        linear (AP::fx_fold, "fx_fold", "Wavefold", 0.0f, 1.0f, 0.0f),
        toggle (AP::fx_clean, "fx_clean", "FX Clean Path", false, 3),
        linear (AP::macro1, "macro1", "Macro 1", 0.0f, 1.0f, 0.0f),
        linear (AP::macro2, "macro2", "Macro 2", 0.0f, 1.0f, 0.0f),
        linear (AP::macro3, "macro3", "Macro 3", 0.0f, 1.0f, 0.0f),
        linear (AP::macro4, "macro4", "Macro 4", 0.0f, 1.0f, 0.0f),
        fine (AP::master_gain, "master_gain", "Master Gain", 0.0f, 1.0f, 0.15f),
        toggle (AP::arp_on, "arp_on", "Arp On", false, 1),
        toggle (AP::arp_sync, "arp_sync", "Arp Sync", true, 1),
        toggle (AP::arp_swing, "arp_swing", "Arp Swing", false, 1),
        choice (AP::arp_rate, "arp_rate", "Arp Rate", arpRateNames, 2, 1),
        choice (AP::arp_mode, "arp_mode", "Arp Mode", arpModeNames, 0, 1),
        integer (AP::arp_octaves, "arp_octaves", "Arp Octaves", 1, 4, 1),
        toggle (AP::hold_on, "hold_on", "Hold", false, 1),
        toggle (AP::chord_on, "chord_on", "Chord On", false, 1),
        choice (AP::chord_type, "chord_type", "Chord Type", chordTypeNames, 0, 1),
        toggle (AP::seq_on, "seq_on", "Seq On", false, 1),
        linear (AP::seq_rate, "seq_rate", "Seq Rate", 0.5f, 32.0f, 8.0f),
        choice (AP::seq_sync, "seq_sync", "Seq Sync", lfoSyncNames, 0, 3),
        choice (AP::seq_mode, "seq_mode", "Seq Mode", seqModeNames, 0, 1),
        linear (AP::seq_step_1, "seq_step_1", "Seq Step 1", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_2, "seq_step_2", "Seq Step 2", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_3, "seq_step_3", "Seq Step 3", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_4, "seq_step_4", "Seq Step 4", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_5, "seq_step_5", "Seq Step 5", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_6, "seq_step_6", "Seq Step 6", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_7, "seq_step_7", "Seq Step 7", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_8, "seq_step_8", "Seq Step 8", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_9, "seq_step_9", "Seq Step 9", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_10, "seq_step_10", "Seq Step 10", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_11, "seq_step_11", "Seq Step 11", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_12, "seq_step_12", "Seq Step 12", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_13, "seq_step_13", "Seq Step 13", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_14, "seq_step_14", "Seq Step 14", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_15, "seq_step_15", "Seq Step 15", 0.0f, 1.0f, 0.5f),
        linear (AP::seq_step_16, "seq_step_16", "Seq Step 16", 0.0f, 1.0f, 0.5f),
        choice (AP::mod1_src, "mod1_src", "Mod 1 Source", modSourceNames, toInt (ModSource::lfo1), 1),
        choice (AP::mod1_dst, "mod1_dst", "Mod 1 Dest", modDestNames, toInt (ModDestination::cutoff), 1),
        fine (AP::mod1_amt, "mod1_amt", "Mod 1 Amount", -1.0f, 1.0f, 0.25f),
        choice (AP::mod2_src, "mod2_src", "Mod 2 Source", modSourceNames, toInt (ModSource::filterEnv), 1),
        choice (AP::mod2_dst, "mod2_dst", "Mod 2 Dest", modDestNames, toInt (ModDestination::cutoff), 1),
        fine (AP::mod2_amt, "mod2_amt", "Mod 2 Amount", -1.0f, 1.0f, 0.25f),
        choice (AP::mod3_src, "mod3_src", "Mod 3 Source", modSourceNames, toInt (ModSource::none), 1),
        choice (AP::mod3_dst, "mod3_dst", "Mod 3 Dest", modDestNames, toInt (ModDestination::none), 1),
        fine (AP::mod3_amt, "mod3_amt", "Mod 3 Amount", -1.0f, 1.0f, 0.0f),
        choice (AP::mod4_src, "mod4_src", "Mod 4 Source", modSourceNames, toInt (ModSource::none), 1),
        choice (AP::mod4_dst, "mod4_dst", "Mod 4 Dest", modDestNames, toInt (ModDestination::none), 1),
        fine (AP::mod4_amt, "mod4_amt", "Mod 4 Amount", -1.0f, 1.0f, 0.0f),
        exact (AP::filter_env_semis, "filter_env_semis", "Filter Env Depth", -96.0f, 96.0f, 1.0f, 0.0f, 2, Text::plain, "st"),
        exact (AP::filter_keytrack, "filter_keytrack", "Filter Keytrack", 0.0f, 1.0f, 1.0f, 0.0f, 2),
        exact (AP::hpf_cutoff, "hpf_cutoff", "High-Pass Cutoff", 20.0f, 5000.0f, 0.3f, 20.0f, 2, Text::plain, "Hz"),
        choice (AP::lfo_sync, "lfo_sync", "LFO 1 Sync", lfoSyncNames, 0, 2),
        choice (AP::lfo2_sync, "lfo2_sync", "LFO 2 Sync", lfoSyncNames, 0, 2),
        exact (AP::amp_velocity, "amp_velocity", "Amp Velocity", 0.0f, 1.0f, 1.0f, 1.0f, 2),
        exact (AP::fenv_velocity, "fenv_velocity", "Filter Env Velocity", 0.0f, 1.0f, 1.0f, 0.0f, 2),
        choice (AP::voice_mode, "voice_mode", "Voice Mode", voiceModeNames, 0, 2),
        exact (AP::glide_time, "glide_time", "Glide Time", 0.0f, 5.0f, 0.35f, 0.0f, 2, Text::plain, "s")
    };
    // The reference stays valid for the rest of the program's run, so callers may keep pointers to
    // rows or ids.
    return table;
}
