// The one place where parameter values are conditioned for the engine: clamps, truncated choice
// indices and switches. Voices and effects trust what they are given.
#include "engine/NoteValues.h"
#include "processor/PluginProcessor.h"

namespace
{
// Values of one oscillator. Its unison switch is kept in VoiceValues::unison instead, because the
// voice takes those four switches as one array.
struct OscValues
{
    int wave = 0, tune = 0;
    float fine = 0, shape = 0.5f, level = 0;
};

// Everything a voice receives, conditioned once per push before the voice loop.
struct VoiceValues
{
    std::array<OscValues, 4> osc;
    std::array<bool, 4> unison {};
    int subWave = 0;
    float subLevel = 0, noiseLevel = 0;
    float cutoff = 20000, res = 0.1f, drive = 1, envAmount = 0;
    int mode = 0, type = 0;
    float ampA = 0, ampD = 0, ampS = 0, ampR = 0, fenvA = 0, fenvD = 0, fenvS = 0, fenvR = 0;
    float lfoRate[2] {}, lfoDepth[2] {};
    int lfoShape[2] {};
    int unisonVoices = 1;
    float unisonDetune = 0, unisonSpread = 0;
    bool unisonFree = false;
    float masterGain = 0, envSemis = 0, keytrack = 0, fenvVelocity = 0, ampVelocity = 0, glideTime = 0;
    std::array<float, 4> macros {};
    std::array<SynthVoice::ModSlot, 4> modSlots {};
};

// Copies the conditioned values into one voice. It does no checking of its own, so any limit has
// to be applied in updateVoicesFromParameters before the voice loop. Wave, shape, sub wave and
// filter mode go through setters, the rest straight into fields.
void writeVoice (SynthVoice& v, const VoiceValues& x)
{
    for (int k = 0; k < 4; ++k)
    {
        const auto& o = x.osc[(size_t) k];
        v.setOscWave (k, o.wave);
        v.oscCoarse[(size_t) k] = o.tune;
        v.oscFine[(size_t) k] = o.fine;
        v.setOscShape (k, o.shape);
        v.oscLevel[(size_t) k] = o.level;
    }
    v.setSubWave (x.subWave);
    v.subLevel = x.subLevel;
    v.noiseLevel = x.noiseLevel;
    v.filterCutoff = x.cutoff;
    v.filterRes = x.res;
    v.filterDrive = x.drive;
    v.filterEnvAmount = x.envAmount;
    v.setFilterMode (x.mode);
    v.filterType = x.type;

    v.ampEnv.attack = x.ampA;
    v.ampEnv.decay = x.ampD;
    v.ampEnv.sustain = x.ampS;
    v.ampEnv.release = x.ampR;
    // Has to follow the four assignments above, so that the rates are worked out from the new
    // times and level and not from those of the previous push.
    v.ampEnv.recalculateRates();
    v.filterEnv.attack = x.fenvA;
    v.filterEnv.decay = x.fenvD;
    v.filterEnv.sustain = x.fenvS;
    v.filterEnv.release = x.fenvR;
    v.filterEnv.recalculateRates();

    v.lfo1.rateHz = x.lfoRate[0];
    v.lfo1.depth = x.lfoDepth[0];
    v.lfo1.shape = x.lfoShape[0];
    v.lfo2.rateHz = x.lfoRate[1];
    v.lfo2.depth = x.lfoDepth[1];
    v.lfo2.shape = x.lfoShape[1];

    v.unisonVoices = x.unisonVoices;
    v.unisonDetune = x.unisonDetune;
    v.unisonSpread = x.unisonSpread;
    v.unisonFree = x.unisonFree;
    v.oscUnison = x.unison;

    v.masterGain = x.masterGain;
    v.macros = x.macros;
    v.filterEnvSemis = x.envSemis;
    v.filterKeytrack = x.keytrack;
    v.fenvVelocity = x.fenvVelocity;
    v.ampVelocity = x.ampVelocity;
    v.glideTime = x.glideTime;
    v.modSlots = x.modSlots;
}
} // namespace

// Rate of an LFO in Hz. A sync index of 1 to 18 takes the rate from the tempo and ignores the rate
// parameter; 0 ("Free") or an index outside the list uses the rate parameter as it is. The caller
// applies the limits.
float CorvelleAudioProcessor::lfoRateHz (AP rate, AP sync) const noexcept
{
    const int s = (int) paramValue (sync);
    if (s >= 1 && s <= 18)
    {
        const double bpm = hostBpm.load (std::memory_order_relaxed);
        // Beats per second divided by beats per cycle: at 120 bpm a note value of half a beat
        // gives 2 / 0.5 = 4 Hz. A tempo of zero or below counts as 120, which also keeps the rate
        // above zero.
        return (float) ((bpm > 0.0 ? bpm : 120.0) / 60.0 / noteValueBeats (s));
    }
    return paramValue (rate);
}

SynthVoice::ModSlot CorvelleAudioProcessor::resolveModSlot (int slot) const noexcept
{
    // Relies on source, destination and amount standing next to each other in AP for each slot,
    // with the slots in order: slot 2 starts at mod1_src + 6, which is mod3_src.
    const auto base = (int) AP::mod1_src + 3 * juce::jlimit (0, 3, slot);
    // If one of the three values is absent the whole slot is returned in its default state, so a
    // slot is never half filled.
    for (int i = 0; i < 3; ++i)
        if (paramTable[(size_t) (base + i)].value == nullptr)
            return {};

    SynthVoice::ModSlot m;
    // Limiting to the last enumerator keeps the index inside the enum even if the name list were
    // to grow longer than it.
    m.src = juce::jlimit (0, Corvelle::toInt (Corvelle::ModSource::last), (int) paramValue ((AP) base));
    m.dst = juce::jlimit (0, Corvelle::toInt (Corvelle::ModDestination::last), (int) paramValue ((AP) (base + 1)));
    m.amount = juce::jlimit (-1.0f, 1.0f, paramValue ((AP) (base + 2)));
    return m;
}

// Reads and limits each value once, then writes the same set to the chosen voices, the sequencer
// and finally the effects. A negative idleBudget writes to every voice. From 0 up, active voices
// are always written, but only that many idle ones, plus idle voices with an envelope still
// running. A skipped voice keeps its old values until a later push reaches it, so the budget must
// cover the notes that can start before then.
void CorvelleAudioProcessor::updateVoicesFromParameters (int idleBudget)
{
    auto clamp = [this] (AP id, float lo, float hi) { return juce::jlimit (lo, hi, paramValue (id)); };
    auto on = [this] (AP id) { return paramValue (id) > 0.5f; };

    VoiceValues x;
    for (int k = 0; k < 4; ++k)
    {
        // Each oscillator has six enumerators in a row: wave, tune, fine, shape, level, unison.
        // For k = 2 the base is osc3_wave, and base + 4 is osc3_level. Changing that order in AP
        // breaks the offsets below.
        const auto base = (int) AP::osc1_wave + 6 * k;
        auto& o = x.osc[(size_t) k];
        o.wave = (int) paramValue ((AP) base);
        o.tune = juce::jlimit (-24, 24, (int) paramValue ((AP) (base + 1)));
        o.fine = clamp ((AP) (base + 2), -100.0f, 100.0f);
        o.shape = clamp ((AP) (base + 3), 0.0f, 1.0f);
        o.level = clamp ((AP) (base + 4), 0.0f, 1.0f);
        x.unison[(size_t) k] = on ((AP) (base + 5));
    }
    x.subWave = (int) paramValue (AP::sub_wave);
    x.subLevel = clamp (AP::sub_level, 0.0f, 1.0f);
    x.noiseLevel = clamp (AP::noise_level, 0.0f, 1.0f);
    x.cutoff = clamp (AP::filter_cutoff, 20.0f, 20000.0f);
    x.res = clamp (AP::filter_res, 0.1f, 1.2f);
    // Only the lower end is limited here; the upper one comes from the parameter's own range.
    x.drive = juce::jmax (1.0f, paramValue (AP::filter_drive));
    x.envAmount = clamp (AP::filter_env_amount, 0.0f, 1.0f);
    const int mode = (int) paramValue (AP::filter_mode);
    // Any index other than 1 or 2 falls back to 0, "LowPass".
    x.mode = (mode == 1 || mode == 2) ? mode : 0;
    x.type = (int) paramValue (AP::filter_type) == 1 ? 1 : 0;
    x.ampA = paramValue (AP::amp_attack);
    x.ampD = paramValue (AP::amp_decay);
    x.ampS = paramValue (AP::amp_sustain);
    x.ampR = paramValue (AP::amp_release);
    x.fenvA = paramValue (AP::fenv_attack);
    x.fenvD = paramValue (AP::fenv_decay);
    x.fenvS = paramValue (AP::fenv_sustain);
    x.fenvR = paramValue (AP::fenv_release);
    // The limit is applied after the sync conversion and is wider than the 0.01 to 20 Hz of the
    // rate parameter, so synced rates can go higher: 300 bpm with a sixteenth of a beat gives 5 /
    // 0.0625 = 80 Hz.
    x.lfoRate[0] = juce::jlimit (0.01f, 100.0f, lfoRateHz (AP::lfo_rate, AP::lfo_sync));
    x.lfoDepth[0] = clamp (AP::lfo_depth, 0.0f, 1.0f);
    // 0 to 5 are the six entries of lfoShapes(); a new shape needs a higher limit here and for the
    // second LFO.
    x.lfoShape[0] = juce::jlimit (0, 5, (int) paramValue (AP::lfo_shape));
    x.lfoRate[1] = juce::jlimit (0.01f, 100.0f, lfoRateHz (AP::lfo2_rate, AP::lfo2_sync));
    x.lfoDepth[1] = clamp (AP::lfo2_depth, 0.0f, 1.0f);
    x.lfoShape[1] = juce::jlimit (0, 5, (int) paramValue (AP::lfo2_shape));
    x.unisonVoices = juce::jlimit (1, 8, (int) paramValue (AP::unison_voices));
    x.unisonDetune = clamp (AP::unison_detune, 0.0f, 0.08f);
    x.unisonSpread = clamp (AP::unison_spread, 0.0f, 1.0f);
    x.unisonFree = on (AP::unison_free);
    x.masterGain = clamp (AP::master_gain, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i)
        x.macros[(size_t) i] = clamp ((AP) ((int) AP::macro1 + i), 0.0f, 1.0f);
    x.envSemis = clamp (AP::filter_env_semis, -96.0f, 96.0f);
    x.keytrack = clamp (AP::filter_keytrack, 0.0f, 1.0f);
    x.fenvVelocity = clamp (AP::fenv_velocity, 0.0f, 1.0f);
    x.ampVelocity = clamp (AP::amp_velocity, 0.0f, 1.0f);
    x.glideTime = clamp (AP::glide_time, 0.0f, 5.0f);
    for (int i = 0; i < 4; ++i)
        x.modSlots[(size_t) i] = resolveModSlot (i);

    // Active voices, as many idle voices as notes may start, and idle voices still ringing out.
    int idleLeft = idleBudget;
    for (auto* v : voiceList)
    {
        if (v == nullptr)
            continue;
        // With a budget of 2 and five silent idle voices, the first two in list order are written
        // and the other three skipped. An idle voice that is still ringing also uses up budget
        // while there is some left, and is written even when there is none.
        if (idleBudget >= 0 && ! v->isVoiceActive())
        {
            if (idleLeft > 0)
                --idleLeft;
            else if (v->ampEnv.isIdle() && v->filterEnv.isIdle())
                continue;
        }
        writeVoice (*v, x);
    }

    // The sequencer is set once per push, whatever happened in the voice loop.
    modSequencer.enabled = on (AP::seq_on);
    modSequencer.rateHz = clamp (AP::seq_rate, 0.1f, 64.0f);
    modSequencer.mode = (int) paramValue (AP::seq_mode) == 1 ? 1 : 0;
    // Unlike in lfoRateHz, the tempo is not worked in here: the sequencer gets a length in beats
    // beside its free rate.
    modSequencer.syncBeats = noteValueBeats ((int) paramValue (AP::seq_sync));
    // The step enumerators must stay consecutive. A step whose value is absent keeps the level it
    // had.
    for (int i = 0; i < ModSequencer::numSteps; ++i)
        if (paramTable[(size_t) AP::seq_step_1 + (size_t) i].value != nullptr)
            modSequencer.setStep (i, clamp ((AP) ((int) AP::seq_step_1 + i), 0.0f, 1.0f));

    pushEffectParameters();
}

// Fills the rack's snapshot, then has the rack take it over. The high-pass is not part of the rack
// and gets its target directly.
void CorvelleAudioProcessor::pushEffectParameters()
{
    auto on = [this] (AP id) { return paramValue (id) > 0.5f; };
    auto beats = [this] (AP id) { return FxRack::syncBeats (paramValue (id)); };

    auto& s = fxRack.snapshot;
    const double bpm = hostBpm.load (std::memory_order_relaxed);
    // Same fallback as in lfoRateHz, so synced delays and LFOs agree on the tempo when the host
    // gives none.
    s.bpm = bpm > 0.0 ? bpm : 120.0;
    s.chorusMix = paramValue (AP::fx_chorus);
    s.chorusRate = paramValue (AP::fx_chorus_rate);
    s.chorusDepth = paramValue (AP::fx_chorus_depth);
    s.delayMix = paramValue (AP::fx_delay);
    s.delayTime = paramValue (AP::fx_delay_time);
    s.delayFeedback = paramValue (AP::fx_delay_feedback);
    // Index 0 reads "Free" for the left channel but "Auto" for the right one and for the repeat,
    // although all three go through the same conversion.
    s.syncBeatsL = beats (AP::fx_delay_sync);
    s.syncBeatsR = beats (AP::fx_delay_sync_r);
    s.pingPong = on (AP::fx_delay_pingpong);
    s.fineL = paramValue (AP::fx_delay_fine_l);
    s.fineR = paramValue (AP::fx_delay_fine_r);
    s.repeatBeats = beats (AP::fx_delay_repeat);
    s.fineRepeat = paramValue (AP::fx_delay_fine_rpt);
    s.centre = paramValue (AP::fx_delay_centre);
    s.reverbMix = paramValue (AP::fx_reverb);
    s.reverbSize = paramValue (AP::fx_reverb_size);
    s.reverbDamp = paramValue (AP::fx_reverb_damp);
    // 0 to 5 are the six entries of reverbTypeNames().
    s.reverbType = juce::jlimit (0, 5, (int) paramValue (AP::fx_reverb_type));
    s.reverbMod = on (AP::fx_reverb_mod);
    s.drive = paramValue (AP::fx_drive);
    s.tone = paramValue (AP::fx_tone);
    s.wet = paramValue (AP::fx_wet);
    s.width = paramValue (AP::fx_width);
    s.fold = paramValue (AP::fx_fold);
    s.clean = on (AP::fx_clean);
    // Must come after the last snapshot field is set; a field written below this call would not be
    // seen until the next push.
    fxRack.updateParameters();

    highPass.targetHz = juce::jlimit (20.0f, 5000.0f, paramValue (AP::hpf_cutoff));
}
