#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <unordered_map>

// "PresetLibrary.xml" in the data folder: the favourite ids and the recently loaded ids (newest
// first) shared by every instance and every host process.
namespace LibraryUserData
{
constexpr const char* fileName = "PresetLibrary.xml";
constexpr int writeDelayMs = 1500;

// Fills both from the file. True for a library document and for no file at all (no user data
// yet); false for a file that is not a library document (it is then written over, unmerged).
bool readUserDataFile (const juce::File& file, std::unordered_map<std::string, bool>& favorites, juce::StringArray& recent);

// What the file looked like when this process last read or wrote it: a write merges first when
// another process has replaced it since.
struct FileState
{
    int64_t mtimeMs = 0;
    int64_t size = -1;   // -1: no file (or a folder in its place)
    uint64_t inode = 0;  // every write replaces the file, so a new inode means another writer

    bool operator== (const FileState& o) const { return mtimeMs == o.mtimeMs && size == o.size && inode == o.inode; }
    bool operator!= (const FileState& o) const { return ! operator== (o); }
};

FileState fileStateOf (const juce::File& file);

// The document for these favourites (ascending id order) and recent ids.
juce::String documentText (const std::unordered_map<std::string, bool>& favorites, const juce::StringArray& recent);
}
