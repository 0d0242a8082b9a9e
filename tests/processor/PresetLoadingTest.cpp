/*
 * Checks how a preset reaches the processor from an XML document, a file or the built-in factory
 * set, and which name it gets. A preset replaces the whole sound: parameters it leaves out return
 * to their defaults, while the window settings in the state tree stay. A document with another
 * root is refused and leaves the state as it was. The file tests share a fixture that gives each
 * of them its own temporary folder.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
float plain (CorvelleAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// Parameters hold their default in the 0 to 1 range, so it is converted to real units before it
// can be compared with plain().
float defaultPlain (CorvelleAudioProcessor& p, const char* id)
{
    auto* param = p.apvts.getParameter (id);
    return param->convertFrom0to1 (param->getDefaultValue());
}

class PresetFiles : public ::testing::Test
{
protected:
    // createTempFile only picks an unused path; SetUp creates the folder there and TearDown
    // removes it with its contents.
    juce::File dir = juce::File::createTempFile ("presets");
    void SetUp() override { ASSERT_TRUE (dir.createDirectory()); }
    void TearDown() override { dir.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto f = dir.getChildFile (name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and works only in void
        // functions.
        EXPECT_TRUE (f.replaceWithText (text));
        return f;
    }
};
} // namespace

TEST (PresetLoading, PrettyNames)
{
    // Two digits and an underscore at the front are dropped, the other underscores become spaces,
    // and the ends are trimmed. Three digits or two letters are no such prefix and stay. "12_"
    // keeps its digits, since dropping them would leave no name.
    const std::pair<const char*, const char*> cases[] = {
        { "08_Init", "Init" },         { "14_Thick_PWM_Lead", "Thick PWM Lead" }, { "12_", "12" },
        { "123_Pad", "123 Pad" },      { "_My_Sound_", "My Sound" },              { "05_Warm_Keys", "Warm Keys" },
        { "AB_Name", "AB Name" },      { "", "" },
    };
    for (auto [in, out] : cases)
        EXPECT_EQ (CorvelleAudioProcessor::prettyPresetName (in), out) << in;
}

TEST (PresetLoading, ThreeParamsLoadWithDefaultsElsewhereAndSessionPropertiesStay)
{
    CorvelleAudioProcessor p;
    p.apvts.state.setProperty ("uiScale", 1.5, nullptr);
    p.apvts.state.setProperty ("uiKeyboard", true, nullptr);
    p.apvts.state.setProperty ("presetId", "factory:old", nullptr);
    // Moved on purpose: a load that skipped parameters the document lacks would leave the attack
    // at 0.9 and fail the default check below.
    p.apvts.getParameter ("amp_attack")->setValueNotifyingHost (0.9f);

    // The document brings its own name, window settings, id and a note, plus an unknown parameter.
    // The name passed to loadPresetXml must win, and the window settings must keep the values set
    // above.
    auto doc = juce::parseXML ("<parameters presetName=\"Ignored\" uiScale=\"3\" uiKeyboard=\"0\" presetId=\"x\" importNote=\"n\">"
                               "<PARAM id=\"filter_cutoff\" value=\"900\"/><PARAM id=\"osc1_wave\" value=\"3\"/>"
                               "<PARAM id=\"master_gain\" value=\"0.5\"/><PARAM id=\"not_a_param\" value=\"7\"/></parameters>");
    ASSERT_TRUE (p.loadPresetXml (*doc, "Three"));
    EXPECT_NEAR (plain (p, "filter_cutoff"), 900.0f, 0.01f);
    EXPECT_EQ (plain (p, "osc1_wave"), 3.0f);
    EXPECT_NEAR (plain (p, "master_gain"), 0.5f, 1e-6f);
    EXPECT_NEAR (plain (p, "amp_attack"), defaultPlain (p, "amp_attack"), 1e-6f);

    EXPECT_EQ (p.getCurrentPresetName(), "Three");
    EXPECT_EQ ((double) p.apvts.state.getProperty ("uiScale"), 1.5);
    EXPECT_TRUE ((bool) p.apvts.state.getProperty ("uiKeyboard"));
    // The old id belonged to the sound just replaced, so it is removed, and the one in the
    // document is not taken over.
    EXPECT_FALSE (p.apvts.state.hasProperty ("presetId"));
    EXPECT_FALSE (p.apvts.state.hasProperty ("importNote"));
    EXPECT_TRUE (p.stateLoaded.load());
    EXPECT_FALSE (p.isSoundEdited());
}

TEST (PresetLoading, AnotherRootIsRefusedWithNothingChanged)
{
    CorvelleAudioProcessor p;
    p.apvts.getParameter ("filter_cutoff")->setValueNotifyingHost (0.3f);
    // copyState first writes pending parameter values into the tree, so the text includes the
    // cutoff just set.
    const auto before = p.apvts.copyState().toXmlString();
    // The parameter inside is valid, so only the root name can cause the refusal.
    EXPECT_FALSE (p.loadPresetXml (*juce::parseXML ("<PRESET><PARAM id=\"filter_cutoff\" value=\"100\"/></PRESET>"), "X"));
    EXPECT_EQ (p.apvts.copyState().toXmlString(), before);
    EXPECT_FALSE (p.stateLoaded.load());
}

TEST_F (PresetFiles, NamesComeFromTheAttributeOrTheFileName)
{
    CorvelleAudioProcessor p;
    ASSERT_TRUE (p.loadPresetFromFile (write ("05_Warm_Keys.preset", "<PARAMETERS/>")));
    EXPECT_EQ (p.getCurrentPresetName(), "Warm Keys");

    // An attribute that is present wins even when empty; the file name "named" is used only when
    // the attribute is missing.
    ASSERT_TRUE (p.loadPresetFromFile (write ("named.preset", "<PARAMETERS presetName=\"\"/>")));
    EXPECT_EQ (p.getCurrentPresetName(), "");

    CorvelleAudioProcessor fresh;
    EXPECT_EQ (fresh.getCurrentPresetName(), "Init");
}

TEST_F (PresetFiles, MissingFoldersAndNonXmlAreRefused)
{
    CorvelleAudioProcessor p;
    EXPECT_FALSE (p.loadPresetFromFile (dir.getChildFile ("missing.preset")));
    // The folder exists but is not a file, which is a different case from the missing path above.
    EXPECT_FALSE (p.loadPresetFromFile (dir));
    EXPECT_FALSE (p.loadPresetFromFile (write ("junk.preset", "this is not xml")));
    EXPECT_FALSE (p.loadPresetFromFile (write ("other.preset", "<SOMETHING/>")));
    EXPECT_FALSE (p.stateLoaded.load());
}

TEST (FactoryPresets, InitIsTheSoundOfANewInstance)
{
    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();
    const int init = names.indexOf ("Init");
    // Factory presets are addressed by index, so a preset inserted ahead of Init would shift it
    // and change what its number loads.
    ASSERT_EQ (names.size(), 72);
    EXPECT_EQ (init, 7);

    CorvelleAudioProcessor p;
    // The two indices just outside the valid range of 0 to 71 are refused.
    EXPECT_FALSE (p.loadFactoryPreset (-1));
    EXPECT_FALSE (p.loadFactoryPreset (names.size()));
    ASSERT_TRUE (p.loadFactoryPreset (init));
    EXPECT_EQ (p.getCurrentPresetName(), "Init");
    EXPECT_NEAR (plain (p, "master_gain"), 0.18f, 1e-6f);
    EXPECT_NEAR (plain (p, "osc1_level"), 0.8f, 1e-6f);
    EXPECT_NEAR (plain (p, "filter_cutoff"), 20000.0f, 0.5f);
    EXPECT_EQ (plain (p, "osc2_wave"), 1.0f);

    auto xml = CorvelleAudioProcessor::getFactoryPresetXml (init);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 57);
    EXPECT_EQ (CorvelleAudioProcessor::getFactoryPresetXml (-1), nullptr);

    // createPluginFilter returns a raw pointer that the caller owns. The reference cast throws if
    // the object is of another class.
    std::unique_ptr<juce::AudioProcessor> hosted (createPluginFilter());
    EXPECT_EQ (dynamic_cast<CorvelleAudioProcessor&> (*hosted).getCurrentPresetName(), "Init");
}
