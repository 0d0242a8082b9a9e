#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <set>

// Remembers which parameter-bound sliders are being dragged, so that a window closed in the
// middle of a drag can end the host's change gesture: the framework's attachments just stop
// listening, which leaves the host (and the undo history) waiting for a gesture end forever.
class OpenGestureGuard : private juce::Slider::Listener
{
public:
    OpenGestureGuard() = default;
    ~OpenGestureGuard() override;

    void watch (juce::Slider& slider, juce::RangedAudioParameter& parameter);

    // Ends every gesture still open and stops watching. Call before the sliders go.
    void endOpenGestures();

    int openCount() const noexcept { return (int) open.size(); }

private:
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    std::map<juce::Slider*, juce::RangedAudioParameter*> watched;
    std::set<juce::Slider*> open;

    JUCE_DECLARE_NON_COPYABLE (OpenGestureGuard)
};
