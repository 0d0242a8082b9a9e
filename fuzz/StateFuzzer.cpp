// Host states and preset documents from arbitrary bytes: each input is restored as a state blob
// as it is, wrapped as the XML text of a state blob, and loaded as a preset document. Whatever
// loads, every parameter must stay finite and the state must save again.
#include "processor/PluginProcessor.h"
#include "processor/UntrustedXml.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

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
} // namespace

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
    return 0;
}
