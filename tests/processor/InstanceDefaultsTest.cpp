/*
 * Checks how per-instance settings are read from an XML file in the data folder, and how that
 * folder is chosen. Each parameterised case puts one document in place and compares the record
 * loadInstanceDefaults returns; a later test follows such a record into an instance made by
 * createPluginFilter. The migration tests work in a temporary folder of their own, and the last
 * two tests change CW_DATA_DIR. The settings tests share one path and the environment belongs to
 * the whole process, so a test has to remove or restore what it changed before another runs.
 */
#include "processor/PluginProcessor.h"
#include "processor/UserFolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// One document and the full record expected from it. A setting that is absent or not accepted is
// expected at its fallback: STANDARD, offline rendering on, limiter off, ceiling -1.
struct DefaultsCase
{
    const char* document;  // nullptr: no file at all
    Corvelle::Quality quality;
    bool offline;
    bool limiter;
    float ceiling;
};

class InstanceDefaultsFile : public ::testing::TestWithParam<DefaultsCase>
{
protected:
    juce::File file = PresetLibrary::getDefaultDataFolder().getChildFile ("instance-defaults.xml");
    // Runs after failed cases too, so the nullptr case cannot find a document left by another one.
    // Deleting a path where nothing exists does no harm.
    void TearDown() override { file.deleteRecursively(); }
};

using Q = Corvelle::Quality;
// The ceiling is rounded to a tenth: -0.25 gives -0.3 and -2.04 gives -2.0. Values run from -6 to
// 0 with a tiny tolerance, so 0.0000005 counts as 0, while 0.5 and -7 fall back to -1 instead of
// being clamped. Exponent notation such as -1e-1 falls back as well. Switches take 0 or 1, spaces
// around them allowed; the words true and false leave the fallback. Letter case does not matter in
// the root name or the quality, but a different root voids the whole document.
const DefaultsCase defaultsCases[] = {
    { nullptr, Q::STANDARD, true, false, -1.0f },
    { "<TonewardenInstanceDefaults qualityLevel=\"STUDIO\" renderStudioOffline=\"0\" limiterOn=\"1\" limiterCeiling=\"-0.25\"/>",
      Q::STUDIO, false, true, -0.3f },
    { "<tonewardeninstancedefaults qualityLevel=\"eco\"/>", Q::ECO, true, false, -1.0f },
    { "<OtherRoot qualityLevel=\"eco\" limiterOn=\"1\"/>", Q::STANDARD, true, false, -1.0f },
    { "not xml at all", Q::STANDARD, true, false, -1.0f },
    { "<TonewardenInstanceDefaults qualityLevel=\"ultra\" renderStudioOffline=\"false\" limiterOn=\"true\"/>",
      Q::STANDARD, true, false, -1.0f },
    { "<TonewardenInstanceDefaults limiterCeiling=\"-0.3\"/>", Q::STANDARD, true, false, -0.3f },
    { "<TonewardenInstanceDefaults limiterCeiling=\"0.0000005\"/>", Q::STANDARD, true, false, 0.0f },
    { "<TonewardenInstanceDefaults limiterCeiling=\"0.5\"/>", Q::STANDARD, true, false, -1.0f },
    { "<TonewardenInstanceDefaults limiterCeiling=\"-6.0000005\"/>", Q::STANDARD, true, false, -6.0f },
    { "<TonewardenInstanceDefaults limiterCeiling=\"-7\"/>", Q::STANDARD, true, false, -1.0f },
    { "<TonewardenInstanceDefaults limiterCeiling=\"-1e-1\"/>", Q::STANDARD, true, false, -1.0f },
    { "<TonewardenInstanceDefaults limiterCeiling=\"\"/>", Q::STANDARD, true, false, -1.0f },
    { "<TonewardenInstanceDefaults limiterCeiling=\" -2.04 \" limiterOn=\" 1 \"/>", Q::STANDARD, true, true, -2.0f },
};
} // namespace

TEST_P (InstanceDefaultsFile, ReadsTheRecordTheFileDescribes)
{
    const auto& c = GetParam();
    if (c.document != nullptr)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (c.document));
    }
    const auto d = CorvelleAudioProcessor::loadInstanceDefaults();
    EXPECT_EQ (d.quality, c.quality);
    EXPECT_EQ (d.renderStudioOffline, c.offline);
    EXPECT_EQ (d.limiterOn, c.limiter);
    EXPECT_FLOAT_EQ (d.limiterCeiling, c.ceiling);
}

INSTANTIATE_TEST_SUITE_P (Cases, InstanceDefaultsFile, ::testing::ValuesIn (defaultsCases));

TEST (InstanceDefaults, AFolderInPlaceOfTheFileGivesTheDefaults)
{
    auto file = PresetLibrary::getDefaultDataFolder().getChildFile ("instance-defaults.xml");
    // Puts a folder at the file's own path, so the path exists but holds no document to read.
    ASSERT_TRUE (file.createDirectory());
    const auto d = CorvelleAudioProcessor::loadInstanceDefaults();
    EXPECT_EQ (d.quality, Corvelle::Quality::STANDARD);
    file.deleteRecursively();
}

TEST (InstanceDefaults, ANewInstanceAppliesThemButTheBareConstructorDoesNot)
{
    auto file = PresetLibrary::getDefaultDataFolder().getChildFile ("instance-defaults.xml");
    ASSERT_TRUE (file.replaceWithText (
        "<TonewardenInstanceDefaults qualityLevel=\"studio\" renderStudioOffline=\"0\" limiterOn=\"1\" limiterCeiling=\"-2.5\"/>"));

    // createPluginFilter is the factory JUCE's plugin wrappers call, and the caller owns the
    // result. The reference cast below throws if the processor is of another type.
    std::unique_ptr<juce::AudioProcessor> hosted (createPluginFilter());
    auto& p = dynamic_cast<CorvelleAudioProcessor&> (*hosted);
    EXPECT_EQ (p.qualityLevel.load(), Corvelle::Quality::STUDIO);
    EXPECT_FALSE (p.renderStudioOffline.load());
    EXPECT_TRUE (p.limiterOn.load());
    EXPECT_FLOAT_EQ (p.limiterCeiling.load(), -2.5f);

    // Built while the file still exists, so its values show that the constructor ignores it: ECO
    // is neither the file's STUDIO nor the STANDARD that loadInstanceDefaults falls back to.
    CorvelleAudioProcessor bare;
    EXPECT_EQ (bare.qualityLevel.load(), Corvelle::Quality::ECO);
    EXPECT_FALSE (bare.limiterOn.load());
    EXPECT_FLOAT_EQ (bare.limiterCeiling.load(), -1.0f);
    file.deleteFile();
}

//==============================================================================
class UserFolderMigration : public ::testing::Test
{
protected:
    // createTempFile only picks an unused name; SetUp makes a folder of it, a new one for each
    // test.
    juce::File base = juce::File::createTempFile ("folders");
    void SetUp() override { ASSERT_TRUE (base.createDirectory()); }
    void TearDown() override { base.deleteRecursively(); }
};

TEST_F (UserFolderMigration, RenamesTheOldFolderWhenOnlyItExists)
{
    ASSERT_TRUE (base.getChildFile ("CorvellePro/Presets/a.preset").create());
    const auto used = UserFolders::migrated (base, "TonewardenPro", "CorvellePro");
    EXPECT_EQ (used, base.getChildFile ("TonewardenPro"));
    EXPECT_TRUE (used.getChildFile ("Presets/a.preset").existsAsFile());
    EXPECT_FALSE (base.getChildFile ("CorvellePro").exists());
}

TEST_F (UserFolderMigration, LeavesTheOldFolderAloneWhenBothExist)
{
    ASSERT_TRUE (base.getChildFile ("CorvellePro/old.txt").create());
    ASSERT_TRUE (base.getChildFile ("TonewardenPro").createDirectory());
    EXPECT_EQ (UserFolders::migrated (base, "TonewardenPro", "CorvellePro"), base.getChildFile ("TonewardenPro"));
    EXPECT_TRUE (base.getChildFile ("CorvellePro/old.txt").existsAsFile());
}

TEST_F (UserFolderMigration, NamesTheNewFolderWithoutCreatingItWhenNeitherExists)
{
    const auto used = UserFolders::migrated (base, "TonewardenPro", "CorvellePro");
    EXPECT_EQ (used, base.getChildFile ("TonewardenPro"));
    EXPECT_FALSE (used.exists());
}

TEST_F (UserFolderMigration, KeepsUsingTheOldFolderWhenTheRenameFails)
{
    // The new folder's parent is a regular file: the rename fails for every user, root included.
    ASSERT_TRUE (base.getChildFile ("CorvellePro/x.txt").create());
    ASSERT_TRUE (base.getChildFile ("blocker").replaceWithText ("a file, not a folder"));
    const auto used = UserFolders::migrated (base, "blocker/TonewardenPro", "CorvellePro");
    EXPECT_EQ (used, base.getChildFile ("CorvellePro"));
    EXPECT_TRUE (used.getChildFile ("x.txt").existsAsFile());
}

// Without CW_DATA_DIR the data folder is "TonewardenPro" in the user's configuration folder, the
// Linux stand-in for "Application Support".
TEST (UserFolders, TheDefaultDataFolderIsInTheConfigurationFolder)
{
    const auto saved = juce::SystemStats::getEnvironmentVariable ("CW_DATA_DIR", {});
    const auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    ASSERT_TRUE (config.isNotEmpty());
    // The variable would win over the configuration folder, so it must be absent here. The
    // assertion comes before this line so that its failure leaves the environment unchanged.
    unsetenv ("CW_DATA_DIR");
    EXPECT_EQ (PresetLibrary::getDefaultDataFolder(), juce::File (config).getChildFile ("TonewardenPro"));
    setenv ("CW_DATA_DIR", saved.toRawUTF8(), 1);
}

TEST (UserFolders, EnvironmentFoldersAreHonouredOnlyWhenAbsolute)
{
    const auto saved = juce::SystemStats::getEnvironmentVariable ("CW_DATA_DIR", {});
    setenv ("CW_DATA_DIR", "relative/data", 1);
    // A relative value is not resolved against the working directory; the usual folder is used
    // instead.
    EXPECT_NE (PresetLibrary::getDefaultDataFolder().getFullPathName(), juce::File::getCurrentWorkingDirectory().getChildFile ("relative/data").getFullPathName());
    EXPECT_TRUE (PresetLibrary::getDefaultDataFolder().getFullPathName().endsWith ("TonewardenPro"));
    setenv ("CW_DATA_DIR", "/tmp/tonewarden-abs", 1);
    EXPECT_EQ (PresetLibrary::getDefaultDataFolder(), juce::File ("/tmp/tonewarden-abs"));
    setenv ("CW_DATA_DIR", saved.toRawUTF8(), 1);
}
