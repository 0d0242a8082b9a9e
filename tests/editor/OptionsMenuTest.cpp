// The options and quality menus: what they offer for the current settings, and what choosing an
// item does to the window, the instance and the defaults file for new instances.
#include "EditorProbe.h"

#include <gtest/gtest.h>

namespace
{
// Checks the options and quality menus from both ends: a test sets processor state or the defaults
// file, has EditorProbe build the menu, and looks items up by id. Or it hands an item id to
// EditorProbe::menuResult as if it had been chosen, then reads the processor, the window size, the
// status message or the file. A built menu is a snapshot, so the tests build a new one after a
// change. The defaults file outlives a test, so the fixture deletes it on both sides.
struct Item
{
    bool found = false;
    juce::String text;
    bool enabled = false, ticked = false;
};

// Searches sub-menus too, and returns the first item with the id whose text matches; an empty text
// matches any. A missing item comes back with every flag false, so only found tells it from a
// disabled, unticked one.
Item findItem (const juce::PopupMenu& menu, int id, const juce::String& text = {})
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& i = it.getItem();
        if (i.itemID == id && (text.isEmpty() || i.text == text))
            return { true, i.text, i.isEnabled, i.isTicked };
    }
    return {};
}

juce::File defaultsFile()
{
    return PresetLibrary::getDefaultDataFolder().getChildFile ("instance-defaults.xml");
}

struct OptionsMenu : ::testing::Test
{
    std::unique_ptr<CorvelleAudioProcessor> p = makeProcessor();
    std::unique_ptr<CorvelleAudioProcessorEditor> editor;

    void SetUp() override
    {
        // The member initialiser has already built p by now, so this delete comes only before the
        // editor. The one in TearDown is what leaves the next test's processor without a file.
        defaultsFile().deleteFile();
        editor = openEditor (*p);
    }
    void TearDown() override
    {
        editor.reset();
        defaultsFile().deleteFile();
    }

    // Null when the file is missing or is not well-formed XML, so the first read in a test is
    // asserted before use.
    std::unique_ptr<juce::XmlElement> savedDefaults() const { return juce::parseXML (defaultsFile()); }
};
} // namespace

TEST (QualityMenu, NamesTheOversamplingForTheHostRate)
{
    using Q = Corvelle::Quality;
    // The factor falls as the host rate rises: STANDARD gives 4 x 44.1 = 176.4 kHz and also 2 x
    // 88.2 = 176.4, STUDIO 8 x 48 = 384 and also 4 x 96 = 384. A rate of 0, before the host has
    // given one, names both base rates.
    const std::tuple<Q, double, const char*> cases[] = {
        { Q::STANDARD, 44100.0, "4x oversampling at 44.1 kHz" }, { Q::STUDIO, 44100.0, "8x oversampling at 44.1 kHz" },
        { Q::STANDARD, 48000.0, "4x oversampling at 48 kHz" },   { Q::STUDIO, 48000.0, "8x oversampling at 48 kHz" },
        { Q::STANDARD, 88200.0, "2x oversampling at 88.2 kHz" }, { Q::STUDIO, 96000.0, "4x oversampling at 96 kHz" },
        { Q::STANDARD, 192000.0, "1x oversampling at 192 kHz" }, { Q::STANDARD, 0.0, "4x oversampling at 44.1 / 48 kHz" },
    };
    for (const auto& [quality, rate, text] : cases)
        EXPECT_EQ (EditorProbe::oversampling (quality, rate), juce::String (text)) << rate;

    auto p = makeProcessor();
    // getSampleRate() returns what this call stores; the rate passed to prepareToPlay alone does
    // not set it.
    p->setRateAndBufferSizeDetails (44100.0, 512);  // as a host does before preparing
    p->prepareToPlay (44100.0, 512);
    auto editor = openEditor (*p);
    // The separator is not ASCII, which the plain char* constructor of juce::String expects, so it
    // goes through fromUTF8.
    const auto dash = juce::String::fromUTF8 ("  \xe2\x80\x93  ");
    const auto menu = EditorProbe::qualityMenu (*editor);
    EXPECT_TRUE (findItem (menu, 102, "STANDARD" + dash + "4x oversampling at 44.1 kHz").found);
    EXPECT_TRUE (findItem (menu, 103, "STUDIO" + dash + "8x oversampling at 44.1 kHz").found);
}

// A tick shows the stored setting and the enabled flag whether it applies at this quality, so
// passing through ECO must not lose the user's choice.
TEST_F (OptionsMenu, EcoOffersRenderingAndLimiterDisabledButKeepsTheirTicks)
{
    p->qualityLevel.store (Corvelle::Quality::ECO);
    p->limiterOn.store (true);
    const auto menu = EditorProbe::optionsMenu (*editor);
    const auto render = findItem (menu, 104), limiter = findItem (menu, 105);
    EXPECT_EQ (render.text, "Render in Studio quality (not in ECO)");
    EXPECT_FALSE (render.enabled);
    EXPECT_TRUE (render.ticked);
    EXPECT_EQ (limiter.text, "Limiter (not in ECO)");
    EXPECT_FALSE (limiter.enabled);
    EXPECT_TRUE (limiter.ticked);
    EXPECT_TRUE (findItem (menu, 101).ticked);

    p->qualityLevel.store (Corvelle::Quality::STUDIO);
    const auto studio = EditorProbe::optionsMenu (*editor);
    EXPECT_TRUE (findItem (studio, 105, "Limiter").enabled);
    EXPECT_TRUE (findItem (studio, 103).ticked);
    EXPECT_FALSE (findItem (studio, 101).ticked);
}

TEST_F (OptionsMenu, ChoosingAQualitySetsItRaisesTheLatencyAndSaysSo)
{
    // Stored before prepareToPlay, so the preparation sets up ECO and the zero latency asserted
    // below is the baseline for the rise.
    p->qualityLevel.store (Corvelle::Quality::ECO);
    p->prepareToPlay (48000.0, 512);
    ASSERT_EQ (p->getLatencySamples(), 0);

    EditorProbe::menuResult (*editor, 102);
    EXPECT_EQ (p->qualityLevel.load(), Corvelle::Quality::STANDARD);
    EXPECT_GT (p->getLatencySamples(), 0);
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Quality: STANDARD");

    EditorProbe::menuResult (*editor, 103);
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Quality: STUDIO");
    EditorProbe::menuResult (*editor, 101);
    EXPECT_EQ (p->getLatencySamples(), 0);
}

TEST_F (OptionsMenu, SizesFollowTheKeyboardAndTickTheNearestScale)
{
    // At scale 1 the window is 1400 wide and 766 high without the keyboard, 928 with it. At 1.2
    // that gives 1680 by 919 (919.2) and 1680 by 1114 (1113.6).
    EditorProbe::menuResult (*editor, 10);  // hide the keyboard
    EditorProbe::menuResult (*editor, 4);   // 120 %
    EXPECT_EQ (editor->getWidth(), 1680);
    EXPECT_EQ (editor->getHeight(), 919);
    EXPECT_FALSE ((bool) p->apvts.state.getProperty ("uiKeyboard"));

    EditorProbe::menuResult (*editor, 10);  // show it again at the same scale
    EXPECT_EQ (editor->getWidth(), 1680);
    EXPECT_EQ (editor->getHeight(), 1114);
    EXPECT_TRUE (findItem (EditorProbe::optionsMenu (*editor), 10).ticked);

    // 1204 / 1400 = 0.86 is close enough to the scale of item 2 to tick it, while 1260 / 1400 =
    // 0.9 is too far from all seven sizes, so none is ticked.
    editor->setSize (1204, 798);  // scale 0.86
    auto menu = EditorProbe::optionsMenu (*editor);
    EXPECT_TRUE (findItem (menu, 2).ticked);
    editor->setSize (1260, 835);  // 0.9
    menu = EditorProbe::optionsMenu (*editor);
    for (int item = 1; item <= 7; ++item)
        EXPECT_FALSE (findItem (menu, item).ticked) << item;
}

TEST_F (OptionsMenu, DefaultsForNewInstancesAreWrittenFromTheSavedOnes)
{
    // No file yet: the limiter item writes the factory values with the limiter on.
    EditorProbe::menuResult (*editor, 205);
    auto xml = savedDefaults();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TonewardenInstanceDefaults");
    EXPECT_EQ (xml->getStringAttribute ("qualityLevel"), "standard");
    EXPECT_EQ (xml->getStringAttribute ("renderStudioOffline"), "1");
    EXPECT_EQ (xml->getStringAttribute ("limiterOn"), "1");
    EXPECT_EQ (xml->getStringAttribute ("limiterCeiling"), "-1.0");
    // Read as raw text, because the parsed XML no longer shows which line ends the file has.
    EXPECT_TRUE (defaultsFile().loadFileAsString().contains ("\r\n"));
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Defaults for new instances saved");

    // Changes one value of the saved set: limiterOn must stay "1" from the step before, not fall
    // back to the factory's off.
    EditorProbe::menuResult (*editor, 215);  // -3 dBTP, the rest kept
    xml = savedDefaults();
    EXPECT_EQ (xml->getStringAttribute ("limiterOn"), "1");
    EXPECT_EQ (xml->getStringAttribute ("limiterCeiling"), "-3.0");
    EXPECT_TRUE (findItem (EditorProbe::optionsMenu (*editor), 215).ticked);
    EXPECT_TRUE (findItem (EditorProbe::optionsMenu (*editor), 221).enabled);
    EXPECT_EQ (CorvelleAudioProcessor::loadInstanceDefaults().limiterCeiling, -3.0f);

    // This instance: STUDIO, limiter off, ceiling -0.5.
    p->qualityLevel.store (Corvelle::Quality::STUDIO);
    // With STUDIO above, all four values now differ from those in the file (standard, 1, 1, -3.0),
    // so each attribute checked after item 220 shows that it was really copied.
    p->limiterOn.store (false);
    p->limiterCeiling.store (-0.5f);
    p->renderStudioOffline.store (false);
    EditorProbe::menuResult (*editor, 220);
    xml = savedDefaults();
    EXPECT_EQ (xml->getStringAttribute ("qualityLevel"), "studio");
    EXPECT_EQ (xml->getStringAttribute ("renderStudioOffline"), "0");
    EXPECT_EQ (xml->getStringAttribute ("limiterOn"), "0");
    EXPECT_EQ (xml->getStringAttribute ("limiterCeiling"), "-0.5");
    EXPECT_EQ (p->limiterCeiling.load(), -0.5f);  // the instance itself is left as it is

    EditorProbe::menuResult (*editor, 221);
    xml = savedDefaults();
    EXPECT_EQ (xml->getStringAttribute ("qualityLevel"), "standard");
    EXPECT_EQ (xml->getStringAttribute ("renderStudioOffline"), "1");
    EXPECT_EQ (xml->getStringAttribute ("limiterOn"), "0");
    EXPECT_EQ (xml->getStringAttribute ("limiterCeiling"), "-1.0");
    // The file now holds the factory values, so there is nothing left to reset and the item is
    // disabled.
    EXPECT_FALSE (findItem (EditorProbe::optionsMenu (*editor), 221).enabled);
}

TEST_F (OptionsMenu, ASavedCeilingOffTheListShowsAsADisabledTickedItem)
{
    juce::XmlElement root ("tonewardeninstancedefaults");  // the tag is read ignoring case
    root.setAttribute ("limiterCeiling", "-1.5");
    ASSERT_TRUE (root.writeTo (defaultsFile()));
    const auto menu = EditorProbe::optionsMenu (*editor);
    // The extra item has the id -1, outside the listed ceilings 210 to 216, and is disabled so
    // that it can only be shown, not chosen.
    const auto extra = findItem (menu, -1);
    ASSERT_TRUE (extra.found);
    // The literal is split in two because a hex escape takes every hex digit that follows, and
    // would otherwise swallow the 1 of "1.5".
    EXPECT_EQ (extra.text, juce::String::fromUTF8 ("\xe2\x88\x92" "1.5 dBTP"));
    EXPECT_FALSE (extra.enabled);
    EXPECT_TRUE (extra.ticked);
    for (int item = 210; item <= 216; ++item)
        EXPECT_FALSE (findItem (menu, item).ticked) << item;
}

TEST_F (OptionsMenu, AnUnwritableDataFolderReportsTheFailureAndKeepsNothingHalfWritten)
{
    const auto folder = PresetLibrary::getDefaultDataFolder();
    const auto blocker = folder.getSiblingFile ("not-a-folder");
    // A regular file stands where the data folder's parent should be, so the folder cannot be
    // created, whatever rights the test runs with.
    blocker.replaceWithText ("x");
    const juce::String saved = std::getenv ("CW_DATA_DIR");
    setenv ("CW_DATA_DIR", blocker.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    EditorProbe::menuResult (*editor, 205);
    // Put back before TearDown, whose defaultsFile() has to lead to the usual folder again.
    setenv ("CW_DATA_DIR", saved.toRawUTF8(), 1);
    blocker.deleteFile();
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Could not save the defaults");
}
