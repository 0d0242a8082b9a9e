// Serum 2 files written by the fixture writer go through the import command and the render tool as
// a user would take them: each sound is written as a preset that plays audibly, and the full import
// writes presets that play at the factory loudness.
#include "ImportTestKit.h"
#include "common/FuzzSeeds.h"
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

juce::var rack (std::initializer_list<std::pair<const char*, juce::var>> effects)
{
    juce::Array<juce::var> fx;
    for (const auto& [type, module] : effects)
        fx.add (tw::test::object ({ { type, module } }));
    return tw::test::object ({ { "FX", fx } });
}

struct Sound
{
    juce::String name;
    juce::var tree;
    bool reachesTarget = true; // false: too quiet even at the top master gain, and the file says so
};

juce::var monoBass (double volume, double resonance)
{
    using tw::test::modSlot;
    using tw::test::object;
    using tw::test::serumModule;
    return object ({ { "Env0", serumModule ({}) },
                     { "Oscillator0", serumModule ({ { "kParamOctave", -1 }, { "kParamVolume", volume } }) },
                     { "VoiceFilter0", serumModule ({ { "kParamEnable", 1.0 }, { "kParamType", "MgL24" }, { "kParamFreq", 0.5 },
                                                      { "kParamReso", resonance } }) },
                     { "Env1", serumModule ({ { "kParamDecay", 0.3 }, { "kParamSustain", 0.0 } }) },
                     { "ModSlot0", modSlot (2, "VoiceFilter", 0, "kParamFreq", 30) },
                     { "Global0", serumModule ({ { "kParamMonoToggle", 1.0 }, { "kParamPortamentoTime", 0.05 } }) } });
}

// Sounds a Serum 2 user might make, each leaning on another section of the translation.
std::vector<Sound> sounds()
{
    using tw::test::object;
    using tw::test::serumModule;
    return {
        { "Plain", object ({ { "Env0", serumModule ({ { "kParamAttack", 0.005 } }) } }) },
        { "Pad", object ({ { "Env0", serumModule ({ { "kParamAttack", 0.3 }, { "kParamRelease", 1.5 } }) },
                           { "Oscillator0", serumModule ({ { "kParamUnison", 4 } }) },
                           { "FXRack0", rack ({ { "FXReverb", serumModule ({ { "kParamWet", 40.0 }, { "kParamSize", 70.0 } }) },
                                                { "FXChorus", serumModule ({}) } }) } }) },
        // A saw an octave down at full volume through the 24 dB ladder at its usual resonance, with a
        // filter envelope, mono and glide.
        { "Bass", monoBass (1.0, 10.0) },
        // The same at resonance 40: the engine's ladder loses about 9 dB in its passband at the
        // resonance that maps to, so even with the oscillator raised to full and the master gain at its
        // top the sound stays about 1.5 LU under the target.
        { "Resonant Bass", monoBass (0.5623, 40.0), false },
        { "Pluck", object ({ { "Env0", serumModule ({ { "kParamDecay", 0.4 }, { "kParamSustain", 0.0 } }) },
                             { "FXRack0", rack ({ { "FXDelay", serumModule ({}) },
                                                  { "FXDistortion", serumModule ({ { "kParamDrive", 40.0 } }) } }) } }) },
        { "Silent", object ({ { "Env0", serumModule ({}) }, { "Oscillator0", serumModule ({ { "kParamEnable", 0.0 } }) } }) },
    };
}

std::map<juce::String, float> presetValues (const juce::File& preset)
{
    std::map<juce::String, float> values;
    if (auto xml = juce::parseXML (preset))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
    return values;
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

TEST (SerumDriver, PresetsImportPlayAndMatchTheFactoryLoudness)
{
    const juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("Serum Pack"), out = scratch.getFile().getChildFile ("out");
    ASSERT_TRUE (in.createDirectory());
    const auto all = sounds();
    for (const auto& sound : all)
    {
        const auto bytes = tw::test::serumFile (tw::test::cbor (sound.tree), "{\"presetName\": \"" + sound.name + "\"}");
        writeBytes (in.getChildFile (sound.name + ".SerumPreset"), bytes);
        tw::test::saveSeed ("SerumFuzzer", juce::MemoryBlock (bytes.data(), bytes.size()));
    }

    const auto r = runTool ("tonewarden-import", "-o " + out.getFullPathName().quoted() + " " + in.getFullPathName().quoted());
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.out.contains ("files found: " + juce::String (all.size()))) << r.out;
    EXPECT_TRUE (r.out.contains ("presets imported: " + juce::String (all.size()))) << r.out;
    EXPECT_TRUE (r.out.contains ("files failed: 0")) << r.out;

    const float target = CorvelleAudioProcessor::getImportLoudnessTarget();
    for (const auto& sound : all)
    {
        SCOPED_TRACE (sound.name);
        const auto preset = out.getChildFile ("Imported/Serum 2/Serum Pack/" + sound.name + ".preset");
        ASSERT_TRUE (preset.existsAsFile()) << r.out;
        importkit::expectPresetPlays (preset, scratch.getFile().getChildFile ("render.wav"));

        const auto values = presetValues (preset);
        const auto note = juce::parseXML (preset)->getStringAttribute ("importNote");
        const auto heard = CorvelleAudioProcessor::measureLoudness (values, 0, false);
        ASSERT_TRUE (heard.ok);
        if (sound.reachesTarget)
        {
            EXPECT_NEAR (heard.loudness, target, 1.0) << "master gain " << values.at ("master_gain") << ", notes: " << note;
        }
        else
        {
            EXPECT_LT (heard.loudness, target - 1.0f);
            EXPECT_EQ (values.at ("master_gain"), 1.0f);
            EXPECT_TRUE (note.contains ("quieter than the target (master gain at maximum)")) << note;
        }
    }
}
