/*
 * Feeds the Spire translator values outside the knob range and whole random presets, and checks
 * general rules of the result instead of single sounds. Both tests fill a value map over the
 * format's parameter order and pass it to translate. The first compares the patch with that of an
 * empty map; the second looks up each resulting id in a live processor, so its parameter ranges
 * are the ones that count.
 */
#include "import/SpireTranslateKit.h"
#include "processor/PluginProcessor.h"

#include <limits>

using namespace tw::test::spire;

namespace
{
SpireValues everyName (float value)
{
    SpireValues v;
    for (const auto& name : PresetImport::SpireFormat::parameterOrder())
        v[name] = value;
    return v;
}

// A preset that wanders over the whole value space: plain knobs, small choice codes (which reach
// every type, target and mode), and now and then a value no knob can hold.
SpireValues randomPreset (juce::Random& r)
{
    SpireValues v;
    for (const auto& name : PresetImport::SpireFormat::parameterOrder())
    {
        // Of 20 equally likely picks, 9 give a plain knob, 7 a code from 0 to 49 and 4 something
        // outside 0 to 1, about one parameter in five.
        const int pick = r.nextInt (20);
        if (pick < 9)
            v[name] = r.nextFloat();
        else if (pick < 16)
            v[name] = float (r.nextInt (50)) / 999.0f;
        else if (pick == 16)
            v[name] = std::numeric_limits<float>::quiet_NaN();
        else if (pick == 17)
            v[name] = (r.nextBool() ? 1 : -1) * std::numeric_limits<float>::infinity();
        else if (pick == 18)
            v[name] = r.nextBool() ? 1.01f : -0.01f;
        else
            v[name] = (r.nextFloat() - 0.5f) * 1.0e30f;
    }
    return v;
}
} // namespace

TEST (SpireRobustness, UnusableValuesReadAsTheirDefaults)
{
    const auto plain = translate ({});
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), -5.0f, 1.02f, -0.02f, 1.0e38f })
    {
        const auto p = translate (everyName (bad));
        // A NaN that got through fails here too, because it equals nothing, not even itself.
        EXPECT_EQ (p.params, plain.params) << bad;
        EXPECT_EQ (p.note, plain.note) << bad;
    }
}

TEST (SpireRobustness, AnyPresetGivesFiniteValuesOfRealParametersWithinTheirRanges)
{
    CorvelleAudioProcessor processor;
    // The fixed seed draws the same 300 presets on each run, so a failure can be repeated.
    juce::Random r (0x5eed);
    for (int i = 0; i < 300; ++i)
    {
        const auto p = translate (randomPreset (r));
        for (const auto& [id, value] : p.params)
        {
            auto* param = processor.apvts.getParameter (id);
            ASSERT_NE (param, nullptr) << id;
            ASSERT_TRUE (std::isfinite (value)) << id;
            const auto range = param->getNormalisableRange();
            EXPECT_GE (value, range.start - 1e-4f) << id;
            EXPECT_LE (value, range.end + 1e-4f) << id;
        }
        // An empty text among the joined notes would show up as this pair of separators.
        EXPECT_FALSE (p.note.contains ("; ;")) << p.note;
    }
}
