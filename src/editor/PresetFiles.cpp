#include "editor/PresetFiles.h"

#include "library/FileReplace.h"
#include "processor/PluginProcessor.h"

namespace PresetFiles
{
juce::File fileInRoot (const juce::File& root, const juce::String& presetName)
{
    auto name = juce::File::createLegalFileName (presetName).trimCharactersAtStart (". ").trim();
    if (name.isEmpty())
        name = "Preset";
    const auto file = root.getChildFile (name + ".preset");
    return file.getParentDirectory() == root ? file : root.getChildFile ("Preset.preset");
}

juce::File withPresetExtension (const juce::File& chosen)
{
    if (chosen.getFileExtension().equalsIgnoreCase (".preset"))
        return chosen;
    return chosen.getSiblingFile (chosen.getFileName() + ".preset");
}

bool write (CorvelleAudioProcessor& processor, const juce::File& file)
{
    // A snapshot is copied under the state lock: a host replacing the state meanwhile is waited for.
    auto copy = processor.captureSoundSnapshot().tree;
    if (! copy.isValid())
        return false;
    for (const auto& name : CorvelleAudioProcessor::getSessionPropertyNames())
        copy.removeProperty (name, nullptr);
    const auto xml = copy.createXml();
    if (xml == nullptr || ! file.getParentDirectory().createDirectory())
        return false;
    const auto text = xml->toString();  // the XML file writer's text: declaration, CR LF
    return replaceFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace PresetFiles
