#pragma once

// The master field that pops up over the window from the output meter: short-term and integrated
// loudness, sample and true peak, the limiter's gain reduction, the limiter switch, its ceiling
// and a reset of the loudness measurement. It only shows the processor's published readings and
// forwards its controls to the processor; in ECO it says that there is no limiter.
#include "editor/StudioSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CorvelleAudioProcessor;

class MasterPanel : public juce::Component
{
public:
    explicit MasterPanel (CorvelleAudioProcessor& processor);
    ~MasterPanel() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Reads the processor's meters and limiter state; repaints only when something shown changed.
    void refresh();

    float scale = 0.85f;  // the window's scale, set by its layout
    juce::TextButton resetButton { "RESET" };
    juce::TextButton limiterButton { "LIMITER" };
    StudioSlider ceilingKnob { "CEILING" };

    juce::String valueTexts[4];  // short-term, integrated, peak, true peak
    juce::String reductionText;
    bool over = false;          // true peak above 0 dBTP
    bool eco = false;           // the quality setting has no limiter
    bool limiterShown = false;  // the limiter is switched on
    float reductionShown = 0.0f;

    // The window's meter button, which takes the keyboard focus back when the panel closes.
    juce::Component* focusReturn = nullptr;

    bool resetPending = true;
    bool staticPartsDone = false;

    static const juce::Colour overRed;

private:
    void paintReadouts (juce::Graphics&);
    void paintLimiter (juce::Graphics&);
    void applyStaticParts (const CorvelleAudioProcessor& p);
    void describeReadings();

    CorvelleAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPanel)
};
