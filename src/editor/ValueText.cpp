/*
 * Turns parameter values into display text and typed text back into values, both steered by a
 * ValueUnit. format picks the scaling, decimals and sign for the unit; parse first normalises the
 * text, handles the special words and forms, then hands the rest to the parser for the unit. An
 * empty optional means the text was not understood. The two directions are inverses up to
 * rounding, so a change of scaling in one needs the matching change in the other.
 */
#include "editor/ValueText.h"

#include "editor/LevelText.h"
#include "editor/SyncKnobAttachment.h"
#include "processor/UntrustedXml.h"

#include <cmath>
#include <cstring>

namespace
{
// A tenth of a percent, rounded with halves away from zero: 0.0555 -> 5.6.
double percentTenths (double fraction)
{
    return std::round (fraction * 1000.0) / 10.0;
}

// p as a whole number when it lies within 0.05 of one (or is 10 and above), else one decimal.
juce::String percentDigits (double p, bool wholeAboveTen)
{
    // p arrives already rounded to tenths, so the second test only absorbs floating-point error.
    // With wholeAboveTen 12.4 gives "12", without it "12.4"; 7.5 keeps its decimal either way.
    if ((wholeAboveTen && std::abs (p) >= 10.0) || std::abs (p - std::round (p)) < 0.05)
        return juce::String (juce::roundToInt (p));
    return juce::String (p, 1);
}

juce::String plus (bool positive)
{
    return positive ? "+" : "";
}

juce::String hertz (double v, bool wholeBelowKilo)
{
    if (v >= 1000.0)
        return juce::String (v / 1000.0, 2) + " kHz";
    if (wholeBelowKilo || v >= 100.0)
        return juce::String (juce::roundToInt (v)) + " Hz";
    return juce::String (v, v >= 10.0 ? 1 : 2) + " Hz";
}

bool hasDigit (const juce::String& s)
{
    return s.containsAnyOf ("0123456789");
}

// The number at the start of s, as the framework reads it (0 when s does not begin with one),
// with an endless exponent bounded first. Nothing when it is not finite.
std::optional<double> leadingNumber (const juce::String& s)
{
    const double n = Corvelle::withBoundedExponent (s).getDoubleValue();
    if (! std::isfinite (n))
        return std::nullopt;
    return n;
}

std::optional<double> parseNoteValue (juce::String s)
{
    // The whole words go first: replacing "d" earlier would break up "dotted". "1/8dotted" and
    // "1/8d" both become "1/8.".
    s = s.replace ("dotted", ".").replace ("triplet", "t").replace ("d", ".");
    // Returns the knob position, not the choice index: "1/8t" matches choice 17 and gives 12.
    // "free" matches nothing, as it has no position.
    for (int k = 0; k < NoteValueKnob::numPositions; ++k)
        if (s == NoteValueKnob::syncDisplayName (NoteValueKnob::syncByLength[(size_t) k]).toLowerCase().removeCharacters (" "))
            return (double) k;
    return std::nullopt;
}

std::optional<double> parseDecibels (juce::String s)
{
    s = s.replace (juce::String::fromUTF8 ("\xe2\x88\x92"), "-");
    // Longest suffix first, and only one is removed: cutting "tp" from "-1dbtp" would leave "db",
    // which the character test below rejects.
    for (const char* suffix : { "dbtp", "db", "tp" })
        if (s.endsWith (suffix))
        {
            s = s.dropLastCharacters ((int) std::strlen (suffix));
            break;
        }
    if (! hasDigit (s) || ! s.containsOnly ("-.0123456789"))
        return std::nullopt;
    return leadingNumber (s);
}

std::optional<double> parseWithSuffix (juce::String s, ValueUnit unit)
{
    // Without this test a text with no number in it would be read as 0.
    if (! hasDigit (s))
        return std::nullopt;
    double multiplier = 1.0;
    // The longer endings are tested before the shorter ones they contain: "2.5khz" gives 2500 and
    // "250ms" gives 0.25. "st" is kept from the seconds branch and left to the loop below.
    if (s.endsWith ("khz"))
        s = s.dropLastCharacters (3), multiplier = 1000.0;
    else if (s.endsWith ("hz"))
        s = s.dropLastCharacters (2);
    else if (s.endsWith ("ms"))
        s = s.dropLastCharacters (2), multiplier = 0.001;
    else if (s.endsWith ("k"))
        s = s.dropLastCharacters (1), multiplier = 1000.0;
    else if (s.endsWith ("s") && ! s.endsWith ("st"))
        s = s.dropLastCharacters (1);
    while (s.isNotEmpty() && juce::String ("%stc x").containsChar (s.getLastCharacter()))
        s = s.dropLastCharacters (1);

    const auto number = leadingNumber (s);
    if (! number)
        return std::nullopt;
    const double n = *number * multiplier;
    // Undoes the scaling of format: 50 percent gives 0.5, 1200 cents of detune give 2 - 1 = 1, and
    // a fine factor typed as 5 gives 1.05. The other units are stored as typed.
    switch (unit)
    {
        case ValueUnit::percent:
        case ValueUnit::bipolarPercent: return n / 100.0;
        case ValueUnit::detuneCents: return std::exp2 (n / 1200.0) - 1.0;
        case ValueUnit::fineFactor: return n / 100.0 + 1.0;
        default: return n;
    }
}

juce::String seconds (double v)
{
    if (v < 1.0)
        return juce::String (juce::roundToInt (v * 1000.0)) + " ms";
    return juce::String (v, 2) + " s";
}
} // namespace

namespace ValueText
{
ValueUnit unitFromProperty (int property)
{
    return property >= 1 && property < numUnits ? (ValueUnit) property : ValueUnit::plain;
}

juce::String format (double v, ValueUnit unit)
{
    switch (unit)
    {
        case ValueUnit::plain: break;
        case ValueUnit::percent: return percentDigits (percentTenths (v), true) + " %";
        case ValueUnit::hertz: return hertz (v, false);
        case ValueUnit::seconds: return seconds (v);
        case ValueUnit::semitones:
        case ValueUnit::cents:
        {
            const int n = juce::roundToInt (v);
            return plus (n > 0) + juce::String (n) + (unit == ValueUnit::semitones ? " st" : " ct");
        }
        case ValueUnit::count: return juce::String (juce::roundToInt (v));
        case ValueUnit::factor: return juce::String (v, 1) + "x";
        case ValueUnit::bipolarPercent:
        {
            const double p = percentTenths (v);
            const auto digits = percentDigits (p, true);
            return plus (p > 0.0 && digits != "0") + digits + " %";
        }
        case ValueUnit::semitonesFine:
        {
            const double q = std::round (v * 10.0) / 10.0;
            return plus (q > 0.0) + percentDigits (q, false) + " st";
        }
        // The OFF ranges here and in the next case contain the values parse returns for "off", 20
        // Hz and 0 s, so that word survives the round trip.
        case ValueUnit::highPassHertz: return v <= 20.5 ? juce::String ("OFF") : hertz (v, true);
        case ValueUnit::glideSeconds: return v < 0.0005 ? juce::String ("OFF") : seconds (v);
        case ValueUnit::noteValue:
        {
            const int k = juce::jlimit (0, NoteValueKnob::numPositions - 1, juce::roundToInt (v));
            return NoteValueKnob::syncDisplayName (NoteValueKnob::syncByLength[(size_t) k]);
        }
        case ValueUnit::pitchBend:
        {
            // Dividing by 8191 makes 16383 exactly 1; 0 comes out just below -1 and is clamped.
            // The plus sign waits for 0.005, so "0.00" carries none.
            const double x = (v - 8192.0) / 8191.0;
            return plus (x > 0.005) + juce::String (juce::jlimit (-1.0, 1.0, x), 2);
        }
        case ValueUnit::detuneCents: return juce::String (1200.0 * std::log2 (v + 1.0), 1) + " ct";
        case ValueUnit::fineFactor:
        {
            double p = percentTenths (v - 1.0);
            // Replaces a negative zero, left by rounding a tiny negative value, which would print
            // as "-0.0".
            if (std::abs (p) < 0.05)
                p = 0.0;
            return plus (p > 0.0) + juce::String (p, 1) + " %";
        }
        case ValueUnit::truePeakDecibels: return levelText ((float) v) + " dBTP";
    }
    return juce::String (v, 2);
}

std::optional<double> parse (const juce::String& text, ValueUnit unit)
{
    // "+1,5 kHz" becomes "1.5khz". A comma is read as the decimal point, so "1,234" means 1.234.
    const auto s = text.trim().toLowerCase().removeCharacters (" +").replaceCharacter (',', '.');

    if (unit == ValueUnit::fineFactor)
    {
        const auto times = juce::String::fromUTF8 ("\xc3\x97");
        // A leading times sign marks the factor itself, so "x1.05" and a plain "5" (percent) both
        // give 1.05.
        const int mark = s.startsWith ("x") ? 1 : s.startsWith (times) ? times.length() : 0;
        if (mark > 0)
        {
            const auto rest = s.substring (mark);
            return hasDigit (rest) ? leadingNumber (rest) : std::nullopt;
        }
    }
    if (s == "off" || s == "none")
    {
        if (unit == ValueUnit::glideSeconds)
            return 0.0;
        if (unit == ValueUnit::highPassHertz)
            return 20.0;
        return std::nullopt;
    }
    // Decibels and note values need their own parsers: the general one would strip the "t" from
    // "1/8t" as a unit letter.
    if (unit == ValueUnit::truePeakDecibels)
        return parseDecibels (s);
    if (unit == ValueUnit::noteValue)
        return parseNoteValue (s);
    return parseWithSuffix (s, unit);
}
} // namespace ValueText
