/*
 * Resolves per-user folders. documents() goes through migrated(), which looks at the disk on each
 * call and may rename a folder, while the other two only work out a path.
 */
#include "processor/UserFolders.h"

#include <cstdlib>

juce::File UserFolders::documents()
{
    return migrated (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), currentName, formerName);
}

juce::File UserFolders::applicationSupport()
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#if JUCE_MAC
    return base.getChildFile ("Application Support");
#else
    return base;
#endif
}

juce::File UserFolders::migrated (const juce::File& base, const juce::String& newName, const juce::String& oldName)
{
    const auto fresh = base.getChildFile (newName);
    const auto old = base.getChildFile (oldName);

    // The rename runs only while the new folder is absent, so data already there isn't replaced;
    // with both present the old one stays untouched.
    if ((fresh.getFullPathName().isEmpty() || ! fresh.exists()) && old.isDirectory())
        old.moveFileTo (fresh);  // one rename of the whole folder; failure keeps the old one in use

    if (fresh.exists())
        return fresh;
    if (old.isDirectory())
        return old;
    // Neither exists yet: the path comes back without the folder being created.
    return fresh;
}

juce::File UserFolders::folderFromEnvironment (const char* variable)
{
    const char* value = std::getenv (variable);
    if (value == nullptr)
        return {};
    const auto path = juce::String::fromUTF8 (value);
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};
    return juce::File (path);
}
