// tonewarden-preset-table: renders every factory preset the way the preset import hears a sound
// (notes 48 and 55 at velocity 100, never released) and prints loudness, peak and brightness.
#include "PresetMeasure.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace
{
const char* usage()
{
    return "usage: tonewarden-preset-table [options]\n"
           "  -q, --quality Q      eco, standard or studio (default eco)\n"
           "  -s, --seconds S      render length per preset, 0.5..60 (default 4)\n"
           "  -p, --preset NAME    measure only this factory preset (may be repeated)\n"
           "  -f, --format F       markdown or csv (default markdown)\n"
           "  -w, --wav-dir DIR    also write each render there as a WAV file\n"
           "  -h, --help           show this text\n"
           "Integrated and loudest-400-ms loudness in LUFS (BS.1770, libebur128), true peak in dBTP with the\n"
           "limiter off, spectral centroid in Hz, at 48 kHz with blocks of 512 and no host transport (120 BPM).\n";
}

// Returns the exit code, so that main can report and leave in one statement.
int fail (const juce::String& message)
{
    std::cerr << "tonewarden-preset-table: " << message << std::endl;
    return 2;
}

// Fixed-point text with the given number of decimals; the stream is local, so std::cout keeps its
// own formatting.
std::string fixed (double v, int decimals)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision (decimals) << v;
    return s.str();
}

// Takes a copy to sort, so the caller's values keep their order. An even count averages the middle
// two: -20, -16, -14, -10 gives -15.
double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}
} // namespace

int main (int argc, char** argv)
{
    // Starts from the defaults of the settings struct; options overwrite single fields, and the
    // same settings then serve each preset in the table.
    PresetRenderSettings settings;
    // Empty means that no preset was asked for by name and all of them are measured.
    juce::StringArray only;
    juce::String format = "markdown", qualityName = "eco";
    juce::File wavFolder;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String a = juce::String::fromUTF8 (argv[i]);
        // Takes the next argument and moves i past it, so the loop does not read a value as an
        // option. At the end of the command line it returns an empty string, which the branches
        // below have to deal with.
        auto value = [&]() -> juce::String { return i + 1 < argc ? juce::String::fromUTF8 (argv[++i]) : juce::String(); };
        if (a == "-h" || a == "--help")
        {
            std::cout << usage();
            return 0;
        }
        if (a == "-q" || a == "--quality")
        {
            qualityName = value().toLowerCase();
            if (! Corvelle::qualityFromName (qualityName.toRawUTF8(), settings.quality))
                return fail ("quality must be eco, standard or studio");
        }
        else if (a == "-s" || a == "--seconds")
        {
            const auto v = value();
            settings.seconds = v.getDoubleValue();
            // The character check matters because getDoubleValue stops at the first character it
            // cannot use: "4s" would pass as 4. A missing value reads as 0 and fails the lower
            // bound.
            if (! v.containsOnly ("0123456789.") || settings.seconds < 0.5 || settings.seconds > 60.0)
                return fail ("seconds must be a number from 0.5 to 60");
        }
        else if (a == "-p" || a == "--preset")
        {
            const auto v = value();
            if (v.isEmpty())
                return fail ("option " + a + " needs a preset name");
            // The name is checked later, once the factory list has been fetched.
            only.add (v);
        }
        else if (a == "-w" || a == "--wav-dir")
        {
            const auto v = value();
            if (v.isEmpty())
                return fail ("option " + a + " needs a folder");
            // A relative folder is taken from the working directory; an absolute path stays as it
            // is. The folder must already exist, as it is not created here.
            wavFolder = juce::File::getCurrentWorkingDirectory().getChildFile (v);
            if (! wavFolder.isDirectory())
                return fail ("not a folder: " + wavFolder.getFullPathName());
        }
        else if (a == "-f" || a == "--format")
        {
            format = value().toLowerCase();
            if (format != "markdown" && format != "csv")
                return fail ("format must be markdown or csv");
        }
        else
            return fail ("unknown option " + a + " (see --help)");
    }

    // Set up after the options are parsed, so that help and bad options return without it. It has
    // to outlive the processors built while measuring, and therefore stays in main's scope.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();
    // All names are checked before the first render, so a typing error in the last one does not
    // cost the time of the others. The match is case-sensitive.
    for (const auto& name : only)
        if (! names.contains (name))
            return fail ("no factory preset named \"" + name + "\"");

    std::vector<PresetMeasurement> rows;
    // Walks the factory list rather than the requested names: rows come out in factory order, and
    // a name given twice is measured once.
    for (int i = 0; i < names.size(); ++i)
        if (only.isEmpty() || only.contains (names[i]))
            rows.push_back (measureFactoryPreset (i, settings, wavFolder));

    // The CSV form ends here without a summary, so the output stays one header and one row per
    // preset. It keeps two decimals for levels, where the table rounds to one.
    if (format == "csv")
    {
        std::cout << "name,integrated_lufs,max_momentary_lufs,true_peak_dbtp,sample_peak_dbfs,centroid_hz,voice_mode,finite\n";
        for (const auto& r : rows)
            std::cout << r.name << "," << fixed (r.integratedLufs, 2) << "," << fixed (r.maxMomentaryLufs, 2) << ","
                      << fixed (r.truePeakDb, 2) << "," << fixed (r.samplePeakDb, 2) << "," << fixed (r.centroidHz, 0)
                      << "," << r.voiceMode << "," << (r.finite ? 1 : 0) << "\n";
        return 0;
    }

    std::cout << "| # | Preset | Integrated LUFS | Loudest 400 ms LUFS | True peak dBTP | Centroid Hz | Voice mode |\n"
              << "|---:|---|---:|---:|---:|---:|---|\n";
    std::vector<double> loudness, momentary;
    // Starts at the floor that the measurement gives for silence, so silent presets report -300
    // and any louder one replaces it.
    double worstPeak = -300.0;
    for (const auto& r : rows)
    {
        // The number is the place in the full factory list, not in this table: the third factory
        // preset measured alone still shows 3.
        const int number = names.indexOf (r.name) + 1;
        std::cout << "| " << number << " | " << r.name << (r.finite ? "" : " (non-finite!)") << " | "
                  << fixed (r.integratedLufs, 1) << " | " << fixed (r.maxMomentaryLufs, 1) << " | "
                  << fixed (r.truePeakDb, 1) << " | " << fixed (r.centroidHz, 0) << " | " << r.voiceMode << " |\n";
        // Collected while printing, for the range and medians of the closing line.
        loudness.push_back (r.integratedLufs);
        momentary.push_back (r.maxMomentaryLufs);
        worstPeak = std::max (worstPeak, r.truePeakDb);
    }
    // With no rows there is no smallest or largest element to dereference, so the summary is left
    // out.
    if (! loudness.empty())
        std::cout << "\n" << rows.size() << " presets, " << qualityName << ", " << fixed (settings.seconds, 1)
                  << " s: integrated loudness " << fixed (*std::min_element (loudness.begin(), loudness.end()), 1)
                  << " to " << fixed (*std::max_element (loudness.begin(), loudness.end()), 1) << " LUFS, median "
                  << fixed (median (loudness), 1) << " LUFS; loudest-window median " << fixed (median (momentary), 1)
                  << " LUFS; highest true peak " << fixed (worstPeak, 1) << " dBTP.\n";
    return 0;
}
