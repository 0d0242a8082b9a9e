#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

// The process-wide catalogue of presets: the factory presets built into the plug-in, the user's
// preset files under the presets root and the imported presets below its folder "Imported".
// One library per host process, shared by every instance through SharedPresetLibrary. It lives
// on the message thread: the members below are read there directly and changed only there;
// a background scan hands whole entry lists over through the asynchronous update.
class PresetLibrary : public juce::AsyncUpdater,
                      public juce::Timer
{
public:
    // One catalogued preset; a plain value, moved between threads in whole vectors.
    struct Entry
    {
        juce::String id;      // "factory:" + name (+ " (n)"), or the path below the presets root
        juce::String name;    // display name
        juce::String bank;    // "Factory", "User" or the import source
        juce::String folder;  // folder text, parts joined with " / "
        uint8_t kind = 0;     // 0 factory, 1 user, 2 imported
        int32_t category = 10;
        uint16_t tags = 0;
        std::array<uint8_t, 12> fingerprint {};
        uint8_t flags = 0;
        int64_t size = 0;
        int64_t mtimeMs = 0;
        int32_t factoryIndex = -1;
        bool initPatch = false;
        std::string searchText;  // lower-case UTF-8: name, blank, folder
    };

    enum Kind : uint8_t { factoryKind = 0, userKind = 1, importedKind = 2 };
    static constexpr int otherCategory = 10;
    static constexpr int numCategories = 11;
    static constexpr int maxRecent = 30;

    // Called on the message thread.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void libraryChanged() {}
        virtual void libraryFavoritesChanged() {}
        virtual void libraryRecentChanged() {}
    };

    // Control block of one scan, shared by the library, the job and the scan thread.
    struct ScanShared
    {
        std::mutex mutex;  // held while a result is posted and while the library detaches itself
        PresetLibrary* owner = nullptr;
        std::atomic<bool> cancelled { false };
        std::atomic<int> parsed { 0 };    // files parsed so far
        std::atomic<int> toParse { 0 };   // files this scan has to parse (0 until the walk ended)
        juce::WaitableEvent finished { true };
    };

    struct ScanJob;
    struct ScanResult;

    //==============================================================================
    // Search (message thread).
    enum SortMode : int { sortByName = 0, sortByBank = 1, sortByCategory = 2 };
    enum Scope : int { scopeAll = 0, scopeFavorites = 1, scopeRecent = 2, scopeFactory = 3, scopeUser = 4, scopeBank = 5 };
    enum FilterKind : int { categoryFilter = 0, bankFilter = 1, tagFilter = 2, favoritesFilter = 3 };

    struct Query
    {
        juce::String text;       // the search box
        int scope = scopeAll;
        juce::String scopeBank;  // the bank of scopeBank
        int category = -1;       // chosen in the sidebar, -1 for all
        juce::String folder;     // exact folder text, empty for all
        uint16_t tagMask = 0;    // tag bits switched on by chips
        int sortMode = sortByName;
    };

    // A word (or two) of the search text read as a filter; shown as a removable chip.
    struct RecognisedFilter
    {
        int kind = categoryFilter;
        int value = 0;        // the category, or the tag bit
        juce::String text;    // the bank's name
        juce::String token;   // the lower-case words recognised
        juce::String label;   // what the chip shows
    };

    struct ParsedQuery
    {
        juce::StringArray words;  // free words: each must occur in the search text
        std::vector<RecognisedFilter> recognised;
        int category = -1;
        juce::String bank;
        uint16_t tags = 0;
        bool favoritesOnly = false;
    };

    struct LibraryFilter
    {
        int kind = scopeAll;
        juce::String bank;
    };

    struct LibraryItem
    {
        int kind = scopeAll;
        juce::String id;  // the bank for scopeBank
        juce::String label;
        int count = 0;
    };

    struct Result
    {
        std::vector<int> indices;  // matching entry positions, in display order
        std::vector<LibraryItem> libraryItems;
        int categoryCounts[11] {};
        int total = 0;
        std::vector<std::pair<juce::String, int>> folders;
        ParsedQuery parsedQuery;
        bool filtersActive = false;
    };

    Result filter (const Query& query) const;

    //==============================================================================
    // Favourites and recently loaded presets, kept in "PresetLibrary.xml" (message thread).
    void setFavorite (const juce::String& id, bool favourite);
    bool isFavorite (const juce::String& id) const;
    void noteLoaded (const juce::String& id);
    void userDataChanged (bool favoritesChanged);
    // Merges what another process wrote meanwhile and writes the file; true when it was written.
    // A failed write keeps every change for the next try.
    bool writeUserData (bool notifyListeners = true);

    // An id the index file may hold: a relative path of non-empty parts without "." or "..",
    // "\" or ":", at most 1024 bytes, ending in ".preset" or ".xml".
    static bool isValidFileId (const juce::String& id);
    // An id below "Imported/<source>/": a preset the import wrote, not one the user saved.
    static bool isImportedId (const juce::String& id);

    PresetLibrary();
    ~PresetLibrary() override;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    // Starts a background scan; readIndex lets it show the last catalogue from the index first.
    // Only called while no scan runs (rescan guards this).
    void startScan (bool readIndex);
    // Asks for an up-to-date catalogue: the first call in a process reads the index, a call while
    // a scan runs queues one more scan after it.
    void rescan();

    void applyEntries (std::vector<Entry>&& list);
    static std::vector<Entry> makeFactoryEntries();
    // Ids of factory presets listed under these names: "factory:" + name, and from the second
    // name that is equal ignoring case on, " (2)", " (3)" ... appended.
    static juce::StringArray factoryIds (const juce::StringArray& names);

    // Position of the entry with this id (exact comparison), -1 when there is none.
    int indexOfId (const juce::String& id) const;
    // The id of a preset file below the presets root as the disk spells it, empty when the file
    // cannot be placed there.
    juce::String idForFile (const juce::File& file) const;

    // CW_PRESET_DIR when set (an empty or relative value leaves no presets root), else "Presets" in
    // the user's documents folder; chosen once at construction.
    const juce::File& getPresetsRoot() const noexcept { return presetsRoot; }
    const juce::File& getDataFolder() const noexcept { return dataFolder; }

    // The data folder: CW_DATA_DIR when it holds an absolute path (read on every call), else
    // "TonewardenPro" in the user's application-data folder, migrated from the former name.
    // Creates nothing.
    static juce::File getDefaultDataFolder();

    // The three display orders (name, bank, category) of an entry list, as entry positions.
    static void computeSortRanks (const std::vector<Entry>& list, std::vector<std::vector<int>>& ranks);

    // Reads name, fingerprint and flags straight from a preset file's bytes. False, with the
    // outputs untouched, when the text has no "<PARAMETERS" root tag.
    static bool parsePresetText (const char* data, size_t size, juce::String& name,
                                 std::array<uint8_t, 12>& fingerprint, uint8_t& flags);

    // Derives bank, folder, kind of a file entry, init-patch mark, category, tags and search text.
    static void finaliseEntry (Entry& e);
    static juce::String getCategoryName (int category);
    static juce::String getTagName (int tag);

    //==============================================================================
    // Read on the message thread by the window, the browser and the search.
    juce::File presetsRoot;
    juce::File dataFolder;
    std::vector<Entry> entries;  // factory entries in list order, then files in ascending id order
    std::unordered_map<std::string, int> indexById;
    std::vector<std::vector<int>> sortRanks;  // orders 0 name, 1 bank, 2 category
    juce::StringArray importedBanks;
    int userCount = 0;
    int initCount = 0;
    bool resultApplied = false;
    bool firstScanStarted = false;
    std::unordered_map<std::string, bool> favorites;
    juce::StringArray recent;  // newest first, at most maxRecent
    std::vector<std::pair<std::string, bool>> pendingFavorites;
    juce::StringArray pendingRecent;
    int64_t userDataMtimeMs = 0;
    int64_t userDataSize = -1;
    bool userDataDirty = false;
    std::shared_ptr<ScanShared> scanShared;  // the latest scan's control block, null before the first
    bool scanning = false;
    bool rescanPending = false;
    juce::CriticalSection resultLock;
    std::unique_ptr<ScanResult> pendingResult;
    juce::ListenerList<Listener> listeners;

    //==============================================================================
    void handleAsyncUpdate() override;
    void timerCallback() override;

private:
    void stopScanThread();
    void readUserData();
    bool mergeUserDataFromDisk (const juce::File& file);
    uint64_t userDataInode = 0;  // with the time and size: tells another writer's file from ours
    void notify (void (Listener::*callback)());

    // The running or last scan; joined before a new one starts and before the library goes, so
    // no scan thread ever outlives the library (or the plug-in module).
    std::thread scanThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibrary)
};

// Holder for juce::SharedResourcePointer: the first processor creates the library, the last frees it.
struct SharedPresetLibrary
{
    PresetLibrary library;
};
