#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

// A file's bytes written whole into a hidden temporary file in a folder and flushed to the disk,
// waiting to take a name there: over an existing file (`replace`) or only where no file is
// (`placeNew`). The temporary's name is short and of fixed length (".tw-XXXXXX.tmp"), so any name
// legal in the folder can be taken, and the library's scan knows it as the writer's own. A staged
// file that never takes a name is removed when it goes away.
class StagedFile
{
public:
    enum class Outcome
    {
        placed,      // the file holds its name
        notCreated,  // the temporary file could not be made in the folder
        notWritten,  // the bytes could not all be written and flushed (a full disk)
        notMoved,    // the temporary file could not be moved to the name
        taken,       // placeNew only: something holds the name already; it was left as it was
        notFlushed   // the file holds its name, but the folder's flush failed (EIO): the move
                     // may not survive a crash
    };

    StagedFile (const juce::File& folder, const void* data, size_t size);
    ~StagedFile();
    StagedFile (const StagedFile&) = delete;
    StagedFile& operator= (const StagedFile&) = delete;

    // placed while the bytes wait whole on the disk, otherwise why they do not.
    Outcome status() const noexcept { return state; }

    // Moves the file over target (in the same folder), replacing whatever file holds that name.
    Outcome replace (const juce::File& target);
    // Moves the file to target only when nothing holds that name; taken, with the staged file
    // still waiting, when something does (even when it appeared a moment ago).
    Outcome placeNew (const juce::File& target);

    // Temporaries older than this are left over from a writer that was stopped (a crash, a kill):
    // no write keeps its temporary this long.
    static constexpr int staleAfterSeconds = 10 * 60;
    // True for the names the writer gives its temporaries, ".tw-XXXXXX.tmp", and no other: every
    // other hidden file (a backup, another program's temporary) is the user's.
    static bool isTemporaryName (const std::string& name);
    // Removes the entry name of the open folder folderFd when it is the writer's temporary, a
    // regular file (a link is never followed nor removed) last written more than
    // staleAfterSeconds before nowSeconds. True when it was removed.
    static bool removeIfStale (int folderFd, const std::string& name, int64_t nowSeconds);
    // The same for every entry of folder (not below it).
    static void removeStaleIn (const juce::File& folder);

    // The flush the writer calls (fsync by default). Tests swap it to play file systems that
    // refuse some flushes; returns the one it replaces.
    using SyncCall = int (*) (int fd);
    static SyncCall exchangeSyncCall (SyncCall call);

    // The calls placeNew takes a free name with: the exclusive rename (RENAME_NOREPLACE), then a
    // hard link. Tests swap them to play mounts that have neither.
    struct MoveCalls
    {
        int (*renameWithoutReplacing) (const char* from, const char* to);
        int (*link) (const char* from, const char* to);
    };
    static MoveCalls exchangeMoveCalls (MoveCalls calls);

private:
    Outcome finishMove (bool moved);

    std::string folderPath, tempPath;
    Outcome state = Outcome::notCreated;
};
