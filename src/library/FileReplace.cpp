#include "library/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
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
    while (fsync (fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// Makes the folder's entries (a rename into it) durable. Best effort: a folder that cannot be
// opened or flushed leaves the new file in place all the same.
void syncFolder (const juce::String& folder)
{
    const int fd = open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    syncToDisk (fd);
    close (fd);
}
} // namespace

bool replaceFileAtomically (const juce::File& target, const void* data, size_t size)
{
    return replaceFile (target, data, size) == FileReplaceOutcome::replaced;
}

FileReplaceOutcome replaceFile (const juce::File& target, const void* data, size_t size)
{
    const auto targetPath = target.getFullPathName();
    if (targetPath.isEmpty())
        return FileReplaceOutcome::notCreated;
    const auto folder = target.getParentDirectory().getFullPathName();
    std::string temp = (folder + "/." + target.getFileName() + ".XXXXXX").toStdString();
    const int fd = mkostemp (temp.data(), O_CLOEXEC);
    if (fd < 0)
        return FileReplaceOutcome::notCreated;
    fchmod (fd, 0644);
    // The bytes reach the disk before the rename: a power loss right after it must find the new
    // file whole, never an empty or partial one under the target's name.
    const bool written = writeAll (fd, static_cast<const char*> (data), size) && syncToDisk (fd);
    const bool closed = close (fd) == 0;
    if (! written || ! closed)
    {
        unlink (temp.c_str());
        return FileReplaceOutcome::notWritten;
    }
    if (std::rename (temp.c_str(), targetPath.toRawUTF8()) != 0)
    {
        unlink (temp.c_str());
        return FileReplaceOutcome::notMoved;
    }
    syncFolder (folder);
    return FileReplaceOutcome::replaced;
}
