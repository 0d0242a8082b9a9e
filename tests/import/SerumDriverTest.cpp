// Serum 2 files written by the fixture writer go through the import command and the render tool as
// a user would take them: each sound is written as a preset that plays audibly.
#include "ImportTestKit.h"
#include "common/RunTool.h"
#include "import/SerumFixtures.h"

#include <gtest/gtest.h>

namespace
{
void writeBytes (const juce::File& f, const tw::test::Bytes& b) { ASSERT_TRUE (f.replaceWithData (b.data(), b.size())); }


juce::var wavetableOscillator (int i, const std::vector<float>& cycle, double volume, int unison)
{
    juce::Array<juce::var> samples;
    for (const auto s : cycle)
        samples.add (double (s));
    auto m = tw::test::serumModule ({ { "kParamEnable", 1 }, { "kParamVolume", volume }, { "kParamUnison", unison } });
    m.getDynamicObject()->setProperty ("WTOsc" + juce::String (i), tw::test::serumModule ({}, { { "embeddedWTData", samples } }));
    return m;
}
} // namespace

TEST (SerumDriver, PresetsImportAndPlay)
{
    const juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("in"), out = scratch.getFile().getChildFile ("out");
    ASSERT_TRUE (in.createDirectory());

    std::vector<float> saw (2048);
    for (size_t k = 0; k < saw.size(); ++k)
        saw[k] = 2.0f * float (k) / 2048.0f - 1.0f;
    const auto sound = tw::test::serumSound ({ { "Oscillator0", wavetableOscillator (0, saw, 0.7, 5) },
                                               { "Oscillator1", wavetableOscillator (1, tw::test::sineCycle(), 0.4, 1) } });
    writeBytes (in.getChildFile ("Stack.SerumPreset"), tw::test::serumFile (tw::test::cbor (sound), "{\"presetName\": \"Saw Stack\"}"));
    writeBytes (in.getChildFile ("Plain.SerumPreset"), tw::test::serumFile (tw::test::cbor (tw::test::serumSound())));

    const auto r = runTool ("tonewarden-import", "--parse-only -o " + out.getFullPathName().quoted() + " " + in.getFullPathName().quoted());
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.out.contains ("sounds: 2, files failed: 0")) << r.out;

    for (auto* name : { "Serum 2/in/Saw Stack.preset", "Serum 2/in/Test Sound.preset" })
    {
        const auto preset = out.getChildFile (name);
        ASSERT_TRUE (preset.existsAsFile()) << name << "\n" << r.out;
        importkit::expectPresetPlays (preset, scratch.getFile().getChildFile ("out.wav"));
    }
}
