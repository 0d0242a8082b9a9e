#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "editor/LiveElement.h"
#include "editor/LiveGraphMath.h"
#include "editor/MasterPanel.h"
#include "editor/MeterButton.h"
#include "editor/MeterPicture.h"
#include "editor/OpenGestureGuard.h"
#include "editor/ProKeyboard.h"
#include "editor/QualityButton.h"
#include "editor/ScopePicture.h"
#include "editor/StatusBar.h"
#include "editor/StudioLookAndFeel.h"
#include "editor/StudioSlider.h"
#include "editor/ValueText.h"
#include "library/LibraryBrowser.h"
#include "library/PresetLibrary.h"
#include "processor/EditHistory.h"
#include "engine/Quality.h"

#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class CorvelleAudioProcessor;

// The plug-in window: every control of the sound bound to its parameter, the top bar, the
// on-screen keyboard and the status line, on one panel that scales from 0.7 to 2 times its
// design size. While it exists the processor measures loudness for the meters.
class CorvelleAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     private juce::Timer,
                                     private PresetLibrary::Listener
{
public:
    // How a knob's or fader's value is shown and typed (component property "unit").
    using Unit = ValueUnit;

    static constexpr int designWidth = 1400;
    static constexpr int designHeightWithKeyboard = 928;
    static constexpr int designHeightWithoutKeyboard = 766;
    static constexpr float minScale = 0.7f, maxScale = 2.0f, defaultScale = 0.85f;

    explicit CorvelleAudioProcessorEditor (CorvelleAudioProcessor&);
    ~CorvelleAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Mouse and keys of the whole window (PluginEditorMouse.cpp): the window listens to every
    // child's mouse events.
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // The display text of a knob's or fader's value, chosen by its "unit" property.
    juce::String formatValue (const juce::Slider& slider) const;
    // The delay's hidden fine offsets and centre echo, as the help texts name them: whether the
    // repeat time acts (synced, no ping-pong, a repeat note value), " · fine L +2.0 %" for each
    // chosen channel with an offset, and " · centre 35.0 %" while the centre echo acts.
    bool delayRepeatActs() const;
    juce::String delayFineSuffix (bool left, bool right, bool repeat) const;
    juce::String delayCentreSuffix() const;

private:
    friend struct EditorProbe;  // the tests' view of the controls and bindings

    // The live update (PluginEditorTimer.cpp): one 33 ms tick brings every display up to date.
    void timerCallback() override;
    void libraryChanged() override;
    void libraryFavoritesChanged() override;
    void libraryRecentChanged() override {}
    void updateMeterAndCaption();
    bool ringParametersChanged();
    void updateModulationRings();
    void updateSequencerStep();
    void runEditedCheck();
    void repaintClipped (juce::Rectangle<int> area);
    // True while the preset browser covers the panels.
    bool isBrowserShowing() const;

    // Status bar (PluginEditorStatus.cpp).
    void updateStatusContext();
    juce::String statusContextFor (juce::Component& control) const;
    juce::String statusInfo() const;
    // A command's outcome, shown in the status bar for durationMs.
    void setStatusMessage (const juce::String& text, int durationMs = 4000);

    // Indicators (PluginEditorIndicators.cpp).
    void updateReverbTypeUi();
    void updateUndoButtons();

    // Preset bar (PluginEditorPresetBar.cpp).
    juce::String currentPresetId() const;
    void updatePresetBar();

    bool isStepSlider (const juce::Component* c) const;
    juce::Component* contextControlFor (juce::Component* c) const;
    void hoverRepaint (const juce::MouseEvent& e);
    void hideMasterPanel();

    // The slider menu and typed value entry (PluginEditorSliderMenu.cpp).
    void showSliderMenu (juce::Slider& slider);
    void handleSliderMenuResult (juce::Slider& slider, int id);
    void promptForValue (juce::Slider& slider);
    void applyTypedValue (juce::Slider& slider, const juce::String& text);
    void setSliderAsEdit (juce::Slider& slider, double value);

    // Arrow keys on a focused knob or fader: each press one step of its value; a run of presses
    // on one control (a held key) is one host gesture and one undo step.
    class KeySteps : public juce::KeyListener
    {
    public:
        explicit KeySteps (CorvelleAudioProcessorEditor& e) : editor (e) {}
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;
        bool keyStateChanged (bool isKeyDown, juce::Component*) override;
        void watch (juce::Slider& slider);
        void endWhenReleased();
        void end();

    private:
        CorvelleAudioProcessorEditor& editor;
        juce::Component::SafePointer<juce::Slider> stroke;
        std::unique_ptr<juce::Slider::ScopedDragNotification> drag;
    };

    // Help texts, sections and accessible titles of every control.
    void assignTooltips();
    void assignDescriptions();
    static void describe (juce::Component& component, const juce::String& section, const juce::String& label);

    // Undo, redo and the sound slots (PluginEditorUndo.cpp).
    bool performUndo();
    bool performRedo();
    void runUndoable (const juce::String& label, const juce::String& key, bool crossFade,
                      const std::function<bool()>& action, bool appendPresetName);
    void afterSoundRestored();
    void showCurrentPresetInBrowser();

    // Options and quality menus, the keyboard switch and the defaults for new instances
    // (PluginEditorMenus.cpp).
    void showOptionsMenu();
    void showQualityMenu();
    juce::PopupMenu buildOptionsMenu() const;
    juce::PopupMenu buildQualityMenu() const;
    juce::PopupMenu buildDefaultsMenu() const;
    void addQualityItems (juce::PopupMenu& menu) const;
    void handleMenuResult (int result);
    void setQuality (int item);
    void writeInstanceDefaults (int item);
    void setKeyboardVisible (bool visible);
    // "4x oversampling at 44.1 kHz": the factor a quality runs at for the host rate (0: not known).
    static juce::String oversamplingText (Corvelle::Quality quality, double rate);

    // Preset files (PluginEditorPresetFiles.cpp) and the import (PluginEditorImport.cpp).
    void setCurrentPresetId (const juce::String& id);
    void loadInitPatch();
    void loadPresetFileDialog();
    bool loadPresetFile (const juce::File& file);
    void savePresetDialog();
    void savePresetFile (const juce::File& file);
    void startImport();
    void runImport (const juce::Array<juce::File>& files);

    // Construction steps.
    void setupTopBar();
    void startLibrary();
    void setupSlotAndUndoButtons();
    void setupSectionControls();
    void setupOscillatorSection();
    void setupFilterAndEnvelopeSections();
    void setupModulatorSections();
    void setupEffectSections();
    void setupSequencerAndArpSections();
    void setupKeyboardStrip();
    void bindSectionControls();
    void bindOscillatorsFilterEnvelopes();
    void bindModulatorsAndEffects();
    void bindVoiceSequencerArp();
    void bindNoteValueKnob (const char* parameterId, juce::Slider& knob);
    void bindVoiceMode();
    void applySizeRules (float requestedScale);
    void drainScope();
    void updateQualityUi();
    void refreshMeterMarks();
    void toggleMasterPanel();

    // The preset browser over the sections (PluginEditorBrowser.cpp).
    void setupBrowser();
    void layoutBrowser();
    void toggleBrowser();
    void openBrowser();
    void closeBrowser();
    void centreBrowserOnCurrentPreset();
    // "browse:" and the opening's number while the browser is open: its loads merge into one step.
    juce::String browseKey() const;
    bool loadLibraryEntry (int entryIndex);
    void reportUnloadableEntry (const juce::String& message);
    void revertToOpeningSound();
    void toggleFavourite();

    // The previous and next buttons (PluginEditorStepping.cpp).
    void stepPreset (int delta);
    void stepFactoryPreset (int delta);
    // "12 / 1,204 · Favorites · Pad": the entry's place in the browser's list and its filters.
    juce::String listPositionLabel (int entryIndex) const;

    // Layout, in design units scaled by s.
    void layoutTopBar (float s);
    void layoutUpperSections (float s);
    void layoutLowerSections (float s);
    void layoutEffects (float s);
    void layoutKeyboardStrip (float s);

    // Painting: the cached chrome, then the live layer.
    void paintChrome (juce::Graphics&);
    void paintLogo (juce::Graphics&) const;
    void paintSectionChrome (juce::Graphics&) const;
    void paintModulationChrome (juce::Graphics&) const;
    void paintKeyboardStripChrome (juce::Graphics&) const;
    void drawPanel (juce::Graphics&, juce::Rectangle<int> area, const juce::String& title, juce::Colour accent) const;
    void drawScreen (juce::Graphics&, juce::Rectangle<int> area, int columns, int rows) const;
    void drawWell (juce::Graphics&, juce::Rectangle<int> area, float corner) const;
    // The live layer (PluginEditorGraphs.cpp): each element recorded once and replayed by the
    // paints that reach it, until what it shows changes. Only a refresh records, never a paint,
    // and every caller of a refresh repaints the areas it returns (or the whole window): so no
    // drawing is ever newer than its pixels.
    void paintLiveLayer (juce::Graphics&);
    // Brings the live elements up to date (the tempo readout alone while the browser covers the
    // panels) and returns the areas that changed.
    juce::RectangleList<int> refreshLiveLayer (float pixelScale, bool panelsShown);
    // The captions of the labelled sliders but those that the covered area meets: adds the areas
    // that changed.
    void refreshControlLabels (float pixelScale, juce::Rectangle<int> covered, juce::RectangleList<int>& changed);
    // True when something the captions are made from changed since the last call.
    bool labelInputsChanged (float pixelScale, juce::Rectangle<int> covered);
    // Asks to repaint exactly the live elements (or the captions alone) whose content changed.
    void repaintLiveChanges (bool panelsShown = true);
    void repaintLabelChanges();
    void repaintAreas (const juce::RectangleList<int>& areas);
    juce::String scopeCaption() const;
    juce::String filterCaption() const;
    void drawTempo (PaintRecording&) const;
    // The scope's trace as the timer's ring gives it (LiveGraphMath::scopeTrace), as a picture of
    // its own that covers its area opaquely.
    void drawScope (PaintRecording&, const ScopePicture::Trace& trace);
    // What the opaque live pictures cover: the chrome need not be drawn there.
    juce::RectangleList<int> opaqueLiveAreas() const;
    void drawFilterCurve (PaintRecording&) const;
    void drawEnvelope (PaintRecording&, juce::Rectangle<int> area, const char* prefix, juce::Colour colour) const;
    void drawLfoShape (PaintRecording&, juce::Rectangle<int> area, const char* shapeId, const char* rateId, const char* depthId,
                       const char* syncId) const;
    // The meter's bar as a picture that covers its area opaquely; its marks and caption apart.
    void drawMeter (PaintRecording&);
    void drawMeterMarks (PaintRecording&) const;
    void drawWavePreview (PaintRecording&, size_t oscillator) const;
    void drawControlLabels (juce::Graphics&) const;
    // The keyboard's range for keyboardOctave.
    void placeKeyboardRange();
    // The visible labelled sliders with the boxes their captions are drawn in.
    std::vector<std::pair<const juce::Slider*, juce::Rectangle<int>>> controlLabelBoxes() const;
    // A parameter's plain value by ID; 0 for an ID the tree does not know.
    float plain (const char* parameterId) const;
    // Every parameter's raw value by id, for plain(): the timer reads dozens of them on every tick,
    // and the parameter tree's own lookup compares the id with several others each time.
    mutable std::unordered_map<std::string_view, std::atomic<float>*> rawValues;

    // Styling and binding helpers of the section controls.
    void setupKnob (juce::Slider& knob, const juce::String& label, juce::Colour accent, Unit unit);
    void setupFader (juce::Slider& fader, const juce::String& label, juce::Colour accent, Unit unit);
    void setupCombo (juce::ComboBox& box, juce::Colour accent, const juce::StringArray& items);
    void setupToggle (juce::TextButton& button, const juce::String& text, juce::Colour accent);
    void setupStepBar (juce::Slider& bar);
    void attachSlider (const char* parameterId, juce::Slider& slider);
    void attachCombo (const char* parameterId, juce::ComboBox& box);
    void attachButton (const char* parameterId, juce::Button& button);

    // Commands of the top bar and the small toggles.
    void updateVoiceModeButtons();
    void setVoiceMode (int mode);
    void updateSlotButtons();
    void selectSlot (int slot);
    void toggleNoteSync (const char* parameterId, int& memory);
    // Tempo-sync controls (PluginEditorTempoSync.cpp).
    void updateLfoSyncUi();
    void updateTempoSyncUi();
    void updateDelaySyncUi();
    int choiceOf (const char* parameterId) const;
    void setOctave (int octave);
    void setParameterAsGesture (const char* parameterId, float plainValue);
    void showLegacyEnvelopeMenu();
    void convertLegacyEnvelopeAsUndoStep();
    // Turns an older project's linear filter envelope into semitones; false when there is none.
    bool convertLegacyEnvelope();

    //==============================================================================
    PresetLibrary& library;
    juce::TextButton favouriteButton;
    juce::StringArray factoryNames;
    CorvelleAudioProcessor& processor;
    StudioLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow { this, 800 };

    // State of the live update and the status bar. Expiry times are millisecond-counter values,
    // compared wrap-safe (Expiry.h).
    bool editedFlag = false;
    int captionCounter = 0, statusCounter = 0;
    juce::String loudnessCaption;
    std::vector<float> ringCache;
    std::vector<juce::Slider*> ringedKnobs;
    int lastSequencerStep = -1;
    juce::String lastShownPresetId, lastShownPresetName;
    bool favouriteShown = false;
    juce::String presetBarNotice;
    juce::uint32 presetBarNoticeExpiry = 0;
    juce::String positionLabel;
    bool inListMark = false;
    juce::String statusMessage;
    juce::uint32 statusMessageExpiry = 0;
    juce::Component::SafePointer<juce::Component> hoveredControl;
    juce::String statusContext, statusHint, statusInfoText;
    int shownReverbType = -1, shownHistoryRevision = -1;

    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::vector<std::shared_ptr<void>> attachmentHolders;
    std::shared_ptr<juce::ParameterAttachment> voiceModeAttachment;
    OpenGestureGuard gestureGuard;

    float scaleFactor = defaultScale;
    bool keyboardVisible = true;

    juce::TextButton menuButton { "MENU" }, prevButton, nextButton, presetButton;
    juce::TextButton slotAButton { "A" }, slotBButton { "B" }, copyButton { "A>B" }, undoButton, redoButton;
    std::unique_ptr<QualityButton> qualityButton;
    MeterButton meterButton;
    std::unique_ptr<MasterPanel> masterPanel;

    juce::ComboBox reverbType;
    std::unique_ptr<StatusBar> statusBar;

    // Section controls, in the order they are set up.
    std::array<juce::ComboBox, 4> oscWave;
    juce::ComboBox subWave;
    std::array<StudioSlider, 4> oscTune, oscFine, oscShape;
    std::array<juce::TextButton, 4> oscUnison;
    std::array<StudioSlider, 6> mixerFaders;   // OSC 1..4, SUB, NOISE
    std::array<StudioSlider, 6> filterKnobs;   // CUTOFF, RESO, DRIVE, ENV, KEY, HPF
    juce::TextButton legacyBadge { "LIN" };
    juce::ComboBox filterType, filterMode;
    std::array<StudioSlider, 5> ampEnvKnobs, filterEnvKnobs;  // ATTACK, DECAY, SUSTAIN, RELEASE, VEL
    std::array<StudioSlider, 2> lfoRate, lfoDepth, lfoSyncKnobs;
    std::array<juce::TextButton, 2> lfoSyncButtons;
    std::array<int, 2> lfoSyncMemory { 4, 4 };
    std::array<int, 2> lfoSyncShown { -1, -1 };
    std::array<juce::ComboBox, 2> lfoShape;
    StudioSlider unisonVoices, unisonDetune, unisonSpread;
    juce::TextButton unisonFree;
    StudioSlider masterGain, glideTime;
    std::array<juce::TextButton, 3> voiceModeButtons;  // POLY, MONO, LEGATO
    // MIX, RATE, DEPTH (chorus); MIX, TIME, FEEDBACK (delay); DRIVE; MIX, SIZE, DAMP (reverb);
    // TONE, WIDTH, FOLD, DRY/WET.
    std::array<StudioSlider, 14> fxKnobs;
    juce::TextButton fxClean, reverbMod;
    StudioSlider delaySyncKnob;
    juce::TextButton delaySyncButton;
    juce::ComboBox delaySyncRight, delayRepeat;
    juce::TextButton delayPingPong;
    std::array<StudioSlider, 4> delayHiddenSliders;  // FINE L, FINE R, FINE REPEAT, CENTRE ECHO
    juce::TextButton seqSyncButton;
    std::array<int, 2> tempoSyncMemory { 5, 6 };
    std::array<int, 2> tempoSyncShown { -1, -1 };  // delay, sequencer
    std::vector<double> delayStateShown;  // what the delay's controls and tooltips show; empty: refresh
    std::array<StudioSlider, 4> macroKnobs;
    std::array<juce::ComboBox, 4> modSource, modDestination;
    std::array<StudioSlider, 4> modAmount;
    std::array<StudioSlider, 16> seqSteps;
    juce::TextButton seqOn;
    StudioSlider seqRate, seqSyncKnob;
    juce::ComboBox seqMode;
    juce::TextButton arpOn, holdOn, arpSync, arpSwing, chordOn;
    juce::ComboBox arpRate, arpMode;
    StudioSlider arpOctaves;
    juce::ComboBox chordType;

    std::unique_ptr<LibraryBrowser> browser;
    int browseCount = 0;
    EditHistory::State openingSound;  // the sound when the browser last opened

    std::unique_ptr<ProKeyboard> keyboard;
    StudioSlider pitchWheel, modWheel;
    juce::TextButton octaveDownButton { juce::String::fromUTF8 ("\xe2\x80\x93") }, octaveUpButton { "+" };
    int keyboardOctave = 2;

    std::vector<juce::Slider*> labelledSliders;
    bool stepStrokeOpen = false;
    KeySteps keySteps { *this };

    // Rectangles of the layout that painting and the live graphs use.
    juce::Rectangle<int> topBarArea, logoArea, bpmArea;
    std::array<juce::Rectangle<int>, 10> sectionAreas;
    std::array<juce::Rectangle<int>, 4> oscWellAreas, oscScreenAreas;
    juce::Rectangle<int> scopeScreenArea, stepRowArea, filterScreenArea, ampEnvScreenArea, filterEnvScreenArea;
    std::array<juce::Rectangle<int>, 2> lfoColumnAreas, lfoScreenAreas;
    juce::Rectangle<int> meterArea;
    std::array<juce::Rectangle<int>, 5> fxGroupAreas;
    juce::Rectangle<int> keyboardStripArea;
    std::array<juce::Rectangle<int>, 4> keyboardWellAreas;

    // Chrome cache and the live display's state (kept up to date by the timer).
    juce::Image chromeImage;
    float chromeScale = 1.0f;
    int chromeRenders = 0;
    LiveElement tempoView, scopeView, filterView, ampEnvView, filterEnvView, meterView, meterMarksView, seqRateView, arpOctavesView,
        keyboardOctaveView;
    std::array<LiveElement, 2> lfoViews;
    std::array<LiveElement, 4> waveViews, modAmountViews;
    ScopePicture scopePicture;
    LiveElement::Key scopeKey;  // filled again on every tick, its buffers kept
    mutable std::array<juce::String, 3> scopeCaptionNames;  // the names scopeCaptionText was joined from
    mutable juce::String scopeCaptionText;
    MeterPicture meterPicture;
    std::vector<LiveElement> labelViews;  // one per labelled slider, in labelledSliders' order
    std::vector<double> labelInputs, shownLabelInputs;
    mutable int liveDraws = 0;                    // live elements replayed, for the tests
    std::array<float, 1024> scopeRing {};
    int scopeWritePos = 0;
    float outputLevel = 0.0f;
    bool overMark = false, limiterMark = false;
    float shownReductionDb = 0.0f;
    int shownQuality = -1, shownActiveQuality = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelleAudioProcessorEditor)
};
