#pragma once

// A real small file system (tmpfs) mounted over a folder for the test's scope, so that writes into
// it fill the disk as a full one does. Mounting needs the right to mount (root, as the suite runs in
// CI); where it is refused, isMounted() is false and the folder is left as it was.
#include <juce_core/juce_core.h>

#include <sys/mount.h>

namespace testkit
{
class SmallFileSystem
{
public:
    SmallFileSystem (const juce::File& folder, size_t bytes) : path (folder.getFullPathName())
    {
        folder.createDirectory();
        const auto options = "size=" + juce::String ((juce::int64) bytes);
        mounted = ::mount ("tw-small", path.toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, options.toRawUTF8()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted)
            ::umount2 (path.toRawUTF8(), MNT_DETACH);
    }
    bool isMounted() const { return mounted; }

    SmallFileSystem (const SmallFileSystem&) = delete;
    SmallFileSystem& operator= (const SmallFileSystem&) = delete;

private:
    juce::String path;
    bool mounted = false;
};
} // namespace testkit
