#include "import/ImportFileReader.h"

#include "import/FileSelection.h"
#include "import/ImportStop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PresetImport
{
juce::int64 importSizeLimit (const juce::String& fileName)
{
    return isBankName (fileName) ? (juce::int64) 268435456 : (juce::int64) 67108864;
}

static constexpr size_t readStep = (size_t) 4 << 20;

juce::String tooLargeReason (juce::int64 size)
{
    return "file too large (" + juce::String (size / 1048576) + " MB)";
}

bool readImportFile (const juce::File& file, juce::MemoryBlock& bytes, juce::String& error)
{
    bytes.reset();
    const auto limit = importSizeLimit (file.getFileName());

    // Non-blocking open: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = "cannot read file";
        return false;
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close (fd); }
    } closer { fd };

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        error = "cannot read file";
        return false;
    }
    if ((juce::int64) info.st_size > limit)
    {
        error = tooLargeReason ((juce::int64) info.st_size);
        return false;
    }

    // Room for the size the file reports plus the one byte that tells a growing file; beyond that
    // the buffer doubles.
    bytes.setSize ((size_t) info.st_size + 1);
    juce::int64 total = 0;
    while (total <= limit)
    {
        if ((juce::int64) bytes.getSize() == total)
            bytes.setSize ((size_t) juce::jmin (total * 2, limit + 1));
        // In steps, so that a stop is seen within one step of a slow disk or network folder.
        const auto room = (size_t) juce::jmin ((juce::int64) bytes.getSize(), limit + 1) - (size_t) total;
        const auto wanted = juce::jmin (room, readStep);
        const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + total, wanted);
        if (got < 0 || importStopRequested())
        {
            bytes.reset();
            error = "cannot read file";
            return false;
        }
        if (got == 0)
            break;
        total += got;
    }
    if (total > limit)
    {
        bytes.reset();
        error = tooLargeReason (total);
        return false;
    }
    bytes.setSize ((size_t) total);
    return true;
}
} // namespace PresetImport
