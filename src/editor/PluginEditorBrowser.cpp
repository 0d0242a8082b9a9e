// The preset browser in the window: built hidden over the sections, opened and closed by the
// preset display; its loads are undoable, and the loads of one opening merge into one step.
#include "editor/PluginEditor.h"

#include "library/BrowserSearchEditor.h"
#include "processor/PluginProcessor.h"

void CorvelleAudioProcessorEditor::setupBrowser()
{
    LibraryBrowser::Callbacks callbacks;
    callbacks.onLoad = [this] (int entryIndex) { loadLibraryEntry (entryIndex); };
    callbacks.onClose = [this] { closeBrowser(); };
    browser = std::make_unique<LibraryBrowser> (library, std::move (callbacks));
    addChildComponent (*browser);
    presetButton.onClick = [this] { toggleBrowser(); };
}

void CorvelleAudioProcessorEditor::layoutBrowser()
{
    const float s = scaleFactor;
    browser->setBounds (juce::Rectangle<float> (14.0f * s, 62.0f * s, 1372.0f * s, 668.0f * s).toNearestInt());
    if (std::abs (s - browser->fontScale) > 0.0001f)
    {
        browser->fontScale = s;
        browser->resized();
        browser->repaint();
    }
}

void CorvelleAudioProcessorEditor::toggleBrowser()
{
    if (browser->isVisible())
        closeBrowser();
    else
        openBrowser();
}

void CorvelleAudioProcessorEditor::openBrowser()
{
    if (browser->isVisible())
        return;
    if (masterPanel->isVisible())
        toggleMasterPanel();
    ++browseCount;
    // The sound playing, as the library names it: its stored id, else the factory preset of its name.
    auto playing = processor.apvts.state.getProperty ("presetId").toString();
    if (playing.isEmpty() && factoryNames.contains (processor.getCurrentPresetName()))
        playing = "factory:" + processor.getCurrentPresetName();
    browser->setCurrentPreset (playing);
    browser->setVisible (true);
    browser->toFront (false);
    browser->refresh (false);
    if (browser->isShowing())
        browser->searchBox->grabKeyboardFocus();
    presetButton.getProperties().set ("active", true);
    presetButton.repaint();
}

void CorvelleAudioProcessorEditor::closeBrowser()
{
    if (! browser->isVisible())
        return;
    browser->setVisible (false);
    presetButton.getProperties().set ("active", false);
    presetButton.repaint();
    repaint();
}

bool CorvelleAudioProcessorEditor::loadLibraryEntry (int entryIndex)
{
    if (entryIndex < 0 || (size_t) entryIndex >= library.entries.size())
        return false;
    const auto entry = library.entries[(size_t) entryIndex];
    const auto key = browser->isVisible() ? "browse:" + juce::String (browseCount) : juce::String();
    const bool loaded = processor.loadPresetUndoable ([this, &entry]
    {
        if (entry.kind == PresetLibrary::factoryKind)
            return processor.loadFactoryPreset (entry.factoryIndex);
        return processor.loadPresetFromFile (library.getPresetsRoot().getChildFile (entry.id));
    }, key);
    if (loaded)
    {
        library.noteLoaded (entry.id);
        presetButton.setButtonText (processor.getCurrentPresetName());
        browser->setCurrentPreset (entry.id);
    }
    return loaded;
}
