#pragma once

#include "library/PresetLibrary.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One posted scan result, handed to the message thread under the library's resultLock.
struct PresetLibrary::ScanResult
{
    std::vector<Entry> entries;              // the complete catalogue, factory entries first
    std::vector<std::vector<int>> ranks;     // its three orders, or empty
    bool final = false;                      // the scan's last result
    bool changed = false;                    // the library must install the entries
};

// One scan's work, run on the scan thread.
struct PresetLibrary::ScanJob
{
    std::shared_ptr<ScanShared> shared;
    juce::File root;
    juce::File dataFolder;
    std::vector<Entry> cache;    // entries that may be reused when their file did not change
    std::vector<Entry> factory;
    bool readIndex = false;

    void run();
    std::vector<Entry> combine (const std::vector<Entry>& found) const;
    void post (std::vector<Entry>&& list, bool final, bool changed);

private:
    bool cancelled() const noexcept { return shared->cancelled.load(); }
    bool parseFile (Entry& e) const;
    // Replaces the cache by the index file's records; true when it gave any.
    bool loadIndex (const juce::File& indexFile, bool& invalid);
};

namespace LibraryScan
{
// A preset file found by the walk.
struct FoundFile
{
    std::string id;  // UTF-8 path below the presets root, "/" between the parts
    int64_t size = 0;
    int64_t mtimeMs = 0;
};

constexpr int maxFolderDepth = 16;               // folders deeper below the root are not read
constexpr int64_t maxPresetFileBytes = 16 << 20;  // a larger "preset" is not read into memory

// Every ".preset" file below the root (and ".xml" file outside "Imported"), regular files only,
// linked folders followed once each; stops early when cancelled is set. Removes the stale
// temporaries that stopped writers left in the folders it reads (StagedFile::removeIfStale).
std::vector<FoundFile> listPresetFiles (const juce::File& root, const std::atomic<bool>& cancelled);

// The same walk handing each file to visit as it is found, so that a caller that reads the files
// one by one holds no list; it stops early once stop() is true.
using StopCheck = std::function<bool()>;
using FileVisit = std::function<void (FoundFile&&)>;
void visitPresetFiles (const juce::File& root, const StopCheck& stop, const FileVisit& visit);

// Reads at most maxBytes of a regular file; false when it cannot be read or is longer.
bool loadBounded (const juce::File& file, juce::MemoryBlock& out, int64_t maxBytes);
// Reads the first maxBytes (at most) of a regular file; false when it cannot be read.
bool loadPrefix (const juce::File& file, juce::MemoryBlock& out, int64_t maxBytes);
}
