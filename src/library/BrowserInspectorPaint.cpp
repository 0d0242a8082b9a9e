/*
 * Leaves the inspector's own paint empty, so it draws nothing itself.
 */
#include "library/BrowserInspector.h"

void LibraryBrowser::Inspector::paint (juce::Graphics&) {}
