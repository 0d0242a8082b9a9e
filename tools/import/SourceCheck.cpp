/*
 * Finds out why a path cannot be imported from by trying it. The public check asks stat what the
 * path is and turns away whatever is neither a folder nor a supported regular file; the helper
 * then opens what remains, and reads one byte of a file. The type check comes first because
 * opening a pipe or device can block or have side effects.
 */
#include "SourceCheck.h"

#include "import/FileSelection.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String systemReason (int error)
{
    return juce::String (std::strerror (error)).toLowerCase();
}

// Opens without blocking and without following into a device: only a regular file or a folder
// gets this far.
juce::String whyUnreadable (const juce::File& source, bool folder)
{
    const auto path = source.getFullPathName().toRawUTF8();
    if (folder)
    {
        auto* dir = opendir (path);
        if (dir == nullptr)
            return "cannot read the folder (" + systemReason (errno) + ")";
        closedir (dir);
        return {};
    }
    const int fd = open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "cannot read the file (" + systemReason (errno) + ")";
    char probe;
    const auto got = read (fd, &probe, 1);
    // Saved at once, because close may overwrite errno before the message is built.
    const int readError = errno;
    close (fd);
    // An empty file reads 0 bytes and still counts as readable.
    return got < 0 ? "cannot read the file (" + systemReason (readError) + ")" : juce::String();
}
} // namespace

juce::String whyNotAnImportSource (const juce::File& source)
{
    struct stat info {};
    if (stat (source.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "no such file or folder" : "cannot be reached (" + systemReason (errno) + ")";
    if (S_ISDIR (info.st_mode))
        return whyUnreadable (source, true);
    if (! S_ISREG (info.st_mode) || ! PresetImport::isSupported (source))
        return "not a folder or a file the import reads (.h2p, .SerumPreset, .sbf, .spf, .spf2, .zip, .swzip)";
    return whyUnreadable (source, false);
}
