/*
 * Supplies the fixed name lists behind the choice parameters and turns some float values into text
 * and back. A name's position in its list is the value its parameter holds, so reordering or
 * inserting names changes what an index means to the code that receives it. The text functions
 * work in pairs, and each parser reads its number through leadingNumber, so text without a number
 * has a defined result.
 */
#include "processor/ParameterNames.h"

#include <cmath>

namespace ParameterNames
{
const juce::StringArray& lfoShapes()
{
    static const juce::StringArray names { "Sine", "Triangle", "Saw", "Square", "S&H", "Chaos" };
    return names;
}

const juce::StringArray& lfoSyncNames()
{
    // Straight values take 1 to 8, dotted ones 9 to 13 and triplets 14 to 18. lfoRateHz hands this
    // index to noteValueBeats, so both must keep the same order.
    static const juce::StringArray names { "Free", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64",
                                           "1/2.", "1/4.", "1/8.", "1/16.", "1/32.",
                                           "1/1T", "1/2T", "1/4T", "1/8T", "1/16T" };
    return names;
}

const juce::StringArray& lfoSyncNamesAuto()
{
    static const juce::StringArray names = []
    {
        // Plain auto drops the reference and makes a copy, so renaming entry 0 leaves the shared
        // lfoSyncNames() list as it is.
        auto copy = lfoSyncNames();
        copy.set (0, "Auto");
        return copy;
    }();
    return names;
}

const juce::StringArray& modSourceNames()
{
    // The order must follow Corvelle::ModSource, because resolveModSlot and the row defaults treat
    // the index as that enum's number.
    static const juce::StringArray names { "None", "LFO 1", "LFO 2", "Amp Env", "Filter Env", "Velocity", "Mod Wheel",
                                           "Macro 1", "Macro 2", "Macro 3", "Macro 4", "Mod Seq" };
    return names;
}

const juce::StringArray& modDestNames()
{
    // Must follow Corvelle::ModDestination in the same way; the OSC3 and OSC4 entries stand at 12
    // to 15, apart from those of OSC1 and OSC2.
    static const juce::StringArray names { "None", "Cutoff", "Resonance", "Pitch", "Detune", "Amp",
                                           "OSC1 Shape", "OSC2 Shape", "OSC1 Level", "OSC2 Level", "Wavefold", "Width",
                                           "OSC3 Shape", "OSC4 Shape", "OSC3 Level", "OSC4 Level" };
    return names;
}

const juce::StringArray& subWaveNames()
{
    static const juce::StringArray names { "Sine", "Square" };
    return names;
}

const juce::StringArray& filterModeNames()
{
    static const juce::StringArray names { "LowPass", "BandPass", "HighPass" };
    return names;
}

const juce::StringArray& filterTypeNames()
{
    static const juce::StringArray names { "SVT", "Moog Ladder" };
    return names;
}

const juce::StringArray& reverbTypeNames()
{
    static const juce::StringArray names { "CLASSIC", "CLUB", "ROOM", "STUDIO", "ARENA", "CONCERT" };
    return names;
}

const juce::StringArray& arpRateNames()
{
    static const juce::StringArray names { "1/4", "1/8", "1/16", "1/32" };
    return names;
}

const juce::StringArray& arpModeNames()
{
    static const juce::StringArray names { "Up", "Down", "UpDown", "Random", "AsPlayed" };
    return names;
}

const juce::StringArray& chordTypeNames()
{
    static const juce::StringArray names { "Maj", "Min", "Maj7", "Min7", "Sus2", "Sus4", "Add9", "Dim", "Aug", "Power", "Octave" };
    return names;
}

const juce::StringArray& seqModeNames()
{
    static const juce::StringArray names { "Stepped", "Glide" };
    return names;
}

const juce::StringArray& voiceModeNames()
{
    static const juce::StringArray names { "Poly", "Mono", "Legato" };
    return names;
}

//==============================================================================
double leadingNumber (const juce::String& text)
{
    const double v = text.getDoubleValue();
    // jlimit lets NaN through, as comparisons with it are false, so the clamps in the parsers
    // could not catch it later.
    return std::isnan (v) ? 0.0 : v;
}

juce::String centsText (float detune)
{
    // An octave is 1200 cents: 0.08 gives 1200 * log2 (1.08), shown as "133.2".
    return juce::String (1200.0 * std::log2 (1.0 + (double) detune), 1);
}

float detuneFromCentsText (const juce::String& text)
{
    // Inverse of centsText: "100" gives 2^(1/12) - 1, about 0.0595, and text without a number
    // gives 0.
    return (float) (std::pow (2.0, leadingNumber (text) / 1200.0) - 1.0);
}

juce::String signedPercentText (float factor)
{
    // Tenths of a percent, rounded half away from zero, so the text never shows "-0.0".
    double x = std::round (((double) factor - 1.0) * 1000.0) / 10.0;
    // std::round keeps the sign, so 0.9999 arrives here as -0.0; assigning 0.0 drops it.
    if (std::abs (x) < 0.05)
        x = 0.0;
    return juce::String (x > 0.0 ? "+" : "") + juce::String (x, 1) + " %";
}

float factorFromSignedPercentText (const juce::String& text)
{
    static const juce::String times (juce::CharPointer_UTF8 ("\xc3\x97"));

    // A decimal comma becomes a point first, since the number parser reads only points.
    const auto t = text.trim().replace (",", ".");
    double factor;

    // The last argument makes the search ignore case, so one call serves both "x" and "X".
    if (t.startsWithChar ('x') || t.startsWithChar ('X'))
        factor = leadingNumber (t.fromFirstOccurrenceOf ("x", false, true).trim());
    else if (t.startsWith (times))
        factor = leadingNumber (t.fromFirstOccurrenceOf (times, false, false).trim());
    else
        factor = 1.0 + leadingNumber (t.removeCharacters ("% +")) / 100.0;

    // "-80" gives 0.2 and is raised to 0.5; empty text gives 1, no change.
    return (float) juce::jlimit (0.5, 2.0, factor);
}

juce::String percentText (float fraction)
{
    return juce::String (100.0 * (double) fraction, 1) + " %";
}

float fractionFromPercentText (const juce::String& text)
{
    return (float) juce::jlimit (0.0, 1.0, leadingNumber (text.replace (",", ".")) / 100.0);
}
} // namespace ParameterNames
