// The preset files an import writes: safe names inside the import folder, numbered names beside a
// different preset, nothing for an identical one, documents the plug-in loads, no partial files.
#include "common/FileSizeLimit.h"
#include "common/FuzzSeeds.h"
#include "ImportTestKit.h"
#include "import/ImportPresetFile.h"
#include "library/PresetLibrary.h"
#include "library/StagedFile.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>


using namespace PresetImport;

namespace
{
struct PresetFiles : ::testing::Test
{
    juce::TemporaryFile folder;
    juce::File imported;
    CorvelleAudioProcessor processor;
    ImportRunContext context;

    void SetUp() override
    {
        folder.getFile().createDirectory();
        imported = folder.getFile().getChildFile ("Imported");
        context = ImportRunContext::from (processor, processor.apvts.state.getType().toString());
    }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    Job job (const juce::String& name, float cutoff = 1000.0f, const juce::String& bank = "X")
    {
        Job j;
        j.patch.name = name;
        j.patch.source = "Spire";
        j.patch.bank = bank;
        for (const auto& p : context.params)
            j.values[p.id] = p.defaultValue;
        j.values["filter_cutoff"] = cutoff;
        return j;
    }

    PresetWrite write (const Job& j, juce::File& file)
    {
        juce::String reason;
        KnownPresetFiles known; // each write as a run of its own
        return writeImportedPreset (j, imported, context, known, file, reason);
    }

    juce::StringArray filesIn (const juce::String& bank = "X") const
    {
        juce::StringArray names;
        for (const auto& f : imported.getChildFile ("Spire").getChildFile (bank).findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
};
} // namespace

TEST (SafeFileName, NamesBecomeOneSafeFileName)
{
    const juce::String smiley = juce::String::charToString ((juce::juce_wchar) 0x1F600);
    juce::String eighty, hundred;
    for (int i = 0; i < 80; ++i)
        eighty += smiley;
    for (int i = 0; i < 100; ++i)
        hundred += juce::String (i % 10);

    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "a/b:c", "abc" },     { "", "Untitled" },        { "  ", "Untitled" },     { "/:\\*?", "Untitled" },
        { ".", "Untitled" },    { "..", "Untitled" },      { "...", "Untitled" },    { ".hidden", "hidden" },
        { "..x", "x" },         { " Pad ", "Pad" },        { "a.b", "a.b" },         { hundred, hundred.substring (0, 80) },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (safeFileName (name), expected) << name;

    const auto capped = safeFileName (eighty);
    EXPECT_LE (capped.getNumBytesAsUTF8(), 240u);
    EXPECT_EQ (capped.length(), 60);
    EXPECT_TRUE (eighty.startsWith (capped));
}

TEST_F (PresetFiles, NamesAreSafeAndStayInsideTheImportFolder)
{
    juce::File file;
    ASSERT_EQ (write (job ("a/b:c"), file), PresetWrite::written);
    EXPECT_EQ (file, imported.getChildFile ("Spire/X/abc.preset"));
    ASSERT_EQ (write (job (""), file), PresetWrite::written);
    EXPECT_EQ (file.getFileName(), "Untitled.preset");
    ASSERT_EQ (write (job (juce::String::repeatedString ("n", 100)), file), PresetWrite::written);
    EXPECT_EQ (file.getFileNameWithoutExtension().length(), 80);

    // A bank named ".." cannot climb out of the source folder.
    ASSERT_EQ (write (job ("Pad", 1000.0f, ".."), file), PresetWrite::written);
    EXPECT_TRUE (file.isAChildOf (imported.getChildFile ("Spire"))) << file.getFullPathName();
    EXPECT_FALSE (folder.getFile().getChildFile ("Imported/Pad.preset").exists());
}

TEST_F (PresetFiles, RepeatsAreRecognisedAndDifferentSoundsNumbered)
{
    juce::File file;
    EXPECT_EQ (write (job ("Pad", 1000.0f), file), PresetWrite::written);
    EXPECT_EQ (write (job ("Pad", 1000.0f), file), PresetWrite::identical);
    EXPECT_EQ (write (job ("Pad", 2000.0f), file), PresetWrite::written);
    EXPECT_EQ (file.getFileName(), "Pad 2.preset");
    EXPECT_EQ (write (job ("Pad", 3000.0f), file), PresetWrite::written);
    EXPECT_EQ (file.getFileName(), "Pad 3.preset");
    EXPECT_EQ (write (job ("Pad", 2000.0f), file), PresetWrite::identical);

    // A file that is no XML only occupies its name.
    imported.getChildFile ("Spire/X/Lead.preset").replaceWithText ("not a preset");
    EXPECT_EQ (write (job ("Lead"), file), PresetWrite::written);
    EXPECT_EQ (file.getFileName(), "Lead 2.preset");

    EXPECT_EQ (filesIn(), juce::StringArray ({ "Lead 2.preset", "Lead.preset", "Pad 2.preset", "Pad 3.preset", "Pad.preset" }));
}

TEST_F (PresetFiles, AHostileFileUnderTheNameOnlyOccupiesIt)
{
    // What the plug-in would refuse to load is never compared: it stays as it is and the sound goes
    // beside it. The first would exhaust the stack of a parser that recurses per level; the second
    // would match through its entity.
    juce::File reference;
    ASSERT_EQ (write (job ("Pad", 1000.0f, "Reference"), reference), PresetWrite::written);
    const auto text = reference.loadFileAsString();
    const auto rootEnd = text.indexOf ("?>") + 2;
    struct Case
    {
        const char* bank;
        juce::String hostile;
    } cases[] = {
        { "Deep", "<PARAMETERS presetName=\"Pad\">" + juce::String::repeatedString ("<a>", 250000) },
        { "Entity", text.substring (0, rootEnd) + "<!DOCTYPE p [<!ENTITY n \"Pad\">]>"
                        + text.substring (rootEnd).replace ("presetName=\"Pad\"", "presetName=\"&n;\"") },
    };
    for (const auto& c : cases)
    {
        const auto hostile = imported.getChildFile ("Spire").getChildFile (c.bank).getChildFile ("Pad.preset");
        ASSERT_TRUE (hostile.getParentDirectory().createDirectory());
        ASSERT_TRUE (hostile.replaceWithText (c.hostile));
        juce::File file;
        EXPECT_EQ (write (job ("Pad", 1000.0f, c.bank), file), PresetWrite::written) << c.bank;
        EXPECT_EQ (file.getFileName(), "Pad 2.preset") << c.bank;
        EXPECT_EQ (hostile.loadFileAsString(), c.hostile) << c.bank;
        EXPECT_EQ (file.loadFileAsString(), text) << c.bank;
    }
}

TEST_F (PresetFiles, AnOlderFileWithoutDefaultsStillMatches)
{
    juce::File file;
    ASSERT_EQ (write (job ("Keys"), file), PresetWrite::written);
    auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    for (const char* id : { "fx_reverb_mod", "seq_step_16" })
        xml->removeChildElement (xml->getChildByAttribute ("id", id), true);
    ASSERT_TRUE (xml->writeTo (file));
    EXPECT_EQ (write (job ("Keys"), file), PresetWrite::identical);

    // A changed note makes it another preset.
    auto noted = job ("Keys");
    noted.patch.note = "filter approximated";
    EXPECT_EQ (write (noted, file), PresetWrite::written);
}

// Comparing and fingerprinting a document match each "PARAM" child with the parameter the
// context's order expects next, and look the id up only when that fails. Against the whole
// computation, every child's value by id in a map: over seeded random documents whose children
// are reordered, missing, repeated (the later one counts), unknown to the processor, of another
// tag case or without a value, the two judge alike, and a document fingerprints as its values in
// the context's order do.
TEST_F (PresetFiles, ComparingInTheParametersOrderGivesWhatComparingByIdGives)
{
    const auto valuesById = [] (const juce::XmlElement& preset)
    {
        std::map<juce::String, juce::String> stored;
        for (const auto* child : preset.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("PARAM") && child->hasAttribute ("id") && child->hasAttribute ("value"))
                stored[child->getStringAttribute ("id")] = child->getStringAttribute ("value");
        return stored;
    };
    const auto sameById = [&] (const juce::XmlElement& existing, const juce::XmlElement& fresh)
    {
        if (existing.getStringAttribute ("presetName") != fresh.getStringAttribute ("presetName"))
            return false;
        const auto stored = valuesById (existing);
        for (const auto* child : fresh.getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = child->getStringAttribute ("id");
            const auto it = stored.find (id);
            const auto* param = context.find (id);
            if (it == stored.end() && param == nullptr)
                return false;
            if ((it != stored.end() ? it->second : param->defaultText) != child->getStringAttribute ("value"))
                return false;
        }
        return true;
    };
    // The document's values by id, written in the context's order (each child where it is expected).
    const auto inOrder = [&] (const juce::XmlElement& preset)
    {
        auto ordered = std::make_unique<juce::XmlElement> (preset.getTagName());
        ordered->setAttribute ("presetName", preset.getStringAttribute ("presetName"));
        ordered->setAttribute ("importNote", preset.getStringAttribute ("importNote"));
        const auto stored = valuesById (preset);
        for (const auto& param : context.params)
        {
            if (const auto it = stored.find (param.id); it != stored.end())
            {
                auto* child = ordered->createNewChildElement ("PARAM");
                child->setAttribute ("id", param.id);
                child->setAttribute ("value", it->second);
            }
        }
        return ordered;
    };

    juce::Random rng (41);
    int same = 0, different = 0;
    for (int round = 0; round < 400; ++round)
    {
        auto freshJob = job ("Pad", 1000.0f + 100.0f * (float) rng.nextInt (2));
        const auto fresh = buildPresetXml (freshJob, context);
        if (rng.nextInt (8) == 0)
        {
            auto* stray = fresh->createNewChildElement ("PARAM"); // an id the processor does not have
            stray->setAttribute ("id", "retired_knob");
            stray->setAttribute ("value", "0.5");
        }
        auto existing = buildPresetXml (job ("Pad"), context);
        for (int edits = rng.nextInt (4); --edits >= 0;)
        {
            const int count = existing->getNumChildElements();
            auto* child = existing->getChildElement (rng.nextInt (count));
            switch (rng.nextInt (7))
            {
                case 0: // moved elsewhere
                    existing->removeChildElement (child, false);
                    existing->insertChildElement (child, rng.nextInt (count));
                    break;
                case 1: existing->removeChildElement (child, true); break;
                case 2: // repeated, before or after, with its own or another value
                {
                    auto* copy = new juce::XmlElement (*child);
                    if (rng.nextBool())
                        copy->setAttribute ("value", "7");
                    existing->insertChildElement (copy, rng.nextInt (count + 1));
                    break;
                }
                case 3:
                {
                    auto* stray = new juce::XmlElement ("PARAM");
                    stray->setAttribute ("id", "retired_knob");
                    stray->setAttribute ("value", rng.nextBool() ? "0.5" : "0.25");
                    existing->insertChildElement (stray, rng.nextInt (count + 1));
                    break;
                }
                case 4: child->setTagName ("param"); break;
                case 5: child->removeAttribute ("value"); break;
                default: child->setAttribute ("value", child->getStringAttribute ("value") + "1"); break;
            }
        }
        SCOPED_TRACE ("round " + juce::String (round) + ": " + existing->toString());
        const bool expected = sameById (*existing, *fresh);
        ASSERT_EQ (isSamePreset (*existing, *fresh, context), expected);
        ASSERT_EQ (presetFingerprint (*existing, context), presetFingerprint (*inOrder (*existing), context));
        if (expected)
        {
            ASSERT_EQ (presetFingerprint (*existing, context), presetFingerprint (*fresh, context));
        }
        (expected ? same : different) += 1;
    }
    EXPECT_GT (same, 60);
    EXPECT_GT (different, 60);
}

TEST_F (PresetFiles, TheDocumentLoadsInThePlugIn)
{
    auto j = job ("Warm Pad", 1234.5f);
    j.patch.note = "pitch beyond +-24 folded; filter approximated";
    j.values["master_gain"] = 0.4321f;
    j.sourceMark = "0123456789abcdef";
    juce::File file;
    ASSERT_EQ (write (j, file), PresetWrite::written);

    const auto text = file.loadFileAsString();
    tw::test::saveSeed ("ImportedSourcesFuzzer", text);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    auto xml = juce::XmlDocument::parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Warm Pad");
    EXPECT_EQ (xml->getStringAttribute ("importNote"), j.patch.note);
    EXPECT_EQ (xml->getStringAttribute ("importSource"), j.sourceMark);
    EXPECT_EQ (xml->getNumChildElements(), (int) context.params.size());
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), context.params.front().id);

    CorvelleAudioProcessor player;
    ASSERT_TRUE (player.loadPresetFromFile (file));
    EXPECT_EQ (player.getCurrentPresetName(), "Warm Pad");
    EXPECT_NEAR (player.paramValue (CorvelleAudioProcessor::AP::master_gain), 0.4321f, 1e-6f);
    EXPECT_NEAR (player.paramValue (CorvelleAudioProcessor::AP::filter_cutoff), 1234.5f, 0.01f);
    EXPECT_FALSE (player.apvts.state.hasProperty ("importSource")) << "the mark stays with the file";

    // The library's scan reads the name beside the mark.
    juce::String scannedName;
    std::array<uint8_t, 12> fingerprint {};
    uint8_t flags = 0;
    const auto raw = file.loadFileAsString();
    ASSERT_TRUE (PresetLibrary::parsePresetText (raw.toRawUTF8(), raw.getNumBytesAsUTF8(), scannedName, fingerprint, flags));
    EXPECT_EQ (scannedName, "Warm Pad");

    // Without notes there is no note attribute.
    juce::File plain;
    ASSERT_EQ (write (job ("Plain"), plain), PresetWrite::written);
    EXPECT_FALSE (juce::XmlDocument::parse (plain)->hasAttribute ("importNote"));
    EXPECT_FALSE (juce::XmlDocument::parse (plain)->hasAttribute ("importSource"));
}

TEST_F (PresetFiles, AFullDiskLeavesNoPartialFile)
{
    // Files of this process may grow to 4 KiB only: a preset (about 9 KiB) cannot be written whole.
    juce::File file;
    ASSERT_EQ (write (job ("First"), file), PresetWrite::written); // the folders exist
    juce::String reason;
    juce::File written;
    PresetWrite result;
    {
        const testkit::ScopedFileSizeLimit full (4096);
        KnownPresetFiles known;
        result = writeImportedPreset (job ("Second"), imported, context, known, written, reason);
    }

    EXPECT_EQ (result, PresetWrite::failed);
    EXPECT_TRUE (reason.contains ("cannot write")) << reason;
    EXPECT_EQ (filesIn(), juce::StringArray ({ "First.preset" })); // no truncated file, no temporary left
    auto hidden = imported.getChildFile ("Spire/X").findChildFiles (juce::File::findFiles, false, ".*");
    EXPECT_TRUE (hidden.isEmpty());
}

// Names cut to their 240-byte limit still get their numbered twins (" 2" up to " 999" fit within
// the file system's 255 bytes, and the writer's temporary file never makes them longer).
TEST_F (PresetFiles, LongNamesThatClashAreAllWritten)
{
    const auto run = [] (juce::juce_wchar first, int count)
    {
        juce::String s;
        for (int i = 0; i < count; ++i)
            s += juce::String::charToString (first + (juce::juce_wchar) i);
        return s;
    };
    const juce::String names[] = {
        run (0x6F22, 80),          // 80 CJK characters: 240 bytes
        run (0x5000, 100),         // cut to its first 80
        run (0x1F300, 60),         // 60 emoji: 240 bytes
        run (0x4E00, 79) + "ab",   // cut between characters at 240 bytes
    };
    for (size_t n = 0; n < std::size (names); ++n)
    {
        const auto bank = "Long" + juce::String ((int) n);
        const auto base = safeFileName (names[n]);
        ASSERT_LE (base.getNumBytesAsUTF8(), (size_t) 240);
        juce::StringArray expected;
        for (int k = 1; k <= 3; ++k)
        {
            juce::File file;
            ASSERT_EQ (write (job (names[n], 1000.0f * (float) k, bank), file), PresetWrite::written) << n << " " << k;
            EXPECT_EQ (file.getFileName(), base + (k == 1 ? juce::String() : " " + juce::String (k)) + ".preset");
            expected.add (file.getFileName());
        }
        expected.sort (false);
        EXPECT_EQ (filesIn (bank), expected) << n;
        juce::File again;
        EXPECT_EQ (write (job (names[n], 2000.0f, bank), again), PresetWrite::identical) << n;
    }
}

namespace
{
// Another writer that places its own file under a name in the moment between this writer's look at
// the name and its move: it strikes while the temporary file is flushed.
struct IntrudingWriter
{
    static inline std::string path, text;

    static int flush (int fd)
    {
        struct stat s {};
        if (! path.empty() && fstat (fd, &s) == 0 && S_ISREG (s.st_mode))
        {
            juce::File (path).replaceWithText (text);
            path.clear();
        }
        return fsync (fd);
    }

    IntrudingWriter (const juce::File& target, const juce::String& theirText) : previous (StagedFile::exchangeSyncCall (&flush))
    {
        path = target.getFullPathName().toStdString();
        text = theirText.toStdString();
    }
    ~IntrudingWriter()
    {
        StagedFile::exchangeSyncCall (previous);
        path.clear();
    }

    StagedFile::SyncCall previous;
};

// The tool's and the tests' test of a file holding a text.
bool holdsText (const juce::File& file, const juce::String& text)
{
    return file.getSize() == (juce::int64) text.getNumBytesAsUTF8() && file.loadFileAsString() == text;
}
} // namespace

TEST (PresetWriters, ANameTakenAfterItWasChosenIsNeverReplaced)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const juce::String ours ("ours"), theirs ("theirs");
    const auto same = [&ours] (const juce::File& f) { return holdsText (f, ours); };

    // Their different preset keeps the name; ours takes the next one.
    juce::File written;
    juce::String reason;
    PresetWrite result;
    {
        const IntrudingWriter other (folder.getChildFile ("Pad.preset"), theirs);
        result = writePresetText (folder, "Pad", ours, same, written, reason);
    }
    ASSERT_EQ (result, PresetWrite::written) << reason;
    EXPECT_EQ (written.getFileName(), "Pad 2.preset");
    EXPECT_EQ (folder.getChildFile ("Pad.preset").loadFileAsString(), theirs);
    EXPECT_EQ (written.loadFileAsString(), ours);

    // Their copy of the very same preset: ours is identical, nothing more is written.
    {
        const IntrudingWriter other (folder.getChildFile ("Lead.preset"), ours);
        result = writePresetText (folder, "Lead", ours, same, written, reason);
    }
    EXPECT_EQ (result, PresetWrite::identical);
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Lead.preset", "Pad 2.preset", "Pad.preset" })); // no temporary stays
}

// Two imports into one folder at once (two hosts, the command line and the plug-in): every preset
// either reports itself written and is on disk with its own text, or was found identical.
TEST (PresetWriters, TwoWritersOfTheSameNamesKeepEveryPresetTheyReport)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory());
    constexpr int presets = 200, names = 4; // both writers probe the end of the same four chains, up to " 100"
    struct Report
    {
        std::vector<std::pair<juce::File, juce::String>> written;
        int identical = 0, failed = 0;
    };
    Report reports[2];
    const auto writer = [&] (int w)
    {
        for (int i = 0; i < presets; ++i)
        {
            const auto text = "writer " + juce::String (w) + " preset " + juce::String (i);
            juce::File file;
            juce::String reason;
            switch (writePresetText (folder, "Sound " + juce::String (i % names), text,
                                     [&text] (const juce::File& f) { return holdsText (f, text); }, file, reason))
            {
                case PresetWrite::written: reports[w].written.emplace_back (file, text); break;
                case PresetWrite::identical: ++reports[w].identical; break;
                case PresetWrite::failed: ++reports[w].failed; break;
            }
        }
    };
    std::thread first (writer, 0), second (writer, 1);
    first.join();
    second.join();

    int onDisk = 0;
    for (const auto& report : reports)
    {
        EXPECT_EQ ((int) report.written.size(), presets);
        EXPECT_EQ (report.identical + report.failed, 0);
        for (const auto& [file, text] : report.written)
            onDisk += holdsText (file, text) ? 1 : 0;
    }
    EXPECT_EQ (onDisk, 2 * presets);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 2 * presets);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}

// What a run learns of the names it writes to is a hint that gives what looking at every file
// gives: over seeded random runs of sounds of a few names (some the same sound again), with files
// that another writer places meanwhile at names still free, one table for the run and a table
// of its own for every write (each file read afresh) write the same files and report the same.
TEST_F (PresetFiles, LearnedNamesGiveWhatLookingAtEveryFileGives)
{
    for (const juce::int64 seed : { 21, 22, 23, 24 })
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        juce::Random rng (seed);
        const auto learnedRoot = folder.getFile().getChildFile ("learned"), wholeRoot = folder.getFile().getChildFile ("whole");
        learnedRoot.deleteRecursively();
        wholeRoot.deleteRecursively();
        KnownPresetFiles known (seed % 2 == 0 ? 2 : 4096); // a table that forgets, and one that keeps all
        for (int i = 0; i < 120; ++i)
        {
            const auto name = juce::String ("Pad ") + "ABCD"[rng.nextInt (4)];
            const auto j = job (name, 500.0f + 100.0f * (float) rng.nextInt (6));
            if (rng.nextInt (5) == 0)
            {
                // Another import's file at a free name of the same chain, the same in both folders.
                const auto k = 1 + rng.nextInt (8);
                const auto leaf = (k == 1 ? name : name + " " + juce::String (k)) + ".preset";
                const auto text = buildPresetXml (job (name, 10.0f * (float) rng.nextInt (3)), context)->toString();
                for (const auto& root : { learnedRoot, wholeRoot })
                {
                    const auto f = root.getChildFile ("Imported/Spire/X").getChildFile (leaf);
                    f.getParentDirectory().createDirectory();
                    if (! f.exists())
                    {
                        ASSERT_TRUE (f.replaceWithText (text));
                    }
                }
            }
            juce::File learnedFile, wholeFile;
            juce::String reason;
            KnownPresetFiles own;
            const auto learned = writeImportedPreset (j, learnedRoot.getChildFile ("Imported"), context, known, learnedFile, reason);
            const auto whole = writeImportedPreset (j, wholeRoot.getChildFile ("Imported"), context, own, wholeFile, reason);
            ASSERT_EQ (learned, whole) << i;
            ASSERT_EQ (learnedFile.getRelativePathFrom (learnedRoot), wholeFile.getRelativePathFrom (wholeRoot)) << i;
        }
        const auto bank = [] (const juce::File& root)
        {
            std::map<juce::String, juce::String> files;
            for (const auto& f : root.getChildFile ("Imported/Spire/X").findChildFiles (juce::File::findFiles, false, "*"))
                files[f.getFileName()] = f.loadFileAsString();
            return files;
        };
        EXPECT_EQ (bank (learnedRoot), bank (wholeRoot));
        EXPECT_GT (bank (learnedRoot).size(), 20u);
    }
}

// Two runs writing the same names into one folder at once, each with what it learns: every preset
// either reports itself written and is on disk with its own sound, or was found identical.
TEST_F (PresetFiles, TwoRunsWithLearnedNamesKeepEveryPresetTheyWrite)
{
    constexpr int presets = 150;
    struct Report
    {
        std::vector<std::pair<juce::File, float>> written;
        int identical = 0, failed = 0;
    };
    Report reports[2];
    const auto run = [&] (int w)
    {
        KnownPresetFiles known;
        for (int i = 0; i < presets; ++i)
        {
            const float cutoff = 1000.0f + (float) (w * presets + i);
            juce::File file;
            juce::String reason;
            switch (writeImportedPreset (job ("Sound " + juce::String (i % 3), cutoff), imported, context, known, file, reason))
            {
                case PresetWrite::written: reports[w].written.emplace_back (file, cutoff); break;
                case PresetWrite::identical: ++reports[w].identical; break;
                case PresetWrite::failed: ++reports[w].failed; break;
            }
        }
    };
    std::thread first (run, 0), second (run, 1);
    first.join();
    second.join();

    int kept = 0;
    for (const auto& report : reports)
    {
        EXPECT_EQ ((int) report.written.size(), presets);
        EXPECT_EQ (report.identical + report.failed, 0);
        for (const auto& [file, cutoff] : report.written)
        {
            const auto xml = juce::parseXML (file);
            const auto* param = xml != nullptr ? xml->getChildByAttribute ("id", "filter_cutoff") : nullptr;
            kept += param != nullptr && param->getStringAttribute ("value") == presetValueText (cutoff) ? 1 : 0;
        }
    }
    EXPECT_EQ (kept, 2 * presets);
}
