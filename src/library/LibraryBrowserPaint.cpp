// The browser's own backdrop: panel, result count, empty-list states and the footer.
#include "library/LibraryBrowser.h"

#include "editor/UiTheme.h"

void LibraryBrowser::paint (juce::Graphics& g)
{
    g.fillAll (UiTheme::bgBottom);
}
