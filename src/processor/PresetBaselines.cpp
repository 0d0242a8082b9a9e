// The sound a preset names, as a preset baseline: what the window's EDITED mark compares with
// after a project is reopened, and whether a sound without a library id is a factory preset's.
#include "processor/PluginProcessor.h"

#include "library/LibraryScan.h"
#include "processor/UntrustedXml.h"


namespace
{
bool sameSound (const juce::Array<juce::AudioProcessorParameter*>& params, const std::vector<float>& a,
                const std::vector<float>& b)
{
    if (a.empty() || a.size() != b.size() || a.size() != (size_t) params.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (CorvelleAudioProcessor::valueDiffers (*params[(int) i], a[i], b[i]))
            return false;
    return true;
}

std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file)
{
    // A regular file only, read without blocking: a pipe or device left in the presets folder
    // must not stall a host restoring its project.
    juce::MemoryBlock bytes;
    if (! LibraryScan::loadBounded (file, bytes, (int64_t) Corvelle::XmlLimits::maxBytes))
        return nullptr;
    return Corvelle::parseUntrustedXml (static_cast<const char*> (bytes.getData()), bytes.getSize());
}
} // namespace

std::vector<float> CorvelleAudioProcessor::baselineOfTree (const juce::ValueTree& completed) const
{
    // As the parameter tree sets itself from a replaced state: every "PARAM" of a parameter in
    // order, so a later one of the same id wins, its plain value (the default without one) taken
    // through the parameter's range, and read back as the parameter stores it (snapped, rounded).
    static const juce::Identifier paramType ("PARAM"), idProp ("id"), valueProp ("value");
    const auto& params = getParameters();
    std::vector<float> values ((size_t) params.size());
    for (int i = 0; i < params.size(); ++i)
        values[(size_t) i] = params[i]->getDefaultValue();  // a completed tree holds every parameter

    for (const auto& child : completed)
    {
        if (! child.hasType (paramType))
            continue;
        auto* p = apvts.getParameter (child.getProperty (idProp).toString());
        if (p == nullptr)
            continue;
        const float plain = (float) child.getProperty (valueProp, p->convertFrom0to1 (p->getDefaultValue()));
        const float set = p->convertTo0to1 (plain);
        values[(size_t) p->getParameterIndex()] = p->convertTo0to1 (p->convertFrom0to1 (set));
    }
    return values;
}

const std::vector<float>& CorvelleAudioProcessor::factoryPresetBaseline (int index) const
{
    // Every instance has the same parameters, so one table serves the process. Each entry is
    // worked out on first use and never changes afterwards.
    static std::mutex mutex;
    static std::vector<std::vector<float>> table ((size_t) getFactoryPresetNames().size());
    static const std::vector<float> none;
    if ((unsigned) index >= table.size())
        return none;

    const std::lock_guard<std::mutex> lock (mutex);
    auto& entry = table[(size_t) index];
    if (entry.empty())
        if (const auto xml = getFactoryPresetXml (index))
            entry = baselineOfTree (completeLoadedState (juce::ValueTree::fromXml (*xml), true));
    return entry;
}

std::vector<float> CorvelleAudioProcessor::namedPresetBaseline (const juce::ValueTree& state) const
{
    const auto names = getFactoryPresetNames();
    const auto id = state.getProperty ("presetId").toString();
    if (id.isEmpty())
    {
        // Without an id the window names the sound by the first factory preset of its name. A
        // state without a name (which the window calls "Init") names nothing.
        if (! state.hasProperty ("presetName"))
            return {};
        return factoryPresetBaseline (names.indexOf (state.getProperty ("presetName").toString()));
    }
    if (id.startsWith ("factory:"))
        return factoryPresetBaseline (PresetLibrary::factoryIds (names).indexOf (id));

    const auto& root = presetLibrary->library.getPresetsRoot();
    if (root == juce::File() || ! PresetLibrary::isValidFileId (id))
        return {};
    const auto file = root.getChildFile (id);
    if (! file.isAChildOf (root))
        return {};
    const auto xml = readPresetFile (file);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PARAMETERS"))
        return {};
    return baselineOfTree (completeLoadedState (juce::ValueTree::fromXml (*xml), true));
}

bool CorvelleAudioProcessor::baselineIsFactoryPreset (int index) const
{
    const auto& factory = factoryPresetBaseline (index);
    const std::lock_guard<std::mutex> lock (stateMutex);
    return sameSound (getParameters(), presetBaseline, factory);
}
