/*
 * Reads numbers, text and LFO curves out of the decoded module tree and works out what modulation
 * adds to a parameter at rest. Numeric parameters go through srNum, which falls back when a value
 * is missing and clamps stored ones to a range. The LFO functions build on it: srLfoMean samples
 * the curve from srLfoShape at the pace set by srLfoPeriod. The srResting overloads sum slot
 * amounts scaled by restingLevel, which must be filled in beforehand.
 */
#include "import/SerumTranslation.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
namespace
{
    struct RangeRow
    {
        const char* name;
        double minimum, maximum;
    };

    // Rows are matched by name alone, whatever the module, so a parameter whose scale differs
    // between modules needs the srNum overload with explicit limits: kParamFreq is 0..1 here,
    // while the delay in the effects rack passes 20..22050.
    constexpr RangeRow knownRanges[] = {
        { "kParamOctave", -4, 4 },          { "kParamCoarsePit", -64, 64 },   { "kParamFine", -100, 100 },
        { "kParamVolume", 0, 1 },           { "kParamDetune", 0, 1 },         { "kParamUnison", 1, 16 },
        { "kParamTablePos", 0, 256 },       { "kParamWarp", 0, 1 },           { "kParamAttack", 0, 32 },
        { "kParamDecay", 0, 32 },           { "kParamRelease", 0, 32 },       { "kParamHold", 0, 32 },
        { "kParamSustain", 0, 1 },          { "kParamFreq", 0, 1 },           { "kParamFreq1", 20, 20000 },
        { "kParamReso", 0, 100 },           { "kParamDrive", 0, 100 },        { "kParamWet", 0, 100 },
        { "kParamDimEWet", 0, 100 },        { "kParamSize", 0, 100 },         { "kParamFeedback", 0, 100 },
        { "kParamTimeL", 0, 1 },            { "kParamRate", 0, 100 },         { "kParamValue", 0, 100 },
        { "kParamAmount", -100, 100 },      { "kParamTranspose", -48, 48 },   { "kParamGlobalTuning", 300, 600 },
        { "kParamPortamentoTime", 0, 8 },   { "kParamFilterBalance", -100, 100 },
        { "kParamRandomPhase", 0, 100 },    { "kParamKeyTrack", 0, 100 },
    };

    bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }

    // A stored value as a number; `fallback` when it holds none.
    double numberOf (const juce::var& v, double fallback)
    {
        if (isNumber (v))
            return double (v);
        if (v.isBool())
            return bool (v) ? 1.0 : 0.0;
        if (v.isString())
        {
            const auto text = v.toString();
            return text == "On" ? 1.0 : (text == "Off" ? 0.0 : fallback);
        }
        return fallback;
    }

    // NaN marks an entry that holds no number, so that srLfoShape can reject the curve instead of
    // using a made-up point.
    double curveValue (const juce::var& v)
    {
        return isNumber (v) || v.isBool() ? double (v) : std::nan ("");
    }

    double levelAt (const std::vector<std::pair<double, double>>& points, double q)
    {
        // The first segment containing q wins, interpolated linearly: on the default triangle, q =
        // 0.25 gives 0 + 0.25 * 1 / 0.5 = 0.5. Two points sharing an x would divide by zero, so
        // such a segment answers with its first level.
        for (size_t i = 0; i + 1 < points.size(); ++i)
        {
            const auto [x0, y0] = points[i];
            const auto [x1, y1] = points[i + 1];
            if (x0 <= q && q <= x1)
                return x1 - x0 > 0 ? y0 + (q - x0) * (y1 - y0) / (x1 - x0) : y0;
        }
        return points.empty() ? 0.0 : points.back().second;
    }

    // Tempo-synced LFO length in beats, from the rate knob.
    double syncedBeats (double rate)
    {
        // The limits must stay ascending, since the first one above the rate wins and an equal
        // rate moves on: 8.0 lands below 9.5 and gives 1 beat, 15.5 falls through to 0.25.
        constexpr std::pair<double, double> steps[] = { { 0.05, 128 }, { 0.1, 64 }, { 0.15, 32 }, { 0.6, 16 }, { 1.45, 8 },
                                                        { 3.75, 4 },   { 5.75, 2 },  { 9.5, 1 },   { 15.5, 0.5 } };
        for (const auto& [below, beats] : steps)
            if (rate < below)
                return beats;
        return 0.25;
    }
}

std::pair<double, double> srRange (const juce::String& name)
{
    for (const auto& row : knownRanges)
        if (name == row.name)
            return { row.minimum, row.maximum };
    return { -1000000.0, 1000000.0 };
}

double srNum (const juce::var& module, const juce::String& name, double fallback, double minimum, double maximum)
{
    const auto params = child (module, "plainParams");
    if (! params.isObject())
        return fallback;
    const double v = numberOf (child (params, name), fallback);
    // Tested before the clamp, which would let NaN through and turn an infinity into a range end.
    if (! std::isfinite (v))
        return fallback;
    return std::clamp (v, minimum, maximum);
}

double srNum (const juce::var& module, const juce::String& name, double fallback)
{
    const auto [minimum, maximum] = srRange (name);
    return srNum (module, name, fallback, minimum, maximum);
}

juce::String plainString (const juce::var& module, const juce::String& name)
{
    return textOf (child (child (module, "plainParams"), name));
}

float srMacro (const juce::var& tree, int source)
{
    // Sources 25..32 read Macro0..Macro7.
    const auto macro = child (tree, "Macro" + juce::String (source - 25));
    return float (srNum (macro, "kParamValue", 0.0, 0.0, 100.0)) / 100.0f;
}

namespace
{
    bool macroOnlyParameter (const juce::String& moduleType, const juce::String& parameter)
    {
        return moduleType == "Global" || parameter == "kParamCoarsePit" || parameter == "kParamFine";
    }

    // What one slot aimed at the parameter adds at rest.
    double restingContribution (const SrSlot& slot, int index, bool macroOnly)
    {
        if (index >= 0 && slot.destModuleID != index)
            return 0.0;
        const bool macro = slot.source >= 25 && slot.source <= 32;
        const bool lfo = slot.source >= 6 && slot.source <= 15;
        if (! macro && ! (lfo && ! macroOnly))
            return 0.0;
        const double v = slot.restingLevel;
        // A bipolar slot swings half its amount either way around level 0.5: amount 0.5 at level
        // 0.75 adds 0.5 * 0.5 * 0.5 = 0.125, where a unipolar one adds 0.375.
        return slot.bipolar ? double (slot.amount) * (2.0 * v - 1.0) * 0.5 : double (slot.amount) * v;
    }
}

float srResting (const juce::var&, const SrModList& list, const juce::String& moduleType, int index,
                 const juce::String& parameter)
{
    const bool macroOnly = macroOnlyParameter (moduleType, parameter);
    double sum = 0.0;
    for (const auto& slot : list)
        if (slot.destModuleTypeString == moduleType && slot.destModuleParamName == parameter)
            sum += restingContribution (slot, index, macroOnly);
    return float (sum);
}

float srResting (const SrModList& list, const SrDestinations& destinations, const juce::String& moduleType, int index,
                 const juce::String& parameter)
{
    const bool macroOnly = macroOnlyParameter (moduleType, parameter);
    double sum = 0.0;
    // The indices are positions in the list that the destinations were built from, so the two
    // arguments must belong together.
    for (const auto i : destinations.slotsFor (moduleType, parameter))
        sum += restingContribution (list[i], index, macroOnly);
    return float (sum);
}

SrDestinations::SrDestinations (const SrModList& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        groups[{ list[i].destModuleTypeString, list[i].destModuleParamName }].push_back (i);
}

const std::vector<size_t>& SrDestinations::slotsFor (const juce::String& moduleType, const juce::String& parameter) const
{
    // A shared empty vector lets a miss return a reference too; a hit refers into groups and is
    // valid only while this object lives.
    static const std::vector<size_t> none;
    const auto found = groups.find ({ moduleType, parameter });
    return found == groups.end() ? none : found->second;
}

std::vector<std::pair<double, double>> srLfoShape (const juce::var& lfoModule)
{
    const auto curve = child (lfoModule, "curveData");
    const auto* xs = child (curve, "xVals").getArray();
    const auto* ys = child (curve, "yVals").getArray();
    std::vector<std::pair<double, double>> points;
    if (xs != nullptr && ys != nullptr && xs->size() >= 3 && xs->size() == ys->size() && xs->size() <= 4096)
    {
        for (int i = 0; i < xs->size(); ++i)
        {
            const double x = curveValue (xs->getReference (i)), y = curveValue (ys->getReference (i));
            if (! std::isfinite (x) || ! std::isfinite (y))
            {
                // One unusable entry discards the whole curve, and the size test below then picks
                // the default triangle.
                points.clear();
                break;
            }
            points.emplace_back (std::clamp (x, 0.0, 1.0), 1.0 - std::clamp (y, 0.0, 1.0)); // stored upside down
        }
    }
    if (points.size() >= 3)
        return points;
    return { { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.0 } };
}

double srLfoPeriod (const juce::var& lfoModule)
{
    if (srNum (lfoModule, "kParamBeatSync", 1.0) > 0.5)
    {
        double beats = syncedBeats (srNum (lfoModule, "kParamRate", 8.0));
        if (srNum (lfoModule, "kParamDotted", 0.0) > 0.5)
            beats *= 0.75;
        // A beat lasts half a second here: the default rate 8.0 is 1 beat, so 0.5 s, or 0.375 s
        // when dotted.
        return beats * 0.5; // seconds at 120 BPM
    }
    double rate = srNum (lfoModule, "kParamRate", 1.0);
    if (srNum (lfoModule, "kParamRate10x", 0.0) > 0.5)
        rate *= 10.0;
    // Avoids dividing by a rate of zero; the huge period keeps srLfoMean at the very start of the
    // curve.
    return rate > 0.001 ? 1.0 / rate : 1.0e9;
}

double srLfoMean (const juce::var& lfoModule)
{
    const double period = srLfoPeriod (lfoModule);
    const auto points = srLfoShape (lfoModule);
    const bool envelope = plainString (lfoModule, "kParamMode") == "Envelope";
    double sum = 0.0;
    for (int i = 0; i < 200; ++i)
    {
        // Samples are spread evenly from 0.1 s to 2.0 s, both ends included.
        const double t = 0.1 + 1.9 * i / 199.0;
        double q = t / period;
        // Envelope mode plays the curve once and holds its end, while other modes wrap: with a 0.5
        // s period, t = 1.2 gives q = 2.4, read as 1 or as 0.4.
        if (envelope && q >= 1.0)
            q = 1.0;
        else
            q -= std::floor (q);
        sum += levelAt (points, q);
    }
    return sum / 200.0;
}
} // namespace PresetImport
