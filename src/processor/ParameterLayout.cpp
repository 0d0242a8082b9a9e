/*
 * Builds the plugin's JUCE parameters from the table that rows() returns. create() walks the rows,
 * and makeParameter() picks the parameter class and value range by the row's kind, with
 * attributesOf() supplying the text conversion for most float kinds. Each custom range pairs a map
 * from the host's 0..1 position to the plain value with its inverse, so the two must be changed
 * together. names() serves lookups by enumerator, independent of the order of the rows.
 */
#include "processor/ParameterLayout.h"

#include <cmath>

static_assert (ParameterLayout::numParams == 131, "the layout publishes 131 parameters");
static_assert (ParameterLayout::seq_step_1 == 79 && ParameterLayout::fx_chorus == 95
                   && ParameterLayout::hpf_cutoff == 120 && ParameterLayout::chord_type == 130,
               "AP order is fixed: states and the engine index by it");

namespace
{
using Range = juce::NormalisableRange<float>;
using Attributes = juce::AudioParameterFloatAttributes;

// Typed text never turns into a non-finite value (see ParameterNames::leadingNumber).
float readPlainNumber (const juce::String& text)
{
    return (float) ParameterNames::leadingNumber (text);
}

Attributes plainAttributes()
{
    return Attributes().withValueFromStringFunction (readPlainNumber);
}
} // namespace

//==============================================================================
juce::NormalisableRange<float> ParameterLayout::fineRange (float min, float max)
{
    auto from0to1 = [] (float start, float end, float p) { return start + p * (end - start); };

    auto to0to1 = [] (float start, float end, float v) { return juce::jlimit (0.0f, 1.0f, (v - start) / (end - start)); };

    // Values very close to a 0.01 step (float noise from a round trip) land on it exactly; the rest
    // keep their fine resolution.
    auto snap = [] (float start, float end, float v)
    {
        // The nearest 0.01 step counted from start. With start 0, 0.3700001 lies within the
        // tolerance and becomes 0.37, while 0.3712 stays as it is.
        const float g = start + 0.01f * std::floor ((v - start) / 0.01f + 0.5f);
        if (std::abs (v - g) <= std::max (std::abs (g) * 0.00001f, 0.0000001f))
            v = g;
        // Limits come after the snap, so a step that rounds past an end is still caught. An empty
        // range always gives start.
        if (end <= start || v <= start)
            return start;
        return v >= end ? end : v;
    };

    return Range (min, max, from0to1, to0to1, snap);
}

// The position is the value's fraction of the span raised to skew, and the way back takes the
// inverse power. For 0..100 with skew 0.5, position 0.5 gives 0.25 of the span, or 25, and 25 maps
// back to 0.5.
juce::NormalisableRange<float> ParameterLayout::exactRange (float start, float end, float skew)
{
    auto from0to1 = [skew] (float s, float e, float p)
    {
        // The ends are returned exactly, free of rounding, and the logarithm never sees 0.
        if (p <= 0.0f)
            return s;
        if (p >= 1.0f)
            return e;
        const float shaped = skew == 1.0f ? p : std::exp (std::log (p) / skew);
        return s + (e - s) * shaped;
    };

    auto to0to1 = [skew] (float s, float e, float v)
    {
        // Values within a millionth of the span from an end count as that end, so rounding noise
        // cannot keep the host just short of 0 or 1.
        const float d = (e - s) * 0.000001f;
        if (v <= s + d)
            return 0.0f;
        if (v >= e - d)
            return 1.0f;
        const float q = (v - s) / (e - s);
        return skew == 1.0f ? q : std::pow (q, skew);
    };

    return Range (start, end, from0to1, to0to1);
}

// Equal travel multiplies by equal amounts: position 0.5 gives 1, and 0.75 gives about 1.414. The
// bounds are fixed in the lambdas, which ignore the start and end passed to them.
juce::NormalisableRange<float> ParameterLayout::fineFactorRange()
{
    auto from0to1 = [] (float, float, float p)
    {
        if (p <= 0.0f)
            return 0.5f;
        if (p >= 1.0f)
            return 2.0f;
        return std::exp2 (2.0f * p - 1.0f);
    };

    auto to0to1 = [] (float, float, float v)
    {
        if (v <= 0.5f)
            return 0.0f;
        if (v >= 2.0f)
            return 1.0f;
        return (std::log2 (v) + 1.0f) * 0.5f;
    };

    return Range (0.5f, 2.0f, from0to1, to0to1);
}

// Linear from 0.1 to 1.2, so position 0.5 gives 0.65. The ends are handled apart because 0.1f +
// 1.1f * p need not round to exactly 1.2f.
juce::NormalisableRange<float> ParameterLayout::resonanceRange()
{
    auto from0to1 = [] (float, float, float p)
    {
        if (p <= 0.0f)
            return 0.1f;
        if (p >= 1.0f)
            return 1.2f;
        return 0.1f + 1.1f * p;
    };

    auto to0to1 = [] (float, float, float v)
    {
        if (v <= 0.1f + 0.000001f)
            return 0.0f;
        if (v >= 1.2f - 0.000001f)
            return 1.0f;
        return (v - 0.1f) / 1.1f;
    };

    return Range (0.1f, 1.2f, from0to1, to0to1);
}

std::unique_ptr<juce::AudioParameterFloat> ParameterLayout::fineParam (const juce::String& id, const juce::String& name,
                                                                       float min, float max, float defaultValue,
                                                                       juce::AudioParameterFloatAttributes attributes)
{
    // The default goes through a 0.01-step range twice, as a host round trip would, so it sits on
    // that grid counted from min.
    const Range stepRange (min, max, 0.01f);
    // Only the default is put on the grid: with min 0, 0.123 starts as 0.12, yet fineRange() still
    // accepts 0.123 later.
    float def = defaultValue;
    for (int pass = 0; pass < 2; ++pass)
        def = stepRange.snapToLegalValue (stepRange.convertFrom0to1 (stepRange.convertTo0to1 (stepRange.snapToLegalValue (def))));

    // A parser supplied by the caller is kept; the plain number reader only fills the gap.
    if (attributes.getValueFromStringFunction() == nullptr)
        attributes = attributes.withValueFromStringFunction (readPlainNumber);

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, fineRange (min, max), def, attributes);
}

//==============================================================================
namespace
{
// Each display format comes with the parser for the same notation, so text shown to the user can
// be typed back in. Plain rows replace the parser alone and keep JUCE's own display.
Attributes attributesOf (const ParameterLayout::Row& row)
{
    using Text = ParameterLayout::Row::Text;
    using namespace ParameterNames;

    Attributes attributes;
    switch (row.text)
    {
        case Text::cents:
            attributes = attributes.withStringFromValueFunction ([] (float v, int) { return centsText (v); })
                                   .withValueFromStringFunction (detuneFromCentsText);
            break;
        case Text::signedPercent:
            attributes = attributes.withStringFromValueFunction ([] (float v, int) { return signedPercentText (v); })
                                   .withValueFromStringFunction (factorFromSignedPercentText);
            break;
        case Text::percent:
            attributes = attributes.withStringFromValueFunction ([] (float v, int) { return percentText (v); })
                                   .withValueFromStringFunction (fractionFromPercentText);
            break;
        case Text::plain:
            attributes = plainAttributes();
            break;
    }
    // Tests for an empty string, so a row without a label needs "" and not a null pointer.
    return *row.label != 0 ? attributes.withLabel (row.label) : attributes;
}
} // namespace

std::unique_ptr<juce::RangedAudioParameter> ParameterLayout::makeParameter (const Row& row)
{
    using Kind = Row::Kind;
    const juce::ParameterID id { row.id, row.version };
    const auto floatParameter = [&] (Range range)
    { return std::make_unique<juce::AudioParameterFloat> (id, row.name, std::move (range), row.def, attributesOf (row)); };

    switch (row.kind)
    {
        case Kind::choice:
        {
            // A defaultChoice that is not in the list gives -1 from indexOf, which jmax turns into
            // the first entry.
            const auto& names = row.choices();
            // Looked up by name, the default stays with its entry if the list grows.
            const int def = row.defaultChoice != nullptr ? juce::jmax (0, names.indexOf (row.defaultChoice)) : (int) row.def;
            return std::make_unique<juce::AudioParameterChoice> (id, row.name, names, def);
        }
        case Kind::toggle:    return std::make_unique<juce::AudioParameterBool> (id, row.name, row.def > 0.5f);
        case Kind::integer:   return std::make_unique<juce::AudioParameterInt> (id, row.name, (int) row.min, (int) row.max, (int) row.def);
        // Does not go through attributesOf(), and fineParam() sets the version hint to 1, so the
        // row's text, label and version have no effect for this kind.
        case Kind::fine:      return fineParam (row.id, row.name, row.min, row.max, row.def);
        case Kind::linear:    return floatParameter (Range (row.min, row.max, 0.01f));
        // The final false makes the skew run from the lower end instead of symmetrically about the
        // centre.
        case Kind::skewed:    return floatParameter (Range (row.min, row.max, 0.01f, row.skew, false));
        case Kind::resonance: return floatParameter (resonanceRange());
        case Kind::exact:     return floatParameter (exactRange (row.min, row.max, row.skew));
        case Kind::factor:    return floatParameter (fineFactorRange());
    }
    // Each kind above returns, so this is reached only by a value outside them; create() would
    // then store the null pointer.
    jassertfalse;
    return nullptr;
}

juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::create()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
    params.reserve ((size_t) numParams);
    for (const auto& row : rows())
        params.push_back (makeParameter (row));
    return { params.begin(), params.end() };
}

// Built on the first call and shared afterwards. Ids are placed by row.index, so the rows may
// stand in any order; an enumerator without a row would keep a null entry.
const std::array<const char*, (size_t) ParameterLayout::numParams>& ParameterLayout::names()
{
    static const auto table = []
    {
        std::array<const char*, (size_t) numParams> ids {};
        for (const auto& row : rows())
        {
            jassert (ids[(size_t) row.index] == nullptr); // one row per enumerator
            ids[(size_t) row.index] = row.id;
        }
        return ids;
    }();
    return table;
}
