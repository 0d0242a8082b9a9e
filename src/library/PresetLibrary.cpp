/*
 * Owns the list of presets and keeps it current. The constructor shows the factory presets at
 * once; rescan then starts a background thread that works on its own copies and hands results back
 * through pendingResult. handleAsyncUpdate installs each result and tells the listeners. At most
 * one scan runs at a time, and requests made meanwhile are merged into one further scan.
 */
#include "library/PresetLibrary.h"

#include "library/LibraryScan.h"
#include "processor/PluginProcessor.h"
#include "processor/UserFolders.h"

#include <cstdlib>

namespace
{
// CW_PRESET_DIR when set at all (a value that is not an absolute path leaves no presets root,
// so only factory presets show), else "Presets" in the user's documents folder.
juce::File choosePresetsRoot()
{
    // A variable that is set but empty also counts as set, and gives no presets root.
    if (const char* value = std::getenv ("CW_PRESET_DIR"))
    {
        const auto path = juce::String::fromUTF8 (value);
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }
    return UserFolders::documents().getChildFile ("Presets");
}

std::vector<PresetLibrary::Entry> buildFactoryEntries()
{
    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();
    // Made for the whole list at once, because the number added to a repeated name depends on the
    // names before it.
    const auto ids = PresetLibrary::factoryIds (names);
    std::vector<PresetLibrary::Entry> list;
    list.reserve ((size_t) names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        PresetLibrary::Entry e;
        e.kind = PresetLibrary::factoryKind;
        e.factoryIndex = i;
        e.name = names[i];
        if (const auto xml = CorvelleAudioProcessor::getFactoryPresetXml (i))
        {
            const auto text = xml->toString();
            juce::String ignoredName;
            // The name inside the XML is dropped; the entry keeps the one from the name list, from
            // which its id is built.
            PresetLibrary::parsePresetText (text.toRawUTF8(), text.getNumBytesAsUTF8(), ignoredName, e.fingerprint, e.flags);
        }
        e.id = ids[i];
        PresetLibrary::finaliseEntry (e);
        list.push_back (std::move (e));
    }
    return list;
}
} // namespace

PresetLibrary::PresetLibrary()
    : presetsRoot (choosePresetsRoot()),
      dataFolder (getDefaultDataFolder())
{
    readUserData();
    applyEntries (makeFactoryEntries());
}

PresetLibrary::~PresetLibrary()
{
    stopTimer();
    stopScanThread();
    // Comes after the join, because a scan that is still running could post another update.
    cancelPendingUpdate();
    if (userDataDirty)
        writeUserData (false);  // the last change of a burst, or a write that failed before
}

void PresetLibrary::stopScanThread()
{
    if (scanShared != nullptr)
    {
        scanShared->cancelled.store (true);
        // Held only for this block. If it were still held at the join below, a scan waiting for
        // the mutex and this thread would wait for each other.
        const std::lock_guard<std::mutex> lock (scanShared->mutex);
        scanShared->owner = nullptr;
    }
    // The scan checks the flag before every folder entry and every file, so this is quick.
    if (scanThread.joinable())
        scanThread.join();
}

std::vector<PresetLibrary::Entry> PresetLibrary::makeFactoryEntries()
{
    // The built-in presets never change while the process runs: parse them once.
    static const std::vector<Entry> factory = buildFactoryEntries();
    // Returns a copy, since applyEntries takes over the list it is given.
    return factory;
}

juce::StringArray PresetLibrary::factoryIds (const juce::StringArray& names)
{
    std::unordered_map<std::string, int> seen;
    juce::StringArray ids;
    for (const auto& name : names)
    {
        // Counts names without regard to case: "Pad", "pad" and "PAD" give "factory:Pad",
        // "factory:pad (2)" and "factory:PAD (3)". Reordering equal names therefore changes which
        // preset an id means, and saved favourites hold these ids.
        const int n = seen[name.toLowerCase().toStdString()]++;
        auto id = "factory:" + name;
        if (n > 0)
            id << " (" << (n + 1) << ")";
        ids.add (id);
    }
    return ids;
}

void PresetLibrary::applyEntries (std::vector<Entry>&& list)
{
    entries = std::move (list);

    indexById.clear();
    indexById.reserve (entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        indexById[entries[i].id.toStdString()] = (int) i;

    importedBanks.clear();
    userCount = 0;
    initCount = 0;
    for (const auto& e : entries)
    {
        // Init patches are counted apart, so a bank that holds nothing else does not appear in
        // importedBanks.
        if (e.initPatch)
            ++initCount;
        else if (e.kind == importedKind)
            importedBanks.addIfNotAlreadyThere (e.bank);
        else if (e.kind == userKind)
            ++userCount;
    }
    importedBanks.sortNatural();

    // Only the sizes are compared, so a caller with a new list must set matching sortRanks first;
    // old ranks of the same length would be kept. At start-up there are none and they are computed
    // here.
    if (sortRanks.size() != 3 || sortRanks[0].size() != entries.size())
        computeSortRanks (entries, sortRanks);
}

void PresetLibrary::startScan (bool readIndex)
{
    if (scanning)
    {
        rescanPending = true;
        return;
    }
    // The previous scan has posted its final result: its thread is ending or gone.
    if (scanThread.joinable())
        scanThread.join();

    // Each scan gets a fresh block, so cancelling or detaching one scan cannot affect a later one.
    auto shared = std::make_shared<ScanShared>();
    shared->owner = this;

    auto job = std::make_shared<ScanJob>();
    job->shared = shared;
    job->root = presetsRoot;
    job->dataFolder = dataFolder;
    job->factory = makeFactoryEntries();
    job->readIndex = readIndex;
    // Without the index file, the current file entries serve as the cache. They are copied because
    // entries may be replaced while the thread runs.
    if (! readIndex)
        for (const auto& e : entries)
            if (e.kind != factoryKind)
                job->cache.push_back (e);

    scanShared = shared;
    scanning = true;
    // The thread holds the job, and through it the shared block, but not this object. scanThread
    // must not be joinable here: assigning to a joinable std::thread ends the process.
    scanThread = std::thread ([job]
    {
        job->run();
        job->shared->finished.signal();
    });
}

void PresetLibrary::rescan()
{
    // Only the first scan reads the index file; later ones start from the entries in memory.
    if (! firstScanStarted)
    {
        firstScanStarted = true;
        startScan (true);
    }
    else if (scanning)
        rescanPending = true;
    else
        startScan (false);
}

void PresetLibrary::handleAsyncUpdate()
{
    std::unique_ptr<ScanResult> result;
    {
        const juce::ScopedLock lock (resultLock);
        // Takes the result out under the lock and uses it after the lock is released, so a scan
        // posting its next result does not wait for the list to be rebuilt.
        result = std::move (pendingResult);
    }
    if (result == nullptr)
        return;

    // A partial result is installed each time, a final one only if it differs from what is shown.
    // The ranks go first because applyEntries checks them against the new list.
    if (! result->final || result->changed)
    {
        sortRanks = std::move (result->ranks);
        applyEntries (std::move (result->entries));
    }
    resultApplied = true;
    // Cleared before the listeners are told, so a rescan requested from a callback starts at once.
    if (result->final)
        scanning = false;
    notify (&Listener::libraryChanged);

    if (result->final && rescanPending)
    {
        // Cleared before the call; otherwise each final result would start yet another scan.
        rescanPending = false;
        rescan();
    }
}

// Takes the listener method as a member pointer, so the warning workaround is needed in one place
// only.
void PresetLibrary::notify (void (Listener::*callback)())
{
    // GCC 12 misreads the framework's iterator bookkeeping inside call() as a dangling pointer.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call ([callback] (Listener& l) { (l.*callback)(); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
