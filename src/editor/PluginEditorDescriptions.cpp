// Every control's section and label (the status bar's context) and its accessible title.
#include "editor/PluginEditor.h"

#include "editor/ControlTitle.h"

// Writes the title as well, derived from section and label. A control that needs a different title
// must therefore get it after this call, or it is overwritten.
void CorvelleAudioProcessorEditor::describe (juce::Component& component, const juce::String& section, const juce::String& label)
{
    component.getProperties().set ("section", section);
    component.getProperties().set ("label", label);
    component.setTitle (controlTitle (section, label));
}

// Dereferences the keyboard, the quality button and the master panel, so it has to run after these
// have been created. Where one table names several controls, the table's order is the order of the
// control array, and moving a control in one means moving it in the other.
void CorvelleAudioProcessorEditor::assignDescriptions()
{
    // The names count from 1 and the arrays from 0, hence the two variables.
    for (int n = 1; n <= 4; ++n)
    {
        const auto i = (size_t) (n - 1);
        const auto section = "OSC " + juce::String (n);
        describe (oscWave[i], section, "Waveform");
        describe (oscTune[i], section, "Tune");
        describe (oscFine[i], section, "Fine");
        describe (oscShape[i], section, "Shape");
        describe (oscUnison[i], section, "Unison");
        // Replaces the title that describe has just derived; the section and label it stored stay
        // as they are. The other direct setTitle calls below work the same way.
        oscUnison[i].setTitle ("Oscillator " + juce::String (n) + " unison");
    }
    describe (subWave, "OSCILLATORS", "Sub waveform");
    for (size_t i = 0; i < 4; ++i)
        describe (mixerFaders[i], "MIXER", "Osc " + juce::String (i + 1) + " level");
    // The faders continue after the four oscillators: index 4 is the sub, index 5 the noise.
    describe (mixerFaders[4], "MIXER", "Sub level");
    describe (mixerFaders[5], "MIXER", "Noise level");

    // In the order of filterKnobs. The filter screen's caption relies on the same places, reading
    // the cutoff from index 0 and the high-pass from index 5.
    const char* const filterLabels[] = { "Cutoff", "Resonance", "Drive", "Envelope depth", "Keytrack", "High-pass" };
    for (size_t i = 0; i < filterKnobs.size(); ++i)
        describe (filterKnobs[i], "FILTER", filterLabels[i]);
    describe (filterType, "FILTER", "Model");
    describe (filterMode, "FILTER", "Response");
    describe (legacyBadge, "FILTER", "Linear envelope");

    const char* const stages[] = { "Attack", "Decay", "Sustain", "Release", "Velocity" };
    // The bound comes from the amplifier's knobs but indexes both arrays, so the filter envelope
    // needs at least as many knobs, in the same order of stages.
    for (size_t i = 0; i < ampEnvKnobs.size(); ++i)
    {
        describe (ampEnvKnobs[i], "AMP ENVELOPE", stages[i]);
        describe (filterEnvKnobs[i], "FILTER ENVELOPE", stages[i]);
    }

    for (size_t i = 0; i < 2; ++i)
    {
        const auto section = "LFO " + juce::String (i + 1);
        describe (lfoRate[i], section, "Rate");
        describe (lfoDepth[i], section, "Depth");
        describe (lfoSyncKnobs[i], section, "Note value");
        describe (lfoSyncButtons[i], section, "Tempo sync");
        describe (lfoShape[i], section, "Shape");
    }

    describe (unisonVoices, "VOICE", "Unison voices");
    describe (unisonDetune, "VOICE", "Unison detune");
    describe (unisonSpread, "VOICE", "Unison spread");
    describe (unisonFree, "VOICE", "Unison free phase");
    unisonFree.setTitle ("Unison free phase");
    describe (glideTime, "VOICE", "Glide");
    describe (masterGain, "OUTPUT", "Level");
    // The same order as in updateVoiceModeButtons, where index 0 is lit for mode 0, index 1 for
    // mode 1 and index 2 for mode 2.
    const char* const modes[] = { "Poly mode", "Mono mode", "Legato mode" };
    for (size_t i = 0; i < voiceModeButtons.size(); ++i)
        describe (voiceModeButtons[i], "VOICE", modes[i]);

    // Each knob carries its own section because the array isn't grouped by effect: the COLOUR
    // knobs, for example, sit at indices 6, 10 and 12. A new knob belongs at the place it has in
    // fxKnobs, not beside its relatives.
    const std::pair<const char*, const char*> effects[] = {
        { "CHORUS", "Mix" }, { "CHORUS", "Rate" },    { "CHORUS", "Depth" },   { "DELAY", "Mix" },    { "DELAY", "Time" },
        { "DELAY", "Feedback" }, { "COLOUR", "Drive" }, { "REVERB", "Mix" },   { "REVERB", "Size" },  { "REVERB", "Damping" },
        { "COLOUR", "Tone" }, { "EFFECTS", "Width" },  { "COLOUR", "Fold" },   { "EFFECTS", "Dry/wet" }
    };
    for (size_t i = 0; i < fxKnobs.size(); ++i)
        describe (fxKnobs[i], effects[i].first, effects[i].second);

    describe (delaySyncKnob, "DELAY", "Note value");
    describe (delaySyncButton, "DELAY", "Tempo sync");
    describe (delaySyncRight, "DELAY", "Right note value");
    describe (delayRepeat, "DELAY", "Repeat note value");
    delayRepeat.setTitle ("Delay repeat note value");
    describe (delayPingPong, "DELAY", "Ping-pong");
    delayPingPong.setTitle ("Delay ping-pong");
    // These sliders get descriptions like the visible controls, in the order of
    // delayHiddenSliders.
    const char* const hidden[] = { "Fine left", "Fine right", "Fine repeat", "Centre echo" };
    for (size_t i = 0; i < delayHiddenSliders.size(); ++i)
        describe (delayHiddenSliders[i], "DELAY", hidden[i]);

    // The delay's titles name its fine offsets and centre echo: let the sync update write them.
    delayStateShown.clear();
    // The remembered state was cleared so that this update finds a difference and does its work
    // even if no setting changed. It must come after the delay's describe calls, which would
    // otherwise overwrite the titles it writes.
    updateTempoSyncUi();
    // Set after the sync update, so this wording is the one that remains.
    delaySyncRight.setTitle ("Delay right note value");

    describe (seqSyncKnob, "SEQUENCER", "Note value");
    describe (seqSyncButton, "SEQUENCER", "Tempo sync");
    describe (fxClean, "EFFECTS", "Clean path");
    fxClean.setTitle ("FX clean path");
    // Numbered from 1 for the user, while the array counts from 0.
    for (size_t i = 0; i < macroKnobs.size(); ++i)
        describe (macroKnobs[i], "MACROS", "Macro " + juce::String (i + 1));
    // The three controls of a matrix row share the slot's number in their labels, so that a row
    // can be told from its neighbours by the label alone.
    for (size_t i = 0; i < 4; ++i)
    {
        const auto slot = "Slot " + juce::String (i + 1);
        describe (modSource[i], "MOD MATRIX", slot + " source");
        describe (modDestination[i], "MOD MATRIX", slot + " destination");
        describe (modAmount[i], "MOD MATRIX", slot + " amount");
    }
    for (size_t k = 0; k < seqSteps.size(); ++k)
        describe (seqSteps[k], "SEQUENCER", "Step " + juce::String (k + 1));
    describe (seqOn, "SEQUENCER", "Run");
    describe (seqRate, "SEQUENCER", "Rate");
    describe (seqMode, "SEQUENCER", "Mode");

    // The arpeggiator and chord controls share one section, named like the header painted over
    // their well in the keyboard strip.
    describe (arpOn, "ARP / CHORD", "Arpeggiator");
    describe (holdOn, "ARP / CHORD", "Hold");
    describe (arpSync, "ARP / CHORD", "Tempo sync");
    describe (arpSwing, "ARP / CHORD", "Swing");
    describe (arpRate, "ARP / CHORD", "Rate");
    describe (arpMode, "ARP / CHORD", "Direction");
    describe (arpOctaves, "ARP / CHORD", "Octaves");
    describe (chordOn, "ARP / CHORD", "Chord");
    describe (chordType, "ARP / CHORD", "Chord type");

    // The keyboard is held through a pointer and must exist by now.
    describe (*keyboard, "KEYBOARD", "Keys");
    describe (pitchWheel, "KEYBOARD", "Pitch bend");
    describe (modWheel, "KEYBOARD", "Mod wheel");
    describe (octaveUpButton, "KEYBOARD", "Octave up");
    describe (octaveDownButton, "KEYBOARD", "Octave down");

    describe (prevButton, "PRESET", "Previous");
    describe (nextButton, "PRESET", "Next");
    describe (presetButton, "PRESET", "Browser");
    describe (favouriteButton, "PRESET", "Favorite");
    describe (slotAButton, "A/B", "Slot A");
    describe (slotBButton, "A/B", "Slot B");
    describe (copyButton, "A/B", "Copy to the other slot");
    describe (undoButton, "EDIT", "Undo");
    describe (redoButton, "EDIT", "Redo");
    describe (menuButton, "MENU", "Presets, audio, size, keyboard");
    describe (*qualityButton, "QUALITY", "Level");
    describe (meterButton, "OUTPUT", "Meter");
    meterButton.setTitle ("Output meter, opens the master field");
    describe (reverbType, "REVERB", "Type");
    describe (reverbMod, "REVERB", "Mod");
    reverbMod.setTitle ("Reverb mod");

    // These controls belong to the master panel and are described here through it, so the panel
    // must have been created. Two of them then get a title that makes sense without the section.
    describe (masterPanel->resetButton, "MASTER", "Reset meters");
    masterPanel->resetButton.setTitle ("Master reset meters");
    describe (masterPanel->limiterButton, "MASTER", "Limiter");
    describe (masterPanel->ceilingKnob, "MASTER", "Ceiling");
    masterPanel->ceilingKnob.setTitle ("Limiter ceiling");
}
