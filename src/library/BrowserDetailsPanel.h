#pragma once

#include "library/LibraryBrowser.h"

// The browser's right column: one entry in detail (selected, or else the one playing), with its
// character, notes, similar sounds, and buttons for its favourite state and its file.
class LibraryBrowser::DetailsPanel : public juce::Component,
                                   public juce::SettableTooltipClient
{
public:
    explicit DetailsPanel (LibraryBrowser& owner);

    void update();
    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // The row of similarRowBounds under a point, -1 for none.
    int similarRowAt (juce::Point<float> p) const;
    // The shown entry, nullptr when none.
    const PresetLibrary::Entry* shownEntry() const;
    void toggleFavorite();
    void reveal();

    LibraryBrowser& browser;
    juce::String shownId;
    juce::StringArray similarIds;
    juce::StringArray noteLines;
    int hoverIndex = -1;
    std::vector<juce::Rectangle<float>> similarRowBounds;
    juce::TextButton favoriteButton;
    juce::TextButton revealButton { "Show in Folder" };

private:
    void paintHeader (juce::Graphics&, const PresetLibrary::Entry&, float& y) const;
    void paintTags (juce::Graphics&, const PresetLibrary::Entry&, float y) const;
    void paintFingerprint (juce::Graphics&, const PresetLibrary::Entry&) const;
    float paintNotes (juce::Graphics&) const;
    void paintSimilar (juce::Graphics&, float y);
};
