/*
 * Copies a processor's ranged parameters into plain data and then works on value maps without it.
 * from() fills params and the index together, so an index entry is a position in params that
 * find() can follow. completeValues() turns a partial map into a full one, which pack() reduces to
 * bare floats and unpack() expands again. Packed values carry no ids, so both calls need the same
 * params in the same order.
 */
#include "import/ImportRunContext.h"

#include <cmath>

namespace PresetImport
{
juce::String presetValueText (double value)
{
    // The value goes through an XML attribute so that the text comes from the same double
    // formatting XmlElement applies.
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
        // getDefaultValue() is normalised to 0..1, so it is converted to the plain scale that
        // start and end use.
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

std::map<juce::String, float> ImportRunContext::completeValues (const std::map<juce::String, float>& given) const
{
    std::map<juce::String, float> values;
    for (const auto& param : params)
    {
        const auto it = given.find (param.id);
        // An infinite value takes the default too, not the nearer end of the range; ids in given
        // that params lacks are dropped.
        const bool usable = it != given.end() && std::isfinite (it->second);
        values[param.id] = usable ? juce::jlimit (param.start, param.end, it->second) : param.defaultValue;
    }
    return values;
}

std::vector<float> ImportRunContext::pack (const std::map<juce::String, float>& values) const
{
    std::vector<float> packed;
    packed.reserve (params.size());
    for (const auto& param : params)
    {
        const auto it = values.find (param.id);
        packed.push_back (it != values.end() ? it->second : param.defaultValue);
    }
    return packed;
}

std::map<juce::String, float> ImportRunContext::unpack (const std::vector<float>& packed) const
{
    std::map<juce::String, float> values;
    // A short vector leaves its missing tail at the defaults, and surplus values are ignored.
    for (size_t i = 0; i < params.size(); ++i)
        values.emplace_hint (values.end(), params[i].id, i < packed.size() ? packed[i] : params[i].defaultValue);
    return values;
}
} // namespace PresetImport
