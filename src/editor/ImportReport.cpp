/*
 * Turns an import summary into the closing report and a shorter status line. A refusal replaces
 * the whole text in both. Otherwise the report opens with the totals, adds a block only where
 * there is something to tell, and ends with a hint about the browser. Headings take their numbers
 * from the summary's counters and the lines below from its lists, which may be shorter.
 */
#include "editor/ImportReport.h"

#include "editor/UiTheme.h"

#include <algorithm>
#include <vector>

namespace
{
juce::String counted (int count, const char* one, const char* many)
{
    return UiTheme::withThousands (count) + (count == 1 ? one : many);
}

// A listed block of the first lines, closed by how many more there are (the command line names
// them all): a bare "..." read as a handful.
juce::String listedLines (const juce::String& heading, const juce::StringArray& lines, int named)
{
    // The leading blank line lets blocks follow each other in any combination. With 25 named and
    // 20 lines given, the block ends in "and 5 more".
    auto text = "\n\n" + heading + "\n" + lines.joinIntoString ("\n");
    if (named > lines.size())
        text << "\nand " << UiTheme::withThousands (named - lines.size()) << " more";
    return text;
}

juce::String approximations (const std::map<juce::String, int>& noteCounts)
{
    std::vector<std::pair<juce::String, int>> notes;
    // Damage notes stay out of this ranking; recovered presets have their own block in the report.
    for (const auto& [note, count] : noteCounts)
        if (! note.startsWith ("file is damaged"))
            notes.emplace_back (note, count);
    if (notes.empty())
        return {};
    // Highest count first and equal counts in text order, so the order is fully settled by the
    // notes themselves.
    std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first.compare (b.first) < 0;
    });
    juce::String text = "\n\nMost frequent approximations:";
    for (size_t i = 0; i < std::min<size_t> (5, notes.size()); ++i)
    {
        const auto& note = notes[i].first;
        text << "\n" << note.substring (0, 1).toUpperCase() << note.substring (1) << juce::String::fromUTF8 (" \xc2\xb7 ")
             << UiTheme::withThousands (notes[i].second);
    }
    return text;
}
} // namespace

juce::String importReportText (const CorvelleAudioProcessor::ImportSummary& s, bool cancelled)
{
    if (s.refusal.isNotEmpty())
        return "Nothing imported: " + s.refusal + ".";
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    juce::String text;
    // Files that were read are those found less those that failed: 12 found and 2 failed give
    // "from 10 of 12 files".
    text << UiTheme::withThousands (s.presetsImported) << " presets imported from " << UiTheme::withThousands (s.filesFound - s.filesFailed)
         << " of " << UiTheme::withThousands (s.filesFound) << " files" << (cancelled ? " (cancelled)." : ".");

    juce::StringArray skipped;
    if (s.alreadyImported > 0)
        skipped.add (UiTheme::withThousands (s.alreadyImported) + " already imported");
    if (s.duplicates > 0)
        skipped.add (counted (s.duplicates, " duplicate", " duplicates"));
    if (s.placeholders > 0)
        skipped.add (counted (s.placeholders, " placeholder", " placeholders") + " (separators, empty INIT slots)");
    if (! skipped.isEmpty())
        text << "\nSkipped: " << skipped.joinIntoString (dot);

    if (s.filesFailed > 0)
        text << listedLines ("Not readable (" + UiTheme::withThousands (s.filesFailed) + "):", s.failures, s.filesFailed);
    if (s.presetsFailed > 0)
        text << listedLines ("Not written (" + UiTheme::withThousands (s.presetsFailed) + "):", s.notWritten, s.presetsFailed);
    // The heading counts everything left out, but the remainder is worked out from leftOutNamed.
    // With 50 left out, 30 named and 20 listed, it says 50 above and "and 10 more" below.
    if (s.leftOutCount > 0)
        text << listedLines ("Left out of archives and banks (" + UiTheme::withThousands (s.leftOutCount) + "):", s.leftOut,
                             s.leftOutNamed);
    text << approximations (s.noteCounts);
    if (s.damagedCount > 0)
        text << listedLines ("Recovered from damaged files (missing parts use defaults, " + UiTheme::withThousands (s.damagedCount) + "):",
                             s.damagedPresets, s.damagedCount);

    text << "\n\nOpen the preset browser to find them by format, bank and category. Sounds are translated to Tonewarden's "
            "engine and approximate the originals; each preset lists its approximations in the browser.";
    return text;
}

juce::String importStatusText (const CorvelleAudioProcessor::ImportSummary& s)
{
    if (s.refusal.isNotEmpty())
        return "Import not started";
    // What did not arrive is said here too: a status that counts only the written presets reads as
    // a complete import.
    juce::String text = "Import finished: " + UiTheme::withThousands (s.presetsImported) + " presets";
    // With 40 written, 2 failed and 3 left out the line reads "Import finished: 40 presets, 2 not
    // written, 3 left out".
    if (s.presetsFailed > 0)
        text << ", " << UiTheme::withThousands (s.presetsFailed) << " not written";
    if (s.leftOutCount > 0)
        text << ", " << UiTheme::withThousands (s.leftOutCount) << " left out";
    return text;
}
