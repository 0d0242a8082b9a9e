/*
 * Reads and writes the settings a new instance starts with, as attributes of one small XML file in
 * the data folder. Loading starts from the struct's own defaults and returns them unchanged if the
 * file is absent or has another root tag.
 */
#include "processor/PluginProcessor.h"

#include "library/FolderTree.h"
#include "processor/LimiterCeiling.h"
#include "processor/UntrustedXml.h"

namespace
{
// -6.0..0.0 in steps of 0.1; anything that is not a plain decimal in range gives -1.0.
float ceilingFromText (const juce::String& text)
{
    const auto t = text.trim();
    // The character filter comes first because getDoubleValue would read the leading number of
    // "-3dB" and ignore the rest.
    if (t.isEmpty() || ! t.containsOnly ("-+.0123456789") || ! t.containsAnyOf ("0123456789"))
        return -1.0f;
    const double v = t.getDoubleValue();
    // The small margin admits conversion noise at both ends; rounding then clamps it, and -3.27
    // becomes -3.3.
    if (! std::isfinite (v) || v < -6.000001 || v > 0.000001)
        return -1.0f;
    return Corvelle::roundLimiterCeiling (v);
}
} // namespace

CorvelleAudioProcessor::InstanceDefaults CorvelleAudioProcessor::loadInstanceDefaults()
{
    InstanceDefaults d;
    const auto file = PresetLibrary::getDefaultDataFolder().getChildFile ("instance-defaults.xml");
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return d;

    const auto xml = Corvelle::parseUntrustedXmlFile (file);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("TonewardenInstanceDefaults"))
        return d;

    Corvelle::Quality q = Corvelle::Quality::STANDARD;
    // An unknown name leaves d.quality at its default.
    if (Corvelle::qualityFromName (xml->getStringAttribute ("qualityLevel").toRawUTF8(), q))
        d.quality = q;
    // A missing attribute reads as empty text: studio rendering on, limiter off, ceiling -1.0.
    d.renderStudioOffline = xml->getStringAttribute ("renderStudioOffline").trim() != "0";
    d.limiterOn = xml->getStringAttribute ("limiterOn").trim() == "1";
    d.limiterCeiling = ceilingFromText (xml->getStringAttribute ("limiterCeiling"));
    return d;
}

bool CorvelleAudioProcessor::saveInstanceDefaults (const InstanceDefaults& d)
{
    const auto file = PresetLibrary::getDefaultDataFolder().getChildFile ("instance-defaults.xml");
    // The folder must exist before writing; if it can't be made, nothing is written.
    if (file.getFullPathName().isEmpty() || ! makeFolderTree (file.getParentDirectory()))
        return false;

    juce::XmlElement root ("TonewardenInstanceDefaults");
    root.setAttribute ("qualityLevel", Corvelle::qualityToName (d.quality));
    root.setAttribute ("renderStudioOffline", d.renderStudioOffline ? "1" : "0");
    root.setAttribute ("limiterOn", d.limiterOn ? "1" : "0");
    root.setAttribute ("limiterCeiling", Corvelle::limiterCeilingText (d.limiterCeiling));
    return root.writeTo (file);
}
