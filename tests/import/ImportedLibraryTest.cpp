// A library as a user brings it: Diva, Serum 2 and Spire files, loose, in a bank and in a zip, with
// names that arrive as JSON escapes, broken halves and control characters. Every preset the import
// writes loads in the plug-in under a valid name, and a second import of the same library knows
// every sound before it renders it: it writes nothing and counts each as already imported.
#include "ImportTestKit.h"
#include "common/FuzzSeeds.h"
#include "import/ImportFixtures.h"
#include "import/ImportedSources.h"
#include "import/SerumFixtures.h"
#include "import/SpireFixtures.h"
#include "processor/UntrustedXml.h"

#include <gtest/gtest.h>

#include <map>

using Summary = CorvelleAudioProcessor::ImportSummary;

namespace
{
// The four bytes are one character above U+FFFF, so a JSON escape must write it as two UTF-16
// halves: 0x10000 + (0xd83c - 0xd800) * 0x400 + (0xdf0a - 0xdc00) = 0x1f30a.
const juce::String wave = juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8c\x8a")); // U+1F30A
// U+FFFD, which the expected names below hold once for each surrogate half that has no partner.
const juce::String replacement = juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));

bool validUtf8 (const juce::String& s)
{
    // The pointer refers to memory held by s, so it is used while s is alive. strlen makes the
    // check cover the bytes up to the terminating zero.
    const char* bytes = s.toRawUTF8();
    return Corvelle::isValidUtf8 (bytes, std::strlen (bytes));
}

bool hasControlCharacter (const juce::String& s)
{
    // The pointer steps by whole characters, not bytes, so the bytes of a multi-byte character are
    // not compared one by one.
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return true;
    return false;
}

// A character reference to a UTF-16 surrogate ("&#55356;"), which no loader takes.
bool refersToSurrogate (const juce::String& text)
{
    // The search resumes two characters on, just past the "&#" already seen, so the loop moves
    // forward even when no digits follow.
    for (int at = text.indexOf ("&#"); at >= 0; at = text.indexOf (at + 2, "&#"))
    {
        // Decimal references are the ones recognised: "&#55356;" gives 55356 = 0xd83c, a
        // surrogate, while "&#127754;" gives 0x1f30a and passes. A hexadecimal "&#x..." yields no
        // digits and is skipped.
        const auto digits = text.substring (at + 2).initialSectionContainingOnly ("0123456789");
        if (digits.isNotEmpty() && digits.getIntValue() >= 0xd800 && digits.getIntValue() <= 0xdfff)
            return true;
    }
    return false;
}

// Builds a Serum preset around metadata passed on as raw JSON text, so a caller decides which
// escapes the importer has to decode. Callers vary the attack to make the sounds differ; otherwise
// two files could count as repeats.
juce::MemoryBlock serumNamed (const juce::String& metadata, double attack = 0.01)
{
    const auto sound = tw::test::serumSound ({ { "Env1", tw::test::serumModule ({ { "kParamAttack", attack } }) } });
    const auto bytes = tw::test::serumFile (tw::test::cbor (sound), metadata);
    const juce::MemoryBlock block (bytes.data(), bytes.size());
    importfixture::seedImportData ("named.SerumPreset", block);
    return block;
}

// Each test gets its own processor and scratch folder. A test fills the library with put, imports
// with run, then looks at the summary, at presets and at snapshot. The processor outlives
// TearDown, so messages pumped there still find it.
struct ImportedLibrary : ::testing::Test
{
    juce::TemporaryFile scratch;
    juce::File in, out;
    CorvelleAudioProcessor processor;
    bool rendered = false; // the last run measured loudness: it rendered sounds

    void SetUp() override
    {
        in = scratch.getFile().getChildFile ("Library");
        // The output lies beside the library, not inside it, so a second run over the library does
        // not walk the presets the first one wrote. It is only named here, not created.
        out = scratch.getFile().getChildFile ("out");
        ASSERT_TRUE (in.createDirectory());
    }
    void TearDown() override
    {
        // Messages left by the import are handled before the files go, while the processor still
        // exists.
        importkit::pumpMessages();
        scratch.getFile().deleteRecursively();
    }

    // Writes one library file, replacing any earlier one and creating its folders. A failed ASSERT
    // in here leaves put alone and marks the test failed; the calling test carries on.
    void put (const juce::String& relativePath, const juce::MemoryBlock& bytes)
    {
        const auto f = in.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        // Written in place: a temporary beside a 245-byte name would pass the name limit, and
        // writing no bytes would delete the file.
        ASSERT_TRUE (f.deleteFile() && f.create());
        ASSERT_TRUE (bytes.isEmpty() || f.appendData (bytes.getData(), bytes.getSize()));
    }
    void put (const juce::String& relativePath, const juce::String& text) { put (relativePath, importfixture::bytesOf (text)); }

    Summary run (const juce::File& what)
    {
        // Cleared before each run so that the flag speaks for this run alone; a second import
        // would otherwise inherit the first one's value.
        rendered = false;
        return processor.importPresets ({ what }, [this] (float, const juce::String& text)
        {
            // The progress text "loudness" is the sign that sounds are being measured. The flag
            // stays set once seen, and the callback returns true each time so that the run is not
            // cancelled.
            rendered = rendered || text == "loudness";
            return true;
        }, out);
    }

    juce::Array<juce::File> presets() const
    {
        // The order in which a folder search returns files depends on the system, so the list is
        // sorted to make it repeatable.
        auto files = out.findChildFiles (juce::File::findFiles, true, "*.preset", juce::File::FollowSymlinks::no);
        files.sort();
        return files;
    }

    // Every file under the output folder with its size and time: a run that writes nothing leaves it as it was.
    std::map<juce::String, std::pair<juce::int64, juce::int64>> snapshot() const
    {
        std::map<juce::String, std::pair<juce::int64, juce::int64>> files;
        // Folders are listed as well as files, so even a new empty folder would show up as a
        // difference. The time catches a file rewritten with the same size.
        for (const auto& f : out.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            files[f.getRelativePathFrom (out)] = { f.getSize(), f.getLastModificationTime().toMilliseconds() };
        return files;
    }

    void mixedLibrary()
    {
        using importfixture::divaPreset;
        for (int model = 0; model < 3; ++model)
            put ("Diva/Model " + juce::String (model) + ".h2p", divaPreset (model, model, model));
        // Puts the control character U+0001 inside a file name. A Diva preset takes its name from
        // the file, and the test expects "Ctl Name", with a space in its place.
        put ("Diva/Ctl" + juce::String::charToString (1) + "Name.h2p", divaPreset (3, 3, 3));

        put ("Serum/wave.SerumPreset", serumNamed ("{\"presetName\": \"\\ud83c\\udf0a Wave\"}", 0.01));
        // A high surrogate with no low one after it. The expected name has one replacement
        // character there.
        put ("Serum/half.SerumPreset", serumNamed ("{\"presetName\": \"Lone \\ud83c Half\"}", 0.02));
        // The low half comes before the high one, so the two do not form a pair and two
        // replacement characters are expected.
        put ("Serum/backwards.SerumPreset", serumNamed ("{\"presetName\": \"Pair \\udf0a\\ud83c Backwards\"}", 0.03));
        // The doubled backslashes leave JSON escapes in the file. Bell, tab and newline each turn
        // into a space, which is why the expected "Bell  Tab Line" has two spaces after "Bell".
        put ("Serum/bell.SerumPreset", serumNamed ("{\"presetName\": \"Bell\\u0007\\tTab\\nLine\"}", 0.04));
        // The same kind of character as in the wave name, but as plain UTF-8 bytes instead of an
        // escape, so both ways into the name are covered.
        put ("Serum/raw.SerumPreset", serumNamed (juce::String::fromUTF8 ("{\"presetName\": \"\xf0\x9f\x94\xa5 Fire\"}"), 0.05));

        using tw::test::spirePlainSound;
        put ("Spire/Studio.sbf", tw::test::toBlock (tw::test::spireBank (
                                     { tw::test::spireRecord ("Init", spirePlainSound(), 0),
                                       tw::test::spireRecord ("Warm Pad", spirePlainSound ({ { "env1_att", 0.3f } }), 0),
                                       tw::test::spireRecord ("Bass", spirePlainSound ({ { "osc1_oct", 0.375f } }), 0) })));
        put ("Spire/Echo.spf2", tw::test::spireJson (spirePlainSound ({ { "del_wet", 0.3f } })));

        // Repeats the two name problems inside an archive: a control character in an entry's name,
        // and a surrogate pair in metadata, this time with capital hex digits.
        put ("Pack.zip", importfixture::zip ({ { "Zip" + juce::String::charToString (2) + "Lead.h2p", importfixture::bytesOf (divaPreset (4, 4, 4)) },
                                               { "Escaped.SerumPreset", serumNamed ("{\"presetName\": \"Zip \\uD83C\\uDF0A\"}", 0.06) } }));
    }
};
} // namespace

TEST_F (ImportedLibrary, EveryWrittenPresetLoadsUnderAValidNameAndASecondImportWritesNothing)
{
    mixedLibrary();
    const auto first = run (in);
    EXPECT_EQ (first.filesFailed, 0) << first.failures.joinIntoString ("\n");
    EXPECT_EQ (first.presetsFailed, 0) << first.failures.joinIntoString ("\n");
    // Fifteen sounds are offered: 4 Diva, 5 Serum, 3 in the Spire bank, 1 loose Spire and 2 in the
    // zip. The bank's "Init" is a placeholder name, which leaves 14.
    EXPECT_EQ (first.presetsImported, 14);
    // Shows that the flag does get set when sounds are rendered; without this, the check that it
    // stays false in the second run would prove nothing.
    EXPECT_TRUE (rendered);

    const auto files = presets();
    ASSERT_EQ (files.size(), first.presetsImported);
    juce::StringArray names;
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_TRUE (validUtf8 (file.getFullPathName()));
        EXPECT_FALSE (hasControlCharacter (file.getFileName()));
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        ASSERT_TRUE (processor.loadPresetFromFile (file));
        const auto name = processor.getCurrentPresetName();
        EXPECT_EQ (name, xml->getStringAttribute ("presetName"));
        EXPECT_TRUE (validUtf8 (name));
        EXPECT_FALSE (hasControlCharacter (name));
        EXPECT_TRUE (validUtf8 (xml->getStringAttribute ("importNote")));
        // Looks at the raw text of the file, because a character reference is no longer visible as
        // such once the XML has been parsed.
        EXPECT_FALSE (refersToSurrogate (file.loadFileAsString()));
        names.add (name);
    }
    for (const auto& expected : { wave + " Wave", "Lone " + replacement + " Half", "Pair " + replacement + replacement + " Backwards",
                                  juce::String ("Bell  Tab Line"), juce::String::fromUTF8 ("\xf0\x9f\x94\xa5 Fire"), "Zip " + wave,
                                  juce::String ("Ctl Name"), juce::String ("Zip Lead"), juce::String ("Warm Pad") })
        EXPECT_TRUE (names.contains (expected)) << expected << " in\n" << names.joinIntoString ("\n");
    // The path is built from the synth, the source's folder as bank, and the preset's own name:
    // the source file was called wave.SerumPreset, but the written one is named after its
    // metadata.
    EXPECT_TRUE (out.getChildFile ("Imported/Serum 2/Serum/" + wave + " Wave.preset").existsAsFile());

    // Taken after the presets were loaded, so that the comparison at the end covers the second
    // import alone.
    const auto before = snapshot();
    const auto second = run (in);
    EXPECT_EQ (second.presetsImported, 0);
    EXPECT_EQ (second.alreadyImported, first.presetsImported);
    // Repeats and placeholders keep their own counts in the second run and do not move over to
    // alreadyImported.
    EXPECT_EQ (second.duplicates, first.duplicates);
    EXPECT_EQ (second.placeholders, first.placeholders);
    EXPECT_FALSE (rendered) << "every sound was recognised before it was measured";
    EXPECT_EQ (snapshot(), before);
}

TEST_F (ImportedLibrary, AChangedSourceIsImportedAgainAndADeletedPresetWrittenAgain)
{
    using importfixture::divaPreset;
    // The letter selects the model, 'A' - 'A' = 0 up to 'C' - 'A' = 2, so the three sounds differ.
    for (const auto* name : { "A", "B", "C" })
        put (juce::String (name) + ".h2p", divaPreset (name[0] - 'A', 0, 0));
    ASSERT_EQ (run (in).presetsImported, 3);
    // The files lie directly in the library folder, so its name, "Library", becomes the bank.
    const auto bank = out.getChildFile ("Imported/Diva/Library");

    // The same bytes with a new time are the same file.
    in.getChildFile ("C.h2p").setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1));
    // Same name and bank, but the third file's worth of difference is in the bytes: (1, 2, 0)
    // replaces (1, 0, 0), so the source no longer matches its mark and is imported as new.
    put ("B.h2p", divaPreset (1, 2, 0));
    const auto changed = run (in);
    EXPECT_EQ (changed.presetsImported, 1);
    EXPECT_EQ (changed.alreadyImported, 2);
    EXPECT_TRUE (bank.getChildFile ("B 2.preset").existsAsFile()) << "a different sound beside the old one";

    // What was imported is known from marks inside the written presets. Deleting A.preset removes
    // its mark too, so the next run writes A again, while the changed B and C are still
    // recognised.
    ASSERT_TRUE (bank.getChildFile ("A.preset").deleteFile());
    const auto deleted = run (in);
    EXPECT_EQ (deleted.presetsImported, 1);
    EXPECT_EQ (deleted.alreadyImported, 2);
    EXPECT_TRUE (bank.getChildFile ("A.preset").existsAsFile());
    // A, B, "B 2" and C: the older B was kept when its source changed.
    EXPECT_EQ (presets().size(), 4);
}

TEST_F (ImportedLibrary, ASecondImportOfAZipWritesNothingAndRepeatsStayRepeats)
{
    using importfixture::divaPreset;
    std::vector<importfixture::ZipItem> items;
    // The three remainders together differ for each i here: 0 gives (0, 0, 0) and 5 gives (0, 2,
    // 1), the same model but another sound. The one repeat is the entry added after the loop.
    for (int i = 0; i < 6; ++i)
        items.push_back ({ "Sound " + juce::String (i) + ".h2p", importfixture::bytesOf (divaPreset (i % 5, i % 3, i % 4)) });
    items.push_back ({ "Sound 0.h2p", importfixture::bytesOf (divaPreset (0, 0, 0)) }); // a repeat within the zip
    put ("Pack.zip", importfixture::zip (items));

    const auto first = run (in.getChildFile ("Pack.zip"));
    EXPECT_EQ (first.presetsImported, 6);
    EXPECT_EQ (first.duplicates, 1);
    const auto before = snapshot();

    const auto second = run (in.getChildFile ("Pack.zip"));
    EXPECT_EQ (second.presetsImported, 0);
    EXPECT_EQ (second.alreadyImported, 6);
    // The repeated entry counts as a duplicate again, not as a seventh preset already imported.
    EXPECT_EQ (second.duplicates, 1);
    EXPECT_FALSE (rendered);
    EXPECT_EQ (snapshot(), before);
}

TEST (ImportedSources, MarksAreReadFromEveryPresetInTheTreeAndNothingElse)
{
    using namespace PresetImport;
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    const auto key = sourceFileKey ("Pad.h2p", "Bank", importfixture::bytesOf ("#AM=Diva"));
    // The text is 21 characters long, so 400 copies put 8400 characters ahead of the importSource
    // attribute that follows it.
    const auto longNote = juce::String::repeatedString ("filter approximated; ", 400); // past the first block read
    // Each mark carries a different index, so a failing check below tells which file was wrongly
    // read or missed.
    const struct
    {
        const char* path;
        juce::String text;
    } files[] = {
        { "Diva/Bank/Pad.preset", "<?xml version=\"1.0\"?>\n<PARAMETERS presetName=\"Pad\" importSource=\"" + sourceMark (key, 0) + "\"/>" },
        { "Diva/Bank/Long.preset", "<PARAMETERS presetName=\"Long\"\r\n  importNote=\"" + longNote + "\" importSource=\"" + sourceMark (key, 1) + "\"/>" },
        { "Other.txt", "<PARAMETERS importSource=\"" + sourceMark (key, 2) + "\"/>" },              // not a preset
        { "Child.preset", "<PARAMETERS><PARAM importSource=\"" + sourceMark (key, 3) + "\"/></PARAMETERS>" }, // not the root's
        { "Short.preset", "<PARAMETERS importSource=\"0123\"/>" },
    };
    for (const auto& f : files)
    {
        const auto file = folder.getChildFile (f.path);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (f.text));
        tw::test::saveSeed ("ImportedSourcesFuzzer", f.text);
    }

    ImportedSources sources;
    sources.collect (folder);
    // The total also rules out the "0123" of Short.preset, which the contains checks below do not
    // ask about.
    EXPECT_EQ (sources.size(), 2u);
    EXPECT_TRUE (sources.contains (sourceMark (key, 0)));
    EXPECT_TRUE (sources.contains (sourceMark (key, 1)));
    // Marks 2 and 3 are on disk, but in a text file and on a child element. Mark 4 was not written
    // at all.
    for (int index : { 2, 3, 4 })
        EXPECT_FALSE (sources.contains (sourceMark (key, index))) << index;

    // Any change of name, bank or bytes makes another file.
    const auto bytes = importfixture::bytesOf ("#AM=Diva");
    // The last case moves a letter from bank to name: "Pad.h2pB" + "ank" joins to the same text as
    // "Pad.h2p" + "Bank", so the key has to keep the border between the two.
    for (const auto other : { sourceFileKey ("Pad2.h2p", "Bank", bytes), sourceFileKey ("Pad.h2p", "Bank2", bytes),
                              sourceFileKey ("Pad.h2p", "Bank", importfixture::bytesOf ("#AM=Divb")),
                              sourceFileKey ("Pad.h2pB", "ank", bytes) })
        EXPECT_NE (other, key);
}

// A generated library of every kind a user brings: loose presets, zips with placeholders, an entry
// over the size limit and a damaged one, escaped and long clashing names, repeats, broken files.
// Every preset offered is written or counted under its reason, in the first run and the second.
TEST_F (ImportedLibrary, EveryOfferedPresetIsWrittenOrCountedWithItsReason)
{
    using importfixture::bytesOf;
    using importfixture::zip;
    // Writes i as digits in base 5, so different i give different sounds: 137 gives models 2 and 2
    // and Freq 35. The attack separates the groups below, which reuse the same i, so they are not
    // taken for repeats of each other.
    const auto diva = [] (int i, int attack)
    {
        return bytesOf (importfixture::divaText ("#cm=OSC\nModel=" + juce::String (i % 5) + "\nVol1=80\nVol2=60\n#cm=VCF1\nModel="
                                                 + juce::String ((i / 5) % 5) + "\nFreq=" + juce::String (30 + i / 25)
                                                 + "\nRes=20\n#cm=ENV1\nAtk=" + juce::String (attack) + "\nDec=40\nSus=80\nRel=30\n"));
    };
    // offered counts every preset put into the library. inFailedFiles counts those in files that
    // fail as a whole, which show up in filesFailed and in none of the summary's preset counts.
    int offered = 0, inFailedFiles = 0;
    constexpr int loose = 150;
    for (int i = 0; i < loose; ++i, ++offered)
        put ("Diva/Preset " + juce::String (i) + ".h2p", diva (i, 5));

    std::vector<importfixture::ZipItem> holders;
    for (int i = 0; i < 20; ++i)
        holders.push_back ({ "Holders/Sound " + juce::String (i) + ".h2p", diva (i, 50) });
    // All three hold the same sound, yet they are expected as three placeholders and no
    // duplicates: the name decides first.
    for (const auto* name : { "Init", "-------", "Thanks!" })
        holders.push_back ({ "Holders/" + juce::String (name) + ".h2p", diva (7, 60) });
    holders.push_back ({ "Holders/readme.txt", bytesOf ("not a preset") });
    put ("Zips/Placeholders.zip", zip (holders));
    // Twenty sounds and three placeholders; the readme is no preset and is not counted.
    offered += 23;

    std::vector<importfixture::ZipItem> sized { { "Big/Huge.h2p", diva (0, 70) } };
    for (int i = 0; i < 10; ++i)
        sized.push_back ({ "Big/Big " + juce::String (i) + ".h2p", diva (i, 71) });
    auto oversize = zip (sized);
    // Only the declared size of entry 0 is changed to 70 MB; its data stays small. The other ten
    // entries must still be imported.
    importfixture::declareSize (oversize, 0, 70u << 20);
    put ("Zips/Oversize.zip", oversize);
    offered += 11;

    std::vector<importfixture::ZipItem> tens;
    for (int i = 0; i < 10; ++i)
        tens.push_back ({ "Dmg/Dmg " + juce::String (i) + ".h2p", diva (i, 72) });
    auto damaged = zip (tens);
    // Damages the entry at index 3, "Dmg 3.h2p", which is then left out by name while the other
    // nine are imported.
    importfixture::damageEntry (damaged, 3, -4);
    put ("Zips/Damaged.zip", damaged);
    offered += 10;
    const auto whole = zip (tens);
    // A zip keeps its directory at the end, so half of the bytes leaves an archive that cannot be
    // listed. All ten presets go down with the file, and none counts as a repeat of those in
    // Damaged.zip.
    put ("Zips/Truncated.zip", juce::MemoryBlock (whole.getData(), whole.getSize() / 2));
    offered += 10;
    inFailedFiles += 10;

    for (int i = 0; i < 3; ++i, ++offered)
        put ("Serum/wave" + juce::String (i) + ".SerumPreset",
             serumNamed ("{\"presetName\": \"\\ud83c\\udf0a Wave " + juce::String (i) + "\"}", 0.01 + 0.01 * i));
    put ("Serum/half.SerumPreset", serumNamed ("{\"presetName\": \"Lone \\ud83c Half\"}", 0.2));
    ++offered;

    const auto serum = serumNamed ("{\"presetName\": \"Cut Short\"}", 0.3);
    const struct
    {
        const char* path;
        juce::MemoryBlock bytes;
    } broken[] = { { "Broken/garbage.h2p", bytesOf ("\x01\x02 no preset here") },
                   { "Broken/empty.h2p", bytesOf ("") },
                   { "Broken/cut.SerumPreset", juce::MemoryBlock (serum.getData(), serum.getSize() - 7) },
                   { "Broken/notzip.zip", bytesOf ("PK\x03\x04 this is no archive at all") } };
    for (const auto& b : broken)
    {
        put (b.path, b.bytes);
        ++offered;
        ++inFailedFiles;
    }

    // Names of 80 CJK characters that all cut to the same file name.
    juce::String cjk;
    // The remainder is taken before the addition: k = 79 gives 2923 % 2000 = 923, so U+519B. Each
    // character takes 3 bytes in UTF-8, so 80 of them, a letter and ".h2p" make 245 bytes.
    for (int k = 0; k < 80; ++k)
        cjk += juce::String::charToString ((juce::juce_wchar) (0x4e00 + 37 * k % 2000));
    // The names differ only in the last letter, which the cut removes, so the three presets
    // compete for one file name.
    for (int k = 0; k < 3; ++k, ++offered)
        put ("Long/" + cjk + juce::String::charToString ((juce::juce_wchar) ('A' + k)) + ".h2p", diva (k, 80));

    // The same sounds under the same names once more.
    for (int i = 0; i < 2; ++i, ++offered)
        put ("Repeats/Preset " + juce::String (i) + ".h2p", diva (i, 5));

    // Holds for both runs: between them, presets only move from presetsImported to
    // alreadyImported, and the other counts stay the same.
    const auto account = [&] (const Summary& s)
    {
        // In the first run 196 imported + 2 left out + 2 duplicates + 3 placeholders + 14 in
        // failed files = 217 offered.
        EXPECT_EQ (s.presetsImported + s.presetsFailed + s.leftOutCount + s.duplicates + s.placeholders + s.alreadyImported
                       + inFailedFiles,
                   offered);
        // Truncated.zip and the four files under Broken.
        EXPECT_EQ (s.filesFailed, 5) << s.failures.joinIntoString ("\n");
        EXPECT_EQ (s.failures.size(), 5);
        EXPECT_EQ (s.placeholders, 3);
        EXPECT_EQ (s.duplicates, 2);
        // The comparison depends on order: Damaged.zip is expected before Oversize.zip. The 70 MB
        // is the declared size, not that of the data.
        EXPECT_EQ (s.leftOut, juce::StringArray ({ "Damaged.zip/Dmg/Dmg 3.h2p: cannot unpack (damaged, or packed in an unsupported way)",
                                                   "Oversize.zip/Big/Huge.h2p: file too large (70 MB)" }))
            << s.leftOut.joinIntoString ("\n");
        EXPECT_EQ (s.leftOutCount, 2);
        EXPECT_EQ (s.presetsFailed, 0);
    };
    const auto first = run (in);
    account (first);
    // In order: the loose Diva files, Placeholders.zip, Oversize.zip without its huge entry,
    // Damaged.zip without its damaged one, the Serum files and the long names.
    EXPECT_EQ (first.presetsImported, loose + 20 + 10 + 9 + 4 + 3);
    EXPECT_EQ (presets().size(), first.presetsImported);
    // The first keeps the bare cut name, and the next two get " 2" and " 3", so a clash of names
    // does not overwrite an earlier preset.
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE (out.getChildFile ("Imported/Diva/Long/" + cjk + (k == 0 ? juce::String() : " " + juce::String (k + 1)) + ".preset")
                         .existsAsFile()) << k;

    const auto second = run (in);
    account (second);
    EXPECT_EQ (second.presetsImported, 0);
    EXPECT_EQ (second.alreadyImported, first.presetsImported);
    EXPECT_FALSE (rendered);
}
