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
} // namespace

bool replaceFileAtomically (const juce::File& target, const void* data, size_t size)
{
    const auto targetPath = target.getFullPathName();
    if (targetPath.isEmpty())
        return false;
    std::string temp = (target.getParentDirectory().getFullPathName() + "/." + target.getFileName() + ".XXXXXX").toStdString();
    const int fd = mkostemp (temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    fchmod (fd, 0644);
    const bool written = writeAll (fd, static_cast<const char*> (data), size);
    const bool closed = close (fd) == 0;
    if (written && closed && std::rename (temp.c_str(), targetPath.toRawUTF8()) == 0)
        return true;
    unlink (temp.c_str());
    return false;
}
