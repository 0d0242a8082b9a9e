#include "processor/ParameterLayout.h"

#include "engine/ModRouting.h"

#include <cmath>

static_assert (ParameterLayout::numParams == 131, "the layout publishes 131 parameters");
static_assert (ParameterLayout::seq_step_1 == 79 && ParameterLayout::fx_chorus == 95
                   && ParameterLayout::hpf_cutoff == 120 && ParameterLayout::chord_type == 130,
               "AP order is fixed: states and the engine index by it");

namespace
{
using Range = juce::NormalisableRange<float>;
using Attributes = juce::AudioParameterFloatAttributes;

// Typed text never turns into a non-finite value (see ParameterNames::leadingNumber).
float readPlainNumber (const juce::String& text)
{
    return (float) ParameterNames::leadingNumber (text);
}

Attributes plainAttributes()
{
    return Attributes().withValueFromStringFunction (readPlainNumber);
}
} // namespace

//==============================================================================
juce::NormalisableRange<float> ParameterLayout::fineRange (float min, float max)
{
    auto from0to1 = [] (float start, float end, float p) { return start + p * (end - start); };

    auto to0to1 = [] (float start, float end, float v) { return juce::jlimit (0.0f, 1.0f, (v - start) / (end - start)); };

    // Values very close to a 0.01 step (float noise from a round trip) land on it exactly; the rest
    // keep their fine resolution.
    auto snap = [] (float start, float end, float v)
    {
        const float g = start + 0.01f * std::floor ((v - start) / 0.01f + 0.5f);
        if (std::abs (v - g) <= std::max (std::abs (g) * 0.00001f, 0.0000001f))
            v = g;
        if (end <= start || v <= start)
            return start;
        return v >= end ? end : v;
    };

    return Range (min, max, from0to1, to0to1, snap);
}

juce::NormalisableRange<float> ParameterLayout::exactRange (float start, float end, float skew)
{
    auto from0to1 = [skew] (float s, float e, float p)
    {
        if (p <= 0.0f)
            return s;
        if (p >= 1.0f)
            return e;
        const float shaped = skew == 1.0f ? p : std::exp (std::log (p) / skew);
        return s + (e - s) * shaped;
    };

    auto to0to1 = [skew] (float s, float e, float v)
    {
        const float d = (e - s) * 0.000001f;
        if (v <= s + d)
            return 0.0f;
        if (v >= e - d)
            return 1.0f;
        const float q = (v - s) / (e - s);
        return skew == 1.0f ? q : std::pow (q, skew);
    };

    return Range (start, end, from0to1, to0to1);
}

juce::NormalisableRange<float> ParameterLayout::fineFactorRange()
{
    auto from0to1 = [] (float, float, float p)
    {
        if (p <= 0.0f)
            return 0.5f;
        if (p >= 1.0f)
            return 2.0f;
        return std::exp2 (2.0f * p - 1.0f);
    };

    auto to0to1 = [] (float, float, float v)
    {
        if (v <= 0.5f)
            return 0.0f;
        if (v >= 2.0f)
            return 1.0f;
        return (std::log2 (v) + 1.0f) * 0.5f;
    };

    return Range (0.5f, 2.0f, from0to1, to0to1);
}

juce::NormalisableRange<float> ParameterLayout::resonanceRange()
{
    auto from0to1 = [] (float, float, float p)
    {
        if (p <= 0.0f)
            return 0.1f;
        if (p >= 1.0f)
            return 1.2f;
        return 0.1f + 1.1f * p;
    };

    auto to0to1 = [] (float, float, float v)
    {
        if (v <= 0.1f + 0.000001f)
            return 0.0f;
        if (v >= 1.2f - 0.000001f)
            return 1.0f;
        return (v - 0.1f) / 1.1f;
    };

    return Range (0.1f, 1.2f, from0to1, to0to1);
}

std::unique_ptr<juce::AudioParameterFloat> ParameterLayout::fineParam (const juce::String& id, const juce::String& name,
                                                                       float min, float max, float defaultValue,
                                                                       juce::AudioParameterFloatAttributes attributes)
{
    // The default goes through a 0.01-step range twice, as a host round trip would, so it sits on
    // that grid counted from min.
    const Range stepRange (min, max, 0.01f);
    float def = defaultValue;
    for (int pass = 0; pass < 2; ++pass)
        def = stepRange.snapToLegalValue (stepRange.convertFrom0to1 (stepRange.convertTo0to1 (stepRange.snapToLegalValue (def))));

    if (attributes.getValueFromStringFunction() == nullptr)
        attributes = attributes.withValueFromStringFunction (readPlainNumber);

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, fineRange (min, max), def, attributes);
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::create()
{
    using namespace ParameterNames;
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
    params.reserve ((size_t) numParams);

    auto choice = [&] (const juce::String& id, const juce::String& name, const juce::StringArray& names, int def, int version)
    {
        params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, version }, name, names, def));
    };
    auto toggle = [&] (const juce::String& id, const juce::String& name, bool def, int version)
    {
        params.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, version }, name, def));
    };
    auto integer = [&] (const juce::String& id, const juce::String& name, int min, int max, int def)
    {
        params.push_back (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, name, min, max, def));
    };
    // The plain linear range with a 0.01 step, as the framework builds it from min, max and default.
    auto linear = [&] (const juce::String& id, const juce::String& name, float min, float max, float def)
    {
        params.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                                       Range (min, max, 0.01f), def, plainAttributes()));
    };
    auto ranged = [&] (const juce::String& id, const juce::String& name, Range range, float def, int version, Attributes attributes)
    {
        params.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, version }, name,
                                                                       std::move (range), def, attributes));
    };
    auto fine = [&] (const juce::String& id, const juce::String& name, float min, float max, float def)
    {
        params.push_back (fineParam (id, name, min, max, def));
    };

    // Oscillator default waves, looked up by name; a missing name falls back to the first wave.
    const auto& waves = waveNames();
    auto waveIndex = [&] (const char* name) { return juce::jmax (0, waves.indexOf (name)); };

    const auto centsAttributes = Attributes().withLabel ("ct")
                                             .withStringFromValueFunction ([] (float v, int) { return centsText (v); })
                                             .withValueFromStringFunction (detuneFromCentsText);
    const auto signedPercentAttributes = Attributes().withStringFromValueFunction ([] (float v, int) { return signedPercentText (v); })
                                                     .withValueFromStringFunction (factorFromSignedPercentText);
    const auto percentAttributes = Attributes().withStringFromValueFunction ([] (float v, int) { return percentText (v); })
                                               .withValueFromStringFunction (fractionFromPercentText);

    choice ("osc1_wave", "Osc1 Wave", waves, waveIndex ("Saw"), 1);
    choice ("osc2_wave", "Osc2 Wave", waves, waveIndex ("Pulse"), 1);
    choice ("osc3_wave", "Osc3 Wave", waves, waveIndex ("Sine"), 1);
    choice ("osc4_wave", "Osc4 Wave", waves, waveIndex ("Triangle"), 1);

    for (int n = 1; n <= 4; ++n)
    {
        const juce::String osc ("osc" + juce::String (n));
        integer (osc + "_tune", "Osc" + juce::String (n) + " Tune", -24, 24, 0);
        linear (osc + "_fine", "Osc" + juce::String (n) + " Fine", -100.0f, 100.0f, 0.0f);
        linear (osc + "_shape", "Osc" + juce::String (n) + " Shape", 0.0f, 1.0f, 0.5f);
        toggle (osc + "_unison", "Osc " + juce::String (n) + " Unison", true, 3);
    }

    choice ("sub_wave", "Sub Wave", subWaveNames(), 0, 1);
    linear ("osc1_level", "Osc1 Level", 0.0f, 1.0f, 0.8f);
    linear ("osc2_level", "Osc2 Level", 0.0f, 1.0f, 0.25f);
    linear ("osc3_level", "Osc3 Level", 0.0f, 1.0f, 0.0f);
    linear ("osc4_level", "Osc4 Level", 0.0f, 1.0f, 0.0f);
    linear ("sub_level", "Sub Level", 0.0f, 1.0f, 0.15f);
    linear ("noise_level", "Noise Level", 0.0f, 1.0f, 0.0f);

    ranged ("filter_cutoff", "Filter Cutoff", Range (20.0f, 20000.0f, 0.01f, 0.3f, false), 2000.0f, 1, plainAttributes());
    ranged ("filter_res", "Filter Resonance", resonanceRange(), 0.3f, 1, plainAttributes());
    linear ("filter_drive", "Filter Drive", 1.0f, 10.0f, 1.0f);
    linear ("filter_env_amount", "Filter Env Amount", 0.0f, 1.0f, 0.25f);
    choice ("filter_mode", "Filter Mode", filterModeNames(), 0, 1);
    choice ("filter_type", "Filter Type", filterTypeNames(), 0, 1);

    fine ("amp_attack", "Amp Attack", 0.001f, 5.0f, 0.01f);
    fine ("amp_decay", "Amp Decay", 0.001f, 5.0f, 0.15f);
    linear ("amp_sustain", "Amp Sustain", 0.0f, 1.0f, 0.8f);
    fine ("amp_release", "Amp Release", 0.001f, 8.0f, 0.35f);
    fine ("fenv_attack", "Filter Env Attack", 0.001f, 5.0f, 0.005f);
    fine ("fenv_decay", "Filter Env Decay", 0.001f, 5.0f, 0.2f);
    linear ("fenv_sustain", "Filter Env Sustain", 0.0f, 1.0f, 0.0f);
    fine ("fenv_release", "Filter Env Release", 0.001f, 8.0f, 0.25f);

    linear ("lfo_rate", "LFO 1 Rate", 0.01f, 20.0f, 5.0f);
    linear ("lfo2_rate", "LFO 2 Rate", 0.01f, 20.0f, 2.0f);
    linear ("lfo_depth", "LFO Depth", 0.0f, 1.0f, 0.0f);
    linear ("lfo2_depth", "LFO 2 Depth", 0.0f, 1.0f, 0.0f);
    choice ("lfo_shape", "LFO 1 Shape", lfoShapes(), 0, 1);
    choice ("lfo2_shape", "LFO 2 Shape", lfoShapes(), 1, 1);

    integer ("unison_voices", "Unison Voices", 1, 8, 4);
    ranged ("unison_detune", "Unison Detune", exactRange (0.0f, 0.08f, 1.0f), 0.02f, 1, centsAttributes);
    linear ("unison_spread", "Unison Spread", 0.0f, 1.0f, 0.7f);
    toggle ("unison_free", "Unison Free Phase", false, 3);

    linear ("fx_chorus", "Chorus Mix", 0.0f, 1.0f, 0.12f);
    linear ("fx_chorus_rate", "Chorus Rate", 0.0f, 1.0f, 0.45f);
    linear ("fx_chorus_depth", "Chorus Depth", 0.0f, 1.0f, 0.5f);
    linear ("fx_delay", "Delay Mix", 0.0f, 1.0f, 0.16f);
    fine ("fx_delay_time", "Delay Time", 0.0f, 1.0f, 0.3f);
    choice ("fx_delay_sync", "Delay Sync", lfoSyncNames(), 0, 3);
    choice ("fx_delay_sync_r", "Delay Sync R", lfoSyncNamesAuto(), 0, 3);
    toggle ("fx_delay_pingpong", "Delay Ping-Pong", false, 3);
    ranged ("fx_delay_fine_l", "Delay Fine L", fineFactorRange(), 1.0f, 3, signedPercentAttributes);
    ranged ("fx_delay_fine_r", "Delay Fine R", fineFactorRange(), 1.0f, 3, signedPercentAttributes);
    choice ("fx_delay_repeat", "Delay Repeat", lfoSyncNamesAuto(), 0, 3);
    ranged ("fx_delay_fine_rpt", "Delay Fine Repeat", fineFactorRange(), 1.0f, 3, signedPercentAttributes);
    ranged ("fx_delay_centre", "Delay Centre", exactRange (0.0f, 1.0f, 1.0f), 0.0f, 3, percentAttributes);
    linear ("fx_delay_feedback", "Delay Feedback", 0.0f, 1.0f, 0.45f);

    linear ("fx_reverb", "Reverb Mix", 0.0f, 1.0f, 0.24f);
    linear ("fx_reverb_size", "Reverb Size", 0.0f, 1.0f, 0.65f);
    linear ("fx_reverb_damp", "Reverb Damp", 0.0f, 1.0f, 0.4f);
    choice ("fx_reverb_type", "Reverb Type", reverbTypeNames(), 0, 4);
    toggle ("fx_reverb_mod", "Reverb Mod", false, 5);

    linear ("fx_drive", "FX Drive", 0.0f, 1.0f, 0.12f);
    linear ("fx_tone", "FX Tone", 0.0f, 1.0f, 0.5f);
    linear ("fx_wet", "FX Wet", 0.0f, 1.0f, 0.5f);
    linear ("fx_width", "Stereo Width", 0.0f, 1.0f, 0.55f);
    linear ("fx_fold", "Wavefold", 0.0f, 1.0f, 0.0f);
    toggle ("fx_clean", "FX Clean Path", false, 3);

    for (int n = 1; n <= 4; ++n)
        linear ("macro" + juce::String (n), "Macro " + juce::String (n), 0.0f, 1.0f, 0.0f);
    fine ("master_gain", "Master Gain", 0.0f, 1.0f, 0.15f);

    toggle ("arp_on", "Arp On", false, 1);
    toggle ("arp_sync", "Arp Sync", true, 1);
    toggle ("arp_swing", "Arp Swing", false, 1);
    choice ("arp_rate", "Arp Rate", arpRateNames(), 2, 1);
    choice ("arp_mode", "Arp Mode", arpModeNames(), 0, 1);
    integer ("arp_octaves", "Arp Octaves", 1, 4, 1);
    toggle ("hold_on", "Hold", false, 1);
    toggle ("chord_on", "Chord On", false, 1);
    choice ("chord_type", "Chord Type", chordTypeNames(), 0, 1);

    toggle ("seq_on", "Seq On", false, 1);
    linear ("seq_rate", "Seq Rate", 0.5f, 32.0f, 8.0f);
    choice ("seq_sync", "Seq Sync", lfoSyncNames(), 0, 3);
    choice ("seq_mode", "Seq Mode", seqModeNames(), 0, 1);
    for (int n = 1; n <= 16; ++n)
        linear ("seq_step_" + juce::String (n), "Seq Step " + juce::String (n), 0.0f, 1.0f, 0.5f);

    // Slot 1: LFO 1 -> Cutoff, slot 2: Filter Env -> Cutoff, both at 0.25; slots 3 and 4 empty.
    using Corvelle::ModSource;
    using Corvelle::ModDestination;
    struct SlotDefault { ModSource source; ModDestination dest; float amount; };
    const SlotDefault slotDefaults[] { { ModSource::lfo1, ModDestination::cutoff, 0.25f },
                                       { ModSource::filterEnv, ModDestination::cutoff, 0.25f },
                                       { ModSource::none, ModDestination::none, 0.0f },
                                       { ModSource::none, ModDestination::none, 0.0f } };
    for (int n = 1; n <= 4; ++n)
    {
        const auto& d = slotDefaults[n - 1];
        const juce::String id ("mod" + juce::String (n)), name ("Mod " + juce::String (n));
        choice (id + "_src", name + " Source", modSourceNames(), Corvelle::toInt (d.source), 1);
        choice (id + "_dst", name + " Dest", modDestNames(), Corvelle::toInt (d.dest), 1);
        fine (id + "_amt", name + " Amount", -1.0f, 1.0f, d.amount);
    }

    ranged ("filter_env_semis", "Filter Env Depth", exactRange (-96.0f, 96.0f, 1.0f), 0.0f, 2, plainAttributes().withLabel ("st"));
    ranged ("filter_keytrack", "Filter Keytrack", exactRange (0.0f, 1.0f, 1.0f), 0.0f, 2, plainAttributes());
    ranged ("hpf_cutoff", "High-Pass Cutoff", exactRange (20.0f, 5000.0f, 0.3f), 20.0f, 2, plainAttributes().withLabel ("Hz"));
    choice ("lfo_sync", "LFO 1 Sync", lfoSyncNames(), 0, 2);
    choice ("lfo2_sync", "LFO 2 Sync", lfoSyncNames(), 0, 2);
    ranged ("amp_velocity", "Amp Velocity", exactRange (0.0f, 1.0f, 1.0f), 1.0f, 2, plainAttributes());
    ranged ("fenv_velocity", "Filter Env Velocity", exactRange (0.0f, 1.0f, 1.0f), 0.0f, 2, plainAttributes());
    choice ("voice_mode", "Voice Mode", voiceModeNames(), 0, 2);
    ranged ("glide_time", "Glide Time", exactRange (0.0f, 5.0f, 0.35f), 0.0f, 2, plainAttributes().withLabel ("s"));

    jassert (params.size() == (size_t) numParams);
    return { params.begin(), params.end() };
}

const std::array<const char*, (size_t) ParameterLayout::numParams>& ParameterLayout::names()
{
    static const std::array<const char*, (size_t) numParams> table {
        "osc1_wave", "osc1_tune", "osc1_fine", "osc1_shape", "osc1_level", "osc1_unison",
        "osc2_wave", "osc2_tune", "osc2_fine", "osc2_shape", "osc2_level", "osc2_unison",
        "osc3_wave", "osc3_tune", "osc3_fine", "osc3_shape", "osc3_level", "osc3_unison",
        "osc4_wave", "osc4_tune", "osc4_fine", "osc4_shape", "osc4_level", "osc4_unison",
        "sub_wave", "sub_level", "noise_level",
        "filter_cutoff", "filter_res", "filter_drive", "filter_env_amount", "filter_mode", "filter_type",
        "amp_attack", "amp_decay", "amp_sustain", "amp_release",
        "fenv_attack", "fenv_decay", "fenv_sustain", "fenv_release",
        "lfo_rate", "lfo_sync", "lfo_depth", "lfo_shape",
        "lfo2_rate", "lfo2_sync", "lfo2_depth", "lfo2_shape",
        "unison_voices", "unison_detune", "unison_spread", "unison_free",
        "master_gain", "macro1", "macro2", "macro3", "macro4",
        "filter_env_semis", "filter_keytrack", "fenv_velocity", "amp_velocity", "glide_time",
        "mod1_src", "mod1_dst", "mod1_amt", "mod2_src", "mod2_dst", "mod2_amt",
        "mod3_src", "mod3_dst", "mod3_amt", "mod4_src", "mod4_dst", "mod4_amt",
        "seq_on", "seq_rate", "seq_mode", "seq_sync",
        "seq_step_1", "seq_step_2", "seq_step_3", "seq_step_4", "seq_step_5", "seq_step_6", "seq_step_7", "seq_step_8",
        "seq_step_9", "seq_step_10", "seq_step_11", "seq_step_12", "seq_step_13", "seq_step_14", "seq_step_15", "seq_step_16",
        "fx_chorus", "fx_chorus_rate", "fx_chorus_depth",
        "fx_delay", "fx_delay_time", "fx_delay_feedback", "fx_delay_sync", "fx_delay_sync_r", "fx_delay_pingpong",
        "fx_delay_fine_l", "fx_delay_fine_r", "fx_delay_repeat", "fx_delay_fine_rpt", "fx_delay_centre",
        "fx_reverb", "fx_reverb_size", "fx_reverb_damp", "fx_reverb_type", "fx_reverb_mod",
        "fx_drive", "fx_tone", "fx_wet", "fx_width", "fx_fold", "fx_clean", "hpf_cutoff",
        "arp_on", "arp_sync", "arp_swing", "arp_rate", "arp_mode", "arp_octaves",
        "voice_mode", "hold_on", "chord_on", "chord_type"
    };
    return table;
}
