#include "library/StagedFile.h"

#include "library/FileTimes.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* tempPrefix = ".tw-";
constexpr const char* tempSuffix = ".tmp";
constexpr size_t tempRandomLength = 6; // mkostemps fills exactly six letters and digits

std::atomic<StagedFile::SyncCall> syncCall { &::fsync };

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto n = write (fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= (size_t) n;
    }
    return true;
}

// Waits until what was written through fd is on the disk. On macOS fsync only hands the data to
// the drive, whose cache a power loss empties: there the full flush is asked for first.
bool syncToDisk (int fd)
{
#if defined(__APPLE__)
    if (fcntl (fd, F_FULLFSYNC) == 0)
        return true;
#endif
    while (syncCall.load() (fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// A flush the file system cannot do rather than one that failed: network and FUSE mounts answer
// a folder flush so.
bool cannotFlushHere (int error) noexcept
{
    return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP;
}

// Makes the folder's entries (a move into it) durable. A file system that cannot flush a folder
// keeps the move as any write there; any other failure (EIO) means the move may not survive a
// crash, and the write is reported as failed.
bool syncFolder (const std::string& folder)
{
    const int fd = open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES || errno == EPERM;  // a folder that may be written but not read
    const bool synced = syncToDisk (fd) || cannotFlushHere (errno);
    close (fd);
    return synced;
}

bool isAsciiAlphanumeric (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool endsWithRandomPart (const std::string& name, size_t end)
{
    if (end < tempRandomLength)
        return false;
    for (size_t i = end - tempRandomLength; i < end; ++i)
        if (! isAsciiAlphanumeric (name[i]))
            return false;
    return true;
}

bool startsWith (const std::string& s, const std::string& prefix) { return s.rfind (prefix, 0) == 0; }

bool endsWith (const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare (s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int renameWithoutReplacing (const char* from, const char* to)
{
#if defined(RENAME_NOREPLACE)
    return renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    errno = ENOSYS;
    return -1;
#endif
}

using MoveCall = int (*) (const char*, const char*);
std::atomic<MoveCall> renameCall { &renameWithoutReplacing }, linkCall { &::link };

// Moves from to a name nothing holds: 0, or -1 with errno EEXIST when something holds it.
int moveWithoutReplacing (const char* from, const char* to)
{
    if (renameCall.load() (from, to) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return -1;
    // A file system without the exclusive move (older kernels, network mounts): a hard link
    // takes a name only when it is free, too.
    if (linkCall.load() (from, to) == 0)
    {
        unlink (from);
        return 0;
    }
    if (errno != EPERM && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
        return -1;
    // Neither (some FAT, SMB or FUSE mounts): look, then move; only another writer in the same
    // instant can slip in between.
    struct stat s {};
    if (lstat (to, &s) == 0)
    {
        errno = EEXIST;
        return -1;
    }
    return std::rename (from, to);
}
} // namespace

StagedFile::StagedFile (const juce::File& folder, const void* data, size_t size)
    : folderPath (folder.getFullPathName().toStdString())
{
    if (folderPath.empty())
        return;
    tempPath = folderPath + "/" + tempPrefix + std::string (tempRandomLength, 'X') + tempSuffix;
    const int fd = mkostemps (tempPath.data(), (int) std::char_traits<char>::length (tempSuffix), O_CLOEXEC);
    if (fd < 0)
    {
        tempPath.clear();
        return;
    }
    fchmod (fd, 0644);
    // The bytes reach the disk before the move: a power loss right after it must find the new
    // file whole, never an empty or partial one under the target's name.
    const bool written = writeAll (fd, static_cast<const char*> (data), size) && syncToDisk (fd);
    const bool closed = close (fd) == 0;
    state = written && closed ? Outcome::placed : Outcome::notWritten;
}

StagedFile::~StagedFile()
{
    if (! tempPath.empty())
        unlink (tempPath.c_str());
}

StagedFile::Outcome StagedFile::replace (const juce::File& target)
{
    if (state != Outcome::placed || tempPath.empty())
        return state;
    return finishMove (std::rename (tempPath.c_str(), target.getFullPathName().toRawUTF8()) == 0);
}

StagedFile::Outcome StagedFile::placeNew (const juce::File& target)
{
    if (state != Outcome::placed || tempPath.empty())
        return state;
    if (moveWithoutReplacing (tempPath.c_str(), target.getFullPathName().toRawUTF8()) == 0)
        return finishMove (true);
    return errno == EEXIST ? Outcome::taken : finishMove (false);
}

StagedFile::Outcome StagedFile::finishMove (bool moved)
{
    if (! moved)
    {
        state = Outcome::notMoved;
        return state; // the destructor removes the temporary
    }
    tempPath.clear();
    state = syncFolder (folderPath) ? Outcome::placed : Outcome::notFlushed;
    return state;
}

bool StagedFile::isTemporaryName (const std::string& name)
{
    const std::string prefix (tempPrefix), suffix (tempSuffix);
    return name.size() == prefix.size() + tempRandomLength + suffix.size() && startsWith (name, prefix)
        && endsWith (name, suffix) && endsWithRandomPart (name, name.size() - suffix.size());
}

bool StagedFile::removeIfStale (int folderFd, const std::string& name, int64_t nowSeconds)
{
    if (! isTemporaryName (name))
        return false;
    struct stat s {};
    if (fstatat (folderFd, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (s.st_mode))
        return false;
    if (nowSeconds - (int64_t) modificationTimeOf (s).tv_sec <= staleAfterSeconds)
        return false;
    return unlinkat (folderFd, name.c_str(), 0) == 0;
}

void StagedFile::removeStaleIn (const juce::File& folder)
{
    DIR* dir = opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return;
    const int64_t now = (int64_t) time (nullptr);
    while (const dirent* d = readdir (dir))
        if (d->d_name[0] == '.')
            removeIfStale (dirfd (dir), d->d_name, now);
    closedir (dir);
}

StagedFile::SyncCall StagedFile::exchangeSyncCall (SyncCall call)
{
    return syncCall.exchange (call);
}

StagedFile::MoveCalls StagedFile::exchangeMoveCalls (MoveCalls calls)
{
    return { renameCall.exchange (calls.renameWithoutReplacing), linkCall.exchange (calls.link) };
}
