#pragma once

// The top bar's quality button: the quality set for the instance as a word, three stacked dots
// lit for the quality the engine renders with now, and a chevron for the menu it opens.
#include <juce_gui_basics/juce_gui_basics.h>

class QualityButton : public juce::Button
{
public:
    QualityButton();

    // "ECO", "STANDARD" or "STUDIO"; anything but 1 and 2 reads as ECO.
    static juce::String qualityWord (int quality);

    float scale = 0.85f;    // window width / 1400, set by the layout
    int shownQuality = 1;   // the quality set for the instance: decides the word
    int activeQuality = 1;  // the quality in effect: decides how many dots are lit

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QualityButton)
};
