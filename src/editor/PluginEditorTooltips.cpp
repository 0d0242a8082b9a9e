// The fixed help texts of the controls. Texts that follow the live state (quality, reverb type,
// undo and redo, slots, favourite, tempo sync) are written by their updaters.
#include "editor/PluginEditor.h"

namespace
{
// The knobs' mouse gestures, after every knob's and fader's text.
const juce::String knobHint = juce::String::fromUTF8 (" \xc2\xb7 Shift: fine \xc2\xb7 Double-click: reset \xc2\xb7 Right-click: menu");

// The hint flag is set for controls that answer to the knob gestures; buttons, boxes and wheels go
// without it.
void tip (juce::SettableTooltipClient& control, const juce::String& text, bool hint = false)
{
    control.setTooltip (hint ? text + knobHint : text);
}
} // namespace

// Most texts here are written once. The call to updateTempoSyncUi in the middle also changes
// visibility, toggle states and box texts, so the controls must be fully set up before this runs.
void CorvelleAudioProcessorEditor::assignTooltips()
{
    for (size_t i = 0; i < 4; ++i)
    {
        const auto osc = "Oscillator " + juce::String (i + 1);
        tip (oscWave[i], osc + " waveform");
        tip (oscTune[i], osc + " coarse tune in semitones", true);
        tip (oscFine[i], osc + " fine tune in cents", true);
        tip (oscShape[i], osc + " waveform shape / morph", true);
        tip (oscUnison[i], "This oscillator takes part in the unison. Off: single voice, centred.");
    }
    tip (subWave, "Sub oscillator waveform (one octave below)");
    // The six faders follow a fixed order: the four oscillators, then sub and noise.
    // updateModulationRings relies on the same first four places for its destinations.
    for (size_t i = 0; i < 4; ++i)
        tip (mixerFaders[i], "Oscillator " + juce::String (i + 1) + " level", true);
    tip (mixerFaders[4], "Sub oscillator level", true);
    tip (mixerFaders[5], "Noise level", true);

    // The texts are tied to the knobs by index. Knobs 0 and 1 must remain cutoff and resonance,
    // because updateModulationRings also picks them by these numbers.
    tip (filterKnobs[0], "Filter cutoff frequency", true);
    tip (filterKnobs[1], "Filter resonance", true);
    tip (filterKnobs[2], "Filter drive / saturation", true);
    tip (filterKnobs[3], "Filter envelope depth in semitones, +/-96 (shaded range in the curve)", true);
    tip (filterKnobs[4], "Keytracking: the cutoff follows the played note (100 % = one octave per octave, pivot C4)", true);
    tip (filterKnobs[5], "High-pass filter on the voice sum, 12 dB/oct (OFF at 20 Hz)", true);
    // This text can be seen only while timerCallback shows the badge, that is, while
    // filter_env_amount is above zero.
    tip (legacyBadge, "This project uses the old linear filter envelope (Filter Env Amount). Click to convert it to semitones: "
                      "same peak cutoff, exponential sweep.");
    tip (filterType, "Filter model: SVF (clean, 12 dB) or Moog Ladder (warm, 24 dB)");
    tip (filterMode, "Filter response");

    // The order must match the first four knobs of both envelopes. The fifth knob, velocity, is no
    // stage and gets its own text after the loop.
    const char* const stages[] = { "attack time", "decay time", "sustain level", "release time" };
    for (size_t i = 0; i < 4; ++i)
    {
        // The juce::String around the first part is needed, since two plain character pointers
        // cannot be joined with +.
        tip (ampEnvKnobs[i], juce::String ("Amp envelope ") + stages[i], true);
        tip (filterEnvKnobs[i], juce::String ("Filter envelope ") + stages[i], true);
    }
    tip (ampEnvKnobs[4], "Velocity: how much the key velocity sets the level (0 % = always full)", true);
    tip (filterEnvKnobs[4], "Velocity: how much the key velocity scales the filter envelope depth", true);

    for (size_t i = 0; i < 2; ++i)
    {
        const auto lfo = "LFO " + juce::String (i + 1);
        tip (lfoRate[i], lfo + " rate in Hz", true);
        tip (lfoDepth[i], lfo + " depth", true);
    }
    // These knobs take the place of the rate knobs while an LFO is synced. The text of the toggle
    // beside them changes with the note value and comes from updateLfoSyncUi.
    for (size_t i = 0; i < 2; ++i)
        tip (lfoSyncKnobs[i], "LFO " + juce::String (i + 1) + " note value at the host tempo (dotted ., triplet T)", true);
    for (size_t i = 0; i < 2; ++i)
        tip (lfoShape[i], "LFO " + juce::String (i + 1) + " waveform");

    tip (unisonVoices, "Unison voices per note", true);
    tip (unisonDetune, "Unison detune in cents (outer voices)", true);
    tip (unisonSpread, "Unison stereo spread", true);
    tip (unisonFree, "Unison voices start with free phases (even attack). Off: all voices start in phase.");
    tip (masterGain, "Master output level", true);
    tip (glideTime, "Glide (portamento) time between notes, OFF at 0", true);
    // The button order is poly, mono, legato, so the index decides which explanation a button
    // gets.
    tip (voiceModeButtons[0], "Poly: up to 16 voices");
    tip (voiceModeButtons[1], "Mono: one voice, every note retriggers the envelopes");
    tip (voiceModeButtons[2], "Legato: one voice, overlapping notes only change the pitch (and glide)");

    // fxKnobs 4 (delay time) is the sync update's.
    const std::pair<size_t, const char*> effects[] = {
        { 0, "Chorus mix" },   { 1, "Chorus rate" },           { 2, "Chorus depth" },   { 3, "Delay mix" },
        { 5, "Delay feedback" }, { 6, "Drive amount" },        { 7, "Reverb mix" },     { 8, "Reverb size" },
        { 9, "Reverb damping" }, { 10, "Tone (dark / bright)" }, { 11, "Stereo width" }, { 12, "Wavefolder amount" },
        { 13, "Effects dry / wet" }
    };
    // Each text carries its own knob index, so leaving out number 4 does not shift the ones after
    // it.
    for (const auto& [index, text] : effects)
        tip (fxKnobs[index], text, true);

    // The delay's and the sequencer's sync texts follow their state: write them now.
    tempoSyncShown = { -1, -1 };
    // The updaters return early when the state equals the one last shown. An empty vector cannot
    // equal the eight numbers compared there, and -1 stands for a sync choice not shown yet, so
    // both are made to write their texts.
    delayStateShown.clear();
    // One call serves both, because updateTempoSyncUi ends by calling updateDelaySyncUi. The
    // right-hand delay box must already have its items, as that update renames one of them.
    updateTempoSyncUi();

    // The knob's own text is fixed; only the text of seqSyncButton follows the chosen note value.
    tip (seqSyncKnob, "Sequencer step as a note value at the host tempo (dotted ., triplet T)", true);
    tip (fxClean, "Clean FX path: effects only add to the sound (no saturation or tone filtering of the dry signal, true "
                  "dry/wet). Off: classic coloured path.");
    for (size_t i = 0; i < macroKnobs.size(); ++i)
        tip (macroKnobs[i], "Macro " + juce::String (i + 1) + ": assign as a source in the modulation matrix", true);
    for (size_t i = 0; i < 4; ++i)
    {
        const auto slot = "Mod slot " + juce::String (i + 1);
        tip (modSource[i], slot + " source");
        // The range is the ring set by updateModulationRings. It does not appear for pitch, for a
        // slot without a source, or for an amount below 0.005 in either direction.
        tip (modDestination[i], slot + " destination (the target control shows a magenta range)");
        tip (modAmount[i], slot + " amount, bipolar", true);
    }
    // All steps share one text, with the same advice that hintFor gives in the status bar for this
    // slider style.
    for (auto& step : seqSteps)
        tip (step, "Sequencer step: drag across the steps to draw a pattern");
    tip (seqOn, "Run the 16-step modulation sequencer (route 'Mod Seq' in the matrix)");
    tip (seqRate, "Sequencer rate", true);
    tip (seqMode, "Stepped or gliding transitions between steps");
    tip (arpOn, "Arpeggiator on/off");
    tip (holdOn, "Hold / latch notes");
    tip (arpSync, "Sync arpeggiator to host tempo");
    tip (arpSwing, "Swing every second step");
    tip (arpRate, "Arpeggiator note length");
    tip (arpMode, "Arpeggiator direction");
    tip (arpOctaves, "Arpeggiator octave range", true);
    tip (chordOn, "Play a chord from each key");
    tip (chordType, "Chord type");
    // The wheels get no knob hint, in line with hintFor, which offers just "Drag" for them.
    tip (pitchWheel, "Pitch bend (springs back)");
    tip (modWheel, "Mod wheel (use 'Mod Wheel' as a matrix source)");
    tip (octaveUpButton, "Shift keyboard up one octave");
    tip (octaveDownButton, "Shift keyboard down one octave");
    // The browser list is followed only while filters are active and it contains the current
    // preset. Otherwise stepPreset moves through the whole library in the browser's sort order, or
    // through the factory names if the library is empty.
    tip (prevButton, "Previous preset in the browser list");
    tip (nextButton, "Next preset in the browser list");
    tip (presetButton, "Open the preset browser");
    tip (menuButton, "Presets, audio (quality, limiter, defaults for new instances), interface size and keyboard");
    // The status bar adds the current loudness caption when this button is hovered; the tooltip
    // itself stays fixed.
    tip (meterButton, "Output level. Click for the master field: loudness (LUFS), peaks, true-peak limiter.");
    tip (slotAButton, "Sound slot A (compare two versions of a sound)");
    tip (slotBButton, "Sound slot B (compare two versions of a sound)");
}
