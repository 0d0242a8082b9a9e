/*
 * Turns the glide, arpeggiator and effect settings of a Diva preset into engine parameters, and
 * adds a note to the Translation wherever the result is approximate, clipped or missing. Each
 * translate function reads values with a default through t.v or t.rounded and writes them with
 * t.set. Effects go through two stages: readSlot folds each active slot into one shared Effects,
 * and only then are the parameters written from it, since two slots may compete for the same
 * chorus, reverb or delay.
 */
#include "import/DivaTranslation.h"

#include "import/ImportMath.h"

#include <cmath>

namespace PresetImport::diva
{
namespace
{
constexpr ResponsePoint glidePoints[] = { { 0, 0 },      { 10, 0 },     { 30, 0.13f }, { 40, 0.25f }, { 50, 0.48f },
                                          { 60, 0.78f }, { 70, 1.15f }, { 80, 1.55f }, { 100, 2.1f } };
constexpr int arpModes[] = { 4, 0, 1, 2, 2, 3 }; // Diva direction to arp_mode
// The position in this table is the arp_rate value itself, so the order must not change.
constexpr double arpRateBeats[] = { 1, 0.5, 0.25, 0.125 };

// What the effect slots add up to.
struct Effects
{
    // These starting values are written out even when no slot fills them; the zero mixes go with
    // them.
    float chorusMix = 0, chorusRate = 0.45f, chorusDepth = 0.5f;
    float reverbMix = 0, reverbSize = 0.65f, reverbDamp = 0.4f;
    int delays = 0;
    float centreTime = 4, leftTime = 2, rightTime = 4, sideLevel = 0, centreLevel = 0, feedback = 0;
    bool any = false;
};

// With two such slots the larger mix stays, but rate and depth come from the later one: a full
// Chorus followed by a full Phaser gives mix 0.5, rate 0.3, depth 0.35.
void readChorusLike (Effects& fx, float mix, float rate, float depth)
{
    fx.chorusMix = std::max (fx.chorusMix, mix);
    fx.chorusRate = rate;
    fx.chorusDepth = depth;
}

void readSlot (Translation& t, Effects& fx, const juce::String& k)
{
    const auto section = t.sections.find ("FX" + k);
    // Stays empty when the section or its Module entry is missing; it then matches no prefix below
    // and the slot is ignored.
    juce::String module;
    if (section != t.sections.end())
        if (const auto m = section->second.find ("Module"); m != section->second.end())
            module = m->second;
    const auto key = [&] (const char* prefix) { return (prefix + k).toStdString(); };

    if (module.startsWith ("Chorus"))
    {
        const auto s = key ("Chrs");
        readChorusLike (fx, t.v (s.c_str(), "Wet", 100.0f) * 0.5f / 100.0f,
                        clampValue (t.v (s.c_str(), "Rate", 50.0f) / 100.0f, 0.0f, 1.0f),
                        clampValue (t.v (s.c_str(), "Depth", 50.0f) / 100.0f, 0.0f, 1.0f));
    }
    else if (module.startsWith ("Phaser"))
    {
        readChorusLike (fx, t.v (key ("Phase").c_str(), "Wet", 100.0f) * 0.3f / 100.0f, 0.3f, 0.35f);
        t.notes.add ("phaser approximated with chorus");
    }
    else if (module.startsWith ("Rotary"))
    {
        readChorusLike (fx, t.v (key ("Rtary").c_str(), "Mix", 100.0f) * 0.3f / 100.0f, 0.8f, 0.35f);
        t.notes.add ("rotary approximated with chorus");
    }
    else if (module.startsWith ("Plate"))
    {
        const auto s = key ("Plate");
        fx.reverbMix = std::max (fx.reverbMix, t.v (s.c_str(), "Wet", 30.0f) * 0.3f / 100.0f);
        fx.reverbSize = clampValue (t.v (s.c_str(), "Decay", 50.0f) / 100.0f + 0.1f, 0.0f, 1.0f);
        fx.reverbDamp = clampValue (t.v (s.c_str(), "Damp", 40.0f) / 100.0f, 0.0f, 1.0f);
    }
    else if (module.startsWith ("Delay"))
    {
        const auto s = key ("Delay");
        // Not clamped here: SVol 100 gives 1.36, and writeDelay needs the excess to report the
        // clipping.
        const float side = t.v (s.c_str(), "SVol", 30.0f) * 1.36f / 100.0f;
        const float centre = t.v (s.c_str(), "CVol", 0.0f) * 0.97f / 100.0f;
        // The louder delay stays; a tie keeps the first.
        if (fx.delays == 0 || std::max (side, centre) > std::max (fx.sideLevel, fx.centreLevel))
        {
            // The count test lets a silent first delay in too, where comparing 0 with 0 would
            // fail. Times, levels and feedback are replaced together, so they always belong to one
            // slot.
            fx.centreTime = t.v (s.c_str(), "CDel", 4.0f);
            fx.leftTime = t.v (s.c_str(), "LDel", 2.0f);
            fx.rightTime = t.v (s.c_str(), "RDel", 4.0f);
            fx.sideLevel = side;
            fx.centreLevel = centre;
            fx.feedback = clampValue (t.v (s.c_str(), "FeedB", 30.0f) / 100.0f, 0.0f, 1.0f);
        }
        // Counts the losing delay as well, which is how writeDelay knows that two were merged.
        ++fx.delays;
    }
    else
        return;
    fx.any = true;
}

// A Diva delay time (four units per beat) as an engine division and fine factor.
struct DelayTap
{
    int division;
    float fine;
    // The limits are slightly wider than 0.5 to 2, so float rounding at the very edge is not
    // reported as clipping.
    bool inRange() const { return fine >= 0.499999f && fine <= 2.000001f; }
};

DelayTap delayTap (float divaTime)
{
    // The floor keeps the length above zero for the division below. A time of 4 is 1 beat, 3 is
    // 0.75 beats.
    const double beats = std::max ((double) divaTime, 0.05) / 4.0;
    double distance = 0;
    const int division = cwSyncIndex (beats, distance);
    float fine = (float) (beats / cwSyncBeats[(size_t) division]);
    if (std::abs (fine - 1.0f) <= 0.0005f)
        fine = 1.0f;
    return { division, fine };
}

// With side level, the sides become the main delay and the centre gets its own level. Without it,
// the centre becomes the main delay, both taps take the centre time and fx_delay_centre is 0.
void writeDelay (Translation& t, const Effects& fx)
{
    const bool stereo = fx.sideLevel > 0.0f;
    const float level = stereo ? fx.sideLevel : fx.centreLevel, centre = stereo ? fx.centreLevel : 0.0f;
    t.set ("fx_delay", clampValue (level, 0.0f, 1.0f));
    t.set ("fx_delay_centre", clampValue (centre, 0.0f, 1.0f));
    if (level > 1.0f || centre > 1.0f)
        t.notes.add ("delay level above Tonewarden's maximum - clipped");

    const auto left = delayTap (stereo ? fx.leftTime : fx.centreTime);
    const auto right = delayTap (stereo ? fx.rightTime : fx.centreTime);
    bool inRange = left.inRange() && right.inRange();
    const float c = fx.centreTime, tolerance = 0.005f * c;
    // Keeps these values unless the sides sound and either the centre is audible or a side time
    // differs from the centre time by at least 0.5 percent.
    DelayTap repeat { 0, 1.0f };
    if (stereo && (std::abs (c - fx.leftTime) >= tolerance || std::abs (c - fx.rightTime) >= tolerance || fx.centreLevel > 0.0f))
    {
        repeat = delayTap (c);
        inRange = inRange && repeat.inRange();
    }
    const float leftFine = clampValue (left.fine, 0.5f, 2.0f);
    t.set ("fx_delay_sync", (float) left.division);
    t.set ("fx_delay_fine_l", leftFine);
    t.set ("fx_delay_sync_r", (float) right.division);
    t.set ("fx_delay_fine_r", clampValue (right.fine, 0.5f, 2.0f));
    t.set ("fx_delay_repeat", (float) repeat.division);
    t.set ("fx_delay_fine_rpt", clampValue (repeat.fine, 0.5f, 2.0f));

    // Feedback is rescaled by 0.98 / 0.92, so FeedB 50 gives about 0.533 and anything above about
    // 93.9 clips.
    t.set ("fx_delay_feedback", clampValue (fx.feedback * 0.98f / 0.92f, 0.0f, 1.0f));
    if (fx.feedback * 0.98f > 0.92f)
        t.notes.add ("delay feedback above Tonewarden's maximum - clipped");
    // The left time in seconds at 120 BPM, on the free time scale of 0.05 to 1.5 s.
    const double seconds = cwSyncBeats[(size_t) left.division] * leftFine * 0.5;
    // Uses the clamped fine factor, to agree with fx_delay_fine_l. One beat is 0.5 s, which gives
    // 0.45 / 1.45, about 0.31.
    t.set ("fx_delay_time", clampValue ((float) ((seconds - 0.05) / 1.45), 0.0f, 1.0f));
    if (! inRange)
        t.notes.add ("delay time outside Tonewarden's range (fine 0.5..2) - clipped");
    if (fx.delays != 1)
        t.notes.add ("two delays merged into one");
}
} // namespace

void translateVoice (Translation& t)
{
    const int mode = t.rounded ("VCC", "Mode", 0.0f);
    t.set ("voice_mode", mode == 1 || mode == 3 ? 1.0f : mode == 2 ? 2.0f : 0.0f);
    const float porta = t.v ("VCC", "Porta", 0.0f);
    // Porta up to 10 means no glide, which is also why the rate mode note is held back there.
    t.set ("glide_time", porta <= 10.0f ? 0.0f : lerpTable ({ glidePoints, std::size (glidePoints) }, porta));
    if (porta > 10.0f && t.v ("VCC", "PortaM", 0.0f) > 0.5f)
        t.notes.add ("glide rate mode approximated as time");
}

void translateArpeggiator (Translation& t)
{
    if (t.v ("ARP", "OnOff", 0.0f) <= 0.5f)
        return;
    t.set ("arp_on", 1.0f);
    t.set ("arp_sync", 1.0f);
    // The clamp keeps an unexpected direction inside the six-entry table.
    t.set ("arp_mode", (float) arpModes[juce::jlimit (0, 5, t.rounded ("ARP", "Dir", 1.0f))]);
    t.set ("arp_octaves", (float) juce::jlimit (1, 4, t.rounded ("ARP", "Oct", 1.0f)));

    const int base = juce::jlimit (0, 3, t.rounded ("CLK", "Base", 1.0f));
    // Step length in beats: Base 1 with Mult 100 gives 2 / 8 = 0.25, which is arp_rate 2. The
    // floor of 0.1 prevents a division by zero.
    const double step = std::exp2 (base) / 8.0 / std::max (t.v ("CLK", "Mult", 100.0f) / 100.0, 0.1);
    int best = 0;
    // Distances are compared as logarithms, so they measure ratios: Mult 150 gives 0.167 beats,
    // nearer to 0.125 (0.29) than to 0.25 (0.41). A deviation of more than about 5 percent is
    // noted.
    double bestDistance = std::abs (std::log (step / arpRateBeats[0]));
    for (int i = 1; i < 4; ++i)
        if (const double d = std::abs (std::log (step / arpRateBeats[i])); d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    t.set ("arp_rate", (float) best);
    if (bestDistance > 0.05)
        t.notes.add ("arp clock approximated");
}

void translateEffects (Translation& t)
{
    t.set ("fx_clean", 1.0f);
    Effects fx;
    // Slot order matters: equally loud delays keep slot 1, while chorus rate and depth come from
    // the last slot that sets them.
    for (const char* k : { "1", "2" })
        if (t.v ("#", ("FX" + juce::String (k)).toRawUTF8(), 0.0f) >= 0.5f)
            readSlot (t, fx, k);

    t.set ("fx_chorus", clampValue (fx.chorusMix, 0.0f, 1.0f));
    t.set ("fx_chorus_rate", fx.chorusRate);
    t.set ("fx_chorus_depth", fx.chorusDepth);
    // These stand when no slot holds a delay; writeDelay sets the same parameters and so has to
    // run after them.
    t.set ("fx_delay", 0.0f);
    t.set ("fx_delay_feedback", 0.4f);
    t.set ("fx_delay_time", 0.3f);
    if (fx.delays >= 1)
        writeDelay (t, fx);
    t.set ("fx_reverb", clampValue (fx.reverbMix, 0.0f, 1.0f));
    t.set ("fx_reverb_size", fx.reverbSize);
    t.set ("fx_reverb_damp", fx.reverbDamp);
    t.set ("fx_wet", fx.any ? 1.0f : 0.0f);
}

// Sets no parameter; it only reports features in use that have no counterpart. The small
// thresholds keep near-zero amounts quiet.
void noteUnmappedFeatures (Translation& t)
{
    const int oscModel = t.rounded ("OSC", "Model", 0.0f), filterModel = t.rounded ("VCF1", "Model", 0.0f);
    if (t.v ("OSC", "FM", 0.0f) > 1.0f && oscModel <= 1)
        t.notes.add ("oscillator FM not mapped");
    if (oscModel <= 1 && (t.v ("OSC", "Sync2", 0.0f) > 0.5f || t.v ("OSC", "Sync3", 0.0f) > 0.5f))
        t.notes.add ("oscillator sync not mapped");
    if (t.v ("OSC", "RMPwm", 0.0f) > 0.5f)
        t.notes.add ("ring modulation not mapped");
    if (t.v ("VCF1", "FFM", 0.0f) > 1.0f)
        t.notes.add ("filter FM not mapped");
    if (t.v ("VCF1", "Fback", 0.0f) > 5.0f && filterModel == 1)
        t.notes.add ("filter feedback not mapped");
    // The depth can be negative, so its size is what counts.
    if (std::abs (t.v ("VCA1", "PanDpt", 0.0f)) > 1.0f)
        t.notes.add ("pan modulation not mapped");
    for (const char* key : { "RSrc", "ISrc", "QSrc", "LSrc", "A1Src", "A2Src", "M1Src", "M2Src" })
        if (t.v ("MOD", key, 0.0f) > 0.5f)
        {
            t.notes.add ("modulation processors not mapped");
            // One note covers all the sources, however many are in use.
            break;
        }
}
} // namespace PresetImport::diva
