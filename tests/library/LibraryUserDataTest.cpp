// Favourites and recently loaded presets, and their file shared by every instance and process.
#include "LibraryTestKit.h"

#include "library/LibraryUserData.h"

#include <thread>
#include <unistd.h>

namespace
{
using tw::test::LibraryFolders;

juce::File userFile (const LibraryFolders& f) { return f.data.getChildFile ("PresetLibrary.xml"); }

// Reads the file afresh instead of asking a library, so the tests see what was really stored. The
// ids are sorted because the map has no fixed order.
juce::StringArray favouritesInFile (const LibraryFolders& f)
{
    std::unordered_map<std::string, bool> favs;
    juce::StringArray recent;
    LibraryUserData::readUserDataFile (userFile (f), favs, recent);
    juce::StringArray ids;
    for (const auto& [id, on] : favs)
        ids.add (id);
    ids.sort (false);
    return ids;
}

// Counts notifications. Assigning {} to an instance sets both counters to zero while it stays
// registered, because its address does not change.
struct Heard : PresetLibrary::Listener
{
    int favourites = 0, recents = 0;
    void libraryFavoritesChanged() override { ++favourites; }
    void libraryRecentChanged() override { ++recents; }
};

TEST (LibraryUserData, ReadsWhatItCanAndIgnoresTheRest)
{
    LibraryFolders folders;
    folders.data.createDirectory();
    // Element names match in any case but the attribute name does not: "ID" counts as a missing
    // id, just like the bare favorite element. Both give the empty id, which is a single key in
    // the map.
    juce::String doc ("<presetLibrary version=\"9\"><Favorite id=\"a.preset\"/><FAVORITE ID=\"wrong-case\"/>"
                      "<favorite/><other id=\"x\"/>");
    // Writes 35 elements with 32 different ids, r0 to r31 and then r0 to r2 again. The reader
    // keeps the first 30 in file order, so the last one kept is r29.
    for (int i = 0; i < 35; ++i)
        doc << "<RECENT id=\"r" << (i % 32) << "\"/>";
    doc << "</presetLibrary>";
    userFile (folders).replaceWithText (doc);
    tw::test::saveSeed ("LibraryUserDataFuzzer", doc);

    std::unordered_map<std::string, bool> favs;
    juce::StringArray recent;
    ASSERT_TRUE (LibraryUserData::readUserDataFile (userFile (folders), favs, recent));
    EXPECT_EQ (favs.size(), 2u);  // "a.preset" and the empty id
    EXPECT_TRUE (favs.count ("a.preset"));
    EXPECT_EQ (recent.size(), 30);
    EXPECT_EQ (recent[0], "r0");
    EXPECT_EQ (recent[29], "r29");

    // The long document is well formed and has the right root; what gets it refused is its depth,
    // 34 elements nested below the root.
    for (const char* bad : { "not xml", "<OTHER/>", "<PRESETLIBRARY><a><b><c><d><e><f><g><h><i><j><k><l><m><n><o><p><q><r>"
                                                   "<s><t><u><v><w><x><y><z><A><B><C><D><E><F><G><H></H></G></F></E></D></C>"
                                                   "</B></A></z></y></x></w></v></u></t></s></r></q></p></o></n></m></l></k>"
                                                   "</j></i></h></g></f></e></d></c></b></a></PRESETLIBRARY>",
                             // Found by the fuzzer: a processing instruction before text inside an
                             // element once hung the reader for ever.
                             "<?xml version=\"1.0\"?>\r\n<PRESETLIBRARY version=\"1\">\r\n  KKKK<?ion=\"1.0\" enco$ing=\"UTF-8\"?>\r\n\rE"
                             "<FAVORITE id=\"a.preset\"/></PRESETLIBRARY>" })
    {
        userFile (folders).replaceWithText (bad);
        EXPECT_FALSE (LibraryUserData::readUserDataFile (userFile (folders), favs, recent)) << bad;
        // The map still held two favourites from the successful read when this loop began, so a
        // failed read must also empty its output.
        EXPECT_TRUE (favs.empty());
    }
    userFile (folders).deleteFile();
    // A missing file counts as a successful read, unlike a damaged one, since a first start has
    // nothing stored yet.
    EXPECT_TRUE (LibraryUserData::readUserDataFile (userFile (folders), favs, recent));
}

TEST (LibraryUserData, ALongFavouritesListIsReadBackWhole)
{
    // Larger than any preset document may be: such a list must still be read, or the next write
    // would replace it without its favourites.
    LibraryFolders folders;
    folders.data.createDirectory();
    std::unordered_map<std::string, bool> many;
    for (int i = 0; i < 20000; ++i)
        many["Imported/Pack/Sound " + std::to_string (i) + ".preset"] = true;
    ASSERT_TRUE (userFile (folders).replaceWithText (LibraryUserData::documentText (many, {})));
    // Guards the test's own premise: if the document shrank below 1 MiB, the read below would no
    // longer prove anything about long lists.
    ASSERT_GT (userFile (folders).getSize(), (juce::int64) (1 << 20));

    std::unordered_map<std::string, bool> favs;
    juce::StringArray recent;
    ASSERT_TRUE (LibraryUserData::readUserDataFile (userFile (folders), favs, recent));
    EXPECT_EQ (favs.size(), many.size());
}

TEST (LibraryUserData, ChangesNotifyOnceAndRecentKeepsThirty)
{
    LibraryFolders folders;
    PresetLibrary library;
    Heard heard;
    library.addListener (&heard);
    library.setFavorite ("a.preset", true);
    // Setting the same state again is no change, and the empty id on the next line is ignored, so
    // of three calls only the first notifies and is left pending.
    library.setFavorite ("a.preset", true);
    library.setFavorite ("", true);
    EXPECT_EQ (heard.favourites, 1);
    EXPECT_EQ (library.pendingFavorites.size(), 1u);
    EXPECT_TRUE (library.isFavorite ("a.preset"));

    for (int i = 0; i < 31; ++i)
        library.noteLoaded ("p" + juce::String (i));
    // p30 is already at the front, so this load changes nothing: 31 notifications for 32 calls.
    // The 31 different ids overflow the limit of 30 by one, which drops the oldest, p0.
    library.noteLoaded ("p30");
    EXPECT_EQ (heard.recents, 31);
    EXPECT_EQ (library.recent.size(), 30);
    EXPECT_EQ (library.recent[0], "p30");
    EXPECT_FALSE (library.recent.contains ("p0"));
    // Loading an id that is already listed moves it to the front instead of adding it twice, so
    // the size stays at 30.
    library.noteLoaded ("p5");
    EXPECT_EQ (library.recent[0], "p5");
    EXPECT_EQ (library.recent.size(), 30);
    // Needed before the end of the scope: heard was declared after the library, so it is destroyed
    // first and would leave the library with a dangling pointer.
    library.removeListener (&heard);
}

TEST (LibraryUserData, ABurstOfChangesIsWrittenOnceAfterItsLastChange)
{
    LibraryFolders folders;
    PresetLibrary library;
    library.setFavorite ("a.preset", true);
    testkit::pumpMessages (500);
    library.setFavorite ("b.preset", true);
    testkit::pumpMessages (500);
    // The time is taken from the third change, about 1000 ms after the first. A delay counted from
    // the first change would end that much sooner than one restarted by each change.
    const auto third = juce::Time::getMillisecondCounterHiRes();
    library.setFavorite ("c.preset", true);
    // The delayed write is driven by a timer, which needs the message loop to run; sleeping here
    // would never produce the file.
    ASSERT_TRUE (testkit::pumpMessagesUntil ([&] { return userFile (folders).existsAsFile(); }, 5000));
    const auto waited = juce::Time::getMillisecondCounterHiRes() - third;
    EXPECT_GE (waited, 1300.0);  // the framework's timer may fire a few ticks early
    EXPECT_LT (waited, 4000.0);
    EXPECT_EQ (favouritesInFile (folders), juce::StringArray ({ "a.preset", "b.preset", "c.preset" }));
    EXPECT_FALSE (library.userDataDirty);
    // The state is compared again after 300 ms more of the message loop, so a second write
    // following the first would show.
    const auto state = LibraryUserData::fileStateOf (userFile (folders));
    testkit::pumpMessages (300);
    EXPECT_EQ (LibraryUserData::fileStateOf (userFile (folders)), state);  // one write
    tw::test::saveSeed ("LibraryUserDataFuzzer", userFile (folders).loadFileAsString());
}

TEST (LibraryUserData, AFailedWriteKeepsTheChangeAndSucceedsLater)
{
    // A read-only data folder; root writes into those, so there a plain file stands in its way.
    const bool asRoot = geteuid() == 0;
    LibraryFolders folders;
    folders.data.getParentDirectory().createDirectory();
    if (asRoot)
        folders.data.replaceWithText ("in the way");
    else
        folders.data.createDirectory();
    PresetLibrary library;
    if (! asRoot)
    {
        ASSERT_TRUE (folders.data.setReadOnly (true));
    }
    library.setFavorite ("kept.preset", true);
    // The result is only stored here. The folder is made writable again before anything is
    // checked, so the temporary folder can be removed whatever the outcome.
    const bool failed = ! library.writeUserData();
    if (asRoot)
    {
        folders.data.deleteFile();
        folders.data.createDirectory();
    }
    else
        folders.data.setReadOnly (false);
    EXPECT_TRUE (failed);
    // A failed write must leave both the dirty mark and the pending change in place; they are what
    // lets the next call succeed without a new setFavorite.
    EXPECT_TRUE (library.userDataDirty);
    EXPECT_EQ (library.pendingFavorites.size(), 1u);
    EXPECT_TRUE (library.writeUserData());
    EXPECT_FALSE (library.userDataDirty);
    EXPECT_TRUE (library.pendingFavorites.empty());
    EXPECT_EQ (favouritesInFile (folders), juce::StringArray ({ "kept.preset" }));
}

TEST (LibraryUserData, AFailedWriteIsRetriedWhenTheLibraryGoes)
{
    LibraryFolders folders;
    auto blocker = folders.data;  // a plain file where the data folder should be: writes fail
    blocker.getParentDirectory().createDirectory();
    blocker.replaceWithText ("in the way");
    auto library = std::make_unique<PresetLibrary>();
    library->setFavorite ("late.preset", true);
    EXPECT_FALSE (library->writeUserData());
    EXPECT_TRUE (library->userDataDirty);
    blocker.deleteFile();
    // The file is read on the next line without running the message loop, so the destructor has to
    // finish its write before it returns.
    library.reset();  // the destructor tries once more
    EXPECT_EQ (favouritesInFile (folders), juce::StringArray ({ "late.preset" }));
}

TEST (LibraryUserData, TwoInstancesKeepEachOthersChanges)
{
    LibraryFolders folders;
    PresetLibrary a, b;
    Heard heardA;
    a.addListener (&heardA);
    // Both libraries change their own state before either has written, so each holds a change the
    // other knows nothing of.
    a.setFavorite ("from-a.preset", true);
    b.setFavorite ("from-b.preset", true);
    b.noteLoaded ("loaded-in-b.preset");
    ASSERT_TRUE (b.writeUserData());
    heardA = {};
    // A write takes in what the file already holds and adds its own pending changes. A therefore
    // keeps B's favourite in the file, and also learns of it and of B's recent preset, with one
    // notification for each kind.
    ASSERT_TRUE (a.writeUserData());
    EXPECT_EQ (favouritesInFile (folders), juce::StringArray ({ "from-a.preset", "from-b.preset" }));
    EXPECT_TRUE (a.isFavorite ("from-b.preset"));
    EXPECT_EQ (a.recent[0], "loaded-in-b.preset");
    EXPECT_EQ (heardA.favourites, 1);
    EXPECT_EQ (heardA.recents, 1);

    // B removes its favourite; A then adds another: both changes survive.
    b.setFavorite ("from-b.preset", false);
    ASSERT_TRUE (b.writeUserData());
    a.setFavorite ("second-a.preset", true);
    // A still remembers "from-b.preset" as a favourite from its earlier write, but only its
    // pending change, "second-a.preset", may be applied to the file. Writing its whole memory back
    // would undo B's removal.
    ASSERT_TRUE (a.writeUserData());
    EXPECT_EQ (favouritesInFile (folders), juce::StringArray ({ "from-a.preset", "second-a.preset" }));
    a.removeListener (&heardA);
}

TEST (LibraryUserData, InstancesWritingAtTheSameTimeLoseNothing)
{
    LibraryFolders folders;
    folders.data.createDirectory();
    PresetLibrary a, b;
    constexpr int rounds = 40;
    std::vector<juce::String> expected;
    for (int i = 0; i < rounds; ++i)
    {
        a.setFavorite ("a" + juce::String (i) + ".preset", true);
        b.setFavorite ("b" + juce::String (i) + ".preset", true);
        // Both threads write the same file at once, each through its own library. They are joined
        // before the next round because setFavorite changes the same libraries from this thread.
        std::thread ta ([&] { a.writeUserData (false); });
        std::thread tb ([&] { b.writeUserData (false); });
        ta.join();
        tb.join();
    }
    // Cancels the delayed writes started by setFavorite, so that the file below is the work of the
    // threads alone.
    a.stopTimer();
    b.stopTimer();
    const auto ids = favouritesInFile (folders);
    // Every round adds one new id per library, so 40 rounds must leave 80. One lost update in any
    // round would lower the count.
    EXPECT_EQ (ids.size(), 2 * rounds);
    // The pattern picks names that begin with a dot.
    EXPECT_TRUE (folders.data.findChildFiles (juce::File::findFiles, false, ".*").isEmpty());  // no temporaries left
}
} // namespace
