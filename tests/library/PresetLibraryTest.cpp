// The library object: factory entries, installing entry lists, ids, folders and the processor's share.
#include "LibraryTestKit.h"

#include "processor/PluginProcessor.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Entry = PresetLibrary::Entry;
using tw::test::LibraryFolders;

// Counts libraryChanged calls, so a test can tell how many results were installed. Declare it
// before the library it listens to: locals are destroyed in reverse order, so the library never
// outlives the counter it was given.
struct ChangeCounter : PresetLibrary::Listener
{
    int changes = 0;
    void libraryChanged() override { ++changes; }
};

TEST (PresetLibraryFactory, ListsEveryFactoryPresetWithItsIdAndSound)
{
    // The folders come before the library so that it finds them as its presets root, and they
    // outlast it for the same reason.
    LibraryFolders folders;
    PresetLibrary library;
    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();
    ASSERT_EQ (names.size(), 72);
    // The entries are there straight after construction, without a scan. This is an assertion
    // because the loop indexes up to 71.
    ASSERT_EQ (library.entries.size(), 72u);
    for (int i = 0; i < 72; ++i)
    {
        const auto& e = library.entries[(size_t) i];
        EXPECT_EQ (e.id, "factory:" + names[i]);
        EXPECT_EQ (e.name, names[i]);
        EXPECT_EQ (e.factoryIndex, i);
        EXPECT_EQ (e.kind, PresetLibrary::factoryKind);
        EXPECT_EQ (e.bank, "Factory");
        EXPECT_FALSE (e.initPatch);
        EXPECT_EQ (library.indexOfId (e.id), i);
        // A file that cannot be parsed keeps an all-zero fingerprint, so a non-zero one shows that
        // the factory sound was really measured.
        EXPECT_NE (e.fingerprint, (std::array<uint8_t, 12> {})) << e.name;
    }
    EXPECT_EQ (library.indexOfId ("factory:init"), -1);  // ids keep the name's case
    EXPECT_EQ (library.indexOfId ("factory:Init"), names.indexOf ("Init"));
    EXPECT_EQ (library.indexOfId (""), -1);
    EXPECT_EQ (library.userCount, 0);
    EXPECT_EQ (library.initCount, 0);
    EXPECT_FALSE (library.resultApplied);
    EXPECT_FALSE (library.firstScanStarted);

    // The factory sounds tell their character: the sub bass is a dark Bass, the hat a short drum.
    const auto& sub = library.entries[(size_t) names.indexOf ("Sub Bass")];
    EXPECT_EQ (PresetLibrary::getCategoryName (sub.category), "Bass");
    EXPECT_TRUE (sub.tags & 2) << "Dark";
    const auto& hat = library.entries[(size_t) names.indexOf ("Closed Hat")];
    EXPECT_EQ (PresetLibrary::getCategoryName (hat.category), "Drums & Perc");
    EXPECT_TRUE (hat.tags & 16) << "Short";
}

TEST (PresetLibraryFactory, RepeatedNamesGetOccurrenceNumbers)
{
    // Repeats are counted without regard to case, but each id keeps its own spelling. "BASS" is
    // the third bass and becomes "factory:BASS (3)", while "Lead" has its own count and reaches
    // only (2). The first of each name stays bare.
    const auto ids = PresetLibrary::factoryIds ({ "Bass", "Lead", "bass", "BASS", "Lead" });
    EXPECT_EQ (ids, juce::StringArray ({ "factory:Bass", "factory:Lead", "factory:bass (2)", "factory:BASS (3)",
                                         "factory:Lead (2)" }));
}

TEST (PresetLibraryModel, ApplyEntriesKeepsTheIndexCountsAndBanks)
{
    LibraryFolders folders;
    PresetLibrary library;
    auto list = PresetLibrary::makeFactoryEntries();
    list.push_back (tw::test::fileEntry ("Imported/Spire/Spire_Leads/a.preset", "Alpha"));
    list.push_back (tw::test::fileEntry ("Imported/Serum 2/Bank/b.preset", "Beta"));
    list.push_back (tw::test::fileEntry ("Imported/Diva/Bank/init.preset", "Init 2"));  // hidden init patch
    list.push_back (tw::test::fileEntry ("Imported/Serum 2/Bank/c.preset", "Gamma"));
    list.push_back (tw::test::fileEntry ("Mine/d.preset", "Delta"));
    list.push_back (tw::test::fileEntry ("Mine/d.preset", "Delta again"));  // same id: the later wins
    // The 72 factory entries fill 0 to 71 and the six files take 72 to 77 in the order pushed.
    library.applyEntries (std::move (list));

    // Banks come out sorted, not in order of arrival. Diva is absent because its one entry is an
    // init patch.
    EXPECT_EQ (library.importedBanks, juce::StringArray ({ "Serum 2", "Spire" }));
    // Both entries with the id "Mine/d.preset" stay in the list and are counted here; only the id
    // lookup picks one of them, the entry at 77.
    EXPECT_EQ (library.userCount, 2);
    EXPECT_EQ (library.initCount, 1);
    EXPECT_EQ (library.indexOfId ("Mine/d.preset"), 77);
    EXPECT_EQ (library.indexOfId ("mine/d.preset"), -1);
    // One list for each sort order. Each covers all the entries, the hidden init patch included,
    // so hiding has to happen after sorting.
    ASSERT_EQ (library.sortRanks.size(), 3u);
    for (const auto& r : library.sortRanks)
        EXPECT_EQ (r.size(), library.entries.size());
}

TEST (PresetLibraryModel, ListenersHearEachInstalledResult)
{
    LibraryFolders folders;
    folders.write ("A.preset", tw::test::presetText ("A", {}));
    ChangeCounter counter;
    PresetLibrary library;
    library.addListener (&counter);
    library.addListener (&counter);  // one registration
    ASSERT_TRUE (tw::test::scanAndWait (library));
    // A second registration of the same listener would make this 2.
    EXPECT_EQ (counter.changes, 1);
    EXPECT_TRUE (library.resultApplied);
    EXPECT_TRUE (library.firstScanStarted);
    // Nothing on disk has changed since the first scan, yet its result is installed and announced
    // all the same.
    ASSERT_TRUE (tw::test::scanAndWait (library));
    EXPECT_EQ (counter.changes, 2);
    library.removeListener (&counter);
}

TEST (PresetLibraryScan, FindsParsesAndNamesPresetFiles)
{
    LibraryFolders folders;
    folders.write ("Leads/Hero.preset", tw::test::presetText ("Hero Lead", { { "voice_mode", "1" } }));
    // A .preset file is listed even when its text cannot be parsed, whereas an .xml file has to
    // parse as a preset. That gives 72 + 3 = 75 entries, with Broken.xml left out.
    folders.write ("07_Plain_Name.preset", "not a preset at all");
    folders.write ("Broken.xml", "not a preset either");
    folders.write ("Pads/Soft.xml", tw::test::presetText ("", {}));
    PresetLibrary library;
    ASSERT_TRUE (tw::test::scanAndWait (library));

    ASSERT_EQ (library.entries.size(), 75u);
    const auto& hero = library.entries[(size_t) library.indexOfId ("Leads/Hero.preset")];
    EXPECT_EQ (hero.name, "Hero Lead");
    EXPECT_EQ (hero.folder, "Leads");
    // The low two bits of the flags carry the voice mode, here the 1 written into the file.
    EXPECT_EQ (hero.flags & 3, 1);
    EXPECT_GT (hero.size, 0);
    EXPECT_GT (hero.mtimeMs, 0);
    const auto& plain = library.entries[(size_t) library.indexOfId ("07_Plain_Name.preset")];
    // Without a readable name the file name is used: the leading number goes and underscores
    // become blanks. Soft.xml below parses but has an empty presetName, so it falls back in the
    // same way.
    EXPECT_EQ (plain.name, "Plain Name");
    EXPECT_EQ (plain.fingerprint, (std::array<uint8_t, 12> {}));
    EXPECT_EQ (library.entries[(size_t) library.indexOfId ("Pads/Soft.xml")].name, "Soft");
    EXPECT_EQ (library.indexOfId ("Broken.xml"), -1);
    // Files follow the factory entries in ascending id order.
    EXPECT_EQ (library.entries[72].id, "07_Plain_Name.preset");
    EXPECT_EQ (library.entries[73].id, "Leads/Hero.preset");
    EXPECT_EQ (library.userCount, 3);
}

TEST (PresetLibraryScan, RescansAskedForDuringAScanRunOnceAfterIt)
{
    LibraryFolders folders;
    for (int i = 0; i < 200; ++i)
        folders.write ("Many/p" + juce::String (i) + ".preset", tw::test::presetText ("P", {}));
    ChangeCounter counter;
    PresetLibrary library;
    library.addListener (&counter);
    // The first call starts a scan; the other two merge into a single pending one. Three requests
    // therefore give two results, not three.
    library.rescan();
    library.rescan();
    library.rescan();
    // Checked before any messages are pumped, while the first scan is still unfinished.
    EXPECT_TRUE (library.rescanPending);
    // Both flags are needed: scanning alone could read false between the first scan and the
    // pending one.
    ASSERT_TRUE (testkit::pumpMessagesUntil ([&] { return ! library.scanning && ! library.rescanPending; }, 20000));
    ASSERT_TRUE (testkit::pumpMessagesUntil ([&] { return ! library.scanning; }, 20000));
    // Gives an unwanted third scan time to show up in the count.
    testkit::pumpMessages (50);
    EXPECT_EQ (counter.changes, 2);
    EXPECT_EQ (library.entries.size(), 272u);
    library.removeListener (&counter);
}

TEST (PresetLibraryScan, DestroyingTheLibraryStopsItsScan)
{
    LibraryFolders folders;
    for (int i = 0; i < 300; ++i)
        folders.write ("Deep/a/b/p" + juce::String (i) + ".preset", tw::test::presetText ("P", {}));
    // Even rounds destroy the library at once, odd rounds after 1 or 3 ms, so the scan is stopped
    // at different stages.
    for (int round = 0; round < 20; ++round)
    {
        auto library = std::make_unique<PresetLibrary>();
        library->rescan();
        if (round % 2 == 1)
            juce::Thread::sleep (round % 4);
        library.reset();  // must return promptly and leave no thread behind
    }
    testkit::pumpMessages (20);  // a stale update would land on a destroyed library here
}

TEST (PresetLibraryScan, MissingRootGivesFactoryPresetsOnly)
{
    LibraryFolders folders;
    // Removed before the library exists. The scan must still finish and install a result, or
    // scanAndWait would fail.
    folders.presets.deleteRecursively();
    PresetLibrary library;
    ASSERT_TRUE (tw::test::scanAndWait (library));
    EXPECT_EQ (library.entries.size(), 72u);
    EXPECT_FALSE (folders.presets.exists());  // never created by the library
}

TEST (PresetLibraryIds, FilesMapToTheIdsTheScanGives)
{
    LibraryFolders folders;
    const auto hero = folders.write ("Leads/Hero.preset", tw::test::presetText ("Hero", {}));
    PresetLibrary library;
    ASSERT_TRUE (tw::test::scanAndWait (library));

    EXPECT_EQ (library.idForFile (hero), "Leads/Hero.preset");
    // The file does not exist. The id comes from its path below the root, so a preset can be given
    // one before it is saved.
    EXPECT_EQ (library.idForFile (folders.presets.getChildFile ("Leads/Unsaved.preset")), "Leads/Unsaved.preset");
    const auto fresh = folders.write ("New/Just Saved.preset", tw::test::presetText ("x", {}));
    // Written after the scan and so not among the entries; idForFile does not depend on them.
    EXPECT_EQ (library.idForFile (fresh), "New/Just Saved.preset");
    EXPECT_EQ (library.idForFile (folders.base.getChildFile ("elsewhere.preset")), "");

    // Through a link to the presets root: the id is spelled from the root's own listing.
    const auto link = folders.base.getChildFile ("linked");
    ASSERT_EQ (symlink (folders.presets.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (library.idForFile (link.getChildFile ("Leads/Hero.preset")), "Leads/Hero.preset");
    // Through a link to a folder below the root.
    const auto leadsLink = folders.base.getChildFile ("leads-link");
    // Asserted because a link that was never made could also yield the empty id expected below,
    // and the test would pass for the wrong reason.
    ASSERT_EQ (symlink (folders.presets.getChildFile ("Leads").getFullPathName().toRawUTF8(),
                        leadsLink.getFullPathName().toRawUTF8()), 0);
    // No folder on this path is the presets root itself, so there is no id, although the same file
    // is reached.
    EXPECT_EQ (library.idForFile (leadsLink.getChildFile ("Hero.preset")), "");
}

TEST (PresetLibraryIds, PresetsRootFollowsTheEnvironment)
{
    LibraryFolders folders;
    {
        PresetLibrary library;
        EXPECT_EQ (library.getPresetsRoot(), folders.presets);
        EXPECT_EQ (library.dataFolder, folders.data);
    }
    // A variable that is set but empty or relative gives no root at all. It does not fall back to
    // the default folder, which is used only when the variable is unset.
    for (const char* value : { "", "relative/presets" })
    {
        setenv ("CW_PRESET_DIR", value, 1);
        PresetLibrary library;
        EXPECT_EQ (library.getPresetsRoot().getFullPathName(), "") << value;
        EXPECT_EQ (library.idForFile (folders.presets.getChildFile ("a.preset")), "") << value;
    }
    unsetenv ("CW_PRESET_DIR");
    PresetLibrary library;
    EXPECT_EQ (library.getPresetsRoot().getFileName(), "Presets");
    EXPECT_EQ (library.getPresetsRoot().getParentDirectory().getFileName(), "TonewardenPro");
    // Working out the default path creates no folder.
    EXPECT_FALSE (library.getPresetsRoot().exists());
}

TEST (PresetLibraryShare, ProcessorsShareOneLibrary)
{
    LibraryFolders folders;
    auto a = std::make_unique<CorvelleAudioProcessor>();
    auto b = std::make_unique<CorvelleAudioProcessor>();
    // Compares addresses, since two separate libraries would also hold equal entries.
    EXPECT_EQ (&a->presetLibrary->library, &b->presetLibrary->library);
    EXPECT_EQ (a->presetLibrary->library.entries.size(), 72u);
    // The library has to survive until its last processor goes, whichever was created first.
    a.reset();
    EXPECT_EQ (b->presetLibrary->library.entries.size(), 72u);
    b.reset();
}

TEST (PresetLibraryShare, ALibraryMayGoOnAnotherThread)
{
    LibraryFolders folders;
    for (int i = 0; i < 100; ++i)
        folders.write ("p" + juce::String (i) + ".preset", tw::test::presetText ("P", {}));
    auto library = std::make_unique<PresetLibrary>();
    library->rescan();
    // Joining keeps the captured pointer valid and ensures the library is gone before messages are
    // pumped, so a late update from its scan would surface there.
    std::thread ([&] { library.reset(); }).join();
    testkit::pumpMessages (20);
}
} // namespace
