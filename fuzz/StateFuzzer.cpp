// Host states and preset documents from arbitrary bytes: each input is restored as a state blob
// as it is, wrapped as the XML text of a state blob, loaded as a preset document, and read as the
// user preset file that a restored project names (the file its EDITED mark compares with).
// Whatever loads, every parameter must stay finite and the state must save again.
#include "processor/PluginProcessor.h"
#include "processor/UntrustedXml.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
// Made once and never destroyed: JUCE's shutdown must not run after its own statics have gone.
CorvelleAudioProcessor& processor()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* p = new CorvelleAudioProcessor();
    juce::ignoreUnused (juce);
    return *p;
}

void checkSound (CorvelleAudioProcessor& p)
{
    for (auto* param : p.getParameters())
        if (! std::isfinite (param->getValue()))
            std::abort();
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    if (saved.getSize() <= 9)
        std::abort();
}
// A project that names the user preset "Fuzz.preset" in the presets folder.
const juce::MemoryBlock& projectNamingTheFile()
{
    static const juce::MemoryBlock blob = [] {
        juce::XmlElement root ("PARAMETERS");
        root.setAttribute ("presetName", "Fuzz");
        root.setAttribute ("presetId", "Fuzz.preset");
        juce::MemoryBlock b;
        juce::AudioProcessor::copyXmlToBinary (root, b);
        return b;
    }();
    return blob;
}
} // namespace

// The presets folder is one of the fuzzer's own, so inputs never read what lies in the real one.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    std::string home = "/tmp/tw-state-fuzz-XXXXXX";
    if (::mkdtemp (home.data()) == nullptr)
        std::abort();
    for (const char* folder : { "/data", "/presets" })
        std::system (("mkdir -p '" + home + folder + "'").c_str());
    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("CW_DATA_DIR", (home + "/data").c_str(), 1);
    ::setenv ("CW_PRESET_DIR", (home + "/presets").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = processor();
    const auto* bytes = reinterpret_cast<const char*> (data);
    if (size > (size_t) std::numeric_limits<int>::max() - 16)
        return 0;

    p.setStateInformation (bytes, (int) size);
    checkSound (p);

    juce::MemoryOutputStream blob;
    blob.writeInt ((int) 0x21324356);
    blob.writeInt ((int) size);
    blob.write (bytes, size);
    blob.writeByte (0);
    p.setStateInformation (blob.getData(), (int) blob.getDataSize());
    checkSound (p);

    if (auto root = Corvelle::parseUntrustedXml (bytes, size))
    {
        p.loadPresetXml (*root, "fuzz");
        checkSound (p);
    }

    const auto file = p.presetLibrary->library.getPresetsRoot().getChildFile ("Fuzz.preset");
    if (file.replaceWithData (data, size))
    {
        const auto& project = projectNamingTheFile();
        p.setStateInformation (project.getData(), (int) project.getSize());
        checkSound (p);
        (void) p.isSoundEdited();
    }
    return 0;
}
