#pragma once

#include <juce_core/juce_core.h>

// The user's folders under the product's name, moved over from the product's former name once.
struct UserFolders
{
    static constexpr const char* currentName = "TonewardenPro";
    static constexpr const char* formerName = "CorvellePro";

    // "TonewardenPro" in the user's documents folder (presets and imports live below it).
    static juce::File documents();

    // Where the user's application data goes: "Application Support" in the user's Library
    // folder on macOS; the framework's application-data folder (~/.config) stands in elsewhere.
    static juce::File applicationSupport();

    // The folder to use under base: newName, renamed from oldName when only the old one exists.
    // A failed rename leaves both as they are and keeps using the old folder.
    static juce::File migrated (const juce::File& base, const juce::String& newName, const juce::String& oldName);

    // An environment variable that names a folder, honoured only when it holds an absolute path.
    static juce::File folderFromEnvironment (const char* variable);
};
