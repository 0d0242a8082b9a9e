/*
 * Condenses the effects rack into the engine's single set of effects. translateEffects walks the
 * rack in order and lets reverb, delay and others inspect each element. Their findings gather in
 * one SrEffects, except the high-pass cutoff, which is set through the Builder at once. After the
 * loop the gathered effects are written to the patch, and the multiband adjustment comes last.
 */
#include "import/SerumSteps.h"

#include <algorithm>

namespace PresetImport::serum
{
namespace
{
    constexpr int maxRackEffects = 32;

    // One element of the effects rack; its position is the module index the modulation list uses.
    struct RackElement
    {
        // Both references are borrowed, so an element must not outlive the translation or the rack
        // array it points into.
        const Translation& t;
        const juce::var& element;
        int index;

        // The effect of `type` when this element holds it switched on, else void.
        juce::var effect (const char* type) const
        {
            auto m = child (element, type);
            // An effect without a stored enable flag counts as switched on.
            return m.isObject() && srNum (m, "kParamEnable", 1.0) > 0.5 ? m : juce::var();
        }
        float resting (const char* type, const char* parameter) const { return t.resting (type, index, parameter); }
    };

    void reverb (const RackElement& e, SrEffects& fx, NoteList& notes)
    {
        const auto m = e.effect ("FXReverb");
        if (m.isVoid())
            return;
        // Resting offsets are on a 0..1 scale and the knob on 0..100, hence the factor: a stored
        // 20 with an offset of 0.3 gives 50. A negative offset can't push the result below 0.
        const float wet = std::max (float (srNum (m, "kParamWet", 20.0)) + 100 * e.resting ("FXReverb", "kParamWet"), 0.0f);
        float size = 0.5f;
        bool longer = false;
        const float level = srReverbLevel (wet, srNum (m, "kParamSize", 36.0), size, longer);
        if (longer)
            notes.add ("reverb decay longer than Tonewarden's");
        fx.addReverb (level, size);
    }

    void delay (const RackElement& e, SrEffects& fx, NoteList& notes)
    {
        const auto m = e.effect ("FXDelay");
        if (m.isVoid())
            return;
        SrDelayKnobs k;
        k.wet = srNum (m, "kParamWet", 32.0);
        k.mode = srNum (m, "kParamMode", 0.0);
        // The explicit limits are needed because the shared table holds kParamFreq to 0..1, which
        // would squash a value in Hz.
        k.frequency = srNum (m, "kParamFreq", 800.0, 20.0, 22050.0);
        k.bandwidth = srNum (m, "kParamBW", 6.75, 0.75, 6.75);
        k.timeL = srNum (m, "kParamTimeL", 0.0625);
        k.timeR = srNum (m, "kParamTimeR", 0.0625);
        k.link = srNum (m, "kParamLink", 0.0);
        k.offsetL = srNum (m, "kParamOffsetL", 1.0);
        k.offsetR = srNum (m, "kParamOffsetR", 1.0);
        k.feedback = srNum (m, "kParamFeedback", 40.0);
        k.beatSync = srNum (m, "kParamBeatSync", 1.0);
        fx.addDelay (srDelayFromKnobs (k, e.resting ("FXDelay", "kParamWet"), e.resting ("FXDelay", "kParamFeedback")), notes);
    }

    void others (const RackElement& e, SrEffects& fx, Builder& b, NoteList& notes)
    {
        if (const auto m = e.effect ("FXChorus"); ! m.isVoid())
            fx.chorus = std::max (fx.chorus, float (srNum (m, "kParamWet", 50.0) / 200));
        if (const auto m = e.effect ("FXHyperD"); ! m.isVoid())
            fx.chorus = std::max (fx.chorus, float (std::max (srNum (m, "kParamWet", 30.0), srNum (m, "kParamDimEWet", 0.0)) / 200));
        // Drive counts only as far as it is mixed in: drive 50 at wet 40 gives 0.5 * 0.4 = 0.2,
        // kept only if no earlier element gave more.
        if (const auto m = e.effect ("FXDistortion"); ! m.isVoid())
            fx.drive = std::max (fx.drive, float (srNum (m, "kParamDrive", 25.0) / 100 * srNum (m, "kParamWet", 100.0) / 100));
        if (const auto m = e.effect ("FXComp"); ! m.isVoid() && srNum (m, "kParamMultiband", 0.0) > 0.5)
            fx.multiband = true;
        // A low cut in the first EQ band becomes the global high-pass.
        if (const auto m = e.effect ("FXEQ"); ! m.isVoid() && srNum (m, "kParamType1", 0.0) > 1.5)
        {
            // The higher cutoff wins, so a band at 80 Hz leaves a 120 Hz high-pass already in the
            // patch as it is.
            const float current = srPatchValue (*b.patch, "hpf_cutoff", 20);
            b.set ("hpf_cutoff", clampValue (std::max (float (srNum (m, "kParamFreq1", 20.0)), current), 20, 5000));
        }
        for (const char* type : { "FXPhaser", "FXFlanger", "FXFilter", "FXConv", "FXBode" })
            if (! e.effect (type).isVoid())
                notes.add (juce::String (type).substring (2).toLowerCase() + " not mapped");
    }
} // namespace

void translateEffects (Translation& t)
{
    t.set ("fx_clean", 1);
    const auto rack = child (t.module ("FXRack0"), "FX");
    const auto* elements = rack.getArray();
    if (elements == nullptr || elements->isEmpty())
    {
        // This return skips srWriteEffects, which otherwise writes fx_wet, so it has to be set
        // here.
        t.set ("fx_wet", 0);
        return;
    }
    SrEffects fx;
    // The engine has one effect of each kind: a rack longer than any real one reads only its head.
    const int count = std::min (elements->size(), maxRackEffects);
    if (elements->size() > maxRackEffects)
        t.notes.add ("effects after the first " + juce::String (maxRackEffects) + " of the rack not read");
    for (int i = 0; i < count; ++i)
    {
        // The index must stay the element's position in the stored array, because resting offsets
        // are matched against it; skipping or renumbering elements would attach them to the wrong
        // effect.
        const RackElement e { t, elements->getReference (i), i };
        reverb (e, fx, t.notes);
        delay (e, fx, t.notes);
        others (e, fx, t.builder, t.notes);
    }
    srWriteEffects (*t.builder.patch, fx);
    if (fx.multiband)
        srMultibandCompressor (*t.builder.patch, t.notes);
}
} // namespace PresetImport::serum
