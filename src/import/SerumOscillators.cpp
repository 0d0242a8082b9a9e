/*
 * Collects up to three main oscillators and the sub as rows, plus the noise level, and writes them
 * to the engine's four oscillators. Each wavetable is reduced to the engine wave and shape that
 * match its frame best. The rows are then sorted by level, because the unison choice takes the
 * first fitting row, and balanced before they are written. The rows, noise level and routing flags
 * stay in the Translation for later steps.
 */
#include "import/ImportText.h"
#include "import/ImportMath.h"
#include "import/ResponseTables.h"
#include "import/SerumTranslation.h"
#include "import/SerumWavetables.h"

#include <algorithm>
#include <cmath>

namespace PresetImport::serum
{
namespace
{
    // How Serum 2's unison sum changes in level with its voice count (dB).
    constexpr ResponsePoint srUnisonPoints[] = { { 1, 0 }, { 2, -4.9f }, { 4, -3.4f }, { 8, -1.8f }, { 16, -2.5f } };
    constexpr ResponseTable srUnisonLevelDb { srUnisonPoints, std::size (srUnisonPoints) };

    // Rows below this level, -80 dB, are dropped.
    constexpr float quietestLevel = 0.0001f;

    // A Serum 2 volume with its resting offset added on the square-root scale, as a linear level.
    float volumeLevel (double volume, float rest)
    {
        // A volume of 0.25 with an offset of 0.2 gives 0.5 + 0.2 = 0.7, squared 0.49. Negative
        // volumes are raised to 0 before the root.
        const float a = std::clamp (std::sqrt (float (std::max (volume, 0.0))) + rest, 0.0f, 1.0f);
        return a * a;
    }

    juce::String indexed (const char* type, int i) { return type + juce::String (i); }

    void applyWarp (Translation& t, const juce::var& wavetable, int i, SrFrame& frame)
    {
        const auto type = plainString (wavetable, "kParamWarpMenu");
        if (type.isEmpty())
            return;
        const double amount = std::clamp (srNum (wavetable, "kParamWarp", 0.0) + t.resting ("WTOsc", i, "kParamWarp"), 0.0, 1.0);
        // These two types are applied even at amount 0; the others are skipped there.
        if (! (amount > 0.0 || type == "kBendPosNeg" || type == "kEvenOdd"))
            return;
        if (! srApplyWarp (type, amount, frame))
            t.notes.add ("warp " + cutText (type.fromFirstOccurrenceOf ("k", false, false), maxNoteTextLength) + " not mapped");
    }

    // The engine wave of a wavetable oscillator; false when its warp silenced it.
    bool wavetableWave (Translation& t, const juce::var& wavetable, int i, SrRow& row)
    {
        row.randomPhase = float (srNum (wavetable, "kParamRandomPhase", 100.0));
        const auto table = srOscillatorTable (wavetable);
        // Returns true all the same, so the oscillator still sounds, as a saw, when its table
        // cannot be loaded.
        if (table == nullptr)
        {
            t.notes.add ("wavetable file not found (saw)");
            row.wave = 0;
            row.shape = 0.5f;
            return true;
        }
        // The offset is a fraction of the 255 table steps: 0.5 moves the position by 127.5.
        const double position = srNum (wavetable, "kParamTablePos", 0.0) + 255.0 * t.resting ("WTOsc", i, "kParamTablePos");
        auto frame = srTakeFrame (*table, position);
        // The warp has to come before the match, which compares the harmonics of the finished
        // frame and reports a silenced one as no match.
        applyWarp (t, wavetable, i, frame);
        const auto match = srMatchFrame (frame);
        if (! match)
        {
            t.notes.add ("oscillator silent in the original (warp)");
            return false;
        }
        row.wave = match->wave;
        row.shape = match->shape;
        return true;
    }

    void mainOscillator (Translation& t, int i)
    {
        const auto m = t.module (indexed ("Oscillator", i));
        // Only oscillator 0 is on when the preset stores no switch.
        if (srNum (m, "kParamEnable", i == 0 ? 1.0 : 0.0) < 0.5)
            return;
        SrRow row;
        row.module = i;
        row.level = volumeLevel (srNum (m, "kParamVolume", 0.5623), t.resting ("Oscillator", i, "kParamVolume"));
        if (row.level < quietestLevel)
            return;
        // The pitch offset is a fraction of 128 semitones, so 0.1 adds 12.8; octave 1 with coarse
        // 3 is 15 before that.
        row.pitch = float (srNum (m, "kParamOctave", 0.0) * 12.0 + srNum (m, "kParamCoarsePit", 0.0))
                    + 128.0f * t.resting ("Oscillator", i, "kParamCoarsePit");
        row.fine = float (srNum (m, "kParamFine", 0.0)) + 200.0f * t.resting ("Oscillator", i, "kParamFine");
        row.unison = std::max (1, int (srNum (m, "kParamUnison", 1.0)));
        row.detune = std::min (1.0f, volumeLevel (srNum (m, "kParamDetune", 0.25), t.resting ("Oscillator", i, "kParamDetune")));
        row.routed = routesToFilter (t.tree, i);

        auto kind = plainString (m, "kParamType");
        if (kind.isEmpty())
            kind = "kOsc_WT";
        if (kind != "kOsc_WT")
        {
            t.notes.add (cutText (kind.fromFirstOccurrenceOf ("kOsc_", false, false), maxNoteTextLength) + " oscillator approximated with saw");
            row.wave = 0;
            row.shape = 0.5f;
            // Above the threshold of 50 in chooseUnison, so such a row asks for free-running
            // unison phases.
            row.randomPhase = 100.0f;
        }
        else if (! wavetableWave (t, child (m, indexed ("WTOsc", i)), i, row))
            return;
        t.rows.push_back (row);
    }

    void subOscillator (Translation& t)
    {
        const auto s = t.module ("Oscillator4");
        if (! (srNum (s, "kParamEnable", 0.0) > 0.5))
            return;
        SrRow row;
        row.module = 4;
        row.isSub = true;
        row.level = volumeLevel (srNum (s, "kParamVolume", 0.75), t.resting ("Oscillator", 4, "kParamVolume"));
        const auto shape = plainString (child (s, "SubOsc4"), "kParamShape");
        // The three square-like shapes share wave 1, with the pulse set apart by its shape value
        // below; a name not listed here becomes wave 3.
        row.wave = shape == "kSaw" ? 0 : (shape == "kSquare" || shape == "kRoundRect" || shape == "kPulse") ? 1 : shape == "kTriangle" ? 2 : 3;
        row.shape = shape == "kPulse" ? 0.25f : 0.5f;
        row.pitch = float (srNum (s, "kParamOctave", 0.0) * 12.0 + srNum (s, "kParamCoarsePit", 0.0));
        row.fine = float (srNum (s, "kParamFine", 0.0));
        row.routed = routesToFilter (t.tree, 4);
        if (row.level >= quietestLevel)
            t.rows.push_back (row);
    }

    void noise (Translation& t)
    {
        const auto z = t.module ("Oscillator3");
        t.noiseRouted = routesToFilter (t.tree, 3);
        // The noise is halved, so it cannot exceed 0.5 before balancing.
        if (srNum (z, "kParamEnable", 0.0) > 0.5)
            t.noiseLevel = 0.5f * volumeLevel (srNum (z, "kParamVolume", 0.5623), t.resting ("Oscillator", 3, "kParamVolume"));
    }

    bool usesUnison (const SrRow& row) { return ! row.isSub && row.unison >= 2; }

    // The engine's one unison section from the loudest oscillator that uses unison; the voice count.
    int chooseUnison (Translation& t)
    {
        // The rows are already sorted, so the first hit is the loudest.
        const auto u = std::find_if (t.rows.begin(), t.rows.end(), usesUnison);
        if (u == t.rows.end())
        {
            t.set ("unison_free", 0.0f);
            return 1;
        }
        const int voices = std::min (u->unison, 8);
        if (u->unison >= 9)
            t.notes.add ("unison reduced to 8 voices");
        // Detune becomes a frequency ratio minus one, at most 200 cents: 1 gives 2^(1/6) - 1,
        // about 0.122, and 0.25 about 0.021.
        t.builder.unison (voices, std::exp2 (std::pow (u->detune, 1.25f) * 400.0f / 2400.0f) - 1.0f, 0.75f);
        t.set ("unison_free", u->randomPhase > 50.0f ? 1.0f : 0.0f);
        for (const auto& row : t.rows)
            if (usesUnison (row) && std::min (row.unison, 8) != voices)
                t.notes.add ("unison per oscillator approximated (one voice count)");
        return voices;
    }

    // Serum 2's unison keeps its sum louder than the engine's does: rows with unison are raised by
    // the difference, then everything is scaled down together if that took anything past full level.
    void balanceLevels (Translation& t, int voices)
    {
        if (voices >= 2)
            for (auto& row : t.rows)
                if (usesUnison (row))
                {
                    // The row keeps its own voice count here while the engine side uses the
                    // shared, limited one, so a reduction from 16 to 8 is included in the
                    // difference.
                    const float d = lerpTable (srUnisonLevelDb, float (row.unison)) - lerpTable (cwUnisonLevelDb, float (voices));
                    row.level = d <= -100.0f ? 0.0f : row.level * std::pow (10.0f, d / 20.0f);
                }
        // Noise counts toward the peak and is divided with the rows, which keeps the mix in
        // proportion: a peak of 1.25 divides everything by 1.25.
        float peak = t.noiseLevel;
        for (const auto& row : t.rows)
            peak = std::max (peak, row.level);
        if (peak > 1.0f)
        {
            for (auto& row : t.rows)
                row.level /= peak;
            t.noiseLevel /= peak;
        }
    }

    void writeOscillator (Translation& t, int n, const SrRow& row, int voices)
    {
        const float x = std::clamp (row.pitch + t.transpose, -96.0f, 96.0f);
        const int q = roundHalfEven (x);
        // The fraction of the pitch is carried into the cents, then whole semitones go back to the
        // tuning. Pitch 12.8 with fine 90 gives q = 13 and 70 cents, so m = 1, tune 14 and fine
        // -30.
        const float cents = std::clamp (row.fine + t.tuningCents, -1200.0f, 1200.0f) + (x - float (q)) * 100.0f;
        const int m = roundHalfEven (cents / 100.0f);
        int tune = q + m;
        const float fine = cents - 100.0f * float (m);
        if (tune >= 25 || tune <= -25)
        {
            // Folding goes by octaves, which keeps the note: 29 becomes 17.
            while (tune > 24)
                tune -= 12;
            while (tune < -24)
                tune += 12;
            t.notes.add ("pitch beyond +-24 folded");
        }
        t.builder.osc (n, row.wave, row.level, tune, fine, row.shape);
        // With no unison section the flag is 1 for every row; otherwise it is 0 for the sub and
        // for single-voice oscillators.
        const bool unison = voices < 2 || usesUnison (row);
        t.set ("osc" + juce::String (n) + "_unison", unison ? 1.0f : 0.0f);
    }
}

bool routesToFilter (const juce::var& tree, int i)
{
    const auto dest = plainString (child (tree, "RoutingSlot" + juce::String (i)), "kParamRoutingDest");
    // Without a stored destination only source 0 goes to the filter.
    return dest.isEmpty() ? i == 0 : dest == "kRoutingDestFilter";
}

void translateOscillators (Translation& t)
{
    for (int i = 0; i < 3; ++i)
        mainOscillator (t, i);
    subOscillator (t);
    noise (t);

    // Stable, so rows of equal level keep their module order, with the sub after the main
    // oscillators. The levels before balancing decide the order.
    std::stable_sort (t.rows.begin(), t.rows.end(), [] (const SrRow& a, const SrRow& b) { return a.level > b.level; });
    const int voices = chooseUnison (t);
    if (! t.rows.empty())
        balanceLevels (t, voices);

    int n = 1;
    for (const auto& row : t.rows)
        writeOscillator (t, n++, row, voices);
    // There can be at most four rows; oscillators left over get only the default flag.
    for (; n <= 4; ++n)
        t.set ("osc" + juce::String (n) + "_unison", 1.0f);
    t.set ("noise_level", std::clamp (t.noiseLevel, 0.0f, 1.0f));
}
} // namespace PresetImport::serum
