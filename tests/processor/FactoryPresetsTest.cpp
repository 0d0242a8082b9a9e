// The 72 factory presets: their names and order, the form of each document, and that each one
// loads with the values it stores and survives a host's save and restore.
#include "processor/PluginProcessor.h"

#include <CorvellePresetData.h>
#include <gtest/gtest.h>

#include <set>

namespace
{
const char* const kFileNames[] = {
    "01_Cinematic_Ocean_Pad", "02_Hyper_Saw_Lead", "03_Glass_Bell", "04_Sub_Bass", "05_Hollow_Pluck",
    "06_Folded_Reso_Sweep", "07_Sequenced_Cinema", "08_Init", "09_Deep_Sub_Bass", "10_Velvet_Saw_Bass",
    "11_Rubber_Acid_Bass", "12_Boom_Drop_Bass", "13_Silk_Glide_Lead", "14_Thick_PWM_Lead", "15_Fold_Bite_Lead",
    "16_Soft_Whistle_Lead", "17_Warm_Analog_Pad", "18_Vowel_Choir_Pad", "19_Crystal_Air_Pad", "20_Tidal_Motion_Pad",
    "21_Bright_Saw_Pluck", "22_Nylon_Pluck", "23_Water_Drip_Pluck", "24_Chamber_Pizz", "25_Velvet_Tremolo_Keys",
    "26_Chapel_Bell", "27_Driven_Drawbar_Organ", "28_Soft_Mallet_Keys", "29_Wide_Ensemble_Strings",
    "30_Bold_Brass_Section", "31_Bowed_Cello", "32_Velvet_Reed_Section", "33_Rolling_Octave_Arp",
    "34_Sliced_Gate_Seq", "35_Step_Melody_Seq", "36_Swing_Bounce_Arp", "37_White_Noise_Riser", "38_Abyss_Drone",
    "39_Data_Chatter_FX", "40_Distant_Wind_Atmos", "41_Grit_Drive_Bass", "42_Thump_Pluck_Bass",
    "43_Wobble_Sync_Bass", "44_Poly_Stack_Lead", "45_Synced_Wah_Lead", "46_Warm_Glass_Lead", "47_Dark_Cave_Pad",
    "48_Stepped_Filter_Pad", "49_Soft_Glow_Pad", "50_Glass_Harp_Pluck", "51_Lofi_Tape_Pluck",
    "52_Hollow_Wood_Pluck", "53_Funky_Clav", "54_Bright_Harpsichord", "55_Reedy_Tremolo_Keys",
    "56_Staccato_Strings", "57_Warm_Synth_Horn", "58_Tremolo_Strings", "59_Falling_Glass_Arp",
    "60_Squelch_Glide_Arp", "61_Fast_Pulse_Gate", "62_Downlifter_Sweep", "63_Laser_Zap_FX", "64_Thunder_Impact",
    "65_Minor_Seven_Stab", "66_Rave_Stab", "67_Warm_Pad_Chord", "68_Fifth_Power_Stab", "69_Tech_House_Kick",
    "70_Noise_Snare", "71_Closed_Hat", "72_Wood_Block_Perc",
};
constexpr int kCount = (int) (sizeof (kFileNames) / sizeof (kFileNames[0]));

// Every factory preset leaves these nine to their defaults.
const std::set<juce::String> kNeverStored = { "fx_delay_sync_r", "fx_delay_pingpong", "fx_delay_fine_l",
                                              "fx_delay_fine_r", "fx_delay_repeat", "fx_delay_fine_rpt",
                                              "fx_delay_centre", "fx_reverb_type", "fx_reverb_mod" };

std::set<juce::String> parameterIds (CorvelleAudioProcessor& p)
{
    std::set<juce::String> ids;
    for (auto* param : p.getParameters())
        ids.insert (dynamic_cast<juce::RangedAudioParameter&> (*param).getParameterID());
    return ids;
}

juce::String compiledText (int index)
{
    const auto resource = "_" + juce::String (kFileNames[index]) + "_preset";
    int size = 0;
    const char* data = CorvellePresets::getNamedResource (resource.toRawUTF8(), size);
    return data == nullptr ? juce::String() : juce::String::fromUTF8 (data, size);
}

// Plain values of every parameter, in host order.
std::vector<float> plainValues (CorvelleAudioProcessor& p)
{
    std::vector<float> out;
    for (auto* param : p.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*param);
        out.push_back (p.apvts.getRawParameterValue (ranged.getParameterID())->load());
    }
    return out;
}
} // namespace

TEST (FactoryPresets, SeventyTwoNamesInFileOrderWithInitEighth)
{
    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();
    ASSERT_EQ (names.size(), kCount);
    ASSERT_EQ (kCount, 72);
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_EQ (names[i], CorvelleAudioProcessor::prettyPresetName (kFileNames[i])) << kFileNames[i];
        EXPECT_EQ (juce::String (CorvellePresets::originalFilenames[i]), juce::String (kFileNames[i]) + ".preset");
    }
    EXPECT_EQ (names[7], "Init");
    EXPECT_EQ (names[13], "Thick PWM Lead");
    EXPECT_EQ (names[71], "Wood Block Perc");
    EXPECT_EQ (CorvellePresets::namedResourceListSize, 72);
}

TEST (FactoryPresets, EveryDocumentHasTheFactoryForm)
{
    CorvelleAudioProcessor p;
    const auto ids = parameterIds (p);
    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();

    for (int i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE (kFileNames[i]);
        const auto text = compiledText (i);
        ASSERT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

        juce::XmlDocument parser (text);
        const auto doc = parser.getDocumentElement();
        ASSERT_NE (doc, nullptr) << parser.getLastParseError();
        EXPECT_EQ (doc->getTagName(), "PARAMETERS");

        std::set<juce::String> stored;
        int params = 0;
        for (auto* e : doc->getChildIterator())
        {
            ASSERT_EQ (e->getTagName(), "PARAM");
            ++params;
            const auto id = e->getStringAttribute ("id");
            EXPECT_TRUE (ids.count (id) == 1) << "unknown id " << id;
            EXPECT_TRUE (stored.insert (id).second) << "repeated id " << id;
            EXPECT_EQ (kNeverStored.count (id), 0u) << id;
            const auto value = e->getStringAttribute ("value");
            EXPECT_TRUE (value.isNotEmpty() && value.containsOnly ("-.0123456789")) << id << "=" << value;
        }
        // One element per line, as the window's save writes them.
        EXPECT_GT (juce::StringArray::fromLines (text).size(), params);

        if (i < 8)
        {
            EXPECT_GE (params, 57);
            EXPECT_LE (params, 87);
            EXPECT_EQ (doc->getNumAttributes(), 0);
        }
        else
        {
            EXPECT_EQ (params, 122);
            EXPECT_EQ (stored.size() + kNeverStored.size(), ids.size());
            EXPECT_EQ (doc->getNumAttributes(), 1);
            EXPECT_EQ (doc->getStringAttribute ("presetName"), names[i]);
        }

        const auto* amount = doc->getChildByAttribute ("id", "filter_env_amount");
        ASSERT_NE (amount, nullptr);
        EXPECT_EQ (amount->getDoubleAttribute ("value", -1.0), 0.0);
        EXPECT_NE (doc->getChildByAttribute ("id", "filter_env_semis"), nullptr);
    }
}

// A value outside its parameter's range or off its grid would load as something else.
TEST (FactoryPresets, EveryPresetLoadsTheValuesItStores)
{
    CorvelleAudioProcessor p;
    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();
    for (int i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE (kFileNames[i]);
        ASSERT_TRUE (p.loadFactoryPreset (i));
        EXPECT_EQ (p.getCurrentPresetName(), names[i]);
        EXPECT_FALSE (p.isSoundEdited());

        const auto doc = CorvelleAudioProcessor::getFactoryPresetXml (i);
        ASSERT_NE (doc, nullptr);
        for (auto* e : doc->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = e->getStringAttribute ("id");
            const double stored = e->getDoubleAttribute ("value");
            const double loaded = p.apvts.getRawParameterValue (id)->load();
            EXPECT_NEAR (loaded, stored, 1e-5 * std::max (1.0, std::abs (stored))) << id;
        }
    }
}

TEST (FactoryPresets, EveryPresetSurvivesTheHostStateUnchanged)
{
    for (int i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE (kFileNames[i]);
        CorvelleAudioProcessor a;
        ASSERT_TRUE (a.loadFactoryPreset (i));
        juce::MemoryBlock saved;
        a.getStateInformation (saved);

        CorvelleAudioProcessor b;
        b.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (plainValues (b), plainValues (a));
        EXPECT_EQ (b.getCurrentPresetName(), a.getCurrentPresetName());
        EXPECT_FALSE (b.isSoundEdited());

        juce::MemoryBlock again;
        b.getStateInformation (again);
        EXPECT_EQ (again, saved);
    }
}
