#include "import/DivaImport.h"

#include "import/DivaTranslation.h"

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

// The framework's number reader gathers exponent digits in an int and overflows on a long run of
// them: such an exponent is far beyond any float either way, so it is cut to four digits first.
juce::String withBoundedExponent (const juce::String& value)
{
    const auto text = value.trimStart().toStdString();
    const auto digit = [&] (size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    while (digit (i))
        ++i;
    if (i < text.size() && text[i] == '.')
        for (++i; digit (i); ++i) {}
    if (i >= text.size() || (text[i] != 'e' && text[i] != 'E'))
        return value;
    size_t start = i + 1;
    if (start < text.size() && (text[start] == '+' || text[start] == '-'))
        ++start;
    size_t first = start;
    while (first < text.size() && text[first] == '0')
        ++first;
    size_t end = first;
    while (digit (end))
        ++end;
    if (end - first <= 4)
        return value;
    return juce::String::fromUTF8 ((text.substr (0, start) + "9999" + text.substr (end)).c_str());
}

juce::String cleanValue (juce::String value)
{
    if (value.contains ("//"))
        value = value.upToFirstOccurrenceOf ("//", false, false);
    value = value.trim();
    if (value.startsWithChar ('"') || value.startsWithChar ('\''))
    {
        value = value.substring (1);
        if (value.endsWithChar ('"') || value.endsWithChar ('\''))
            value = value.dropLastCharacters (1);
    }
    return value;
}
} // namespace

DivaSections parseDivaSections (const juce::String& text)
{
    DivaSections sections;
    juce::String current = "_";
    const auto body = text.contains ("$$$$") ? text.upToFirstOccurrenceOf ("$$$$", false, false) : text;
    for (const auto& raw : splitLines (body))
    {
        const auto line = raw.trim();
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
    const auto k = s->second.find (key);
    if (k == s->second.end() || k->second.isEmpty())
        return defaultValue;
    // Read in double and checked before narrowing: "nan", "inf" and values past the float range
    // would otherwise travel on as non-finite numbers.
    const double value = withBoundedExponent (k->second).getDoubleValue();
    if (! std::isfinite (value) || std::abs (value) > (double) FLT_MAX)
        return defaultValue;
    return (float) value;
}

bool importDiva (const juce::String& text, const juce::String& name, const juce::String& bank,
                 std::vector<Patch>& out, juce::String& error)
{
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
    initNeutral (builder);

    diva::Translation translation (sections, builder);
    diva::translate (translation);
    for (const auto& note : translation.notes.texts)
        addImportNote (patch, note);

    out.push_back (std::move (patch));
    return true;
}
} // namespace PresetImport
