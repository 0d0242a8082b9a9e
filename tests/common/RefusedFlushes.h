#pragma once

// Plays a file system that answers some flushes with an error, for the test's scope: the error
// the next flush of a folder or of a file answers (0: the real flush). Folder flushes are counted.
#include "library/StagedFile.h"

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace testkit
{
class ScopedRefusedFlushes
{
public:
    ScopedRefusedFlushes (int onFolder, int onFile) : previous (StagedFile::exchangeSyncCall (&flush))
    {
        folderError = onFolder;
        fileError = onFile;
        folderFlushes = 0;
    }
    ~ScopedRefusedFlushes() { StagedFile::exchangeSyncCall (previous); }

    ScopedRefusedFlushes (const ScopedRefusedFlushes&) = delete;
    ScopedRefusedFlushes& operator= (const ScopedRefusedFlushes&) = delete;

    static int foldersFlushed() { return folderFlushes.load(); }

private:
    static int flush (int fd)
    {
        struct stat s {};
        const bool folder = fstat (fd, &s) == 0 && S_ISDIR (s.st_mode);
        folderFlushes += folder ? 1 : 0;
        if (const int e = folder ? folderError.load() : fileError.load(); e != 0)
        {
            errno = e;
            return -1;
        }
        return fsync (fd);
    }

    static inline std::atomic<int> folderError { 0 }, fileError { 0 }, folderFlushes { 0 };
    StagedFile::SyncCall previous;
};
} // namespace testkit
