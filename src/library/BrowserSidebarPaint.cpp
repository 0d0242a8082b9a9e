#include "library/BrowserSidebar.h"

void LibraryBrowser::Sidebar::paint (juce::Graphics&) {}
