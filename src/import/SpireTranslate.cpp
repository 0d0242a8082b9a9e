/*
 * Builds a patch from a map of Spire values by running the translation stages over one shared
 * Translation object. Inputs are read through spV, which supplies defaults, and results stay in
 * that object for later stages, so the order of the calls matters. Translation::route gathers what
 * envelopes, LFOs and matrix slots send to one target. Notes collect in the shared object and
 * reach the patch last.
 */
#include "import/SpireTranslation.h"

namespace PresetImport
{
float spV (const SpireValues& values, const std::string& key, float fallback)
{
    const auto it = values.find (key);
    if (it == values.end())
        return fallback;
    const float v = it->second;
    // A small overshoot is tolerated and clamped, so 1.005 reads as 1, while 1.02 yields the
    // fallback.
    if (! std::isfinite (v) || v < -0.01f || v > 1.01f)
        return fallback;
    return std::clamp (v, 0.0f, 1.0f);
}

namespace Spire
{
std::string key (const char* stem, int n, const std::string& suffix)
{
    return stem + std::to_string (n) + suffix;
}

namespace
{
    float depthOf (Depth scale, float a)
    {
        const float m = std::abs (a), sign = a < 0 ? -1.0f : 1.0f;
        switch (scale)
        {
            // An amount of 0.5 gives 5.47 + 0.65, about 6.1 semitones; the full amount hits the
            // cap of 48.
            case Depth::pitch: return sign * std::min (175.0f * std::pow (m, 5.0f) + 1.3f * m, 48.0f);
            case Depth::shape: return 0.4f * a;
            case Depth::cutoff: break;
        }
        // Cutoff depth: an amount of 0.5 gives about 42.6 semitones.
        return sign * 105.0f * std::pow (m, 1.3f);
    }

    // The value of a matrix source that holds still while a note plays; false for a moving one.
    bool staticSource (const Translation& t, int code, float& value)
    {
        if (code >= 26 && code <= 29)
            value = t.value (key ("macro", code - 25, ""), 0.0f);
        else if (code == 17)
            value = t.modWheel;
        else if (code == 13)
            value = 0.51f;
        else
            return false;
        return true;
    }
}

RouteSums Translation::route (int target, Depth scale) const
{
    RouteSums sums;
    for (int n = 1; n <= 4; ++n)
        for (int j = 1; j <= 2; ++j)
        {
            if (code (key ("env", n, "_target" + std::to_string (j))) == target)
                sums.env[size_t (n - 1)] += depthOf (scale, amount (key ("env", n, "_amt" + std::to_string (j))));
            if (code (key ("lfo", n, "_target" + std::to_string (j))) == target)
                sums.lfo[size_t (n - 1)] += depthOf (scale, amount (key ("lfo", n, "_amt" + std::to_string (j))));
        }

    for (int k = 1; k <= 15; ++k)
    {
        const int source = code (key ("slot", k, "_Src1"));
        if (source == 0)
            continue;
        for (int j = 1; j <= 4; ++j)
        {
            if (code (key ("slot", k, "_Trg" + std::to_string (j))) != target)
                continue;
            const float d = depthOf (scale, amount (key ("slot", k, "_Amt" + std::to_string (j))));
            // Slots without depth are dropped before the second source is looked at, so an idle
            // slot does not set `uncounted`.
            if (std::abs (d) < 1.0e-4f)
                continue;
            // The second source is merely flagged; a usable first source still adds its full depth
            // below.
            if (code (key ("slot", k, "_Src2")) != 0)
                sums.uncounted = true;
            float held = 0;
            if (source >= 5 && source <= 8)
                sums.env[size_t (source - 5)] += d;
            else if (staticSource (*this, source, held))
                sums.staticOffset += held * d;
            else
                sums.uncounted = true;
        }
    }
    return sums;
}
}

Patch spireToPatch (const SpireValues& values, const juce::String& name, const juce::String& bank)
{
    Patch patch;
    patch.name = name;
    patch.source = "Spire";
    patch.bank = bank;

    Spire::Translation t (values, patch);
    initNeutral (t.builder);
    t.modWheel = t.value ("mod_wheel", 0.0f);
    // Semitones run from -64 to 64 and cents from -99 to 99, both 0 at a stored 0.5. This must be
    // set before the oscillator stage, which adds it to the pitch.
    t.transpose = float (roundHalfEven (128.0 * t.value ("pitch_shift", 0.5f) - 64.0))
                  + (198.0f * t.value ("pitch_fine", 0.5f) - 99.0f) / 100.0f;

    Spire::oscillators (t);
    Spire::filterPlan (t);
    Spire::envelopesAndLfos (t);
    Spire::pitchRoutes (t);
    Spire::filterSettings (t);
    // Reads filter_cutoff and filter_mode back from the patch, so the filter settings must have
    // been written by now.
    if (t.regularFilter)
        Spire::filterDependents (t);
    Spire::voiceAndArpeggiator (t);
    Spire::effects (t);

    for (const auto& text : t.notes.texts)
        addImportNote (patch, text);
    return patch;
}
}
