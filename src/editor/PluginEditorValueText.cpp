// The value texts of knobs and faders, chosen by their unit.
#include "editor/PluginEditor.h"

#include "editor/SyncKnobAttachment.h"

#include <cmath>

namespace
{
juce::String signedText (double v, int decimals)
{
    const auto text = juce::String (std::abs (v), decimals);
    if (text.getDoubleValue() == 0.0)
        return juce::String (0.0, decimals);
    return (v < 0.0 ? juce::String::fromUTF8 ("\xe2\x88\x92") : juce::String ("+")) + text;
}

juce::String hertzText (double hz)
{
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, hz >= 10000.0 ? 1 : 2) + " kHz";
    return juce::String (hz, hz < 10.0 ? 2 : (hz < 100.0 ? 1 : 0)) + " Hz";
}

juce::String secondsText (double seconds)
{
    if (seconds < 1.0)
        return juce::String (seconds * 1000.0, seconds < 0.01 ? 1 : 0) + " ms";
    return juce::String (seconds, 2) + " s";
}
} // namespace

juce::String CorvelleAudioProcessorEditor::formatValue (const juce::Slider& slider) const
{
    const double v = slider.getValue();
    switch ((Unit) (int) slider.getProperties().getWithDefault ("unit", 0))
    {
        case Unit::plain: return juce::String (v, 2);
        case Unit::percent: return juce::String (juce::roundToInt (v * 100.0)) + " %";
        case Unit::hertz: return hertzText (v);
        case Unit::seconds: return secondsText (v);
        case Unit::semitones: return signedText (std::round (v), 0) + " st";
        case Unit::cents: return signedText (std::round (v), 0) + " ct";
        case Unit::count: return juce::String (juce::roundToInt (v));
        case Unit::factor: return juce::String (v, 1) + "x";
        case Unit::bipolarPercent: return signedText (std::round (v * 100.0), 0) + " %";
        case Unit::semitonesFine: return signedText (v, 1) + " st";
        case Unit::highPassHertz: return v <= slider.getMinimum() + 0.5 ? juce::String ("OFF") : hertzText (v);
        case Unit::glideSeconds: return v <= 0.0005 ? juce::String ("OFF") : secondsText (v);
        case Unit::noteValue:
        {
            const auto position = juce::jlimit (0, NoteValueKnob::numPositions - 1, (int) std::lround (v));
            return NoteValueKnob::syncDisplayName (NoteValueKnob::syncByLength[(size_t) position]);
        }
        case Unit::pitchBend: return signedText ((v - 8192.0) / 8191.0, 2);
        case Unit::detuneCents: return const_cast<juce::Slider&> (slider).getTextFromValue (v) + " ct";  // a const query in practice
        case Unit::fineFactor: return signedText ((v - 1.0) * 100.0, 1) + " %";
        case Unit::truePeakDecibels: return signedText (v, 1) + " dBTP";
    }
    return juce::String (v, 2);
}
