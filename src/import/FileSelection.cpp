#include "import/FileSelection.h"

#include "import/ImportStop.h"

#include <set>
#include <sys/stat.h>
#include <utility>

namespace PresetImport
{
juce::String lowerExtension (const juce::String& fileName)
{
    const int dot = fileName.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : fileName.substring (dot).toLowerCase();
}

bool isSupportedName (const juce::String& fileName)
{
    if (fileName.startsWith ("._"))
        return false;
    static const juce::StringArray supported { ".sbf", ".spf", ".spf2", ".swzip", ".zip", ".serumpreset", ".h2p" };
    return supported.contains (lowerExtension (fileName));
}

bool isSupported (const juce::File& file)
{
    return isSupportedName (file.getFileName());
}

bool isBankName (const juce::String& fileName)
{
    const auto ext = lowerExtension (fileName);
    return ext == ".sbf" || ext == ".zip" || ext == ".swzip";
}

juce::String bankFor (const juce::File& file)
{
    return isBankName (file.getFileName()) ? file.getFileNameWithoutExtension() : file.getParentDirectory().getFileName();
}

namespace
{
// Walks a folder and everything below it, following links, but enters every real folder once:
// a link loop or a web of links to the same folders cannot make the walk endless or explosive.
void walkFolder (const juce::File& root, juce::Array<juce::File>& out)
{
    std::set<std::pair<dev_t, ino_t>> visited;
    juce::Array<juce::File> pending { root };
    while (! pending.isEmpty() && ! importStopRequested())
    {
        const auto folder = pending.removeAndReturn (pending.size() - 1);
        struct stat info {};
        if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode)
            || ! visited.insert ({ info.st_dev, info.st_ino }).second)
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                                juce::File::findFilesAndDirectories))
        {
            if (importStopRequested())
                return; // a home folder takes long to walk: a stop ends it here
            const auto& file = entry.getFile();
            if (entry.isDirectory())
                pending.add (file);
            else if (isSupported (file))
                out.add (file);
        }
    }
}

bool sortsBefore (const juce::File& a, const juce::File& b)
{
    const bool bankA = isBankName (a.getFileName()), bankB = isBankName (b.getFileName());
    if (bankA != bankB)
        return bankA;
    return a.getFullPathName().compareNatural (b.getFullPathName(), false) < 0;
}
} // namespace

juce::Array<juce::File> collectFiles (const juce::Array<juce::File>& selection)
{
    juce::Array<juce::File> found;
    for (const auto& item : selection)
    {
        if (item.getFullPathName().isNotEmpty() && item.isDirectory())
            walkFolder (item, found);
        else if (isSupported (item))
            found.add (item);
    }

    std::vector<juce::File> sorted (found.begin(), found.end());
    std::stable_sort (sorted.begin(), sorted.end(), sortsBefore);

    // Repeats are the same path as the file system compares it: on a case-sensitive file system
    // /X/Pad.h2p and /x/pad.H2P are two different sounds.
    const bool caseSensitive = juce::File::areFileNamesCaseSensitive();
    std::set<juce::String> seen;
    juce::Array<juce::File> result;
    for (const auto& file : sorted)
    {
        const auto key = caseSensitive ? file.getFullPathName() : file.getFullPathName().toLowerCase();
        if (seen.insert (key).second)
            result.add (file);
    }
    return result;
}
} // namespace PresetImport
