#include "library/BrowserListHeader.h"

void LibraryBrowser::ListHeader::paint (juce::Graphics&) {}
