// The options and quality menus, their one handler, the keyboard switch and the defaults for new
// instances. Menus are built afresh at every opening from the current settings and answer
// asynchronously; a window closed meanwhile ignores the answer.
#include "editor/PluginEditor.h"

#include "editor/LevelText.h"
#include "editor/WindowMenus.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// Builds the popup menus and carries out the chosen item through its integer id. Both top-level
// menus return to handleMenuResult, which tests the size ids first, then the switch, then the ids
// of the defaults submenu. Current settings are read from the processor's atomics, while defaults
// for new instances are loaded, changed in one place and saved again. The id blocks must stay
// apart: sizes count up from 1, ceilings from 210, and 0 stays free because JUCE returns it for a
// dismissed menu.
enum MenuItem
{
    initPatchItem = 20, savePresetItem, loadPresetItem, importItem, showFolderItem, rescanItem,
    keyboardItem = 10,
    ecoItem = 101, standardItem, studioItem, renderStudioItem, limiterItem,
    defaultEcoItem = 201, defaultStandardItem, defaultStudioItem, defaultRenderItem, defaultLimiterItem,
    defaultCeilingFirstItem = 210,
    defaultsFromInstanceItem = 220, factoryDefaultsItem
};

// Position i has menu id i + 1, so seven entries use ids 1 to 7. A tenth entry would take id 10
// and hide keyboardItem, because handleMenuResult tests this range first.
constexpr std::array<int, 7> scalePercents { 70, 85, 100, 120, 140, 170, 200 };
// Position i has id 210 + i, now 210 to 216. At most ten entries fit before
// defaultsFromInstanceItem at 220.
constexpr std::array<float, 7> defaultCeilingChoices { -0.1f, -0.3f, -0.5f, -1.0f, -2.0f, -3.0f, -6.0f };

using Quality = Corvelle::Quality;

// Folds any level other than STANDARD and STUDIO into ECO, so that one of the three menu items is
// always ticked.
Quality menuQuality (Quality q)
{
    return q == Quality::STANDARD || q == Quality::STUDIO ? q : Quality::ECO;
}

juce::String ceilingText (float dB)
{
    return levelText (dB) + " dBTP";
}

// The defaults an item of the "Defaults for new instances" submenu writes.
CorvelleAudioProcessor::InstanceDefaults changedDefaults (int item, CorvelleAudioProcessor::InstanceDefaults d,
                                                          const CorvelleAudioProcessor& p)
{
    // d is a copy of the saved defaults: a single item changes one field and the others pass
    // through unchanged, while the two last cases replace the whole set.
    switch (item)
    {
        case defaultEcoItem: d.quality = Quality::ECO; break;
        case defaultStandardItem: d.quality = Quality::STANDARD; break;
        case defaultStudioItem: d.quality = Quality::STUDIO; break;
        case defaultRenderItem: d.renderStudioOffline = ! d.renderStudioOffline; break;
        case defaultLimiterItem: d.limiterOn = ! d.limiterOn; break;
        case defaultsFromInstanceItem:
            d = { menuQuality (p.qualityLevel.load()), p.renderStudioOffline.load(), p.limiterOn.load(), p.limiterCeiling.load() };
            break;
        case factoryDefaultsItem: d = {}; break;
        default:
            // The index is not checked here; the caller must pass a ceiling id. Id 213 gives index
            // 3, which is -1.0 dB.
            d.limiterCeiling = defaultCeilingChoices[(size_t) (item - defaultCeilingFirstItem)];
            break;
    }
    return d;
}
} // namespace

juce::String CorvelleAudioProcessorEditor::oversamplingText (Corvelle::Quality quality, double rate)
{
    // Without a known rate the factor is worked out for 48 kHz, and the text names 44.1 / 48, for
    // which the factor is the same.
    const double r = rate > 0.0 ? rate : 48000.0;
    // The targets lie 1 Hz below 8 x 44100 and 4 x 44100, so those exact multiples pass the
    // comparison below.
    const double t = quality == Quality::STUDIO ? 352799.0 : 176399.0;
    // Takes the smallest power of two that reaches the target, capped at 8. STANDARD at 44100
    // gives 4 (176400), at 96000 it gives 2 (192000); STUDIO at 96000 gives 4 (384000).
    const int factor = t <= r ? 1 : t <= 2.0 * r ? 2 : t <= 4.0 * r ? 4 : 8;
    juce::String rateText = "44.1 / 48";
    if (rate > 0.0)
    {
        const double kHz = rate / 1000.0;
        // Rates within 10 Hz of a whole kHz lose the decimal: 48000 becomes 48, 44100 becomes
        // 44.1.
        rateText = std::abs (kHz - std::round (kHz)) <= 0.01 ? juce::String (juce::roundToInt (kHz)) : juce::String (kHz, 1);
    }
    return juce::String (factor) + "x oversampling at " + rateText + " kHz";
}

void CorvelleAudioProcessorEditor::addQualityItems (juce::PopupMenu& menu) const
{
    const auto dash = juce::String::fromUTF8 ("  \xe2\x80\x93  ");
    const auto setting = menuQuality (processor.qualityLevel.load());
    const double rate = processor.getSampleRate();
    menu.addItem (ecoItem, "ECO" + dash + "sound and load of 0.6", true, setting == Quality::ECO);
    menu.addItem (standardItem, "STANDARD" + dash + oversamplingText (Quality::STANDARD, rate), true, setting == Quality::STANDARD);
    menu.addItem (studioItem, "STUDIO" + dash + oversamplingText (Quality::STUDIO, rate), true, setting == Quality::STUDIO);
    menu.addSeparator();
    const bool eco = setting == Quality::ECO;
    // In ECO the item is greyed out but keeps its tick, since the stored flag is left as it is and
    // shows again on leaving ECO.
    menu.addItem (renderStudioItem, eco ? "Render in Studio quality (not in ECO)" : "Render in Studio quality", ! eco,
                  processor.renderStudioOffline.load());
}

juce::PopupMenu CorvelleAudioProcessorEditor::buildQualityMenu() const
{
    juce::PopupMenu menu;
    addQualityItems (menu);
    return menu;
}

juce::PopupMenu CorvelleAudioProcessorEditor::buildOptionsMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Presets");
    menu.addItem (initPatchItem, "Init Patch");
    menu.addItem (savePresetItem, "Save Preset...");
    menu.addItem (loadPresetItem, "Load Preset File...");
    menu.addItem (importItem, "Import Presets (Spire, Serum 2, Diva)...");
    menu.addItem (showFolderItem, "Show Preset Folder");
    menu.addItem (rescanItem, "Rescan Preset Library", ! library.scanning);

    menu.addSectionHeader ("Audio");
    addQualityItems (menu);
    const bool eco = menuQuality (processor.qualityLevel.load()) == Quality::ECO;
    menu.addItem (limiterItem, eco ? "Limiter (not in ECO)" : "Limiter", ! eco, processor.limiterOn.load());

    menu.addSubMenu ("Defaults for new instances", buildDefaultsMenu());

    menu.addSectionHeader ("Tonewarden Pro 0.7.0");
    juce::PopupMenu sizes;
    // The tolerance of two percentage points absorbs sizes rounded to whole pixels. A window
    // dragged to 0.92 ticks nothing, and since the choices are at least 15 points apart, two can't
    // be ticked together.
    for (size_t i = 0; i < scalePercents.size(); ++i)
        sizes.addItem ((int) i + 1, juce::String (scalePercents[i]) + " %", true,
                       std::abs (scaleFactor - (float) scalePercents[i] / 100.0f) <= 0.02f);
    menu.addSubMenu ("Interface Size", sizes);
    menu.addItem (keyboardItem, "Show Keyboard", true, keyboardVisible);
    return menu;
}

juce::PopupMenu CorvelleAudioProcessorEditor::buildDefaultsMenu() const
{
    const auto saved = CorvelleAudioProcessor::loadInstanceDefaults();
    juce::PopupMenu menu;
    menu.addSectionHeader ("Quality");
    menu.addItem (defaultEcoItem, "ECO", true, saved.quality == Quality::ECO);
    menu.addItem (defaultStandardItem, "STANDARD (factory)", true, saved.quality == Quality::STANDARD);
    menu.addItem (defaultStudioItem, "STUDIO", true, saved.quality == Quality::STUDIO);
    menu.addSeparator();
    menu.addItem (defaultRenderItem, "Render in Studio quality", true, saved.renderStudioOffline);
    menu.addItem (defaultLimiterItem, "Limiter", true, saved.limiterOn);

    juce::PopupMenu ceilings;
    bool listed = false;
    for (size_t i = 0; i < defaultCeilingChoices.size(); ++i)
    {
        const float choice = defaultCeilingChoices[i];
        // Compared with a tolerance, so that a small float difference in the saved value doesn't
        // lose the tick.
        const bool ticked = std::abs (saved.limiterCeiling - choice) < 0.001f;
        listed = listed || ticked;
        ceilings.addItem (defaultCeilingFirstItem + (int) i, ceilingText (choice) + (choice == -1.0f ? " (factory)" : ""), true, ticked);
    }
    // A ceiling taken over from an instance may be none of the choices, such as -1.5. It is then
    // shown as a ticked, disabled line; id -1 matches nothing in the handler.
    if (! listed)
        ceilings.addItem (-1, ceilingText (saved.limiterCeiling), false, true);
    menu.addSubMenu ("Limiter ceiling  " + ceilingText (saved.limiterCeiling), ceilings);

    menu.addSeparator();
    menu.addItem (defaultsFromInstanceItem, "Use the settings of this instance");
    menu.addItem (factoryDefaultsItem, "Factory defaults", saved != CorvelleAudioProcessor::InstanceDefaults {});
    return menu;
}

void CorvelleAudioProcessorEditor::showOptionsMenu()
{
    // The pointer turns null when the editor is deleted; a captured this would dangle.
    juce::Component::SafePointer<CorvelleAudioProcessorEditor> safe (this);
    WindowMenus::show (buildOptionsMenu(), *this, juce::PopupMenu::Options().withTargetComponent (&menuButton), [safe] (int result) {
        if (safe != nullptr)
            safe->handleMenuResult (result);
    });
}

void CorvelleAudioProcessorEditor::showQualityMenu()
{
    juce::Component::SafePointer<CorvelleAudioProcessorEditor> safe (this);
    WindowMenus::show (buildQualityMenu(), *this, juce::PopupMenu::Options().withTargetComponent (qualityButton.get()), [safe] (int result) {
        if (safe != nullptr)
            safe->handleMenuResult (result);
    });
}

void CorvelleAudioProcessorEditor::handleMenuResult (int result)
{
    // Id 3 picks index 2, 100 percent. The height depends on whether the keyboard is shown, so the
    // same percentage gives two window heights.
    if (result >= 1 && result <= (int) scalePercents.size())
    {
        const float s = (float) scalePercents[(size_t) result - 1] / 100.0f;
        const int h = keyboardVisible ? designHeightWithKeyboard : designHeightWithoutKeyboard;
        setSize (juce::roundToInt ((float) designWidth * s), juce::roundToInt ((float) h * s));
        return;
    }
    switch (result)
    {
        case keyboardItem: setKeyboardVisible (! keyboardVisible); return;
        case initPatchItem: loadInitPatch(); return;
        case savePresetItem: savePresetDialog(); return;
        case loadPresetItem: loadPresetFileDialog(); return;
        case importItem: startImport(); return;
        case showFolderItem:
            library.getPresetsRoot().createDirectory();
            library.getPresetsRoot().revealToUser();
            return;
        case rescanItem: library.rescan(); return;
        case ecoItem: case standardItem: case studioItem: setQuality (result); return;
        case renderStudioItem:
            processor.renderStudioOffline.store (! processor.renderStudioOffline.load());
            updateQualityUi();
            return;
        case limiterItem:
            processor.setLimiterEnabled (! processor.limiterOn.load());
            masterPanel->refresh();
            refreshMeterMarks();
            return;
        default: break;
    }
    // These bounds are what keeps changedDefaults inside its array. A dismissed menu (0) and
    // unknown ids fall through without effect.
    const bool defaultsItem = (result >= defaultEcoItem && result <= defaultLimiterItem)
                              || (result >= defaultCeilingFirstItem && result < defaultCeilingFirstItem + (int) defaultCeilingChoices.size())
                              || result == defaultsFromInstanceItem || result == factoryDefaultsItem;
    if (defaultsItem)
        writeInstanceDefaults (result);
}

void CorvelleAudioProcessorEditor::setQuality (int item)
{
    const auto chosen = item == studioItem ? Quality::STUDIO : item == standardItem ? Quality::STANDARD : Quality::ECO;
    // Choosing the level already shown skips the store, the latency update and the message.
    if (chosen != menuQuality (processor.qualityLevel.load()))
    {
        // Stored before updateLatency, so that the latency update can only see the new level.
        processor.qualityLevel.store (chosen);
        processor.updateLatency();
        setStatusMessage ("Quality: " + juce::String (chosen == Quality::STUDIO ? "STUDIO" : chosen == Quality::STANDARD ? "STANDARD" : "ECO"));
        updateStatusContext();
    }
    updateQualityUi();
}

void CorvelleAudioProcessorEditor::writeInstanceDefaults (int item)
{
    // Starts from the defaults as saved now, not as they were when the menu opened, so a change
    // saved by another instance meanwhile is kept in the other fields.
    const auto defaults = changedDefaults (item, CorvelleAudioProcessor::loadInstanceDefaults(), processor);
    setStatusMessage (CorvelleAudioProcessor::saveInstanceDefaults (defaults) ? "Defaults for new instances saved"
                                                                              : "Could not save the defaults");
    updateStatusContext();
}

void CorvelleAudioProcessorEditor::setKeyboardVisible (bool visible)
{
    const int h = visible ? designHeightWithKeyboard : designHeightWithoutKeyboard;
    // Set before setSize, which can call resized at once, so the layout sees the new state.
    keyboardVisible = visible;
    // Height limits and aspect ratio both depend on h and must change with it before the resize.
    // The limits of 0.7 and 2 times h match the ends of the size menu.
    setResizeLimits (980, juce::roundToInt (0.7f * (float) h), 2800, 2 * h);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) designWidth / (double) h);
    // The scale is kept, so only the height changes: at 1.2 the window becomes 1.2 h high.
    setSize (juce::roundToInt ((float) designWidth * scaleFactor), juce::roundToInt ((float) h * scaleFactor));
}
