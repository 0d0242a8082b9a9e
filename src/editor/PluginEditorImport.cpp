// The window's front end of the preset import: the file dialog, the background job and its report.
#include "editor/PluginEditor.h"

#include "editor/ImportJob.h"
#include "editor/ImportReport.h"
#include "editor/WindowDialogs.h"

void CorvelleAudioProcessorEditor::startImport()
{
    WindowDialogs::FileRequest request {
        "Import presets (Spire .sbf/.spf/.spf2/.swzip, Serum 2 .SerumPreset, Diva .h2p, or folders)",
        juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*.sbf;*.spf;*.spf2;*.swzip;*.zip;*.SerumPreset;*.h2p",
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::canSelectMultipleItems
    };
    juce::Component::SafePointer<CorvelleAudioProcessorEditor> safe (this);
    WindowDialogs::chooseFiles (request, [safe] (const juce::Array<juce::File>& chosen) {
        if (safe != nullptr && ! chosen.isEmpty())
            safe->runImport (chosen);
    });
}

void CorvelleAudioProcessorEditor::runImport (const juce::Array<juce::File>& files)
{
    // The run itself asks the shared library to rescan once it wrote presets, whether or not a
    // window is still open, so later windows list them; the report only needs the window.
    juce::Component::SafePointer<CorvelleAudioProcessorEditor> safe (this);
    ImportJob::launch (processor, files, [safe] (const ImportJob::Summary& summary, bool cancelled) {
        WindowDialogs::inform ("Preset Import", importReportText (summary, cancelled));
        if (safe == nullptr)
            return;
        safe->setStatusMessage (importStatusText (summary), 6000);
        safe->updateStatusContext();
    });
}
