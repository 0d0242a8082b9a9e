// The preset-file commands of the window: Init, the load and save dialogs, and the id of the
// library entry the sound came from.
#include "editor/PluginEditor.h"

#include "editor/PresetFiles.h"
#include "editor/WindowDialogs.h"
#include "processor/PluginProcessor.h"

// The id is stored in the processor first, so the refresh of the bar that follows runs with the
// new id already in place.
void CorvelleAudioProcessorEditor::setCurrentPresetId (const juce::String& id)
{
    processor.setPresetId (id);
    updatePresetBar();
}

void CorvelleAudioProcessorEditor::loadInitPatch()
{
    // indexOf gives -1 when no factory preset has this name. The action below tests for that
    // before loading and returns false, so the preset id stays as it was.
    const int index = factoryNames.indexOf ("Init");
    runUndoable ("Init Patch", {}, true, [this, index] {
        positionLabel.clear();
        if (index < 0 || ! processor.loadFactoryPreset (index))
            return false;
        setCurrentPresetId ("factory:Init");
        return true;
    }, false);
}

void CorvelleAudioProcessorEditor::loadPresetFileDialog()
{
    WindowDialogs::FileRequest request { "Load preset", library.getPresetsRoot(), "*.preset;*.xml",
                                         juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
    // The chooser answers through a callback, and the window may be closed by then; the safe
    // pointer is null in that case. An empty list means that no file was chosen.
    juce::Component::SafePointer<CorvelleAudioProcessorEditor> safe (this);
    WindowDialogs::chooseFiles (request, [safe] (const juce::Array<juce::File>& chosen) {
        if (safe != nullptr && ! chosen.isEmpty())
            safe->loadPresetFile (chosen.getFirst());
    });
}

bool CorvelleAudioProcessorEditor::loadPresetFile (const juce::File& file)
{
    bool loaded = false;
    // loaded is captured by reference and read after this call, so runUndoable has to run the
    // action before it returns; a deferred action would write to a dead local variable. Only a
    // successful load changes the id and is noted in the library.
    runUndoable ("Load", {}, true, [this, file, &loaded] {
        loaded = processor.loadPresetFromFile (file);
        if (loaded)
        {
            positionLabel.clear();
            const auto id = library.idForFile (file);
            setCurrentPresetId (id);
            library.noteLoaded (id);
        }
        return loaded;
    }, true);
    // As a failed save does: a file the user chose and that did not load is said so.
    if (! loaded)
    {
        setStatusMessage ("Could not load " + file.getFileName());
        updateStatusContext();
    }
    return loaded;
}

void CorvelleAudioProcessorEditor::savePresetDialog()
{
    const auto& root = library.getPresetsRoot();
    // Created before the dialog is set up from this folder, so that a first save can start there.
    root.createDirectory();
    // No overwrite warning from the dialog: the name it returns may still get its extension, so
    // the question is asked below about the file that will really be written.
    const auto offered = PresetFiles::offeredFile (root, currentPresetId(), processor.getCurrentPresetName());
    WindowDialogs::FileRequest request { "Save preset", offered, "*.preset",
                                         juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles };
    juce::Component::SafePointer<CorvelleAudioProcessorEditor> safe (this);
    WindowDialogs::chooseFiles (request, [safe] (const juce::Array<juce::File>& chosen) {
        if (safe == nullptr || chosen.isEmpty())
            return;
        const auto file = PresetFiles::withPresetExtension (chosen.getFirst());
        if (! file.exists())
            return safe->savePresetFile (file);
        // This question is answered later too, so the window is checked again when the answer
        // arrives. Without a yes nothing is written, and the name and id stay as they are.
        WindowDialogs::confirm ("Save preset", file.getFileName() + " already exists. Do you want to replace it?", "Replace",
                                [safe, file] (bool replace) {
                                    if (safe != nullptr && replace)
                                        safe->savePresetFile (file);
                                });
    });
}

void CorvelleAudioProcessorEditor::savePresetFile (const juce::File& file)
{
    // write is handed the processor, so the name derived from the file has to be set before it
    // runs.
    processor.setPresetName (CorvelleAudioProcessor::prettyPresetName (file.getFileNameWithoutExtension()));
    if (PresetFiles::write (processor, file))
    {
        // Reached only after a successful write: the saved sound becomes the new baseline and the
        // id moves to the saved file. A failed write leaves both alone.
        processor.capturePresetBaseline();
        setStatusMessage ("Saved " + processor.getCurrentPresetName());
        updateStatusContext();
        positionLabel.clear();
        const auto id = library.idForFile (file);
        setCurrentPresetId (id);
        if (id.isNotEmpty())
            library.rescan();
    }
    else
    {
        setStatusMessage ("Could not save " + file.getFileName());
        updateStatusContext();
    }
    repaint();
}
