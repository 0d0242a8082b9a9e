// Value texts and typed values by unit, without a window.
#include "editor/ControlTitle.h"
#include "editor/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// The true minus sign, U+2212. Only the true peak rows expect it; the other negative texts, such
// as "-20 %", use the ASCII hyphen.
const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");
// The en dash stands where a true peak of -150 would otherwise show a number.
const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x93");
} // namespace

TEST (ValueText, EveryUnitFormatsAsShown)
{
    using U = ValueUnit;
    struct Case
    {
        U unit;
        // The value as the control holds it, not as it reads: percent is a fraction, times are in
        // seconds, a detune is a frequency ratio minus one (2^(1/12) - 1 reads as 100 ct) and a
        // note value is an index.
        double v;
        juce::String text;
    };
    // Percent shows one decimal below 10 and drops a zero one: 5.5 stays, 5.04 becomes 5, 12.34
    // becomes 12. Halves go to the even number, so 12.5 gives 12 and 13.5 gives 14. Seconds pick
    // their unit before rounding, which is why 0.9996 reads 1000 ms and not 1.00 s. Glide is OFF
    // at 0.0004, but 0.0005 already reads 0 ms. A note index past the end, 20, reads like 17.
    // Pitch bend is centred on 8192: 16383 is 8191 / 8192 above it and rounds to +1.00.
    const Case cases[] = {
        { U::plain, 0.5, "0.50" },
        { U::percent, 0.5, "50 %" },           { U::percent, 0.055, "5.5 %" },        { U::percent, 0.0504, "5 %" },
        { U::percent, 0.1234, "12 %" },        { U::percent, -0.2, "-20 %" },         { U::percent, 0.125, "12 %" },
        { U::percent, 0.135, "14 %" },
        { U::hertz, 2500.0, "2.50 kHz" },      { U::hertz, 440.0, "440 Hz" },         { U::hertz, 44.44, "44.4 Hz" },
        { U::hertz, 2.5, "2.50 Hz" },
        { U::seconds, 0.25, "250 ms" },        { U::seconds, 1.5, "1.50 s" },         { U::seconds, 0.9996, "1000 ms" },
        { U::semitones, 7.0, "+7 st" },        { U::semitones, 0.0, "0 st" },         { U::semitones, -12.0, "-12 st" },
        { U::cents, 12.4, "+12 ct" },          { U::cents, -3.0, "-3 ct" },
        { U::count, 3.0, "3" },
        { U::factor, 2.26, "2.3x" },           { U::factor, 1.0, "1.0x" },
        { U::bipolarPercent, 0.25, "+25 %" },  { U::bipolarPercent, 0.0004, "0 %" }, { U::bipolarPercent, -0.055, "-5.5 %" },
        { U::semitonesFine, 2.5, "+2.5 st" },  { U::semitonesFine, 3.0, "+3 st" },    { U::semitonesFine, -0.3, "-0.3 st" },
        { U::highPassHertz, 20.5, "OFF" },     { U::highPassHertz, 20.6, "21 Hz" },   { U::highPassHertz, 1500.0, "1.50 kHz" },
        { U::glideSeconds, 0.0004, "OFF" },    { U::glideSeconds, 0.0005, "0 ms" },   { U::glideSeconds, 0.1, "100 ms" },
        { U::glideSeconds, 2.0, "2.00 s" },
        { U::noteValue, 0.0, "2/1" },          { U::noteValue, 3.0, "1/1 T" },        { U::noteValue, 17.0, "1/64" },
        { U::noteValue, 20.0, "1/64" },
        { U::pitchBend, 8192.0, "0.00" },      { U::pitchBend, 16383.0, "+1.00" },    { U::pitchBend, 0.0, "-1.00" },
        { U::detuneCents, 0.0, "0.0 ct" },     { U::detuneCents, std::exp2 (1.0 / 12.0) - 1.0, "100.0 ct" },
        { U::fineFactor, 1.0, "0.0 %" },       { U::fineFactor, 1.025, "+2.5 %" },    { U::fineFactor, 0.98, "-2.0 %" },
        { U::truePeakDecibels, -1.0, minus + "1.0 dBTP" }, { U::truePeakDecibels, 0.0, "0.0 dBTP" },
        { U::truePeakDecibels, -150.0, dash + " dBTP" },
    };
    std::set<int> covered;
    for (const auto& c : cases)
    {
        EXPECT_EQ (ValueText::format (c.v, c.unit), c.text) << (int) c.unit << " " << c.v;
        covered.insert ((int) c.unit);
    }
    // The set counts a unit once however many rows it has, so a unit counted in numUnits but
    // without a row above fails here.
    EXPECT_EQ ((int) covered.size(), ValueText::numUnits);

    // A missing or unknown "unit" property reads as plain.
    EXPECT_EQ (ValueText::unitFromProperty (0), ValueUnit::plain);
    // 17 is the first number past the last unit, which the check of 16 below pins to
    // truePeakDecibels.
    EXPECT_EQ (ValueText::unitFromProperty (17), ValueUnit::plain);
    EXPECT_EQ (ValueText::unitFromProperty (-3), ValueUnit::plain);
    EXPECT_EQ (ValueText::unitFromProperty (16), ValueUnit::truePeakDecibels);
}

TEST (ValueText, TypedValuesByUnit)
{
    using U = ValueUnit;
    struct Case
    {
        U unit;
        // UTF-8 bytes, hence fromUTF8 in the loop. The literals with a minus or times sign are
        // split before the digit because a hex escape swallows every hex digit that follows it.
        const char* text;
        double value;
    };
    // A bare number is read in the unit's displayed form, except for seconds: "0.4" percent is
    // 0.004, but "250" seconds is 250 s, not 250 ms. A fine factor counts as a factor only with
    // the sign in front: "x1.02" is 1.02, while "1.02x" is read as percent, 1 + 1.02 / 100 =
    // 1.0102. "off" gives each unit its own value, 0 for glide and 20 for the high-pass.
    const Case cases[] = {
        { U::hertz, "2.5k", 2500.0 },          { U::hertz, "2.5 kHz", 2500.0 },     { U::hertz, "2500hz", 2500.0 },
        { U::hertz, "2500", 2500.0 },          { U::hertz, "+1,5 K", 1500.0 },
        { U::seconds, "120 ms", 0.12 },        { U::seconds, "1.5 s", 1.5 },        { U::seconds, "250", 250.0 },
        { U::percent, "40 %", 0.4 },           { U::percent, "40%", 0.4 },          { U::percent, "40", 0.4 },
        { U::percent, "0.4", 0.004 },          { U::bipolarPercent, "-25", -0.25 },
        { U::semitones, "-7 st", -7.0 },       { U::semitones, "-7", -7.0 },        { U::semitones, "-7st", -7.0 },
        { U::semitones, "+3", 3.0 },           { U::plain, "1,5", 1.5 },
        { U::glideSeconds, "off", 0.0 },       { U::glideSeconds, "NONE", 0.0 },    { U::highPassHertz, "off", 20.0 },
        { U::truePeakDecibels, "-1 dBTP", -1.0 }, { U::truePeakDecibels, "\xe2\x88\x92" "1", -1.0 },
        { U::truePeakDecibels, "-1db", -1.0 },
        { U::fineFactor, "x1.02", 1.02 },      { U::fineFactor, "\xc3\x97" "1.02", 1.02 }, { U::fineFactor, "2 %", 1.02 },
        { U::fineFactor, "2", 1.02 },          { U::fineFactor, "1.02x", 1.0102 },
        { U::detuneCents, "100", std::exp2 (100.0 / 1200.0) - 1.0 },
        { U::noteValue, "1/8", 10.0 },         { U::noteValue, "1/8.", 8.0 },       { U::noteValue, "1/8 dotted", 8.0 },
        { U::noteValue, "1/8d", 8.0 },         { U::noteValue, "1/4 T", 9.0 },      { U::noteValue, "1/4 triplet", 9.0 },
        { U::noteValue, "2/1", 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto parsed = ValueText::parse (juce::String::fromUTF8 (c.text), c.unit);
        // ASSERT rather than EXPECT: the next line dereferences the result, which must not be
        // empty.
        ASSERT_TRUE (parsed.has_value()) << c.text;
        EXPECT_NEAR (*parsed, c.value, 1e-9) << c.text;
    }

    // "off" is refused by plain hertz, which has no such state. Numbers too large for a double,
    // such as 1e999, are refused too, so no infinity gets through as a value.
    const std::pair<U, const char*> notValues[] = {
        { U::percent, "abc" },     { U::percent, "" },          { U::noteValue, "1/3" },    { U::noteValue, "free" },
        { U::hertz, "off" },       { U::truePeakDecibels, "abc" }, { U::fineFactor, "x" },  { U::hertz, "nan" },
        { U::hertz, "inf" },       { U::hertz, "-inf" },        { U::hertz, "1e999" },      { U::percent, "1e99999999999999" },
        { U::seconds, "1e400 ms" },
    };
    for (const auto& [unit, text] : notValues)
        EXPECT_FALSE (ValueText::parse (text, unit).has_value()) << text;
}

TEST (ControlTitle, SectionWordsAndLabel)
{
    struct Case
    {
        const char* section;
        const char* label;
        const char* title;
    };
    // Capitals are lowered after the first letter of a word, but LFO, OSC and A/B stay as they
    // are; MOD becomes Mod, so length alone does not decide. The label is never changed ("Osc 1
    // level"), runs of blanks survive, and the joining blank is there even after an empty section.
    const Case cases[] = {
        { "FILTER ENVELOPE", "Attack", "Filter Envelope Attack" },
        { "ARP / CHORD", "Swing", "Arp / Chord Swing" },
        { "LFO 2", "Rate", "LFO 2 Rate" },
        { "OSC 1", "Tune", "OSC 1 Tune" },
        { "MOD MATRIX", "Slot 3 destination", "Mod Matrix Slot 3 destination" },
        { "MIXER", "Osc 1 level", "Mixer Osc 1 level" },
        { "A/B", "Copy to the other slot", "A/B Copy to the other slot" },
        { "lower CASE", "x", "lower Case x" },
        { "TWO  BLANKS", "y", "Two  Blanks y" },
        { "", "Alone", " Alone" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (controlTitle (c.section, c.label), c.title) << c.section;
}
