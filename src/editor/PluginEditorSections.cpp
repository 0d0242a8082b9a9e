// The section controls of the window: styling, labels, accents and units, then the bindings to
// the parameters, both in a fixed order.
#include "editor/PluginEditor.h"

#include "editor/SyncKnobAttachment.h"
#include "editor/UiTheme.h"
#include "processor/PluginProcessor.h"

namespace
{
using APVTS = juce::AudioProcessorValueTreeState;

// "R AUTO", "R 2/1" … "R 1/16 T" for the delay's right channel and repeat choices.
juce::StringArray prefixedNoteValues (const juce::String& prefix)
{
    // The list has 19 entries: AUTO at position 0, then note value i at position i. With "RPT "
    // the first entry reads "RPT AUTO". The positions matter because the combo attachment maps
    // them to parameter values.
    juce::StringArray items { prefix + "AUTO" };
    for (int i = 1; i <= 18; ++i)
        items.add (prefix + NoteValueKnob::syncDisplayName (i));
    return items;
}

// Builds ids such as "osc1_wave" from "osc", 1 and "_wave"; an empty suffix gives "macro1". The
// result owns its text, so a raw pointer taken from it in a call is good only until that call
// ends.
juce::String paramId (const char* stem, int number, const char* suffix)
{
    return juce::String (stem) + juce::String (number) + suffix;
}
} // namespace

//==============================================================================
void CorvelleAudioProcessorEditor::setupKnob (juce::Slider& knob, const juce::String& label, juce::Colour accent, Unit unit)
{
    knob.setName (label);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The angles run clockwise from twelve o'clock, so the sweep is 270 degrees, from 135 degrees
    // left of the top to 135 degrees right of it. The last argument stops the knob at its ends
    // instead of letting it wrap round.
    knob.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setMouseDragSensitivity (220);
    // Velocity mode stays off: a Shift-drag switches to it, the fine mode the help texts name.
    knob.setVelocityModeParameters (0.6, 1, 0.08, true, juce::ModifierKeys::shiftModifier);
    knob.setColour (juce::Slider::trackColourId, accent);
    knob.setRepaintsOnMouseActivity (true);
    // The unit travels with the slider as a property; applyTypedValue reads it back to parse typed
    // text. A slider without the property is parsed with unit 0.
    knob.getProperties().set ("unit", (int) unit);
    knob.setTitle (label);
    addAndMakeVisible (knob);
    // A knob with an empty label, such as the modulation amounts, is left out of this list. The
    // list holds plain pointers, so the knobs must outlive its use.
    if (label.isNotEmpty())
        labelledSliders.push_back (&knob);
}

// Unlike setupKnob, this adds the fader to labelledSliders without testing the label, and it sets
// no Shift fine mode; the mixer faders get theirs through enableFineFaderDrag.
void CorvelleAudioProcessorEditor::setupFader (juce::Slider& fader, const juce::String& label, juce::Colour accent, Unit unit)
{
    fader.setName (label);
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setColour (juce::Slider::trackColourId, accent);
    fader.setRepaintsOnMouseActivity (true);
    fader.getProperties().set ("unit", (int) unit);
    addAndMakeVisible (fader);
    labelledSliders.push_back (&fader);
}

void CorvelleAudioProcessorEditor::setupCombo (juce::ComboBox& box, juce::Colour accent, const juce::StringArray& items)
{
    box.setColour (juce::ComboBox::arrowColourId, accent);
    box.setRepaintsOnMouseActivity (true);
    box.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (box);
    // Item ids start at 1 because JUCE reserves 0 for "nothing selected". The items have to be in
    // the box before attachCombo runs, since the attachment works out the selection from their
    // number and order.
    box.addItemList (items, 1);
}

void CorvelleAudioProcessorEditor::setupToggle (juce::TextButton& button, const juce::String& text, juce::Colour accent)
{
    button.setButtonText (text);
    // The button flips its own state on a click. A button bound through attachButton passes that
    // state to its parameter; the SYNC buttons that are not bound there act through their onClick
    // instead.
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, accent);
    addAndMakeVisible (button);
}

void CorvelleAudioProcessorEditor::setupStepBar (juce::Slider& bar)
{
    bar.setSliderStyle (juce::Slider::LinearBarVertical);
    bar.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    bar.setColour (juce::Slider::trackColourId, UiTheme::magenta);
    bar.setRepaintsOnMouseActivity (true);
    // A press moves the bar straight to the pointer instead of dragging from the old value, so a
    // step can be set with one click. No unit property is set here, so typed values for steps use
    // the fallback unit 0.
    bar.setSliderSnapsToMousePosition (true);
    addAndMakeVisible (bar);
}

//==============================================================================
void CorvelleAudioProcessorEditor::setupSectionControls()
{
    setupOscillatorSection();
    setupFilterAndEnvelopeSections();
    setupModulatorSections();
    setupEffectSections();
    setupSequencerAndArpSections();
    setupKeyboardStrip();
}

void CorvelleAudioProcessorEditor::setupOscillatorSection()
{
    for (auto& box : oscWave)
        setupCombo (box, UiTheme::cyan, ParameterNames::waveNames());
    setupCombo (subWave, UiTheme::cyan, { "Sine", "Square" });

    for (size_t i = 0; i < 4; ++i)
    {
        setupKnob (oscTune[i], "TUNE", UiTheme::cyan, Unit::semitones);
        setupKnob (oscFine[i], "FINE", UiTheme::cyan, Unit::cents);
        setupKnob (oscShape[i], "SHAPE", UiTheme::cyan, Unit::percent);
        setupToggle (oscUnison[i], "UNI", UiTheme::cyan);
    }

    // The order is shared with the id table in bindOscillatorsFilterEnvelopes: entry 4 is SUB here
    // and "sub_level" there. The loop runs over the faders and not over the labels, so another
    // fader needs an entry in both tables.
    const char* mixerLabels[] = { "OSC 1", "OSC 2", "OSC 3", "OSC 4", "SUB", "NOISE" };
    for (size_t i = 0; i < mixerFaders.size(); ++i)
    {
        setupFader (mixerFaders[i], mixerLabels[i], UiTheme::cyan, Unit::percent);
        mixerFaders[i].enableFineFaderDrag();  // their help names "Shift: fine", as the knobs'
    }
}

void CorvelleAudioProcessorEditor::setupFilterAndEnvelopeSections()
{
    // Label and unit are paired by knob position, and the parameter ids in
    // bindOscillatorsFilterEnvelopes follow the same order. Moving an entry in one table alone
    // would put a wrong label or unit on a parameter.
    const std::pair<const char*, Unit> filter[] = { { "CUTOFF", Unit::hertz }, { "RESO", Unit::plain },
                                                    { "DRIVE", Unit::factor }, { "ENV", Unit::semitonesFine },
                                                    { "KEY", Unit::percent }, { "HPF", Unit::highPassHertz } };
    for (size_t i = 0; i < filterKnobs.size(); ++i)
    {
        setupKnob (filterKnobs[i], filter[i].first, UiTheme::amber, filter[i].second);
        filterKnobs[i].getProperties().set ("labelW", 56);
    }

    legacyBadge.getProperties().set ("badge", true);
    legacyBadge.setColour (juce::TextButton::buttonOnColourId, UiTheme::amber);
    legacyBadge.onClick = [this] { showLegacyEnvelopeMenu(); };
    // addChildComponent adds the badge without showing it, unlike addAndMakeVisible, so it stays
    // hidden until other code makes it visible.
    addChildComponent (legacyBadge);

    setupCombo (filterType, UiTheme::amber, { "SVF", "Moog Ladder" });
    setupCombo (filterMode, UiTheme::amber, { "Low Pass", "Band Pass", "High Pass" });

    // One table serves both envelopes, and the loop counts the amp knobs only, so the filter
    // envelope needs at least as many knobs. Position 4 is labelled VEL and is later bound to
    // "amp_velocity" and "fenv_velocity".
    const std::pair<const char*, Unit> envelope[] = { { "ATTACK", Unit::seconds }, { "DECAY", Unit::seconds },
                                                      { "SUSTAIN", Unit::percent }, { "RELEASE", Unit::seconds },
                                                      { "VEL", Unit::percent } };
    for (size_t i = 0; i < ampEnvKnobs.size(); ++i)
    {
        setupKnob (ampEnvKnobs[i], envelope[i].first, UiTheme::mint, envelope[i].second);
        setupKnob (filterEnvKnobs[i], envelope[i].first, UiTheme::amber, envelope[i].second);
        ampEnvKnobs[i].getProperties().set ("labelW", 50);
        filterEnvKnobs[i].getProperties().set ("labelW", 50);
    }
}

void CorvelleAudioProcessorEditor::setupModulatorSections()
{
    for (size_t i = 0; i < 2; ++i)
    {
        setupKnob (lfoRate[i], "RATE", UiTheme::magenta, Unit::hertz);
        setupKnob (lfoDepth[i], "DEPTH", UiTheme::magenta, Unit::percent);
    }
    for (size_t i = 0; i < 2; ++i)
    {
        // Each LFO has two knobs labelled RATE: the one above is bound to the rate in hertz, this
        // one to the sync parameter in note values.
        setupKnob (lfoSyncKnobs[i], "RATE", UiTheme::magenta, Unit::noteValue);
        // attachSlider takes the return value from the parameter's default, but this knob is bound
        // through bindNoteValueKnob, so its value is given here. Reset to Default in the slider
        // menu uses it as well.
        lfoSyncKnobs[i].setDoubleClickReturnValue (true, 7.0, juce::ModifierKeys::altModifier);
        setupToggle (lfoSyncButtons[i], "SYNC", UiTheme::magenta);
        // The index is captured by value, so each button keeps its own parameter and its own
        // memory slot after the loop has ended: 0 gives "lfo_sync", 1 gives "lfo2_sync".
        lfoSyncButtons[i].onClick = [this, i] { toggleNoteSync (i == 0 ? "lfo_sync" : "lfo2_sync", lfoSyncMemory[i]); };
    }
    // The position in this list decides which parameter value a text stands for, so reordering it
    // would change what a choice selects. The other combo lists written out in these methods
    // follow the same rule.
    const juce::StringArray lfoShapes { "Sine", "Triangle", "Saw", "Square", "S&H", "Chaos" };
    for (auto& box : lfoShape)
        setupCombo (box, UiTheme::magenta, lfoShapes);

    setupKnob (unisonVoices, "VOICES", UiTheme::cyan, Unit::count);
    setupKnob (unisonDetune, "DETUNE", UiTheme::cyan, Unit::detuneCents);
    setupKnob (unisonSpread, "SPREAD", UiTheme::cyan, Unit::percent);
    setupToggle (unisonFree, "FREE", UiTheme::cyan);
    setupKnob (masterGain, "OUTPUT", UiTheme::cyan, Unit::percent);
    setupKnob (glideTime, "GLIDE", UiTheme::cyan, Unit::glideSeconds);

    const char* modes[] = { "POLY", "MONO", "LEGATO" };
    // These buttons do not use setupToggle, so a click does not flip one of them by itself.
    // bindVoiceMode sends the position as the mode: POLY is 0, MONO 1 and LEGATO 2.
    for (size_t i = 0; i < voiceModeButtons.size(); ++i)
    {
        auto& button = voiceModeButtons[i];
        button.setButtonText (modes[i]);
        button.getProperties().set ("segment", true);
        button.setColour (juce::TextButton::buttonOnColourId, UiTheme::cyan);
        addAndMakeVisible (button);
    }
}

void CorvelleAudioProcessorEditor::setupEffectSections()
{
    // Fourteen labels in the same order as the effect ids in bindModulatorsAndEffects. Position 4,
    // TIME, is also tested by index in showSliderMenu to offer the delay's extra items, so moving
    // it means changing all three places.
    const char* labels[] = { "MIX", "RATE", "DEPTH", "MIX", "TIME", "FEEDBACK", "DRIVE",
                             "MIX", "SIZE", "DAMP", "TONE", "WIDTH", "FOLD", "DRY/WET" };
    for (size_t i = 0; i < fxKnobs.size(); ++i)
        setupKnob (fxKnobs[i], labels[i], UiTheme::violet, Unit::percent);
    setupToggle (fxClean, "CLEAN", UiTheme::violet);

    juce::StringArray reverbTypes;
    // The names come from the parameter itself, so the box cannot drift from its choices. If the
    // parameter is absent or is not a choice, the cast gives null and the box stays empty.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("fx_reverb_type")))
        reverbTypes = choice->choices;
    setupCombo (reverbType, UiTheme::violet, reverbTypes);
    setupToggle (reverbMod, "MOD", UiTheme::violet);

    setupKnob (delaySyncKnob, "TIME", UiTheme::violet, Unit::noteValue);
    // Given by hand for the same reason as on the LFO sync knobs: bindNoteValueKnob does not
    // derive it from the parameter's default.
    delaySyncKnob.setDoubleClickReturnValue (true, 10.0, juce::ModifierKeys::altModifier);
    setupToggle (delaySyncButton, "SYNC", UiTheme::violet);
    // The delay uses slot 0 of tempoSyncMemory and the sequencer's SYNC button below uses slot 1.
    // They need separate slots so that switching one does not disturb what is kept for the other.
    delaySyncButton.onClick = [this] { toggleNoteSync ("fx_delay_sync", tempoSyncMemory[0]); };
    setupCombo (delaySyncRight, UiTheme::violet, prefixedNoteValues ("R "));
    setupCombo (delayRepeat, UiTheme::violet, prefixedNoteValues ("RPT "));
    setupToggle (delayPingPong, "PING", UiTheme::violet);

    // Reached through the delay controls' menus and typed entry, never shown.
    for (size_t i = 0; i < delayHiddenSliders.size(); ++i)
    {
        delayHiddenSliders[i].setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // The first three sliders are the fine factors for left, right and repeat; the fourth,
        // index 3, is the centre echo in percent. The slider menu unpacks the array in this order.
        delayHiddenSliders[i].getProperties().set ("unit", (int) (i < 3 ? Unit::fineFactor : Unit::percent));
    }

    setupToggle (seqSyncButton, "SYNC", UiTheme::magenta);
    seqSyncButton.onClick = [this] { toggleNoteSync ("seq_sync", tempoSyncMemory[1]); };
}

void CorvelleAudioProcessorEditor::setupSequencerAndArpSections()
{
    // Numbers are shown from 1 while the array counts from 0, so macroKnobs[0] reads "MACRO 1" and
    // is bound to "macro1".
    for (size_t i = 0; i < macroKnobs.size(); ++i)
        setupKnob (macroKnobs[i], "MACRO " + juce::String (i + 1), UiTheme::gold, Unit::percent);

    for (size_t i = 0; i < 4; ++i)
    {
        setupCombo (modSource[i], UiTheme::magenta, ParameterNames::modSourceNames());
        setupCombo (modDestination[i], UiTheme::magenta, ParameterNames::modDestNames());
        // An empty label leaves the slider without a name, so its menu and its entry window are
        // headed "Value" by nameOrValue.
        setupKnob (modAmount[i], {}, UiTheme::magenta, Unit::bipolarPercent);
    }

    for (auto& bar : seqSteps)
        setupStepBar (bar);
    setupToggle (seqOn, "SEQ", UiTheme::magenta);
    setupKnob (seqRate, {}, UiTheme::magenta, Unit::hertz);
    // The sequencer, like the LFOs and the delay, has a free rate knob and a note value knob: the
    // one above is bound to "seq_rate", this one to "seq_sync".
    setupKnob (seqSyncKnob, {}, UiTheme::magenta, Unit::noteValue);
    seqSyncKnob.setDoubleClickReturnValue (true, 13.0, juce::ModifierKeys::altModifier);
    setupCombo (seqMode, UiTheme::magenta, { "Stepped", "Glide" });

    setupToggle (arpOn, "ARP", UiTheme::gold);
    setupToggle (holdOn, "HOLD", UiTheme::gold);
    setupToggle (arpSync, "SYNC", UiTheme::gold);
    setupToggle (arpSwing, "SWING", UiTheme::gold);
    setupToggle (chordOn, "CHORD", UiTheme::gold);
    setupCombo (arpRate, UiTheme::gold, { "1/4", "1/8", "1/16", "1/32" });
    setupCombo (arpMode, UiTheme::gold, { "Up", "Down", "Up/Down", "Random", "As Played" });
    setupKnob (arpOctaves, {}, UiTheme::gold, Unit::count);
    setupCombo (chordType, UiTheme::gold,
                { "Major", "Minor", "Maj7", "Min7", "Sus2", "Sus4", "Add9", "Dim", "Aug", "Power", "Octave" });
}

void CorvelleAudioProcessorEditor::setupKeyboardStrip()
{
    // keyboard is a pointer and is used here without a test, so the component has to exist before
    // setupSectionControls runs. The range covers all 128 MIDI notes.
    keyboard->setAvailableRange (0, 127);
    // Makes MIDI note 60 read as C4 in the key names.
    keyboard->setOctaveForMiddleC (4);
    keyboard->setScrollButtonsVisible (false);
    // With true, the velocity follows the height at which the key is clicked, and 0.85 scales it,
    // so mouse notes stay at or below 0.85.
    keyboard->setVelocity (0.85f, true);
    keyboard->setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (0xff3a4552));
    keyboard->setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, UiTheme::cyan.withAlpha ((juce::uint8) 0x24));
    keyboard->setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, UiTheme::cyan.withAlpha ((juce::uint8) 0x8c));
    addAndMakeVisible (*keyboard);

    setupFader (pitchWheel, "PITCH", UiTheme::cyan, Unit::pitchBend);
    // The range is that of a 14-bit MIDI pitch bend, with 8192 as its centre. Range and start
    // value are set before onValueChange is assigned, so this set-up posts nothing to the
    // processor.
    pitchWheel.setRange (0.0, 16383.0, 1.0);
    pitchWheel.setValue (8192.0, juce::dontSendNotification);
    pitchWheel.getProperties().set ("wheel", true);
    pitchWheel.setDoubleClickReturnValue (true, 8192.0, juce::ModifierKeys::altModifier);
    pitchWheel.onValueChange = [this] {
        // exchange replaces the value held before, so only the latest wheel position is kept.
        // Rounding and limiting come first, so the stored number is a whole one from 0 to 16383.
        processor.uiPitchWheel.exchange (juce::jlimit (0, 16383, (int) std::lround (pitchWheel.getValue())));
    };
    // The wheel springs back to the centre on release. The notification is needed: it runs
    // onValueChange, which posts 8192; a silent reset would leave the last bend with the
    // processor.
    pitchWheel.onDragEnd = [this] { pitchWheel.setValue (8192.0, juce::sendNotificationSync); };

    // The modulation wheel gets no onDragEnd handler, so it stays where it is released, unlike the
    // pitch wheel. Its range is that of a 7-bit MIDI controller.
    setupFader (modWheel, "MOD", UiTheme::magenta, Unit::count);
    modWheel.setRange (0.0, 127.0, 1.0);
    modWheel.setValue (0.0, juce::dontSendNotification);
    modWheel.getProperties().set ("wheel", true);
    modWheel.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    modWheel.onValueChange = [this] {
        processor.uiModWheel.exchange (juce::jlimit (0, 127, (int) std::lround (modWheel.getValue())));
    };

    // The start values above were set without notification, so the rest positions are posted here
    // by hand. This clears any bend or modulation value still held in these two fields.
    processor.uiPitchWheel.exchange (8192);
    processor.uiModWheel.exchange (0);

    // Limiting before the step keeps the result from 0 to 5: up from 5 gives min(5, 4) + 1 = 5,
    // and down from 0 gives max(0, 1) - 1 = 0.
    octaveUpButton.onClick = [this] { setOctave (juce::jmin (keyboardOctave, 4) + 1); };
    octaveDownButton.onClick = [this] { setOctave (juce::jmax (keyboardOctave, 1) - 1); };
    addAndMakeVisible (octaveUpButton);
    addAndMakeVisible (octaveDownButton);
}

//==============================================================================
void CorvelleAudioProcessorEditor::attachSlider (const char* parameterId, juce::Slider& slider)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    if (parameter == nullptr)
        return;
    sliderAttachments.push_back (std::make_unique<APVTS::SliderAttachment> (processor.apvts, parameterId, slider));
    // The parameter holds its default as a number from 0 to 1, while the slider works in real
    // units, so it is converted first.
    const auto defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
    // Has to follow the attachment, which sets the slider's range and a return value of its own.
    // Besides a double click, a click with Alt goes back to this value, and so does Reset to
    // Default in the slider menu.
    slider.setDoubleClickReturnValue (true, (double) defaultValue, juce::ModifierKeys::altModifier);
    gestureGuard.watch (slider, *parameter);
    keySteps.watch (slider);
}

// The box must already hold its items in the parameter's order, as setupCombo leaves it. An
// unknown id leaves the box visible but unbound.
void CorvelleAudioProcessorEditor::attachCombo (const char* parameterId, juce::ComboBox& box)
{
    if (processor.apvts.getParameter (parameterId) == nullptr)
        return;
    comboAttachments.push_back (std::make_unique<APVTS::ComboBoxAttachment> (processor.apvts, parameterId, box));
}

void CorvelleAudioProcessorEditor::attachButton (const char* parameterId, juce::Button& button)
{
    if (processor.apvts.getParameter (parameterId) == nullptr)
        return;
    buttonAttachments.push_back (std::make_unique<APVTS::ButtonAttachment> (processor.apvts, parameterId, button));
}

// Used for note value knobs in place of attachSlider: SyncKnobAttachment links knob and parameter,
// while the gesture guard and the key steps are added as for other sliders. attachmentHolders
// keeps the attachment alive; without it the link would end with this call.
void CorvelleAudioProcessorEditor::bindNoteValueKnob (const char* parameterId, juce::Slider& knob)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    if (parameter == nullptr)
        return;
    attachmentHolders.push_back (std::make_shared<SyncKnobAttachment> (*parameter, knob));
    gestureGuard.watch (knob, *parameter);
    keySteps.watch (knob);
}

void CorvelleAudioProcessorEditor::bindVoiceMode()
{
    auto* parameter = processor.apvts.getParameter ("voice_mode");
    if (parameter == nullptr)
        return;
    // The callback ignores the value it is given and has the buttons refreshed as a group, so
    // changes from the host and from undo reach them as well as clicks do.
    voiceModeAttachment = std::make_shared<juce::ParameterAttachment> (*parameter, [this] (float) { updateVoiceModeButtons(); },
                                                                       nullptr);
    // The attachment is now shared by the member and by this list, so resetting the member alone
    // does not end the callback. Both must let go before the editor it captures is gone.
    attachmentHolders.push_back (voiceModeAttachment);
    for (size_t i = 0; i < voiceModeButtons.size(); ++i)
        voiceModeButtons[i].onClick = [this, i] { setVoiceMode ((int) i); };
}

void CorvelleAudioProcessorEditor::bindSectionControls()
{
    bindOscillatorsFilterEnvelopes();
    bindModulatorsAndEffects();
    bindVoiceSequencerArp();
}

void CorvelleAudioProcessorEditor::bindOscillatorsFilterEnvelopes()
{
    // The pointer comes from a temporary string that lives until the call ends. That is enough
    // because the attach methods do not keep it: the JUCE attachments take the id as a String.
    for (int i = 0; i < 4; ++i)
        attachCombo (paramId ("osc", i + 1, "_wave").toRawUTF8(), oscWave[(size_t) i]);
    attachCombo ("sub_wave", subWave);
    for (int i = 0; i < 4; ++i)
        attachButton (paramId ("osc", i + 1, "_unison").toRawUTF8(), oscUnison[(size_t) i]);
    for (int i = 0; i < 4; ++i)
    {
        attachSlider (paramId ("osc", i + 1, "_tune").toRawUTF8(), oscTune[(size_t) i]);
        attachSlider (paramId ("osc", i + 1, "_fine").toRawUTF8(), oscFine[(size_t) i]);
        attachSlider (paramId ("osc", i + 1, "_shape").toRawUTF8(), oscShape[(size_t) i]);
    }
    const char* mixer[] = { "osc1_level", "osc2_level", "osc3_level", "osc4_level", "sub_level", "noise_level" };
    for (size_t i = 0; i < mixerFaders.size(); ++i)
        attachSlider (mixer[i], mixerFaders[i]);
    // Must stay in the order of the labels in setupFilterAndEnvelopeSections; the fourth knob,
    // ENV, is "filter_env_semis".
    const char* filter[] = { "filter_cutoff", "filter_res", "filter_drive", "filter_env_semis", "filter_keytrack", "hpf_cutoff" };
    for (size_t i = 0; i < filterKnobs.size(); ++i)
        attachSlider (filter[i], filterKnobs[i]);
    attachCombo ("filter_mode", filterMode);
    attachCombo ("filter_type", filterType);
    // Each stage name gets two prefixes, so "decay" at position 1 binds ampEnvKnobs[1] to
    // "amp_decay" and filterEnvKnobs[1] to "fenv_decay".
    const char* stages[] = { "attack", "decay", "sustain", "release", "velocity" };
    for (size_t i = 0; i < ampEnvKnobs.size(); ++i)
    {
        attachSlider ((juce::String ("amp_") + stages[i]).toRawUTF8(), ampEnvKnobs[i]);
        attachSlider ((juce::String ("fenv_") + stages[i]).toRawUTF8(), filterEnvKnobs[i]);
    }
}

void CorvelleAudioProcessorEditor::bindModulatorsAndEffects()
{
    attachSlider ("lfo_rate", lfoRate[0]);
    attachSlider ("lfo_depth", lfoDepth[0]);
    attachSlider ("lfo2_rate", lfoRate[1]);
    attachSlider ("lfo2_depth", lfoDepth[1]);
    attachCombo ("lfo_shape", lfoShape[0]);
    attachCombo ("lfo2_shape", lfoShape[1]);
    bindNoteValueKnob ("lfo_sync", lfoSyncKnobs[0]);
    bindNoteValueKnob ("lfo2_sync", lfoSyncKnobs[1]);

    // Read side by side with the label table in setupEffectSections: the three MIX labels stand
    // for chorus, delay and reverb, at positions 0, 3 and 7.
    const char* effects[] = { "fx_chorus", "fx_chorus_rate", "fx_chorus_depth", "fx_delay", "fx_delay_time",
                              "fx_delay_feedback", "fx_drive", "fx_reverb", "fx_reverb_size", "fx_reverb_damp",
                              "fx_tone", "fx_width", "fx_fold", "fx_wet" };
    for (size_t i = 0; i < fxKnobs.size(); ++i)
        attachSlider (effects[i], fxKnobs[i]);
    attachButton ("fx_clean", fxClean);
    attachCombo ("fx_delay_sync_r", delaySyncRight);
    attachCombo ("fx_delay_repeat", delayRepeat);
    attachCombo ("fx_reverb_type", reverbType);
    attachButton ("fx_reverb_mod", reverbMod);
    attachButton ("fx_delay_pingpong", delayPingPong);

    const std::pair<const char*, const char*> hidden[] = { { "fx_delay_fine_l", "FINE L" }, { "fx_delay_fine_r", "FINE R" },
                                                           { "fx_delay_fine_rpt", "FINE REPEAT" },
                                                           { "fx_delay_centre", "CENTRE ECHO" } };
    for (size_t i = 0; i < delayHiddenSliders.size(); ++i)
    {
        attachSlider (hidden[i].first, delayHiddenSliders[i]);
        // These sliders never pass through setupKnob, so they get their names here. The name
        // becomes the title of the entry window that promptForValue opens for them.
        delayHiddenSliders[i].setName (hidden[i].second);
    }
    bindNoteValueKnob ("fx_delay_sync", delaySyncKnob);
    bindNoteValueKnob ("seq_sync", seqSyncKnob);
}

void CorvelleAudioProcessorEditor::bindVoiceSequencerArp()
{
    for (int i = 0; i < 4; ++i)
        attachSlider (paramId ("macro", i + 1, "").toRawUTF8(), macroKnobs[(size_t) i]);
    attachSlider ("unison_voices", unisonVoices);
    attachSlider ("unison_detune", unisonDetune);
    attachSlider ("unison_spread", unisonSpread);
    attachButton ("unison_free", unisonFree);
    attachSlider ("master_gain", masterGain);
    attachSlider ("glide_time", glideTime);
    bindVoiceMode();

    attachButton ("arp_on", arpOn);
    attachButton ("arp_swing", arpSwing);
    attachButton ("arp_sync", arpSync);
    attachButton ("seq_on", seqOn);
    attachButton ("hold_on", holdOn);
    attachButton ("chord_on", chordOn);
    attachCombo ("arp_rate", arpRate);
    attachCombo ("arp_mode", arpMode);
    attachCombo ("chord_type", chordType);
    attachSlider ("arp_octaves", arpOctaves);
    attachSlider ("seq_rate", seqRate);
    attachCombo ("seq_mode", seqMode);
    // The count is fixed at 16, so seqSteps must hold at least that many bars. The ids run from
    // "seq_step_1" to "seq_step_16", one ahead of the index.
    for (int i = 0; i < 16; ++i)
        attachSlider (paramId ("seq_step_", i + 1, "").toRawUTF8(), seqSteps[(size_t) i]);
    for (int i = 0; i < 4; ++i)
    {
        attachCombo (paramId ("mod", i + 1, "_src").toRawUTF8(), modSource[(size_t) i]);
        attachCombo (paramId ("mod", i + 1, "_dst").toRawUTF8(), modDestination[(size_t) i]);
        attachSlider (paramId ("mod", i + 1, "_amt").toRawUTF8(), modAmount[(size_t) i]);
    }
}
