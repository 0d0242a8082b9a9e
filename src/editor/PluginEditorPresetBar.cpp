// The preset display in the top bar: the loaded sound's name, a subtitle, its category's dot and
// the favourite star, and the rule by which the window names the loaded sound in library terms.
#include "editor/PluginEditor.h"

#include "editor/Expiry.h"
#include "editor/UiTheme.h"
#include "processor/PluginProcessor.h"

juce::String CorvelleAudioProcessorEditor::currentPresetId() const
{
    // Read under the processor's state lock: a host may be restoring a state on its own thread.
    const auto id = processor.getPresetId();
    if (id.isNotEmpty())
        return id;
    // Without an id a sound is named by the first factory preset of its name (case-sensitive),
    // but only when it is that preset's sound as loaded: a file from elsewhere that only carries
    // the name is not in the library.
    const auto name = processor.getCurrentPresetName();
    const int index = factoryNames.indexOf (name);
    if (index >= 0 && processor.baselineIsFactoryPreset (index))
        return "factory:" + name;
    return {};
}

void CorvelleAudioProcessorEditor::updatePresetBar()
{
    const auto id = currentPresetId();
    const int index = library.indexOfId (id);
    const auto* entry = index >= 0 && index < (int) library.entries.size() ? &library.entries[(size_t) index] : nullptr;
    lastShownPresetId = id;
    favouriteShown = entry != nullptr && library.isFavorite (entry->id);
    const auto name = processor.getCurrentPresetName();
    lastShownPresetName = name;

    juce::String subtitle;
    if (presetBarNotice.isNotEmpty() && ! Expiry::reached (juce::Time::getMillisecondCounter(), presetBarNoticeExpiry))
        subtitle = presetBarNotice;
    else
    {
        presetBarNotice.clear();
        if (positionLabel.isNotEmpty())
            subtitle = positionLabel;
        else if (entry != nullptr)
            subtitle = entry->folder.isEmpty() ? entry->bank : entry->bank + juce::String::fromUTF8 ("  \xc2\xb7  ") + entry->folder;
        else if (id.isEmpty())
            subtitle = "Not in the library";
    }

    auto& props = presetButton.getProperties();
    props.set ("sub", subtitle);
    props.set ("dot", (juce::int64) (entry != nullptr ? UiTheme::categoryColour (entry->category) : UiTheme::textLo).getARGB());
    presetButton.setButtonText (name);
    presetButton.repaint();

    favouriteButton.setEnabled (entry != nullptr);
    favouriteButton.setToggleState (favouriteShown, juce::dontSendNotification);
    favouriteButton.setTooltip (favouriteShown ? "Remove from favorites" : "Add to favorites");
    favouriteButton.repaint();

    if (browser != nullptr)
        browser->setCurrentPreset (id);
}
