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
    addAndMakeVisible (meterButton);

    setupSectionControls();
    bindSectionControls();

    masterPanel = std::make_unique<MasterPanel> (processor);
    masterPanel->focusReturn = &meterButton;
    addChildComponent (*masterPanel);
    setupBrowser();

    addMouseListener (this, true);

    const auto& state = processor.apvts.state;
    keyboardVisible = state.hasProperty ("uiKeyboard") ? (bool) state.getProperty ("uiKeyboard") : true;
    const auto requestedScale = (float) (state.hasProperty ("uiScale") ? (double) state.getProperty ("uiScale")
                                                                        : (double) defaultScale);

    updateLfoSyncUi();
    updateVoiceModeButtons();
    applySizeRules (requestedScale);
    updateQualityUi();

    processor.editorOpen.store (true);
    startTimer (33);
}

CorvelleAudioProcessorEditor::~CorvelleAudioProcessorEditor()
{
    stopTimer();
    processor.editorOpen.store (false);

    // A control still held: end its host gesture, then record the edit as a finished step.
    gestureGuard.endOpenGestures();
    if (processor.history.groupOpen)
        processor.history.forceClose();

    removeMouseListener (this);
    library.listeners.remove (this);

    voiceModeAttachment.reset();
    while (! attachmentHolders.empty())
        attachmentHolders.pop_back();
    while (! sliderAttachments.empty())
        sliderAttachments.pop_back();
    while (! comboAttachments.empty())
        comboAttachments.pop_back();
    while (! buttonAttachments.empty())
        buttonAttachments.pop_back();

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
    setResizeLimits (980, juce::roundToInt ((float) designHeight * 0.7f), 2800, 2 * designHeight);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    const float s = juce::jlimit (minScale, maxScale, std::isfinite (requestedScale) ? requestedScale : defaultScale);
    setSize (juce::roundToInt ((float) designWidth * s), juce::roundToInt ((float) designHeight * s));
}

void CorvelleAudioProcessorEditor::timerCallback()
{
    ++timerTicks;
    drainScope();

    const auto* amount = processor.apvts.getRawParameterValue ("filter_env_amount");
    legacyBadge.setVisible (amount != nullptr && amount->load() > 0.0f);
    updateVoiceModeButtons();
    updateLfoSyncUi();
    updateQualityUi();
    if (timerTicks % 3 == 0)
    {
        refreshMeterMarks();
        if (masterPanel->isVisible())
            masterPanel->refresh();
    }
}

void CorvelleAudioProcessorEditor::updateQualityUi()
{
    const auto level = [] (Corvelle::Quality q) { return q == Corvelle::Quality::STANDARD ? 1 : q == Corvelle::Quality::STUDIO ? 2 : 0; };
    const int shown = level (processor.qualityLevel.load()), active = level (processor.qualityInEffect.load());
    if (shown == shownQuality && active == shownActiveQuality)
        return;
    shownQuality = shown;
    shownActiveQuality = active;
    qualityButton->shownQuality = shown;
    qualityButton->activeQuality = active;
    qualityButton->repaint();
    if (masterPanel->isVisible())
        masterPanel->refresh();
}

void CorvelleAudioProcessorEditor::refreshMeterMarks()
{
    const auto quality = processor.qualityInEffect.load();
    const bool over = processor.meterValues.get (Corvelle::LoudnessMeter::truePeak) > 0.0f;
    const float reduction = processor.limiterOn.load() && quality != Corvelle::Quality::ECO ? processor.limiterReductionDb.load() : 0.0f;
    const bool limiting = reduction >= 0.05f;
    if (over != overMark || limiting != limiterMark || std::abs (reduction - shownReductionDb) > 0.2f)
    {
        overMark = over;
        limiterMark = limiting;
        shownReductionDb = reduction;
        repaint (meterArea.expanded (juce::roundToInt (14.0f * scaleFactor)));
    }
}

void CorvelleAudioProcessorEditor::toggleMasterPanel()
{
    if (masterPanel->isVisible())
    {
        const bool hadFocus = masterPanel->hasKeyboardFocus (true);
        masterPanel->setVisible (false);
        if (hadFocus && meterButton.isShowing())
            meterButton.grabKeyboardFocus();
        return;
    }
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
    const float shown = juce::jmax (0.86f * outputLevel, std::isfinite (peak) ? peak : 0.0f);
    if (std::abs (shown - outputLevel) > 0.002f)
    {
        outputLevel = shown;
        repaint (meterArea.expanded (juce::roundToInt (2.0f * scaleFactor)));
    }
    repaint (scopeScreenArea);
}
