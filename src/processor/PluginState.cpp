#include "processor/PluginProcessor.h"

#include "processor/LimiterCeiling.h"
#include "processor/UntrustedXml.h"

#include <cmath>
#include <cstring>

namespace
{
juce::ValueTree findParam (const juce::ValueTree& tree, const juce::String& id)
{
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        auto child = tree.getChild (i);
        if (child.hasType ("PARAM") && child.getProperty ("id").toString() == id)
            return child;
    }
    return {};
}

// A value that is not finite ("nan", "inf", "1e999") counts as absent: it would reach the host,
// the window and the next saved state as it is.
bool hasValue (const juce::ValueTree& param)
{
    const auto* value = param.isValid() ? param.getPropertyPointer ("value") : nullptr;
    return value != nullptr && std::isfinite ((double) *value);
}

double defaultPlain (const juce::RangedAudioParameter& p)
{
    return (double) p.convertFrom0to1 (p.getDefaultValue());
}

constexpr juce::uint32 stateMagic = 0x21324356;  // "VC2!"

// The XML text of a state blob: magic, 32-bit length, text. A length past the data is cut to it.
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return nullptr;
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return nullptr;
    const size_t available = (size_t) sizeInBytes - 8;
    return Corvelle::parseUntrustedXml (bytes + 8, std::min ((size_t) length, available));
}
} // namespace

const juce::StringArray& CorvelleAudioProcessor::getSessionPropertyNames()
{
    static const juce::StringArray names { "presetId", "uiScale", "uiKeyboard", "qualityLevel",
                                           "renderStudioOffline", "limiterOn", "limiterCeiling" };
    return names;
}

void CorvelleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::ValueTree copy;
    {
        // Held only for the copy: the edit history's snapshot in a gesture waits for a save.
        const std::lock_guard<std::mutex> lock (stateMutex);
        copy = apvts.copyState();
    }
    xml = copy.createXml();
    if (xml == nullptr)
        return;

    xml->setAttribute ("qualityLevel", Corvelle::qualityToName (qualityLevel.load()));
    xml->setAttribute ("renderStudioOffline", renderStudioOffline.load() ? "1" : "0");
    xml->setAttribute ("limiterOn", limiterOn.load() ? "1" : "0");
    xml->setAttribute ("limiterCeiling", Corvelle::limiterCeilingText (limiterCeiling.load()));

    destData.reset();
    copyXmlToBinary (*xml, destData);
}

void CorvelleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A damaged or hostile blob is refused like any malformed one: nothing changes.
    auto xml = parseStateBlob (data, sizeInBytes);
    juce::String type;
    {
        // The window may be replacing the tree (undo, slots, preset loads) on the message thread.
        const std::lock_guard<std::mutex> lock (stateMutex);
        type = apvts.state.getType().toString();
    }
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (type))
        return;

    Corvelle::Quality quality = Corvelle::Quality::ECO;
    if (xml->hasAttribute ("qualityLevel"))
        Corvelle::qualityFromName (xml->getStringAttribute ("qualityLevel").toRawUTF8(), quality);
    xml->removeAttribute ("qualityLevel");

    const bool offline = xml->hasAttribute ("renderStudioOffline")
                             ? xml->getStringAttribute ("renderStudioOffline").getIntValue() != 0
                             : true;
    xml->removeAttribute ("renderStudioOffline");

    // A ceiling that is not a number falls back to the default -1.0 dBTP, never to the loosest 0.0.
    float ceiling = -1.0f;
    if (xml->hasAttribute ("limiterCeiling"))
    {
        const auto text = xml->getStringAttribute ("limiterCeiling").trim();
        auto cursor = text.getCharPointer();
        const auto start = cursor;
        const double v = juce::CharacterFunctions::readDoubleValue (cursor);
        if (cursor != start)
            ceiling = Corvelle::roundLimiterCeiling ((double) (float) v);
    }
    const bool limiter = xml->hasAttribute ("limiterOn") && xml->getStringAttribute ("limiterOn").getIntValue() != 0;
    xml->removeAttribute ("limiterOn");
    xml->removeAttribute ("limiterCeiling");

    renderStudioOffline.store (offline);
    limiterCeiling.store (ceiling);
    limiterOn.store (limiter);
    qualityLevel.store (quality);
    qualityFromState.store (true);

    updateLatency();

    const auto completed = completeLoadedState (juce::ValueTree::fromXml (*xml), false);
    // The EDITED mark of a reopened project compares the sound with the preset it names, when the
    // library still holds that preset; otherwise the loaded sound is its own baseline. Read before
    // the state lock is taken: a preset file on a slow disk holds up no one but this call.
    replaceSound (completed, namedPresetBaseline (completed), false);
    // Only now may the audio thread hand over: the new values are in place.
    stateLoaded.store (true);

    // A project's sound starts a fresh history. Off the message thread the history is not ours
    // to touch: park the clear for its next operation.
    if (juce::MessageManager::existsAndIsCurrentThread())
        history.clearNow();
    else
        history.pendingClear.store (true);
}

juce::ValueTree CorvelleAudioProcessor::completeLoadedState (const juce::ValueTree& loaded, bool legacyEnvelope) const
{
    auto result = loaded.createCopy();
    if (! result.isValid())
        return result;

    const bool hasSemis = hasValue (findParam (result, "filter_env_semis"));

    // Older states knew three reverb settings: 0 classic, 1 studio room, 2 studio room with modulation.
    auto type = findParam (result, "fx_reverb_type");
    auto mod = findParam (result, "fx_reverb_mod");
    if (hasValue (type) && ! hasValue (mod))
    {
        const auto t = juce::roundToInt ((double) type.getProperty ("value"));
        type.setProperty ("value", t >= 1 ? 3 : 0, nullptr);
        if (! mod.isValid())
        {
            mod = juce::ValueTree ("PARAM");
            mod.setProperty ("id", "fx_reverb_mod", nullptr);
            result.appendChild (mod, nullptr);
        }
        mod.setProperty ("value", t == 2 ? 1 : 0, nullptr);
    }

    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        auto param = findParam (result, ranged->getParameterID());
        if (! param.isValid())
        {
            param = juce::ValueTree ("PARAM");
            param.setProperty ("id", ranged->getParameterID(), nullptr);
            result.appendChild (param, nullptr);
        }
        if (! hasValue (param))
            param.setProperty ("value", defaultPlain (*ranged), nullptr);
    }

    // The parameter tree reads every "PARAM" of an id, not only the first: a later duplicate
    // whose value is not finite must not bring it back.
    for (auto child : result)
    {
        if (! child.hasType ("PARAM") || ! child.hasProperty ("value") || hasValue (child))
            continue;
        if (auto* ranged = apvts.getParameter (child.getProperty ("id").toString()))
            child.setProperty ("value", defaultPlain (*ranged), nullptr);
    }

    // The old linear envelope added up to amount x 8000 Hz to the cutoff; the depth in semitones
    // reaches the same peak cutoff.
    if (legacyEnvelope && ! hasSemis)
    {
        auto amount = findParam (result, "filter_env_amount");
        auto cutoff = findParam (result, "filter_cutoff");
        auto semis = findParam (result, "filter_env_semis");
        if (amount.isValid() && cutoff.isValid() && semis.isValid())
        {
            const double a = juce::jlimit (0.0, 1.0, (double) amount.getProperty ("value"));
            const double c = juce::jlimit (20.0, 20000.0, (double) cutoff.getProperty ("value"));
            const float s = juce::jlimit (0.0f, 96.0f, (float) (12.0 * std::log2 (1.0 + 8000.0 * a / c)));
            semis.setProperty ("value", s, nullptr);
            amount.setProperty ("value", 0.0, nullptr);
        }
    }
    return result;
}

void CorvelleAudioProcessor::capturePresetBaseline()
{
    std::vector<float> values;
    values.reserve ((size_t) getParameters().size());
    for (auto* p : getParameters())
        values.push_back (p->getValue());

    const std::lock_guard<std::mutex> lock (stateMutex);
    presetBaseline = std::move (values);
}

std::vector<float> CorvelleAudioProcessor::getPresetBaseline() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return presetBaseline;
}

bool CorvelleAudioProcessor::isSoundEdited() const
{
    const auto& params = getParameters();
    // Compared in place: the window asks several times a second and must not allocate for it.
    const std::lock_guard<std::mutex> lock (stateMutex);
    if (params.isEmpty() || presetBaseline.size() != (size_t) params.size())
        return false;
    for (int i = 0; i < params.size(); ++i)
        if (valueDiffers (*params[i], params[i]->getValue(), presetBaseline[(size_t) i]))
            return true;
    return false;
}

bool CorvelleAudioProcessor::valueDiffers (const juce::AudioProcessorParameter& p, float a, float b)
{
    if (std::abs (a - b) <= editedTolerance)
        return false;
    // A switch is only on or off: a host may leave it anywhere in between, and a load of the same
    // setting then keeps that value.
    if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
        return (a >= 0.5f) != (b >= 0.5f);
    return true;
}

juce::String CorvelleAudioProcessor::getPresetId() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return apvts.state.getProperty ("presetId").toString();
}

void CorvelleAudioProcessor::setPresetId (const juce::String& id)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    if (id.isEmpty())
        apvts.state.removeProperty ("presetId", nullptr);
    else
        apvts.state.setProperty ("presetId", id, nullptr);
}

void CorvelleAudioProcessor::setPresetName (const juce::String& name)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    apvts.state.setProperty ("presetName", name, nullptr);
}

CorvelleAudioProcessor::WindowState CorvelleAudioProcessor::getWindowState() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    WindowState w;
    if (apvts.state.hasProperty ("uiScale"))
        w.uiScale = (double) apvts.state.getProperty ("uiScale");
    if (apvts.state.hasProperty ("uiKeyboard"))
        w.uiKeyboard = (bool) apvts.state.getProperty ("uiKeyboard");
    return w;
}

void CorvelleAudioProcessor::setWindowState (double uiScale, bool uiKeyboard)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // No root-property listener takes the state lock, so notifying under it is safe.
    apvts.state.setProperty ("uiScale", uiScale, nullptr);
    apvts.state.setProperty ("uiKeyboard", uiKeyboard, nullptr);
}
