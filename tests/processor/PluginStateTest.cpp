/*
 * Checks how the processor saves, restores and converts its state, mostly through the binary blobs
 * that a host stores. Small helpers turn XML text into such a blob, load it, read back plain
 * parameter values, and turn a processor's saved state into text so that two states can be
 * compared as strings. Sound parameters live in the parameter tree, while quality, limiter and
 * offline-render settings are fields of the processor that a blob carries as attributes of its
 * root element. The tests share no processor, so they can run in any order.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Packs the text in JUCE's own blob form: four magic bytes, a four-byte length, the text and a
// closing zero. The text must be well-formed XML, because parseXML returns null otherwise and the
// result is dereferenced here.
juce::MemoryBlock blobFor (const juce::String& xmlText)
{
    auto xml = juce::parseXML (xmlText);
    juce::MemoryBlock b;
    juce::AudioProcessor::copyXmlToBinary (*xml, b);
    return b;
}

void load (CorvelleAudioProcessor& p, const juce::MemoryBlock& b)
{
    p.setStateInformation (b.getData(), (int) b.getSize());
}

// Reads the value in real units, such as hertz, not in the host's 0 to 1 range. The id must exist,
// since getRawParameterValue returns null for an unknown one.
float plain (CorvelleAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// Sets a parameter's plain value as the host would.
void setPlain (CorvelleAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Goes through the real save path and decodes the blob again, so the text also holds the instance
// settings that the parameter tree lacks.
juce::String stateText (CorvelleAudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return p.getXmlFromBinary (b.getData(), (int) b.getSize())->toString();
}
} // namespace

TEST (PluginState, RoundTripRestoresSoundAndInstanceSettings)
{
    CorvelleAudioProcessor a;
    setPlain (a, "filter_cutoff", 1234.0f);
    setPlain (a, "osc1_wave", 2.0f);
    setPlain (a, "amp_release", 1.5f);
    a.apvts.state.setProperty ("presetName", "My Sound", nullptr);
    a.apvts.state.setProperty ("uiScale", 1.25, nullptr);
    // These four values differ from what a blob without the attributes gives (ECO, off, -1.0 and
    // true), so a setting lost on the way shows as a failure.
    a.qualityLevel = Corvelle::Quality::STUDIO;
    a.limiterOn = true;
    a.limiterCeiling = -0.3f;
    a.renderStudioOffline = false;

    juce::MemoryBlock blob;
    a.getStateInformation (blob);
    // Nine bytes are overhead: 4 magic, 4 length and 1 closing zero. The reads below index into
    // the blob, so a shorter one has to stop the test here.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length counts the text alone, without the eight header bytes and the closing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    CorvelleAudioProcessor b;
    load (b, blob);
    // The value was set through the normalised 0 to 1 range, which costs some float precision,
    // hence the tolerance. The stepped wave choice comes back exactly.
    EXPECT_NEAR (plain (b, "filter_cutoff"), 1234.0f, 0.01f);
    EXPECT_EQ (plain (b, "osc1_wave"), 2.0f);
    EXPECT_NEAR (plain (b, "amp_release"), 1.5f, 1e-4f);
    EXPECT_EQ (b.getCurrentPresetName(), "My Sound");
    EXPECT_EQ ((double) b.apvts.state.getProperty ("uiScale"), 1.25);
    EXPECT_EQ (b.qualityLevel.load(), Corvelle::Quality::STUDIO);
    EXPECT_TRUE (b.limiterOn.load());
    EXPECT_FLOAT_EQ (b.limiterCeiling.load(), -0.3f);
    EXPECT_FALSE (b.renderStudioOffline.load());
    EXPECT_TRUE (b.stateLoaded.load());
    EXPECT_TRUE (b.qualityFromState.load());
    // A load also sets the baseline that edits are measured against, so a freshly restored sound
    // counts as unedited.
    EXPECT_FALSE (b.isSoundEdited());

    // The instance settings live in the blob only, never in the tree.
    EXPECT_FALSE (b.apvts.state.hasProperty ("qualityLevel"));
    EXPECT_FALSE (b.apvts.state.hasProperty ("limiterCeiling"));
    // Comparing the whole saved documents covers the parameters and properties not checked one by
    // one above.
    EXPECT_EQ (stateText (a), stateText (b));
}

TEST (PluginState, MalformedBlobsChangeNothing)
{
    CorvelleAudioProcessor p;
    setPlain (p, "filter_cutoff", 500.0f);
    p.qualityLevel = Corvelle::Quality::STANDARD;
    // Taken after both settings above. Cutoff and quality are away from what an empty state would
    // give, so a blob that merely reset them would be noticed too.
    const auto before = stateText (p);

    juce::MemoryBlock good;
    p.getStateInformation (good);

    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back();                                      // empty
    // Eight bytes are exactly the magic and the length, with no text behind them.
    bad.emplace_back (good.getData(), 8);                    // 8 bytes only
    {
        juce::MemoryBlock b (good);                          // another magic
        // Flips bits in the first magic byte, 0x56 to 0x03, and leaves the length and text intact,
        // so the magic alone decides.
        static_cast<char*> (b.getData())[0] ^= 0x55;
        bad.push_back (b);
    }
    {
        juce::MemoryBlock b (good);                          // length field 0
        std::memset (static_cast<char*> (b.getData()) + 4, 0, 4);
        bad.push_back (b);
    }
    {
        juce::MemoryBlock b (good);                          // negative length
        // Four 0xff bytes read as a signed 32-bit number give -1.
        std::memset (static_cast<char*> (b.getData()) + 4, 0xff, 4);
        bad.push_back (b);
    }
    // The header survives the cut and still states the full length; what fails is the text, which
    // has lost its closing root tag.
    bad.push_back (juce::MemoryBlock (good.getData(), good.getSize() / 2));  // truncated text: no document
    // Well-formed XML with a valid quality name under the wrong root. If attributes were applied
    // before the root check, the quality would change from STANDARD to ECO.
    bad.push_back (blobFor ("<OTHERROOT qualityLevel=\"eco\"/>"));
    {
        // The header is valid and its length of 16 matches the text, so the refusal must come from
        // the XML parser. sizeof counts the zeros inside the array and the closing one, giving 25
        // bytes, which is 16 + 9.
        const char junk[] = "VC2!\x10\0\0\0not xml at all!!";
        bad.push_back (juce::MemoryBlock (junk, sizeof (junk)));
    }

    // One processor takes the blobs in turn, and the full state is compared after each, so a
    // partly applied blob is caught at the one that caused it.
    for (const auto& b : bad)
    {
        load (p, b);
        EXPECT_EQ (stateText (p), before);
        EXPECT_EQ (p.qualityLevel.load(), Corvelle::Quality::STANDARD);
        EXPECT_FALSE (p.stateLoaded.load());
    }
}

TEST (PluginState, LengthFieldLargerThanTheDataLoadsTheTextThatIsThere)
{
    CorvelleAudioProcessor p;
    auto blob = blobFor ("<PARAMETERS qualityLevel=\"studio\"><PARAM id=\"filter_cutoff\" value=\"700\"/></PARAMETERS>");
    const auto realLength = juce::ByteOrder::littleEndianInt (static_cast<char*> (blob.getData()) + 4);
    // The length is stored little-endian, so the raised number is put into that order before its
    // bytes are copied back. The field now claims 1000 bytes more than the blob holds, and the
    // reader has to stop at the real end.
    const juce::uint32 larger = juce::ByteOrder::swapIfBigEndian (realLength + 1000);
    std::memcpy (static_cast<char*> (blob.getData()) + 4, &larger, 4);
    load (p, blob);
    EXPECT_NEAR (plain (p, "filter_cutoff"), 700.0f, 0.01f);
    EXPECT_EQ (p.qualityLevel.load(), Corvelle::Quality::STUDIO);
}

TEST (PluginState, MissingAttributesTakeTheirDefaultsAndLowerCaseRootLoads)
{
    CorvelleAudioProcessor p;
    // The four settings start away from their defaults. This way the test shows that a missing
    // attribute resets its setting and does not just leave the old value standing.
    p.qualityLevel = Corvelle::Quality::STUDIO;
    p.limiterOn = true;
    p.renderStudioOffline = false;
    p.limiterCeiling = -3.0f;
    load (p, blobFor ("<parameters><PARAM id=\"filter_cutoff\" value=\"300\"/></parameters>"));
    EXPECT_EQ (p.qualityLevel.load(), Corvelle::Quality::ECO);
    EXPECT_FALSE (p.limiterOn.load());
    EXPECT_TRUE (p.renderStudioOffline.load());
    EXPECT_FLOAT_EQ (p.limiterCeiling.load(), -1.0f);
    EXPECT_NEAR (plain (p, "filter_cutoff"), 300.0f, 0.01f);
    // Parameters the state leaves out take their defaults; a later save writes them all.
    auto* res = p.apvts.getParameter ("filter_res");
    EXPECT_FLOAT_EQ (res->getValue(), res->getDefaultValue());
    // A saved state has one child element per parameter, although the loaded document named a
    // single one.
    auto xml = juce::parseXML (stateText (p));
    EXPECT_EQ (xml->getNumChildElements(), CorvelleAudioProcessor::numParams);
}

TEST (PluginState, InstanceAttributeTexts)
{
    // One row gives the root attributes of a document and the four settings expected after loading
    // it. Settings that a row leaves out must show their defaults: ECO, true, false and -1.0.
    struct Case
    {
        const char* attributes;
        Corvelle::Quality quality;
        bool offline;
        bool limiter;
        float ceiling;
    };
    using Q = Corvelle::Quality;
    // Quality names match in any letter case but only as whole words; "studios" falls back to ECO.
    // The ceiling is held between -6 and 0 and rounded to one decimal: -7.3 gives -6, 0.26 gives
    // 0, and both -0.26 and the halfway -0.25 give -0.3. Texts that yield no finite number give
    // the default of -1.
    const Case cases[] = {
        { "qualityLevel=\"Studio\"", Q::STUDIO, true, false, -1.0f },
        { "qualityLevel=\"STANDARD\"", Q::STANDARD, true, false, -1.0f },
        { "qualityLevel=\"studios\"", Q::ECO, true, false, -1.0f },
        { "renderStudioOffline=\"0\"", Q::ECO, false, false, -1.0f },
        { "renderStudioOffline=\"yes\"", Q::ECO, false, false, -1.0f },
        { "limiterOn=\"1\" limiterCeiling=\"-7.3\"", Q::ECO, true, true, -6.0f },
        { "limiterCeiling=\"0.26\"", Q::ECO, true, false, 0.0f },
        { "limiterCeiling=\"-0.26\"", Q::ECO, true, false, -0.3f },
        { "limiterCeiling=\"-0.25\"", Q::ECO, true, false, -0.3f },
        { "limiterCeiling=\"nan\"", Q::ECO, true, false, -1.0f },
        { "limiterCeiling=\"inf\"", Q::ECO, true, false, -1.0f },
        // A text that is no number must not open the limiter to its loosest ceiling.
        { "limiterCeiling=\"loud\"", Q::ECO, true, false, -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        // A new processor per row keeps one row's settings from showing up in the next.
        CorvelleAudioProcessor p;
        load (p, blobFor (juce::String ("<PARAMETERS ") + c.attributes + "/>"));
        EXPECT_EQ (p.qualityLevel.load(), c.quality);
        EXPECT_EQ (p.renderStudioOffline.load(), c.offline);
        EXPECT_EQ (p.limiterOn.load(), c.limiter);
        EXPECT_FLOAT_EQ (p.limiterCeiling.load(), c.ceiling);
    }
}

TEST (PluginState, OlderReverbSettingsMigrate)
{
    struct Case
    {
        const char* params;
        float type, mod;
    };
    // A value for fx_reverb_mod tells a current state from an older one. Without it the type is
    // renumbered: 2 becomes type 3 with mod 1, 1 becomes type 3 with mod 0, and 0 stays. A
    // fx_reverb_mod element that has no value counts as missing, as the fourth row shows. With a
    // value, as in the last row, the type is left alone.
    const Case cases[] = {
        { "<PARAM id=\"fx_reverb_type\" value=\"2\"/>", 3.0f, 1.0f },
        { "<PARAM id=\"fx_reverb_type\" value=\"1\"/>", 3.0f, 0.0f },
        { "<PARAM id=\"fx_reverb_type\" value=\"0\"/>", 0.0f, 0.0f },
        { "<PARAM id=\"fx_reverb_type\" value=\"2\"/><PARAM id=\"fx_reverb_mod\"/>", 3.0f, 1.0f },
        { "<PARAM id=\"fx_reverb_type\" value=\"4\"/><PARAM id=\"fx_reverb_mod\" value=\"0\"/>", 4.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.params);
        CorvelleAudioProcessor p;
        load (p, blobFor (juce::String ("<PARAMETERS>") + c.params + "</PARAMETERS>"));
        EXPECT_EQ (plain (p, "fx_reverb_type"), c.type);
        EXPECT_EQ (plain (p, "fx_reverb_mod"), c.mod);
    }
}

TEST (PluginState, LegacyFilterEnvelopeIsKeptInProjectsButConvertedInPresets)
{
    const juce::String doc = "<PARAMETERS><PARAM id=\"filter_env_amount\" value=\"0.25\"/>"
                             "<PARAM id=\"filter_cutoff\" value=\"2000\"/></PARAMETERS>";
    // The same document takes two routes. Restored as a project it keeps filter_env_amount as it
    // was; loaded as a preset, the amount moves into filter_env_semis and the old parameter goes
    // to 0, so only one of them carries the depth.
    CorvelleAudioProcessor project;
    load (project, blobFor (doc));
    EXPECT_NEAR (plain (project, "filter_env_amount"), 0.25f, 1e-6f);

    CorvelleAudioProcessor preset;
    ASSERT_TRUE (preset.loadPresetXml (*juce::parseXML (doc), "Old"));
    EXPECT_NEAR (plain (preset, "filter_env_semis"), 12.0f, 1e-3f);
    EXPECT_EQ (plain (preset, "filter_env_amount"), 0.0f);

    struct Case
    {
        double amount, cutoff;
        float semis;
    };
    // The conversion is no fixed factor: 0.25 gave 12 semitones at 2000 Hz, which would make 48
    // for a full amount, yet 1.0 at 20 Hz must give 96. An amount of zero must stay zero.
    for (const auto& c : { Case { 1.0, 20.0, 96.0f }, Case { 0.0, 500.0, 0.0f } })
    {
        juce::ValueTree t ("PARAMETERS");
        for (auto [id, v] : { std::pair<const char*, double> { "filter_env_amount", c.amount }, { "filter_cutoff", c.cutoff } })
        {
            juce::ValueTree param ("PARAM");
            param.setProperty ("id", id, nullptr).setProperty ("value", v, nullptr);
            t.appendChild (param, nullptr);
        }
        // The converted number is read from the returned tree, not from the processor's
        // parameters.
        const auto done = preset.completeLoadedState (t, true);
        for (const auto& child : done)
        {
            if (child.getProperty ("id").toString() == "filter_env_semis")
            {
                EXPECT_NEAR ((double) child.getProperty ("value"), c.semis, 1e-3);
            }
        }
    }
}

TEST (PluginState, SessionPropertyNames)
{
    // StringArray equality compares order as well as content, so moving a name breaks this test
    // just as adding one does.
    EXPECT_EQ (CorvelleAudioProcessor::getSessionPropertyNames(),
               juce::StringArray ({ "presetId", "uiScale", "uiKeyboard", "qualityLevel", "renderStudioOffline",
                                    "limiterOn", "limiterCeiling" }));
}

TEST (PluginState, QualityNamesAreWholeWordsInAnyCase)
{
    using Q = Corvelle::Quality;
    Q q = Q::STANDARD;
    EXPECT_TRUE (Corvelle::qualityFromName ("StUdIo", q));
    EXPECT_EQ (q, Q::STUDIO);
    // Each text is close to a valid name: a prefix, a trailing space, a longer word. The output is
    // reset before each call to show that a refusal leaves it untouched.
    for (const char* bad : { "", "stud", "studio ", "ecology" })
    {
        q = Q::STANDARD;
        EXPECT_FALSE (Corvelle::qualityFromName (bad, q)) << bad;
        EXPECT_EQ (q, Q::STANDARD);
    }
    EXPECT_FALSE (Corvelle::qualityFromName (nullptr, q));
}

TEST (PluginState, BaselineTracksEditsAgainstTheLoadedSound)
{
    CorvelleAudioProcessor p;
    load (p, blobFor ("<PARAMETERS><PARAM id=\"filter_cutoff\" value=\"1000\"/></PARAMETERS>"));
    EXPECT_FALSE (p.isSoundEdited());
    auto* cutoff = p.apvts.getParameter ("filter_cutoff");
    const float original = cutoff->getValue();
    cutoff->setValueNotifyingHost (original + 0.01f);
    EXPECT_TRUE (p.isSoundEdited());
    // Going back to the exact loaded value clears the edited mark, so the mark comes from
    // comparing values with the baseline and not from a flag that any change would set for good.
    cutoff->setValueNotifyingHost (original);
    EXPECT_FALSE (p.isSoundEdited());
}

TEST (PluginState, RestoringFromAnotherThreadWhileTheWindowReadsIsSafe)
{
    CorvelleAudioProcessor source;
    source.apvts.state.setProperty ("presetName", "Threaded", nullptr);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    CorvelleAudioProcessor p;
    std::atomic<bool> done { false };
    // The thread works on p, blob and done by reference, so it has to be joined before they go out
    // of scope.
    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
            p.setStateInformation (blob.getData(), (int) blob.getSize());
        done = true;
    });
    int reads = 0;
    while (! done)
    {
        const auto baseline = p.getPresetBaseline();
        // The baseline holds one entry per parameter, so a copy taken halfway through a restore
        // would show as a wrong size.
        EXPECT_EQ (baseline.size(), (size_t) p.getParameters().size());
        const auto name = p.getCurrentPresetName();
        // Init is the name before the first restore and Threaded the one after it. Any other text
        // would be a half-written name.
        EXPECT_TRUE (name == "Threaded" || name == "Init") << name;
        ++reads;
        std::this_thread::sleep_for (std::chrono::microseconds (50));  // a window's timer reads far less often
    }
    host.join();
    EXPECT_GT (reads, 0);
    EXPECT_EQ (p.getCurrentPresetName(), "Threaded");
}
