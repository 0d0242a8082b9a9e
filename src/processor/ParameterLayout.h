#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ParameterNames.h"

#include <array>
#include <memory>

// The 131 automatable parameters: ids, names, ranges, defaults, value texts and version hints.
// One row per parameter (rows(), in ParameterRows.cpp) drives both create(), which builds them in
// the order the host sees them, and names(); AP is the processor's own index, which groups the
// parameters differently (each oscillator's six together, voice before effects).
struct ParameterLayout
{
    // The processor's own parameter index; names()[i] is the id of enumerator i.
    enum AP : int
    {
        osc1_wave, osc1_tune, osc1_fine, osc1_shape, osc1_level, osc1_unison,
        osc2_wave, osc2_tune, osc2_fine, osc2_shape, osc2_level, osc2_unison,
        osc3_wave, osc3_tune, osc3_fine, osc3_shape, osc3_level, osc3_unison,
        osc4_wave, osc4_tune, osc4_fine, osc4_shape, osc4_level, osc4_unison,
        sub_wave, sub_level, noise_level,
        filter_cutoff, filter_res, filter_drive, filter_env_amount, filter_mode, filter_type,
        amp_attack, amp_decay, amp_sustain, amp_release,
        fenv_attack, fenv_decay, fenv_sustain, fenv_release,
        lfo_rate, lfo_sync, lfo_depth, lfo_shape,
        lfo2_rate, lfo2_sync, lfo2_depth, lfo2_shape,
        unison_voices, unison_detune, unison_spread, unison_free,
        master_gain, macro1, macro2, macro3, macro4,
        filter_env_semis, filter_keytrack, fenv_velocity, amp_velocity, glide_time,
        mod1_src, mod1_dst, mod1_amt, mod2_src, mod2_dst, mod2_amt,
        mod3_src, mod3_dst, mod3_amt, mod4_src, mod4_dst, mod4_amt,
        seq_on, seq_rate, seq_mode, seq_sync,
        seq_step_1, seq_step_2, seq_step_3, seq_step_4, seq_step_5, seq_step_6, seq_step_7, seq_step_8,
        seq_step_9, seq_step_10, seq_step_11, seq_step_12, seq_step_13, seq_step_14, seq_step_15, seq_step_16,
        fx_chorus, fx_chorus_rate, fx_chorus_depth,
        fx_delay, fx_delay_time, fx_delay_feedback, fx_delay_sync, fx_delay_sync_r, fx_delay_pingpong,
        fx_delay_fine_l, fx_delay_fine_r, fx_delay_repeat, fx_delay_fine_rpt, fx_delay_centre,
        fx_reverb, fx_reverb_size, fx_reverb_damp, fx_reverb_type, fx_reverb_mod,
        fx_drive, fx_tone, fx_wet, fx_width, fx_fold, fx_clean, hpf_cutoff,
        arp_on, arp_sync, arp_swing, arp_rate, arp_mode, arp_octaves,
        voice_mode, hold_on, chord_on, chord_type,
        numParams
    };

    // One parameter as the host sees it.
    struct Row
    {
        enum class Kind
        {
            choice,    // index into choices(); def is the index unless defaultChoice names it
            toggle,    // def 0 or 1
            integer,   // min..max, step 1
            linear,    // the framework's range min..max with a 0.01 step
            fine,      // fineParam (min, max, def)
            skewed,    // the framework's range min..max with a 0.01 step and skew
            resonance, // resonanceRange()
            exact,     // exactRange (min, max, skew)
            factor     // fineFactorRange()
        };

        // Value texts of float parameters: the framework's decimal text, or a conversion of their own.
        enum class Text { plain, cents, signedPercent, percent };

        AP index; // the processor's own index
        const char* id;
        const char* name;
        Kind kind;
        float min = 0.0f, max = 0.0f; // plain bounds of ints and floats
        float def = 0.0f;             // plain default
        float skew = 1.0f;            // skewed and exact ranges
        int version = 1;              // the version hint
        const juce::StringArray& (*choices)() = nullptr;
        const char* defaultChoice = nullptr;
        Text text = Text::plain;
        const char* label = "";
    };

    // Every parameter in host order.
    static const std::array<Row, (size_t) numParams>& rows();

    // A new set of all parameters in host order; the parameter tree takes ownership.
    static juce::AudioProcessorValueTreeState::ParameterLayout create();

    // The parameter of one row.
    static std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Row& row);

    // Parameter ids in AP order.
    static const std::array<const char*, (size_t) numParams>& names();

    //==============================================================================
    // Ranges built from mapping functions (step 0 and skew 1 in their own fields).

    // Linear over min..max; a value within a tiny tolerance of the 0.01 grid lands exactly on it,
    // any other value is kept as it is.
    static juce::NormalisableRange<float> fineRange (float min, float max);
    // Skewed (or linear for skew 1) without a grid; both ends are reached exactly both ways.
    static juce::NormalisableRange<float> exactRange (float start, float end, float skew);
    // Factors 0.5..2 on a log2 scale, 1 in the middle.
    static juce::NormalisableRange<float> fineFactorRange();
    // Filter resonance 0.1..1.2, linear, with an absolute tolerance at the ends.
    static juce::NormalisableRange<float> resonanceRange();

    // A float parameter over fineRange (min, max), version hint 1; its default is first moved onto
    // the 0.01 grid from min (so an envelope default of 0.01 over 0.001..5 becomes 0.011).
    static std::unique_ptr<juce::AudioParameterFloat> fineParam (const juce::String& id, const juce::String& name,
                                                                 float min, float max, float defaultValue,
                                                                 juce::AudioParameterFloatAttributes attributes = {});
};
