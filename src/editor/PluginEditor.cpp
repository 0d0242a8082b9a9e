/*
 * Builds the plug-in window, ties it to the processor and takes it apart again. The constructor
 * creates the child components first, then reads the stored window state, sizes the window, brings
 * the displays up to date and only then starts the timer. The destructor runs the other way: timer
 * first, then edits still in progress, then listeners and parameter attachments. The remaining
 * methods start the library scan, set the size limits, show or hide the output panel and feed the
 * scope ring and meter level.
 */
#include "editor/PluginEditor.h"

#include "editor/UiTheme.h"
#include "processor/PluginProcessor.h"

#include <cmath>

CorvelleAudioProcessorEditor::CorvelleAudioProcessorEditor (CorvelleAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      library (p.presetLibrary->library),
      factoryNames (CorvelleAudioProcessor::getFactoryPresetNames()),
      processor (p)
{
    keyboard = std::make_unique<ProKeyboard> (p.keyboardState);

    setOpaque (true);
    setLookAndFeel (&lookAndFeel);

    setupTopBar();
    startLibrary();
    setupSlotAndUndoButtons();

    statusBar = std::make_unique<StatusBar>();
    statusBar->setOpaque (true);
    statusBar->setInterceptsMouseClicks (false, false);
    statusBar->setTitle ("Status");
    addAndMakeVisible (*statusBar);

    setWantsKeyboardFocus (true);

    qualityButton = std::make_unique<QualityButton>();
    qualityButton->setName ("Quality");
    addAndMakeVisible (*qualityButton);
    meterButton.setName ("Output meter");
    meterButton.onClick = [this] { toggleMasterPanel(); };
    menuButton.onClick = [this] { showOptionsMenu(); };
    qualityButton->onClick = [this] { showQualityMenu(); };
    addAndMakeVisible (meterButton);

    setupSectionControls();
    bindSectionControls();

    masterPanel = std::make_unique<MasterPanel> (processor);
    masterPanel->focusReturn = &meterButton;
    addChildComponent (*masterPanel);
    setupBrowser();

    addMouseListener (this, true);

    // Both stored values are optional; without them the keyboard is shown and the scale is 0.85.
    const auto stored = processor.getWindowState();
    keyboardVisible = stored.uiKeyboard.value_or (true);
    const auto requestedScale = (float) stored.uiScale.value_or ((double) defaultScale);

    processor.onHistoryStatus = [this] (const juce::String& text)
    {
        setStatusMessage (text);
        updateStatusContext();
    };

    assignTooltips();
    assignDescriptions();
    updateLfoSyncUi();
    updateVoiceModeButtons();
    // Needs keyboardVisible from above to choose the design height, and its setSize leads to
    // resized(), so the child components must exist by now.
    applySizeRules (requestedScale);
    updateUndoButtons();
    updatePresetBar();
    updateQualityUi();
    updateReverbTypeUi();

    processor.editorOpen.store (true);
    startTimer (33);
}

CorvelleAudioProcessorEditor::~CorvelleAudioProcessorEditor()
{
    // Comes first so that no tick reads members that are being torn down.
    stopTimer();
    processor.editorOpen.store (false);
    // The callback captures this window, which the processor outlives.
    processor.onHistoryStatus = nullptr;

    // A control still held: end its host gesture, then record the edit as a finished step.
    keySteps.end();
    if (stepStrokeOpen)
        processor.history.endEdit();
    // Runs before the check of groupOpen, so that forceClose only deals with a group that ending
    // the gestures left open.
    gestureGuard.endOpenGestures();
    if (processor.history.groupOpen)
        processor.history.forceClose();

    removeMouseListener (this);
    library.listeners.remove (this);

    voiceModeAttachment.reset();
    // The attachments are declared before most of the controls they listen to, so default
    // destruction would remove those controls first and leave attachments pointing at dead ones.
    while (! attachmentHolders.empty())
        attachmentHolders.pop_back();
    while (! sliderAttachments.empty())
        sliderAttachments.pop_back();
    while (! comboAttachments.empty())
        comboAttachments.pop_back();
    while (! buttonAttachments.empty())
        buttonAttachments.pop_back();

    // The look-and-feel is a member and dies before the component base class, which must not keep
    // a pointer to it.
    setLookAndFeel (nullptr);
}

void CorvelleAudioProcessorEditor::startLibrary()
{
    if (! library.listeners.contains (this))
        library.listeners.add (this);

    // The first window of the process starts the catalogue's first scan; later windows none.
    if (! library.firstScanStarted)
    {
        library.firstScanStarted = true;
        library.startScan (true);
    }
}

void CorvelleAudioProcessorEditor::applySizeRules (float requestedScale)
{
    const int designHeight = keyboardVisible ? designHeightWithKeyboard : designHeightWithoutKeyboard;
    setResizable (true, true);
    // The limits are 0.7 and 2 times the design size: 980 to 2800 wide, and with the keyboard 650
    // to 1856 high (928 * 0.7 = 649.6).
    setResizeLimits (980, juce::roundToInt ((float) designHeight * 0.7f), 2800, 2 * designHeight);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    // A NaN would pass through jlimit unchanged, hence the finite test. A stored 3.0 becomes 2.0
    // and gives 2800 x 1856.
    const float s = juce::jlimit (minScale, maxScale, std::isfinite (requestedScale) ? requestedScale : defaultScale);
    setSize (juce::roundToInt ((float) designWidth * s), juce::roundToInt ((float) designHeight * s));
}

void CorvelleAudioProcessorEditor::toggleMasterPanel()
{
    if (masterPanel->isVisible())
    {
        // Asked before hiding, because a hidden component no longer holds the focus.
        const bool hadFocus = masterPanel->hasKeyboardFocus (true);
        masterPanel->setVisible (false);
        if (hadFocus && meterButton.isShowing())
            meterButton.grabKeyboardFocus();
        return;
    }
    // The browser covers the panels: the field stays shut and the focus stays in the browser.
    if (browser != nullptr && browser->isVisible())
        return;
    masterPanel->refresh();
    masterPanel->setVisible (true);
    masterPanel->toFront (false);
    masterPanel->grabKeyboardFocus();
}

void CorvelleAudioProcessorEditor::drainScope()
{
    // The ring keeps the newest samples; the meter shows the block peak, decaying.
    processor.drainScope (scopeRing.data(), (int) scopeRing.size(), scopeWritePos);
    const float peak = processor.takeOutputPeak();
    // The level rises to a higher peak at once and otherwise falls by 14 % per call: 1.0, 0.86,
    // 0.74. A peak that is not finite counts as silence.
    const float shown = juce::jmax (0.86f * outputLevel, std::isfinite (peak) ? peak : 0.0f);
    // The live layer's refresh repaints the meter's own area when the level it shows moved.
    if (std::abs (shown - outputLevel) > 0.002f)
        outputLevel = shown;
}
