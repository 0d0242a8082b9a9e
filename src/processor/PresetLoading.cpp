/*
 * Turns preset XML, embedded in the program or read from disk, into the processor's current sound.
 * Both sources are parsed under the same limits, given a display name and passed to loadPresetXml,
 * which completes the tree, swaps the sound in and then raises stateLoaded. The embedded presets
 * sit in one sorted table, and a position in it is the index that the name list, the XML lookup
 * and the load call share.
 */
#include "processor/PluginProcessor.h"

#include "processor/UntrustedXml.h"

#include <CorvellePresetData.h>

#include <algorithm>

namespace
{
struct FactoryPreset
{
    juce::String baseName;    // file name without its extension, e.g. 08_Init
    juce::String prettyName;  // display name, e.g. Init
    // Points into the embedded resource data, which is neither copied nor freed here.
    const char* data = nullptr;
    int size = 0;
};

std::vector<FactoryPreset> buildFactoryPresets()
{
    std::vector<FactoryPreset> list;
    for (int i = 0; i < CorvellePresets::namedResourceListSize; ++i)
    {
        const char* resource = CorvellePresets::namedResourceList[i];
        const juce::String fileName (CorvellePresets::getNamedResourceOriginalFilename (resource));
        if (! fileName.endsWithIgnoreCase (".preset"))
            continue;
        FactoryPreset p;
        p.baseName = fileName.upToLastOccurrenceOf (".", false, false);
        p.prettyName = CorvelleAudioProcessor::prettyPresetName (p.baseName);
        p.data = CorvellePresets::getNamedResource (resource, p.size);
        list.push_back (p);
    }
    // The order is textual, so the two-digit prefix matters: "08_" sorts before "10_", while a
    // bare "8_" would sort after it.
    std::sort (list.begin(), list.end(), [] (const FactoryPreset& a, const FactoryPreset& b)
               { return a.baseName.compare (b.baseName) < 0; });
    return list;
}

const std::vector<FactoryPreset>& factoryPresets()
{
    // Built on the first call and unchanged afterwards, so indexes and references into it stay
    // valid.
    static const std::vector<FactoryPreset> list = buildFactoryPresets();
    return list;
}
} // namespace

juce::String CorvelleAudioProcessor::prettyPresetName (juce::String s)
{
    // Four characters at least, so a name is left after the prefix: "08_Warm_Pad" gives "Warm
    // Pad". The tests against 128 limit the prefix to ASCII digits.
    if (s.length() >= 4 && juce::CharacterFunctions::isDigit (s[0]) && juce::CharacterFunctions::isDigit (s[1])
        && s[0] < 128 && s[1] < 128 && s[2] == '_')
        s = s.substring (3);
    return s.replaceCharacter ('_', ' ').trim();
}

juce::StringArray CorvelleAudioProcessor::getFactoryPresetNames()
{
    juce::StringArray names;
    for (const auto& p : factoryPresets())
        names.add (p.prettyName);
    return names;
}

std::unique_ptr<juce::XmlElement> CorvelleAudioProcessor::getFactoryPresetXml (int index)
{
    const auto& list = factoryPresets();
    // The cast makes a negative index huge, so the -1 of a failed name search is refused here too.
    if ((unsigned) index >= list.size())
        return nullptr;
    const auto& p = list[(size_t) index];
    return Corvelle::parseUntrustedXml (p.data, (size_t) juce::jmax (0, p.size));
}

bool CorvelleAudioProcessor::loadFactoryPreset (int index)
{
    const auto& list = factoryPresets();
    if ((unsigned) index >= list.size())
        return false;
    const auto xml = getFactoryPresetXml (index);
    if (xml == nullptr)
        return false;
    return loadPresetXml (*xml, list[(size_t) index].prettyName);
}

bool CorvelleAudioProcessor::loadPresetFromFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;
    const auto xml = Corvelle::parseUntrustedXmlFile (file);
    if (xml == nullptr)
        return false;
    // A presetName attribute wins even when it is empty; the file name serves only when there is
    // none.
    const auto name = xml->hasAttribute ("presetName") ? xml->getStringAttribute ("presetName")
                                                       : prettyPresetName (file.getFileNameWithoutExtension());
    return loadPresetXml (*xml, name);
}

bool CorvelleAudioProcessor::loadPresetXml (const juce::XmlElement& root, const juce::String& name)
{
    juce::String type;
    {
        // A host may be replacing the tree on another thread.
        const std::lock_guard<std::mutex> lock (stateMutex);
        type = apvts.state.getType().toString();
    }
    if (! root.getTagName().equalsIgnoreCase (type))
        return false;

    // The true converts the old linear envelope when the preset has no finite filter_env_semis:
    // amount 1 at a cutoff of 8000 Hz becomes 12 semitones, and the amount becomes 0.
    auto fresh = completeLoadedState (juce::ValueTree::fromXml (root), true);
    if (! fresh.isValid())
        return false;

    // The sound carries only its name; the window's size and keyboard stay with the instance.
    // The loaded sound is its own baseline: unedited.
    fresh.removeAllProperties (nullptr);
    fresh.setProperty ("presetName", name, nullptr);
    replaceSound (fresh, {}, true);
    // Raised only once the new values are in place, so the hand-over fades to the right sound.
    stateLoaded.store (true);
    return true;
}

juce::String CorvelleAudioProcessor::getCurrentPresetName() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // Only a missing property gives "Init"; a stored empty name comes back empty.
    if (! apvts.state.hasProperty ("presetName"))
        return "Init";
    return apvts.state.getProperty ("presetName").toString();
}
