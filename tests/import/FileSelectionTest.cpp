/*
 * Checks which files an import picks up, in which order and under which bank name, and how a
 * single file is read. The name rules are tested on bare paths; the rest runs in a temporary
 * folder that the ImportFolder fixture creates and removes around each test. That part uses POSIX
 * calls for links, pipes and sparse files, and one test needs a case-sensitive file system.
 */
#include "import/FileSelection.h"
#include "import/ImportFileReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace PresetImport;

namespace
{
class ImportFolder : public ::testing::Test
{
protected:
    // createTempFile only picks an unused name; SetUp makes the folder. Each test has its own
    // fixture object and so its own root.
    juce::File root = juce::File::createTempFile ("selection");
    void SetUp() override { ASSERT_TRUE (root.createDirectory()); }
    // false keeps the deletion from following links, which matters with the loops and the link to
    // /dev/zero made below.
    void TearDown() override { root.deleteRecursively (false); }

    // Creates missing parent folders first, so tests can name deep paths directly. An existing
    // file is overwritten.
    juce::File touch (const juce::String& relative, const juce::String& text = "x")
    {
        auto f = root.getChildFile (relative);
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (f.replaceWithText (text));
        return f;
    }
    // A relative target is resolved from the folder holding the link, so "../b" inside a means
    // root/b. That folder must already exist.
    void link (const juce::String& relative, const juce::String& target)
    {
        ASSERT_EQ (::symlink (target.toRawUTF8(), root.getChildFile (relative).getFullPathName().toRawUTF8()), 0);
    }
    juce::StringArray relativeNames (const juce::Array<juce::File>& files) const
    {
        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.getRelativePathFrom (root));
        return names;
    }
};
} // namespace

TEST (ImportSelection, SupportedNamesInAnyCase)
{
    const std::pair<const char*, bool> cases[] = {
        { "._Pad.h2p", false },  { "Pad.H2P", true },      { "Pad.h2p.bak", false }, { "Readme", false },
        { "Lead.spf2", true },   { "X.SerumPreset", true }, { "Bank.SBF", true },     { "Pack.SwZip", true },
        { "a.spf", true },       { "a.zip", true },        { ".h2p", true },         { "Pad.txt", false },
    };
    // Only the name decides: these paths need not exist.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (isSupported (juce::File ("/tmp/" + juce::String (name))), expected) << name;
}

TEST (ImportSelection, BankNamedByBankFilesElseByFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/lib/Pads/Soft.h2p", "Pads" },     { "/lib/Pads/Factory.SBF", "Factory" }, { "/lib/Pads/Pack.zip", "Pack" },
        { "/lib/Pads/Pack.SwZip", "Pack" },   { "/lib/Pads/Lead.spf2", "Pads" },      { "/lib/Pads/X.serumpreset", "Pads" },
        { "/lib/Pads/Pack.zip.h2p", "Pads" }, { "/Top.h2p", "" },
    };
    // Just the last extension counts: Pack.zip.h2p is a single preset and takes its folder's name,
    // Pads.
    for (const auto& [path, bank] : cases)
        EXPECT_EQ (bankFor (juce::File (path)), juce::String (bank)) << path;
}

// Archives and bank files lead, even though b.h2p would sort before c.sbf. Numbers compare by
// value, so Preset 9 precedes Preset 10.
TEST_F (ImportFolder, BanksFirstThenNaturalPathOrder)
{
    touch ("b.h2p");
    touch ("a.zip");
    touch ("c.sbf");
    touch ("Preset 10.h2p");
    touch ("Preset 9.h2p");
    touch ("._Shadow.h2p");
    touch ("notes.txt");
    touch ("deep/er/still/Deep.h2p");
    EXPECT_EQ (relativeNames (collectFiles ({ root })),
               juce::StringArray ({ "a.zip", "c.sbf", "b.h2p", "deep/er/still/Deep.h2p", "Preset 9.h2p", "Preset 10.h2p" }));
}

TEST_F (ImportFolder, RepeatsAreTheSamePathAsTheFileSystemSeesIt)
{
    const auto inside = touch ("Pad.h2p");
    const auto missing = root.getChildFile ("Gone.sbf");
    // A file chosen by name stays in the list even when it is missing, so Gone.sbf remains; the
    // empty File is dropped and Pad.h2p, reached three times, is listed once.
    const auto list = collectFiles ({ root, inside, missing, juce::File(), inside });
    EXPECT_EQ (relativeNames (list), juce::StringArray ({ "Gone.sbf", "Pad.h2p" }));

    // On a case-sensitive file system these are two files and both stay, in the order chosen.
    const auto upper = touch ("X/Pad.h2p"), lower = touch ("x/pad.H2P");
    // Elsewhere the two names would be one file and the expectations below would not hold.
    ASSERT_TRUE (juce::File::areFileNamesCaseSensitive());
    EXPECT_EQ (relativeNames (collectFiles ({ upper, lower })), juce::StringArray ({ "X/Pad.h2p", "x/pad.H2P" }));
    EXPECT_EQ (relativeNames (collectFiles ({ lower, upper })), juce::StringArray ({ "x/pad.H2P", "X/Pad.h2p" }));
}

TEST_F (ImportFolder, LinkLoopsAndLinkWebsAreWalkedOnce)
{
    // A loop of two links.
    touch ("a/one.h2p");
    touch ("b/two.h2p");
    link ("a/toB", "../b");
    link ("b/toA", "../a");
    const auto loop = collectFiles ({ root });
    EXPECT_EQ (loop.size(), 2);

    // Twenty folders, each holding two links to the next: 2^20 paths, twenty real folders.
    for (int i = 0; i < 20; ++i)
        touch ("web/" + juce::String (i) + "/f" + juce::String (i) + ".h2p");
    for (int i = 0; i < 19; ++i)
        for (const char* name : { "/left", "/right" })
            link ("web/" + juce::String (i) + name, "../" + juce::String (i + 1));
    // The other nineteen folders are siblings of web/0 and reachable only through links, so 20
    // shows both that links are followed and that no folder is walked twice.
    EXPECT_EQ (collectFiles ({ root.getChildFile ("web/0") }).size(), 20);
}

TEST_F (ImportFolder, ReadsRegularFilesOnlyAndNeverPastTheLimit)
{
    juce::MemoryBlock bytes;
    juce::String error;

    const auto fifo = root.getChildFile ("pipe.h2p");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (readImportFile (fifo, bytes, error)); // must not wait for a writer
    EXPECT_EQ (error, "cannot read file");

    link ("zero.h2p", "/dev/zero");
    // Cleared so that the next message must come from the next call and not from the previous
    // failure.
    error.clear();
    EXPECT_FALSE (readImportFile (root.getChildFile ("zero.h2p"), bytes, error));
    EXPECT_EQ (error, "cannot read file");

    error.clear();
    EXPECT_FALSE (readImportFile (root.getChildFile ("absent.h2p"), bytes, error));
    EXPECT_EQ (error, "cannot read file");

    // Sparse files: the limit itself is read, one byte more is refused before reading.
    const auto atLimit = root.getChildFile ("big.h2p"), over = root.getChildFile ("bigger.h2p");
    // 64 * 1024 * 1024 bytes. Extending with truncate leaves a hole, so little disk space is used.
    ASSERT_EQ (::truncate (touch ("big.h2p").getFullPathName().toRawUTF8(), 67108864), 0);
    ASSERT_EQ (::truncate (touch ("bigger.h2p").getFullPathName().toRawUTF8(), 67108865), 0);
    error.clear();
    EXPECT_TRUE (readImportFile (atLimit, bytes, error));
    EXPECT_EQ (bytes.getSize(), (size_t) 67108864);
    EXPECT_FALSE (readImportFile (over, bytes, error));
    EXPECT_EQ (error, "file too large (64 MB)");

    const auto bank = touch ("bank.sbf");
    // One byte over 256 * 1024 * 1024: the limit depends on the extension, and an sbf bank gets
    // four times that of a preset.
    ASSERT_EQ (::truncate (bank.getFullPathName().toRawUTF8(), 268435457), 0);
    EXPECT_FALSE (readImportFile (bank, bytes, error));
    EXPECT_EQ (error, "file too large (256 MB)");
}
