#include "import/ImportRunContext.h"

namespace PresetImport
{
juce::String presetValueText (double value)
{
    juce::XmlElement e ("v");
    e.setAttribute ("v", value);
    return e.getStringAttribute ("v");
}

ImportRunContext ImportRunContext::from (const juce::AudioProcessor& processor, const juce::String& treeType)
{
    ImportRunContext context;
    context.treeType = treeType;
    for (auto* p : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        Param param;
        param.id = ranged->getParameterID();
        param.defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
        param.start = ranged->getNormalisableRange().start;
        param.end = ranged->getNormalisableRange().end;
        param.defaultText = presetValueText ((double) param.defaultValue);
        context.index[param.id] = (int) context.params.size();
        context.params.push_back (std::move (param));
    }
    return context;
}

const ImportRunContext::Param* ImportRunContext::find (const juce::String& id) const
{
    const auto it = index.find (id);
    return it != index.end() ? &params[(size_t) it->second] : nullptr;
}
} // namespace PresetImport
