/*
 * Lets the editor tests reach into an open plug-in window and drive it without a mouse, a menu or
 * a running timer. The probe reads the editor's members directly and calls its commands at once on
 * the calling thread, so a renamed member shows up here as a compile error. Free helpers build the
 * processor, open its window, paint it and prepare the recent list, and a listener counts what a
 * host would be told. A test makes the processor first and the window second, so that the window,
 * which depends on the processor, is destroyed before it.
 */
#pragma once

// The tests' view into the window: its controls, bindings and counters.
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

// Holds no state: each call works on the editor it is given. Rectangles and strings come back as
// copies taken at that moment, so read them again after a resize; references point into the editor
// and die with it.
struct EditorProbe
{
    using Editor = CorvelleAudioProcessorEditor;

    static size_t sliderAttachments (const Editor& e) { return e.sliderAttachments.size(); }
    static size_t comboAttachments (const Editor& e) { return e.comboAttachments.size(); }
    static size_t buttonAttachments (const Editor& e) { return e.buttonAttachments.size(); }
    static size_t holders (const Editor& e) { return e.attachmentHolders.size(); }
    static const std::vector<juce::Slider*>& labelledSliders (const Editor& e) { return e.labelledSliders; }

    // Picked by position, as are the other array members here: reordering the editor's knob arrays
    // would make a probe return a different control without any compile error.
    static juce::Slider& cutoff (Editor& e) { return e.filterKnobs[0]; }
    static juce::Slider& lfoSyncKnob (Editor& e, size_t i) { return e.lfoSyncKnobs[i]; }
    static juce::Slider& delaySyncKnob (Editor& e) { return e.delaySyncKnob; }
    static juce::Slider& seqSyncKnob (Editor& e) { return e.seqSyncKnob; }
    static juce::Slider& delayHidden (Editor& e, size_t i) { return e.delayHiddenSliders[i]; }
    static juce::Slider& modWheel (Editor& e) { return e.modWheel; }
    static juce::Slider& mixerFader (Editor& e, size_t i) { return e.mixerFaders[i]; }
    static juce::Slider& pitchWheel (Editor& e) { return e.pitchWheel; }
    static juce::Button& legacyBadge (Editor& e) { return e.legacyBadge; }
    static juce::Button& voiceMode (Editor& e, size_t i) { return e.voiceModeButtons[i]; }
    static juce::ComboBox& delayRight (Editor& e) { return e.delaySyncRight; }
    static juce::ComboBox& reverbType (Editor& e) { return e.reverbType; }
    static juce::Button& copyButton (Editor& e) { return e.copyButton; }

    static juce::Rectangle<int> topBar (const Editor& e) { return e.topBarArea; }
    static juce::Rectangle<int> statusBar (const Editor& e) { return e.statusBar->getBounds(); }
    static juce::Rectangle<int> step (const Editor& e, size_t i) { return e.seqSteps[i].getBounds(); }
    static juce::Rectangle<int> chorusMix (const Editor& e) { return e.fxKnobs[0].getBounds(); }
    static juce::Rectangle<int> keyboardStrip (const Editor& e) { return e.keyboardStripArea; }
    static juce::Rectangle<int> section (const Editor& e, size_t i) { return e.sectionAreas[i]; }
    // Runs the timer's work directly, so a test decides when a tick happens instead of waiting for
    // the message loop.
    static void tick (Editor& e) { e.timerCallback(); }
    static void convertLegacyEnvelope (Editor& e) { e.convertLegacyEnvelopeAsUndoStep(); }
    static const std::array<float, 1024>& scopeRing (const Editor& e) { return e.scopeRing; }
    static int scopeWritePos (const Editor& e) { return e.scopeWritePos; }
    static float outputLevel (const Editor& e) { return e.outputLevel; }
    static int chromeRenders (const Editor& e) { return e.chromeRenders; }
    // The live layer: elements replayed by paints, drawings recorded, and the areas they use.
    static int liveDraws (const Editor& e) { return e.liveDraws; }
    // Adds up the recordings of the separate views and of the three view collections. A view added
    // to the editor has to be added here too, or its recordings go uncounted.
    static int liveRecordings (const Editor& e)
    {
        int n = 0;
        // The braced list needs one common pointer type, which is why the views are taken by
        // address and the two LFO views by index, while the collections get loops of their own.
        for (const auto* v : { &e.tempoView, &e.scopeView, &e.filterView, &e.ampEnvView, &e.filterEnvView, &e.meterView, &e.meterMarksView, &e.seqRateView,
                               &e.arpOctavesView, &e.keyboardOctaveView, &e.lfoViews[0], &e.lfoViews[1] })
            n += v->getRecordings();
        for (const auto& v : e.waveViews)
            n += v.getRecordings();
        for (const auto& v : e.modAmountViews)
            n += v.getRecordings();
        for (const auto& v : e.labelViews)
            n += v.getRecordings();
        return n;
    }
    static juce::Rectangle<int> bpmArea (const Editor& e) { return e.bpmArea; }
    static juce::Rectangle<int> scopeArea (const Editor& e) { return e.scopeScreenArea; }
    static juce::Rectangle<int> filterArea (const Editor& e) { return e.filterScreenArea; }
    static juce::Rectangle<int> ampEnvArea (const Editor& e) { return e.ampEnvScreenArea; }
    static juce::Rectangle<int> lfoArea (const Editor& e, size_t i) { return e.lfoScreenAreas[i]; }
    static juce::Rectangle<int> fxGroup (const Editor& e, size_t i) { return e.fxGroupAreas[i]; }
    static juce::Rectangle<int> keyboardWell (const Editor& e, size_t i) { return e.keyboardWellAreas[i]; }
    // A scope ring and meter level as the timer would leave them.
    static void showScope (Editor& e, const std::array<float, 1024>& ring, float level)
    {
        // The three fields are set together so that the result does not depend on how far earlier
        // ticks had moved the write position.
        e.scopeRing = ring;
        e.scopeWritePos = 0;
        e.outputLevel = level;
    }
    static juce::MidiKeyboardComponent& keyboard (Editor& e) { return *e.keyboard; }
    // Calls the handler itself, synchronously, without a mouse event or a change of the button's
    // state. The editor must have assigned onClick, since calling an empty std::function throws.
    static void octave (Editor& e, bool up) { (up ? e.octaveUpButton : e.octaveDownButton).onClick(); }
    static LibraryBrowser& browser (Editor& e) { return *e.browser; }
    static juce::Button& presetDisplay (Editor& e) { return e.presetButton; }
    static std::vector<std::pair<const juce::Slider*, juce::Rectangle<int>>> labelBoxes (const Editor& e) { return e.controlLabelBoxes(); }
    static void drawLabels (const Editor& e, juce::Graphics& g) { e.drawControlLabels (g); }
    static juce::PopupMenu optionsMenu (const Editor& e) { return e.buildOptionsMenu(); }
    static juce::PopupMenu qualityMenu (const Editor& e) { return e.buildQualityMenu(); }
    static void menuResult (Editor& e, int item) { e.handleMenuResult (item); }
    // A static function of the editor, so the text can be checked for a quality and a sample rate
    // without opening a window.
    static juce::String oversampling (Corvelle::Quality q, double rate) { return Editor::oversamplingText (q, rate); }
    static void savePresetDialog (Editor& e) { e.savePresetDialog(); }
    static void loadPresetFileDialog (Editor& e) { e.loadPresetFileDialog(); }
    static void startImport (Editor& e) { e.startImport(); }
    static void stepPreset (Editor& e, int delta) { e.stepPreset (delta); }
    static void revert (Editor& e) { e.revertToOpeningSound(); }
    static bool loadEntry (Editor& e, int index) { return e.loadLibraryEntry (index); }
    static juce::String positionLabel (const Editor& e) { return e.positionLabel; }
    static juce::String presetBarNotice (const Editor& e) { return e.presetBarNotice; }
    static juce::String listPositionLabel (const Editor& e, int index) { return e.listPositionLabel (index); }
    static void toggleFavourite (Editor& e) { e.toggleFavourite(); }
    // Returned as a var: a property that was never set comes back void, which reads as 0 when cast
    // to int.
    static juce::var reserveRight (const Editor& e) { return e.presetButton.getProperties()["reserveRight"]; }

    // The live state.
    static StatusBar& bar (Editor& e) { return *e.statusBar; }
    static void updateStatus (Editor& e) { e.updateStatusContext(); }
    // Stands in for the mouse: it names the hovered control and refreshes the status context in
    // the same call, with no tick needed. A null pointer means that nothing is hovered.
    static void hover (Editor& e, juce::Component* c) { e.hoveredControl = c; e.updateStatusContext(); }
    static juce::TextButton& favourite (Editor& e) { return e.favouriteButton; }
    static juce::Button& undo (Editor& e) { return e.undoButton; }
    static juce::Button& redo (Editor& e) { return e.redoButton; }
    // 0 gives slot A; any other number gives slot B.
    static juce::Button& slot (Editor& e, int i) { return i == 0 ? e.slotAButton : e.slotBButton; }
    static juce::Button& quality (Editor& e) { return *e.qualityButton; }
    static juce::Button& menuButton (Editor& e) { return e.menuButton; }
    static juce::Button& reverbMod (Editor& e) { return e.reverbMod; }
    static juce::Slider& knob (Editor& e, const char* id);
    static juce::Slider& seqStep (Editor& e, size_t i) { return e.seqSteps[i]; }
    static bool performUndo (Editor& e) { return e.performUndo(); }
    static bool performRedo (Editor& e) { return e.performRedo(); }
    static juce::String currentPresetId (const Editor& e) { return e.currentPresetId(); }
    static juce::String caption (const Editor& e) { return e.loudnessCaption; }
    // Text and expiry are set as a pair, so a test can choose a moment that has already passed or
    // is still to come.
    static void notice (Editor& e, const juce::String& text, juce::uint32 expiry) { e.presetBarNotice = text; e.presetBarNoticeExpiry = expiry; }
    static void statusMessage (Editor& e, const juce::String& text, juce::uint32 expiry) { e.statusMessage = text; e.statusMessageExpiry = expiry; }
    static juce::String statusMessage (const Editor& e) { return e.statusMessage; }
    static juce::uint32 statusMessageExpiry (const Editor& e) { return (juce::uint32) e.statusMessageExpiry; }

    // The controls' help, typed entry and strokes.
    static bool isInsideBrowser (Editor& e, juce::Component* c) { return e.browser != nullptr && (c == e.browser.get() || e.browser->isParentOf (c)); }
    // True only for what lies inside the panel: the panel itself gives false, unlike the browser
    // check above.
    static bool isMasterControl (Editor& e, juce::Component* c) { return e.masterPanel->isParentOf (c); }
    static MasterPanel& masterPanel (Editor& e) { return *e.masterPanel; }
    // The delay time has two controls, the plain knob and the synced one, and either counts.
    static bool isDelayTimeControl (Editor& e, juce::Component* c) { return c == &e.fxKnobs[4] || c == &e.delaySyncKnob; }
    static void typeValue (Editor& e, juce::Slider& s, const juce::String& text) { e.applyTypedValue (s, text); }
    static juce::KeyListener& keySteps (Editor& e) { return e.keySteps; }
    static juce::Rectangle<int> stepArea (const Editor& e) { return e.stepRowArea; }
    static juce::Slider& lfoRate (Editor& e, size_t i) { return e.lfoRate[i]; }
    static juce::Button& lfoSyncButton (Editor& e, size_t i) { return e.lfoSyncButtons[i]; }
    static juce::Button& seqSyncButton (Editor& e) { return e.seqSyncButton; }
    static juce::Button& delaySyncButton (Editor& e) { return e.delaySyncButton; }
    static juce::ComboBox& delayRepeat (Editor& e) { return e.delayRepeat; }

    // Preset files, the browser and the master field as the window's commands reach them.
    static void savePresetFile (Editor& e, const juce::File& f) { e.savePresetFile (f); }
    static bool loadPresetFile (Editor& e, const juce::File& f) { return e.loadPresetFile (f); }
    static void loadInitPatch (Editor& e) { e.loadInitPatch(); }
    static void toggleBrowser (Editor& e) { e.toggleBrowser(); }
    static void toggleMasterPanel (Editor& e) { e.toggleMasterPanel(); }
    static void showKeyboard (Editor& e, bool shown) { e.setKeyboardVisible (shown); }
    static juce::Button& meterButton (Editor& e) { return e.meterButton; }
    static bool editedFlag (const Editor& e) { return e.editedFlag; }
};

// The knobs the tests turn, by parameter.
inline juce::Slider& EditorProbe::knob (Editor& e, const char* id)
{
    // Wrapped in a juce::String so that == compares the characters; two const char pointers would
    // compare addresses.
    const juce::String name (id);
    if (name == "filter_cutoff") return e.filterKnobs[0];
    if (name == "filter_res") return e.filterKnobs[1];
    if (name == "unison_detune") return e.unisonDetune;
    if (name == "master_gain") return e.masterGain;
    if (name == "fx_delay_time") return e.fxKnobs[4];
    if (name == "amp_attack") return e.ampEnvKnobs[0];
    if (name == "osc1_shape") return e.oscShape[0];
    if (name == "glide_time") return e.glideTime;
    // An unlisted id trips the assertion in a debug build. In a release build the caller gets the
    // cutoff knob, so add a line above before using a new id.
    jassertfalse;
    return e.filterKnobs[0];
}

// A processor as the host builds it, with the state properties the window reads.
inline std::unique_ptr<CorvelleAudioProcessor> makeProcessor()
{
    // The factory returns a base class pointer that the caller owns. The cast is unchecked and
    // relies on the factory building exactly this processor class.
    return std::unique_ptr<CorvelleAudioProcessor> (static_cast<CorvelleAudioProcessor*> (createPluginFilter()));
}

// Makes a new window that the caller owns. Declare it after the processor: locals are destroyed in
// reverse order, so the window then goes first.
inline std::unique_ptr<CorvelleAudioProcessorEditor> openEditor (CorvelleAudioProcessor& p)
{
    return std::unique_ptr<CorvelleAudioProcessorEditor> (static_cast<CorvelleAudioProcessorEditor*> (p.createEditor()));
}

// The whole window painted into an image of its size, as a window peer paints it when it opens.
inline juce::Image paintWhole (CorvelleAudioProcessorEditor& e)
{
    // The image starts fully transparent, so anything the window leaves unpainted stays visible as
    // transparency in the result.
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    juce::Graphics g (image);
    // With true the window's own alpha level is ignored and it is painted at full strength.
    e.paintEntireComponent (g, true);
    return image;
}

// Fills the library's recent list with its first count factory presets other than the Init sounds,
// loaded one after another (the last one newest); returns them in the order loaded.
inline juce::StringArray fillRecentWithFactoryPresets (PresetLibrary& library, int count)
{
    // The ids are gathered first and loaded afterwards, so the walk over the entries is finished
    // before noteLoaded touches the library.
    juce::StringArray ids;
    // The size check is what limits the list: once count ids are held, later entries are passed
    // over. A library with fewer matching presets gives a shorter list, so compare with its size
    // rather than with count.
    for (const auto& e : library.entries)
        if (e.kind == PresetLibrary::factoryKind && ! e.name.startsWithIgnoreCase ("Init") && ids.size() < count)
            ids.add (e.id);
    // Emptied first so that presets loaded earlier cannot mix with these.
    library.recent.clear();
    for (const auto& id : ids)
        library.noteLoaded (id);
    return ids;
}

// Counts what a host sees of a parameter while it lives: change gestures and value changes
// (nothing for a null parameter).
struct HostView : juce::AudioProcessorParameter::Listener
{
    // Registers for as long as the object lives and unregisters in the destructor, so the
    // parameter must outlive it.
    explicit HostView (juce::RangedAudioParameter* p) : parameter (p)
    {
        if (parameter != nullptr)
            parameter->addListener (this);
    }
    ~HostView() override
    {
        if (parameter != nullptr)
            parameter->removeListener (this);
    }
    // The counters are plain ints, so the changes being counted have to arrive on the thread that
    // reads them.
    void parameterValueChanged (int, float) override { ++changes; }
    // The conditional picks the counter itself and then adds to it. One complete drag leaves begun
    // and ended both at 1; a gesture left open shows as begun being larger.
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended) += 1; }

    juce::RangedAudioParameter* parameter;
    int changes = 0, begun = 0, ended = 0;
};
