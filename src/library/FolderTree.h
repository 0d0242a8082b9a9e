#pragma once

#include <juce_core/juce_core.h>

// Makes a folder with every missing parent; true when it is a folder afterwards. Two writers making
// the same folders at once (two imports into one folder) both get them: the framework gives up on
// a level that the other writer made a moment before, and the next try goes on below it.
bool makeFolderTree (const juce::File& folder);
