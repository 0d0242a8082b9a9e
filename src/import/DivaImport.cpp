/*
 * Reads a Diva preset's text into a map of sections, keys and cleaned values, and turns it into
 * one patch. importDiva first looks for a Diva marker, then parses, lets diva::translate fill a
 * neutral patch through the Builder, and copies the collected notes before appending the patch.
 * The translation reads numbers through dv, which falls back to a default for missing or unusable
 * values.
 */
#include "import/DivaImport.h"

#include "import/DivaTranslation.h"
#include "processor/UntrustedXml.h"

#include <cfloat>
#include <cmath>

namespace PresetImport
{
namespace
{
juce::StringArray splitLines (const juce::String& text)
{
    // A line ends at LF, CR or CR LF; the last line needs no break.
    juce::StringArray lines;
    auto p = text.getCharPointer();
    auto start = p;
    for (;;)
    {
        const auto c = *p;
        if (c == 0 || c == '\n' || c == '\r')
        {
            lines.add (juce::String (start, p));
            // Stopping before the increment keeps p from passing the terminator. Text ending in a
            // line break yields a final empty line.
            if (c == 0)
                break;
            ++p;
            if (c == '\r' && *p == '\n')
                ++p;
            start = p;
        }
        else
        {
            ++p;
        }
    }
    return lines;
}

juce::String cleanValue (juce::String value)
{
    // The comment is cut before quotes are removed, so a "//" inside quotes ends the value too.
    if (value.contains ("//"))
        value = value.upToFirstOccurrenceOf ("//", false, false);
    value = value.trim();
    if (value.startsWithChar ('"') || value.startsWithChar ('\''))
    {
        value = value.substring (1);
        // The closing quote may differ from the opening one or be absent.
        if (value.endsWithChar ('"') || value.endsWithChar ('\''))
            value = value.dropLastCharacters (1);
    }
    return value;
}
} // namespace

DivaSections parseDivaSections (const juce::String& text)
{
    DivaSections sections;
    // Values before the first "#cm=" line go under "_".
    juce::String current = "_";
    const auto body = text.contains ("$$$$") ? text.upToFirstOccurrenceOf ("$$$$", false, false) : text;
    for (const auto& raw : splitLines (body))
    {
        const auto line = raw.trim();
        // The specific "#" forms must be tested before the general one that skips the line.
        // "#FX1=abc" is stored as key FX1 in section "#".
        if (line.startsWith ("#cm="))
            current = line.substring (4).trim();
        else if (line.startsWith ("#FX") && line.containsChar ('='))
            sections["#"][line.substring (1).upToFirstOccurrenceOf ("=", false, false)] =
                line.fromFirstOccurrenceOf ("=", false, false).trim();
        else if (line.startsWithChar ('#') || line.startsWith ("/*"))
            continue;
        else if (line.containsChar ('='))
            sections[current][line.upToFirstOccurrenceOf ("=", false, false).trim()] =
                cleanValue (line.fromFirstOccurrenceOf ("=", false, false));
    }
    return sections;
}

float dv (const DivaSections& sections, const char* section, const char* key, float defaultValue)
{
    const auto s = sections.find (section);
    if (s == sections.end())
        return defaultValue;
    // An empty value counts as missing, so it gives the default, not 0.
    const auto k = s->second.find (key);
    if (k == s->second.end() || k->second.isEmpty())
        return defaultValue;
    // Read in double and checked before narrowing: "nan", "inf" and values past the float range
    // would otherwise travel on as non-finite numbers.
    const double value = Corvelle::withBoundedExponent (k->second).getDoubleValue();
    if (! std::isfinite (value) || std::abs (value) > (double) FLT_MAX)
        return defaultValue;
    return (float) value;
}

bool importDiva (const juce::String& text, const juce::String& name, const juce::String& bank,
                 std::vector<Patch>& out, juce::String& error)
{
    // Either marker is enough. On failure out stays untouched.
    if (! text.contains ("#AM=Diva") && ! text.contains ("#cm=VCF1"))
    {
        error = "not a Diva preset";
        return false;
    }
    const auto sections = parseDivaSections (text);

    Patch patch;
    patch.name = name;
    patch.source = "Diva";
    patch.bank = bank;
    Builder builder (patch);
    // Settings the translation leaves unwritten keep these neutral values, so this must come
    // first.
    initNeutral (builder);

    diva::Translation translation (sections, builder);
    diva::translate (translation);
    for (const auto& note : translation.notes.texts)
        addImportNote (patch, note);

    out.push_back (std::move (patch));
    return true;
}
} // namespace PresetImport
