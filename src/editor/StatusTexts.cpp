/*
 * Builds the status line, loudness caption and tooltip texts purely from the values passed in,
 * keeping no state between calls. The status line is assembled from the voice count, the library's
 * part and the version, while the quality tooltip draws on the quality names, the oversampling
 * factor and the kilohertz text. Quality numbers pass through one normalising step, so an unknown
 * number is named and compared as ECO.
 */
#include "editor/StatusTexts.h"

#include "editor/LevelText.h"
#include "editor/UiTheme.h"

#include <cmath>
#include <iterator>

namespace StatusTexts
{
namespace
{
// The product's version as the status line names it (the project's VERSION in CMakeLists.txt).
const char* const versionText = "v0.7.0";
} // namespace

juce::String separator()
{
    return juce::String::fromUTF8 ("  \xc2\xb7  ");
}

juce::String voiceCount (int voices)
{
    return juce::String (voices) + (voices == 1 ? " voice" : " voices");
}

juce::String library (const LibraryState& state)
{
    // A running scan takes precedence over a result already applied, so the preset count gives way
    // to the progress text during a rescan.
    if (state.scanning)
    {
        if (state.hasScanCounters && state.toParse > 0)
            return "Indexing " + UiTheme::withThousands (state.parsed) + " / " + UiTheme::withThousands (state.toParse);
        return "Checking library";
    }
    if (state.resultApplied)
        return UiTheme::withThousands (state.presets) + " presets";
    return {};
}

juce::String info (int voices, const LibraryState& state)
{
    auto text = voiceCount (voices);
    const auto libraryPart = library (state);
    // An empty library part is left out together with its separator, so the voices and the version
    // are never parted by two dots in a row.
    if (libraryPart.isNotEmpty())
        text += separator() + libraryPart;
    return text + separator() + versionText;
}

juce::String loudnessCaption (float shortTermLufs, float truePeakDb)
{
    // OVER is decided by the value itself, not by its formatted text, and exactly 0 does not
    // count.
    return levelText (shortTermLufs) + " LUFS" + juce::String::fromUTF8 (" \xc2\xb7 ") + "TP " + levelText (truePeakDb)
           + (truePeakDb > 0.0f ? " OVER" : "");
}

int normalisedQuality (int quality)
{
    return quality == 1 || quality == 2 ? quality : 0;
}

juce::String qualityName (int quality)
{
    const int q = normalisedQuality (quality);
    return q == 1 ? "STANDARD" : q == 2 ? "STUDIO" : "ECO";
}

int oversamplingFactor (double rate, double target)
{
    // Tries 1, 2 and 4 and settles for 8 without testing it, so a very low rate can stay below the
    // target. For 48000 Hz and a target of 176399, 96000 falls short and 192000 is enough, giving
    // 4.
    for (int factor = 1; factor < 8; factor *= 2)
        if ((double) factor * rate >= target)
            return factor;
    return 8;
}

juce::String kilohertz (double rate)
{
    const double khz = rate / 1000.0;
    // Within 10 Hz of a whole kilohertz the decimals are dropped: 48000 gives "48", while 44100 is
    // 0.1 away and gives "44.1".
    if (std::abs (khz - std::round (khz)) <= 0.01)
        return juce::String ((juce::int64) std::llround (khz));
    return juce::String (khz, 1);
}

juce::String qualityTooltip (int requested, int effective, double rate, int latencySamples)
{
    // Stands in for an unknown rate so that the factors can still be named; the latency below is
    // then left out.
    const double r = rate > 0.0 ? rate : 48000.0;
    auto text = "Quality of this instance: " + qualityName (requested);
    // Compared after normalising, so two different numbers that both mean ECO do not announce a
    // change.
    if (normalisedQuality (effective) != normalisedQuality (requested))
        text += " (renders in " + qualityName (effective) + " now: offline render)";
    // The targets lie 1 Hz under 4 and 8 times 44100, so that rate gets exactly 4x and 8x.
    text += ". ECO: sound and load of 0.6. STANDARD and STUDIO oversample (" + juce::String (oversamplingFactor (r, 176399.0))
            + "x / " + juce::String (oversamplingFactor (r, 352799.0)) + "x at " + kilohertz (r) + " kHz"
            + "): cleaner, more CPU load, latency under 1 ms";
    if (rate > 0.0)
        text += " (now " + juce::String (latencySamples) + " samples)";
    return text + ". The dots show the level in effect. Projects from 0.6 load as ECO. Not part of presets, no undo step.";
}

juce::String reverbTypeDescription (int index)
{
    // The position in this table is the type's index, so reordering entries would describe the
    // wrong reverb.
    static const char* const descriptions[] = {
        "the reverb of 0.6 (eight comb filters); same sound and load as before. MOD has no effect.",
        "small hall, a little dark, punchy: about half as long as STUDIO, first reflections after 7 ms.",
        "small room, dense early reflections, dry: about a quarter as long as STUDIO, reflections from 2.5 ms.",
        "the dense studio reverb (same as before).",
        "very large space with a clearly audible pre-delay (40 ms), more than twice as long as STUDIO.",
        "large concert hall, warm and dense: a third longer than STUDIO, reflections from 20 ms.",
    };
    if (index >= 0 && index < (int) std::size (descriptions))
        return descriptions[index];
    return "studio reverb.";
}
} // namespace StatusTexts
