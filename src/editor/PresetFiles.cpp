#include "editor/PresetFiles.h"

#include "library/FileReplace.h"
#include "library/FolderTree.h"
#include "library/PresetLibrary.h"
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

namespace
{
// A file type rather than part of a name: one to four letters or digits after the dot, beginning
// with a letter, in one letter case ("txt", "xml", "h2p", "FXP"; not "2", " Pad" or "Bass").
bool isFileType (const juce::String& extension)
{
    const auto type = extension.substring (1);
    if (type.isEmpty() || type.length() > 4 || ! juce::CharacterFunctions::isLetter (type[0]))
        return false;
    if (! type.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        return false;
    return type == type.toLowerCase() || type == type.toUpperCase();
}
} // namespace

juce::File offeredFile (const juce::File& root, const juce::String& presetId, const juce::String& presetName)
{
    if (PresetLibrary::isValidFileId (presetId) && presetId.endsWithIgnoreCase (".preset")
        && ! PresetLibrary::isImportedId (presetId))
    {
        const auto file = root.getChildFile (presetId);
        if (file.isAChildOf (root) && file.existsAsFile())
            return file;
    }
    return fileInRoot (root, presetName);
}

juce::File withPresetExtension (const juce::File& chosen)
{
    const auto extension = chosen.getFileExtension();
    if (extension.equalsIgnoreCase (".preset"))
        return chosen;
    if (isFileType (extension))
        return chosen.withFileExtension (".preset");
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
    if (xml == nullptr || ! makeFolderTree (file.getParentDirectory()))
        return false;
    const auto text = xml->toString();  // the XML file writer's text: declaration, CR LF
    return replaceFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace PresetFiles
