/*
 * Builds the engine's oscillators from a Diva preset: waves, levels, pitches, unison, chord and
 * noise. divaStack reduces the per-voice offsets to a common pitch plus unison voices, an exact
 * chord or loose intervals. translateOscillators lets one of five model functions append rows,
 * copies them at the loose intervals where they fit, cuts them to four, folds their pitches and
 * writes row k as oscillator k + 1. The rows stay in the Translation, where the modulation step
 * indexes them the same way, so their order must not change once they are written.
 */
#include "import/DivaTranslation.h"

#include "import/ImportMath.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace PresetImport
{
const std::vector<std::vector<int>>& divaChords()
{
    // The position in this list is written out as chord_type, and nearestChord takes the first
    // fit, so entries must not be reordered.
    static const std::vector<std::vector<int>> chords { { 4, 7 }, { 3, 7 }, { 4, 7, 11 }, { 3, 7, 10 },
                                                        { 2, 7 }, { 5, 7 }, { 4, 7, 14 }, { 3, 6 },
                                                        { 4, 8 }, { 7 },    { 12 } };
    return chords;
}

namespace
{
// Reduces intervals to 1..11 and drops octaves of the root, so 14 becomes 2 and 12 vanishes. The
// second modulo keeps negative intervals in range.
std::set<int> pitchClasses (const std::vector<int>& intervals)
{
    std::set<int> classes;
    for (int i : intervals)
        if (i % 12 != 0)
            classes.insert (((i % 12) + 12) % 12);
    return classes;
}

// Finds the first chord that contains all wanted pitch classes and adds at most one. An interval
// of 3 gives index 1, the chord { 3, 7 }; an interval of 10 gives -1, because the only chord
// holding it adds two more notes. Stacks of pure octaves also give -1.
int nearestChord (const std::vector<int>& intervals)
{
    const auto wanted = pitchClasses (intervals);
    if (wanted.empty())
        return -1;
    const auto& chords = divaChords();
    for (size_t i = 0; i < chords.size(); ++i)
    {
        const auto own = pitchClasses (chords[i]);
        // std::includes needs sorted ranges, which std::set provides.
        if (own.size() <= wanted.size() + 1 && std::includes (own.begin(), own.end(), wanted.begin(), wanted.end()))
            return (int) i;
    }
    return -1;
}

// Converts semitones to a frequency ratio minus 1. The floor of 0.03 keeps some detune, about
// 0.0017, even between voices at the same pitch.
float detuneFor (float semitones)
{
    return std::exp2 (std::max (semitones, 0.03f) / 12.0f) - 1.0f;
}

void chordStack (const std::vector<float>& offsets, DivaStack& r)
{
    const float lo = *std::min_element (offsets.begin(), offsets.end());
    r.pitch = lo;
    std::set<int> intervals;
    std::map<int, int> counts;
    float deviation = 0;
    for (float o : offsets)
    {
        const float d = o - lo;
        const int rounded = roundHalfEven (d);
        intervals.insert (rounded);
        ++counts[rounded];
        deviation = std::max (deviation, std::abs (d - (float) rounded));
    }
    // The lowest voice is the root, which chords and interval lists leave out.
    intervals.erase (0);
    int most = 1;
    for (const auto& [interval, count] : counts)
        most = std::max (most, count);
    // The most crowded interval sets the unison count for the whole stack, since unison applies to
    // all notes alike.
    if (most >= 2 || deviation > 0.02f)
    {
        r.voices = most;
        r.detune = detuneFor (deviation);
    }
    if (intervals.empty())
        return;

    const std::vector<int> set (intervals.begin(), intervals.end());
    // Octave stacks skip the chord table even though it has { 12 }, so that stackRows can rebuild
    // them with oscillators.
    const bool allOctaves = std::all_of (set.begin(), set.end(), [] (int i) { return i % 12 == 0; });
    if (! allOctaves)
    {
        const auto& chords = divaChords();
        const auto match = std::find (chords.begin(), chords.end(), set);
        if (match != chords.end())
        {
            r.chord = (int) (match - chords.begin());
            return;
        }
    }
    r.intervals = set;
    r.nearChord = nearestChord (set);
}

// Level curves of Diva's volume knobs and mixer, and the pulse widths it offers.
constexpr ResponsePoint volumePoints[] = { { 0, 0 }, { 10, 0.14f }, { 25, 0.343f }, { 50, 0.631f }, { 75, 0.841f }, { 100, 1 } };
constexpr ResponsePoint mixPoints[] = { { 0, 0 }, { 0.1f, 0.219f }, { 0.25f, 0.49f }, { 0.5f, 0.785f }, { 0.75f, 0.944f }, { 1, 1 } };

// Maps a 0..100 knob to a linear level; 50 gives 0.631.
float divaVolume (float knob)
{
    return lerpTable ({ volumePoints, 6 }, juce::jlimit (0.0f, 100.0f, knob));
}

// Level of one side of the mixer for its 0..1 share. At the centre both sides get 0.785 rather
// than half.
float divaMixShare (float share)
{
    return lerpTable ({ mixPoints, 6 }, juce::jlimit (0.0f, 1.0f, share));
}

// Maps a duty cycle of 0.08..0.92 linearly to shape 0..1, so 0.5 stays 0.5. Duties outside that
// range take the nearest end.
float pulseShape (float duty)
{
    return duty < 0.08f ? 0.0f : juce::jlimit (0.0f, 1.0f, (std::min (duty, 0.92f) - 0.08f) / 0.84f);
}

constexpr float quarterPulse = 0.17f / 0.84f; // duty 0.25
constexpr float narrowPulse = 0.02f / 0.84f;  // duty 0.10

// Noise tops out at 0.45 and rises slowly: knob 50 gives about 0.15.
float noiseCurve (float knob)
{
    return 0.45f * std::pow (juce::jlimit (0.0f, 100.0f, knob) / 100.0f, 1.6f);
}
} // namespace

DivaStack divaStack (const DivaSections& s)
{
    DivaStack r;
    const int voicing = roundHalfEven (dv (s, "VCC", "Voicing", 1.0f));
    const int n = voicing < 2 ? 1 : std::min (voicing, 6);
    std::vector<float> offsets;
    for (int i = 1; i <= n; ++i)
        offsets.push_back (dv (s, "VCC", ("Vc" + juce::String (i)).toRawUTF8(), 0.0f));
    if (n == 1)
    {
        r.pitch = offsets[0];
        return r;
    }
    const auto [lo, hi] = std::minmax_element (offsets.begin(), offsets.end());
    const float spread = *hi - *lo;
    if (spread < 1.0f)
    {
        double sum = 0;
        for (float o : offsets)
            sum += o;
        r.pitch = (float) (sum / n);
        r.voices = n;
        r.detune = detuneFor (spread * 0.5f);
        return r;
    }
    chordStack (offsets, r);
    return r;
}

float foldPitch (float semitones, bool& folded)
{
    // Non-finite input becomes 0 and huge input is limited; either way p differs from the
    // argument, so folded reports it.
    const double p = juce::jlimit (-1.0e6, 1.0e6, std::isfinite (semitones) ? (double) semitones : 0.0);
    double octaves = 0;
    // The limit is 24.5 because the caller rounds to a whole semitone and writes the rest as
    // cents: 24.3 stays as 24 plus 30 cents. 31 needs one octave and becomes 19.
    if (p > 24.5)
        octaves = -std::ceil ((p - 24.5) / 12.0);
    else if (p < -24.5)
        octaves = std::ceil ((-24.5 - p) / 12.0);
    folded = octaves != 0 || p != semitones;
    return (float) (p + 12.0 * octaves);
}

namespace diva
{
namespace
{
// Final pitches of the three oscillators in semitones, and the mixer levels of the first two.
struct Pitches
{
    float p1, p2, p3, share1, share2;
};

// Rows that are practically silent are dropped here, so they cannot use up one of the four
// oscillators.
void addRow (Translation& t, int wave, float level, float pitch, float shape)
{
    if (level > 0.002f)
        t.rows.push_back ({ wave, level, pitch, shape });
}

// Shape is continuous, so each branch covers a range and the order of the tests matters. Between
// 7.5 and 8.5 the pulse narrows: 8 gives duty 0.25. Above that it is the narrowest pulse at about
// a third of the level. Only oscillator 1 is audible by default.
void model0 (Translation& t, const Pitches& p)
{
    const float pitches[] = { p.p1, p.p2, p.p3 };
    const float volumeDefaults[] = { 100, 0, 0 };
    for (int k = 0; k < 3; ++k)
    {
        const auto key = juce::String (k + 1);
        const float s = t.v ("OSC", ("Shape" + key).toRawUTF8(), 5.0f);
        const float volume = divaVolume (t.v ("OSC", ("Vol" + key).toRawUTF8(), volumeDefaults[k]));
        if (s < 2.5f || (s >= 4.0f && s < 6.5f))
            addRow (t, saw, volume, pitches[k], 0.5f);
        else if (s < 4.0f)
            addRow (t, triangle, volume, pitches[k], 0.5f);
        else if (s < 7.5f)
            addRow (t, pulse, volume, pitches[k], 0.5f);
        else if (s < 8.5f)
            addRow (t, pulse, volume, pitches[k], pulseShape (0.5f - 0.25f * (s - 7.0f)));
        else
            addRow (t, pulse, 0.32f * volume, pitches[k], 0.0f);
    }
    t.noiseLevel = noiseCurve (t.v ("OSC", "Noise", 0.0f));
}

// Each wave has its own switch, so up to seven rows can result and keepLoudestFour may have to cut
// them.
void model1 (Translation& t, const Pitches& p)
{
    const auto on = [&] (const char* key) { return t.v ("OSC", key, 0.0f) > 0.5f; };
    const float pw = t.v ("OSC", "PW", 50.0f);
    // Width is mirrored around 50, so 25 and 75 both give duty 0.25.
    const float pwShape = pulseShape (0.5f - std::abs (pw - 50.0f) / 100.0f);
    if (on ("Saw1")) addRow (t, saw, p.share1, p.p1, 0.5f);
    if (on ("PWM1") && pw < 99.0f) addRow (t, pulse, p.share1, p.p1, pwShape);
    if (on ("Tri1")) addRow (t, triangle, p.share1, p.p1, 0.5f);
    if (on ("Saw2")) addRow (t, saw, p.share2, p.p2, 0.5f);
    if (on ("PW2")) addRow (t, pulse, p.share2, p.p2, on ("PWM2") ? pwShape : 0.5f);
    if (on ("Tri2")) addRow (t, triangle, p.share2, p.p2, 0.5f);
    if (on ("Sin2")) addRow (t, sine, p.share2, p.p2, 0.5f);
    t.noiseLevel = on ("Noise1") ? 0.45f * p.share1 : 0.0f;
}

// Everything here hangs on the first oscillator's pitch; the sub plays one octave below it, or two
// from SubShp 4 up.
void model2 (Translation& t, const Pitches& p)
{
    const int sawShape = t.rounded ("OSC", "SawShp", 0.0f);
    if (sawShape >= 1)
        addRow (t, saw, 1.0f, p.p1, 0.5f);
    if (sawShape >= 2)
        t.notes.add ("DCO saw variant approximated");

    switch (t.rounded ("OSC", "PWShp", 0.0f))
    {
        case 1: addRow (t, pulse, 1.0f, p.p1, 0.5f); break;
        case 2: addRow (t, pulse, 1.0f, p.p1, quarterPulse); break;
        // PW 0 is a square and PW 50 gives duty 0.25.
        case 3: addRow (t, pulse, 1.0f, p.p1, pulseShape (0.5f * (1.0f - t.v ("OSC", "PW", 0.0f) / 100.0f))); break;
        default: break;
    }

    const float subLevel = std::pow (juce::jlimit (0.0f, 100.0f, t.v ("OSC", "Vol3", 0.0f)) / 100.0f, 1.33f);
    const int subShape = t.rounded ("OSC", "SubShp", 0.0f);
    // Repeats addRow's threshold so that a silent sub adds no note either.
    if (subLevel > 0.002f)
    {
        addRow (t, pulse, subLevel, p.p1 - (subShape >= 4 ? 24.0f : 12.0f),
                subShape == 1 || subShape == 5 ? quarterPulse : 0.5f);
        if (subShape == 2 || subShape == 3)
            t.notes.add ("DCO sub pattern approximated");
    }
    t.noiseLevel = noiseCurve (t.v ("OSC", "Noise", 0.0f));
}

// From Wave1 4 up, oscillator 1 is noise at its own volume instead of a row.
void model3 (Translation& t, const Pitches& p)
{
    const int w1 = t.rounded ("OSC", "Wave1", 1.0f), w2 = t.rounded ("OSC", "Wave2", 1.0f);
    const float level1 = divaVolume (t.v ("OSC", "Vol1", 100.0f));
    const float level2 = divaVolume (t.v ("OSC", "Vol2", 0.0f));
    if (w1 == 1) addRow (t, sine, level1, p.p1, 0.5f);
    if (w1 == 2) addRow (t, saw, level1, p.p1, 0.5f);
    if (w1 == 3) addRow (t, pulse, level1, p.p1, quarterPulse);
    if (w2 == 1 || w2 >= 4) addRow (t, saw, level2, p.p2, 0.5f);
    if (w2 == 2) addRow (t, pulse, level2, p.p2, 0.5f);
    if (w2 == 3) addRow (t, pulse, level2, p.p2, narrowPulse);
    t.noiseLevel = w1 >= 4 ? 0.45f * level1 : 0.0f;
}

// sp is the 0..1 shape control. Type 6 fades the fold from 0.55 to nothing at 0.75 and is a plain
// triangle from there on; types without a case fall back to a saw.
void digitalOscillator (Translation& t, int type, float sp, float level, float pitch)
{
    switch (type)
    {
        case 0: addRow (t, supersaw, level, pitch, 0.5f); break;
        case 1: addRow (t, fold, level, pitch, juce::jlimit (0.0f, 1.0f, 0.4f * sp + 0.55f)); break;
        // Both oscillators can be noise, so the louder one is kept instead of the later one.
        case 2: t.noiseLevel = std::max (t.noiseLevel, 0.45f * level); break;
        case 4: addRow (t, pulse, level, pitch, pulseShape (0.5f - 0.45f * sp)); break;
        case 6:
            if (sp >= 0.75f)
                addRow (t, triangle, level, pitch, 0.5f);
            else
                addRow (t, fold, level, pitch, (1.0f - sp / 0.75f) * 0.55f);
            break;
        default: addRow (t, saw, level, pitch, 0.5f); break;
    }
}

void model4 (Translation& t, const Pitches& p)
{
    digitalOscillator (t, t.rounded ("OSC", "DgtlTp1", 0.0f), t.v ("OSC", "DgtlSp2", 0.0f) / 100.0f, p.share1, p.p1);
    digitalOscillator (t, t.rounded ("OSC", "DgtlTp2", 0.0f), t.v ("OSC", "DgtlSp4", 0.0f) / 100.0f, p.share2, p.p2);
    if (std::abs (t.v ("OSC", "DgtlSp3", 50.0f) - 50.0f) > 5.0f)
        t.notes.add ("digital cross-modulation not mapped");
}

// Rebuilds a stack that is no exact chord by copying the rows at its intervals, as far as four
// oscillators allow.
void stackRows (Translation& t, const DivaStack& stack)
{
    if (stack.intervals.empty())
        return;
    // Copies come from this snapshot, because pushing into t.rows while walking it would
    // invalidate the loop and copy the copies.
    const auto before = t.rows;
    const auto copyAt = [&] (int interval) {
        for (auto row : before)
        {
            row.pitch += (float) interval;
            t.rows.push_back (row);
        }
    };
    // Two rows with one interval need 4 oscillators and fit; with two intervals they need 6, so
    // the nearest chord is used if there is one.
    if (! before.empty() && (stack.intervals.size() + 1) * before.size() <= 4)
    {
        for (int interval : stack.intervals)
            copyAt (interval);
    }
    else if (stack.nearChord >= 0)
    {
        t.set ("chord_on", 1.0f);
        t.set ("chord_type", (float) stack.nearChord);
        t.notes.add ("voice stack chord approximated");
    }
    else if (! before.empty())
    {
        for (int interval : stack.intervals)
        {
            // Intervals are in ascending order, so the lowest ones are kept, each with all its
            // rows or not at all.
            if (t.rows.size() + before.size() > 4)
                break;
            copyAt (interval);
        }
        t.notes.add ("voice stack partly mapped");
    }
}

void keepLoudestFour (Translation& t)
{
    if (t.rows.size() <= 4)
        return;
    // Stable, so rows of equal level keep the order in which the model added them.
    std::stable_sort (t.rows.begin(), t.rows.end(), [] (const OscRow& a, const OscRow& b) { return a.level > b.level; });
    t.rows.resize (4);
    t.notes.add ("more than four waves: quietest dropped");
}
} // namespace

void translateOscillators (Translation& t)
{
    const int rawModel = t.rounded ("OSC", "Model", 0.0f);
    // Model numbers outside 0..4 use the nearest model, while the 0.07 semitone offset below
    // applies to an exact 2 only.
    const int model = juce::jlimit (0, 4, rawModel);
    const auto stack = divaStack (t.sections);

    const float base = t.v ("VCC", "Trsp", 0.0f) + t.v ("VCC", "FTun", 0.0f) / 100.0f + stack.pitch
                     + (rawModel == 2 ? 0.07f : 0.0f);
    const float mix = t.v ("OSC", "OscMix", 50.0f) / 100.0f;
    // Tune1 snaps to whole octaves, so 5 becomes 0 and 7 becomes 12; the other two keep their
    // semitones.
    const Pitches p { std::floor ((t.v ("OSC", "Tune1", 0.0f) + 6.0f) / 12.0f) * 12.0f + base,
                      t.v ("OSC", "Tune2", 0.0f) + base, t.v ("OSC", "Tune3", 0.0f) + base,
                      divaMixShare (1.0f - mix), divaMixShare (mix) };

    switch (model)
    {
        case 0: model0 (t, p); break;
        case 1: model1 (t, p); break;
        case 2: model2 (t, p); break;
        case 3: model3 (t, p); break;
        default: model4 (t, p); break;
    }

    // Must run before the cut to four, which has to see the copied rows too.
    stackRows (t, stack);
    keepLoudestFour (t);

    bool anyFolded = false;
    for (auto& row : t.rows)
    {
        bool folded = false;
        row.pitch = foldPitch (row.pitch, folded);
        anyFolded = anyFolded || folded;
    }
    if (anyFolded)
        t.notes.add ("pitch beyond +-24 semitones folded by octaves");

    for (size_t k = 0; k < t.rows.size(); ++k)
    {
        const auto& row = t.rows[k];
        const int tune = roundHalfEven (row.pitch);
        // The rounded semitone plus cents: 7.3 is written as 7 and 30 cents.
        t.builder.osc ((int) k + 1, row.wave, row.level, tune, (row.pitch - (float) tune) * 100.0f, row.shape);
    }
    const int voices = stack.voices < 2 ? 1 : std::min (stack.voices, 8);
    t.builder.unison (voices, stack.detune, stack.voices >= 2 ? 0.6f : 0.0f);
    t.set ("unison_free", stack.voices >= 2 ? 1.0f : 0.0f);
    // Noise shrinks with the root of the voice count, so four voices halve it.
    t.set ("noise_level", clampValue (t.noiseLevel / std::sqrt ((float) voices), 0.0f, 1.0f));
    // An exact match leaves stack.intervals empty, so stackRows has added nothing and the chord
    // generator plays the notes alone.
    if (stack.chord >= 0)
    {
        t.set ("chord_on", 1.0f);
        t.set ("chord_type", (float) stack.chord);
    }
}
} // namespace diva
} // namespace PresetImport
