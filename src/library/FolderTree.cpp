#include "library/FolderTree.h"

bool makeFolderTree (const juce::File& folder)
{
    // Each failed try leaves at least one more level made (by this writer or the other), so a try
    // per level of the path is enough.
    const int levels = folder.getFullPathName().retainCharacters ("/").length() + 1;
    for (int attempt = 0; attempt <= levels; ++attempt)
    {
        if (folder.createDirectory().wasOk() || folder.isDirectory())
            return true;
        if (folder.existsAsFile())
            return false;  // a file holds the name
    }
    return folder.isDirectory();
}
