// The re-import shortcut (a sound whose source mark a preset already carries is not rendered again)
// against the whole import: after seeded random changes to a library between imports, a re-import
// into the old folder leaves there every preset that an import of the same library into an empty
// folder writes, with every sound rendered, counts what it does not write as that import counts it
// (a repeat of a sound already imported is a repeat), and the next re-import renders nothing.
#include "ImportTestKit.h"
#include "import/ImportFixtures.h"
#include "import/ImportedSources.h"
#include "import/SerumFixtures.h"
#include "import/SerumWavetables.h"

#include <gtest/gtest.h>

#include <map>

using Summary = CorvelleAudioProcessor::ImportSummary;
using Marks = CorvelleAudioProcessor::ImportMarks;

namespace
{
// Serum 2's table folder in the test process's own home folder.
juce::File tableFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("Library/Audio/Presets/Xfer Records/Serum 2 Presets/Tables");
}

// One cycle of a sine, a saw or a square: tables that match three different engine waves.
juce::MemoryBlock tableBytes (int shape)
{
    std::vector<float> cycle (2048);
    for (size_t k = 0; k < cycle.size(); ++k)
    {
        const double x = double (k) / double (cycle.size());
        cycle[k] = float (shape == 0 ? std::sin (2.0 * juce::MathConstants<double>::pi * x)
                          : shape == 1 ? 2.0 * x - 1.0
                                       : (x < 0.5 ? 0.8 : -0.8));
    }
    tw::test::WavLayout layout;
    layout.samples = cycle;
    const auto bytes = tw::test::wavFile (layout);
    return { bytes.data(), bytes.size() };
}

juce::MemoryBlock serumPreset (const juce::String& name, const juce::String& tablePath, double position)
{
    using tw::test::serumModule;
    const auto wavetable = serumModule ({ { "kParamTablePos", position } }, { { "relativePathToWT", tablePath } });
    const auto sound = tw::test::serumSound ({ { "Oscillator0", serumModule ({}, { { "WTOsc0", wavetable } }) } });
    const auto bytes = tw::test::serumFile (tw::test::cbor (sound), "{\"presetName\": \"" + name + "\"}");
    return { bytes.data(), bytes.size() };
}

// A library as the tests change it: loose files, zips of entries and the tables installed on disk.
struct Library
{
    std::map<juce::String, juce::MemoryBlock> loose;                   // path under the library folder
    std::map<juce::String, std::vector<importfixture::ZipItem>> zips; // name under the library folder
    std::map<juce::String, int> tables;                               // table path to its shape

    static Library start()
    {
        using importfixture::bytesOf;
        using importfixture::divaPreset;
        Library l;
        l.loose["Diva/Loose.h2p"] = bytesOf (divaPreset (1, 2, 3));
        l.loose["Copies/Pad.h2p"] = bytesOf (divaPreset (0, 1, 0)); // a repeat of Pack.zip's Pad
        l.loose["Serum/Shapes.SerumPreset"] = serumPreset ("Shapes", "", 0.0); // the default table
        l.zips["Pack.zip"] = { { "Pads/Pad.h2p", bytesOf (divaPreset (0, 1, 0)) },
                               { "Pads/Pad Two.h2p", bytesOf (divaPreset (2, 0, 1)) },
                               { "Leads/Lead.h2p", bytesOf (divaPreset (3, 3, 2)) },
                               { "Glass.SerumPreset", serumPreset ("Glass", "Mine/Glass.wav", 40.0) } };
        l.tables["Mine/Glass.wav"] = 0;
        return l;
    }

    // Writes the library afresh, and installs its tables as a new session of the plug-in finds them.
    void writeTo (const juce::File& folder) const
    {
        folder.deleteRecursively();
        for (const auto& [path, bytes] : loose)
        {
            const auto f = folder.getChildFile (path);
            f.getParentDirectory().createDirectory();
            f.replaceWithData (bytes.getData(), bytes.getSize());
        }
        for (const auto& [name, items] : zips)
        {
            const auto bytes = importfixture::zip (items);
            folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
        }
        tableFolder().deleteRecursively();
        for (const auto& [path, shape] : tables)
        {
            const auto f = tableFolder().getChildFile (path);
            f.getParentDirectory().createDirectory();
            const auto bytes = tableBytes (shape);
            f.replaceWithData (bytes.getData(), bytes.getSize());
        }
        PresetImport::srClearTableCache();
    }

    // One source's bytes, chosen at random: a loose file or an archive entry.
    juce::MemoryBlock& anySource (juce::Random& rng, juce::String& what)
    {
        const int count = (int) loose.size() + (int) zips.begin()->second.size();
        int pick = rng.nextInt (count);
        for (auto& [path, bytes] : loose)
            if (pick-- == 0)
                return what = path, bytes;
        auto& item = zips.begin()->second[(size_t) pick];
        what = zips.begin()->first + "/" + item.name;
        return item.bytes;
    }

    // Applies one random change and says which.
    juce::String change (juce::Random& rng)
    {
        juce::String what;
        switch (rng.nextInt (5))
        {
            case 0:
            {
                // A changed byte: a digit of a Diva text (another value), or any byte of a Serum 2 file.
                auto& bytes = anySource (rng, what);
                auto* data = static_cast<char*> (bytes.getData());
                int at = rng.nextInt ((int) bytes.getSize());
                for (int tries = 0; tries < 200 && ! juce::CharacterFunctions::isDigit (data[at]); ++tries)
                    at = rng.nextInt ((int) bytes.getSize());
                data[at] = juce::CharacterFunctions::isDigit (data[at]) ? char ('0' + (data[at] - '0' + 1 + rng.nextInt (8)) % 10)
                                                                        : char (data[at] ^ (1 + rng.nextInt (255)));
                return "changed byte " + juce::String (at) + " of " + what;
            }
            case 1:
            {
                // A renamed entry or file: the sound's name changes.
                auto& items = zips.begin()->second;
                if (rng.nextBool())
                {
                    auto& item = items[(size_t) rng.nextInt ((int) items.size())];
                    what = item.name;
                    item.name = item.name.upToLastOccurrenceOf (".", false, false) + " " + juce::String (rng.nextInt (9))
                                + item.name.fromLastOccurrenceOf (".", true, false);
                    return "renamed entry " + what + " to " + item.name;
                }
                auto node = loose.extract (std::next (loose.begin(), rng.nextInt ((int) loose.size())));
                what = node.key();
                node.key() = what.upToLastOccurrenceOf ("/", true, false) + "Renamed " + juce::String (rng.nextInt (9))
                             + what.fromLastOccurrenceOf (".", true, false);
                const auto to = node.key();
                loose.insert (std::move (node));
                return "renamed " + what + " to " + to;
            }
            case 2:
            {
                // A table installed, replaced or removed.
                const juce::String path = rng.nextBool() ? "Mine/Glass.wav" : "S2 Tables/Default Shapes.wav";
                if (tables.count (path) != 0 && rng.nextBool())
                {
                    tables.erase (path);
                    return "removed table " + path;
                }
                tables[path] = rng.nextInt (3);
                return "installed table " + path + " of shape " + juce::String (tables[path]);
            }
            case 3:
            {
                // Another archive around the same entry: moved to another zip, or the zip rebuilt
                // with its entries in another order and packed otherwise.
                auto& items = zips.begin()->second;
                if (items.size() > 1 && rng.nextBool())
                {
                    const auto at = (size_t) rng.nextInt ((int) items.size());
                    const auto to = rng.nextBool() ? juce::String ("More.zip") : juce::String ("Pads.zip");
                    what = items[at].name;
                    zips[to].push_back (items[at]);
                    items.erase (items.begin() + (long) at);
                    return "moved " + what + " into " + to;
                }
                std::reverse (items.begin(), items.end());
                for (auto& item : items)
                    item.compressionLevel = rng.nextBool() ? 0 : 9;
                return "rebuilt " + zips.begin()->first;
            }
            default:
            {
                // An added readme.
                auto& items = std::next (zips.begin(), rng.nextInt ((int) zips.size()))->second;
                items.push_back ({ "readme " + juce::String (rng.nextInt (1000)) + ".txt",
                                   importfixture::bytesOf ("Thank you for downloading " + juce::String (rng.nextInt()) + "!") });
                return "added a readme";
            }
        }
    }
};

struct ReimportShortcut : ::testing::Test
{
    juce::TemporaryFile scratch;
    juce::File in, out;
    CorvelleAudioProcessor processor;
    bool rendered = false;

    void SetUp() override
    {
        in = scratch.getFile().getChildFile ("Library");
        out = scratch.getFile().getChildFile ("out");
    }
    void TearDown() override
    {
        importkit::pumpMessages();
        scratch.getFile().deleteRecursively();
        tableFolder().deleteRecursively();
        PresetImport::srClearTableCache();
    }

    Summary run (const juce::File& into, Marks marks = Marks::skipMarked)
    {
        rendered = false;
        return processor.importPresets ({ in }, [this] (float, const juce::String& text)
        {
            rendered = rendered || text == "loudness";
            return true;
        }, into, marks);
    }

    // Every imported preset as its folder and its document without the source mark (what a
    // musician gets, whatever its number), with its file's path to name it.
    static std::map<juce::String, juce::String> sounds (const juce::File& root)
    {
        std::map<juce::String, juce::String> result;
        const auto imported = root.getChildFile ("Imported");
        for (const auto& f : imported.findChildFiles (juce::File::findFiles, true, "*.preset", juce::File::FollowSymlinks::no))
        {
            auto xml = juce::parseXML (f);
            if (xml == nullptr)
            {
                ADD_FAILURE() << "unreadable " << f.getFullPathName();
                continue;
            }
            xml->removeAttribute (PresetImport::importSourceAttribute);
            result.emplace (f.getParentDirectory().getRelativePathFrom (imported) + "\n" + xml->toString(), f.getRelativePathFrom (imported));
        }
        return result;
    }
};
} // namespace

TEST_F (ReimportShortcut, AReimportAfterRandomChangesHoldsWhatTheWholeImportWrites)
{
    for (const juce::int64 seed : { 1, 2, 3, 4, 5 })
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        juce::Random rng (seed);
        auto library = Library::start();
        library.writeTo (in);
        out.deleteRecursively();
        const auto first = run (out);
        ASSERT_GT (first.presetsImported, 5);
        ASSERT_EQ (first.duplicates, 1);

        for (int round = 0; round < 3; ++round)
        {
            juce::StringArray changes;
            for (int n = 1 + rng.nextInt (2); --n >= 0;)
                changes.add (library.change (rng));
            SCOPED_TRACE (changes.joinIntoString ("; "));
            library.writeTo (in);

            const auto before = sounds (out);
            const auto second = run (out);
            const auto fresh = scratch.getFile().getChildFile ("fresh");
            fresh.deleteRecursively();
            const auto whole = run (fresh, Marks::renderAll);

            // Every sound of the whole import is in the re-imported folder, and nothing else was added.
            const auto reimported = sounds (out);
            const auto expected = sounds (fresh);
            for (const auto& [sound, path] : expected)
                EXPECT_EQ (reimported.count (sound), 1u) << "the whole import's " << path << " is not in the re-imported folder";
            for (const auto& [sound, path] : reimported)
            {
                if (before.count (sound) == 0)
                {
                    EXPECT_EQ (expected.count (sound), 1u) << "the re-import alone wrote " << path;
                }
            }
            EXPECT_EQ (second.presetsImported + second.alreadyImported, whole.presetsImported);
            EXPECT_EQ (second.duplicates, whole.duplicates);
            EXPECT_EQ (second.placeholders, whole.placeholders);
            EXPECT_EQ (second.filesFailed, whole.filesFailed);
            EXPECT_EQ (second.leftOutCount, whole.leftOutCount);

            // The sounds found identical carry their new marks: the next re-import is a shortcut again.
            const auto third = run (out);
            EXPECT_FALSE (rendered) << "the third import rendered again";
            EXPECT_EQ (third.presetsImported, 0);
            EXPECT_EQ (third.alreadyImported, whole.presetsImported);
            EXPECT_EQ (third.duplicates, whole.duplicates);
        }
    }
}

// Presets of an older build carry marks of another translation, or none: their sounds are rendered
// again and found identical, nothing is written beside them, and they take the new marks.
TEST_F (ReimportShortcut, PresetsOfAnOlderBuildTakeTheNewMarksWithoutCopies)
{
    Library::start().writeTo (in);
    const auto first = run (out);
    ASSERT_GT (first.presetsImported, 5);
    auto files = out.findChildFiles (juce::File::findFiles, true, "*.preset");
    for (int i = 0; i < files.size(); ++i)
    {
        auto xml = juce::parseXML (files[i]);
        ASSERT_NE (xml, nullptr);
        if (i % 2 == 0)
            xml->setAttribute (PresetImport::importSourceAttribute, "0123456789abcdef");
        else
            xml->removeAttribute (PresetImport::importSourceAttribute);
        ASSERT_TRUE (files[i].replaceWithText (xml->toString()));
    }

    const auto second = run (out);
    EXPECT_TRUE (rendered);
    EXPECT_EQ (second.presetsImported, 0);
    EXPECT_EQ (second.alreadyImported, first.presetsImported);
    EXPECT_EQ (out.findChildFiles (juce::File::findFiles, true, "*").size(), files.size()) << "no copies, no temporaries";
    for (const auto& f : files)
    {
        const auto mark = juce::parseXML (f)->getStringAttribute (PresetImport::importSourceAttribute);
        EXPECT_EQ (mark.length(), 16) << f.getFileName();
        EXPECT_NE (mark, "0123456789abcdef") << f.getFileName();
    }

    const auto third = run (out);
    EXPECT_FALSE (rendered);
    EXPECT_EQ (third.alreadyImported, first.presetsImported);
}
