// The Serum 2 translation after the oscillators, from module trees: which filter counts and whether
// it is bypassed, envelopes and LFOs, velocity, voice, macros, the safeguard and the effects rack.
#include "common/FuzzSeeds.h"
#include "import/ImportRunContext.h"
#include "import/SerumFixtures.h"
#include "import/SerumTranslation.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PresetImport;
using tw::test::modSlot;
using tw::test::object;
using tw::test::serumModule;

namespace
{
using Params = std::initializer_list<std::pair<const char*, juce::var>>;

// A module tree built up member by member.
struct Sound
{
    // The tree is held by reference: a copied Sound would share this object but count its slots
    // separately, so the copies would overwrite each other's ModSlots. Start a new Sound for an
    // independent tree.
    juce::var root = object ({});
    int slots = 0;

    Sound& add (const juce::String& name, const juce::var& value)
    {
        // Adding a name a second time replaces the whole module; parameters are not merged.
        // Several tests rely on this to exchange a module between two translations.
        root.getDynamicObject()->setProperty (name, value);
        return *this;
    }
    // A module of these parameters.
    Sound& put (const juce::String& name, Params params) { return add (name, serumModule (params)); }
    // The running number gives each route its own ModSlot name and so also fixes the order of the
    // slots. Sources are the numbers stored in the file; the tests use 2 and 3 for Env1 and Env2,
    // 6 and 7 for LFO0 and LFO1, 16 for velocity and 25 for Macro0.
    Sound& route (int source, const char* type, int id, const char* parameter, double amountPercent)
    {
        return add ("ModSlot" + juce::String (slots++), modSlot (source, type, id, parameter, amountPercent));
    }
    // The effects rack, one element per effect.
    Sound& rack (std::initializer_list<std::pair<const char*, juce::var>> effects)
    {
        // Each effect sits in an object of its own inside an array, so the same type can occur
        // twice and a slot can address an effect by its index. One object for the rack could not
        // hold two reverbs.
        juce::Array<juce::var> fx;
        for (const auto& [type, module] : effects)
            fx.add (object ({ { type, module } }));
        return add ("FXRack0", object ({ { "FX", fx } }));
    }
};

// The tree's CBOR also seeds the fuzzer, which decodes bytes straight into the translation.
Patch translate (const Sound& s)
{
    const auto bytes = tw::test::cbor (s.root);
    tw::test::saveSeed ("SerumFuzzer", juce::MemoryBlock (bytes.data(), bytes.size()));
    // The patch starts empty and is not given neutral values here, so the defaults that the tests
    // read, such as those for an empty Sound, have to come out of serumTranslate itself.
    Patch patch;
    Builder builder (patch);
    serumTranslate (s.root, builder, patch);
    return patch;
}

float param (const Patch& p, const char* id)
{
    // A parameter that was not written becomes NaN and fails the comparison, also where 0 is
    // expected.
    const auto it = p.params.find (id);
    return it != p.params.end() ? it->second : std::nanf ("");
}

bool hasNote (const Patch& p, const juce::String& text)
{
    // The patch keeps its notes in one string separated by semicolons. Splitting and trimming
    // compares whole notes, so a text that is merely part of a longer note does not count.
    auto notes = juce::StringArray::fromTokens (p.note, ";", "");
    notes.trim();
    return notes.contains (text);
}

// Oscillator i playing at `volume`, routed to `dest`.
Sound& oscillator (Sound& s, int i, double volume, const char* dest)
{
    // The sample type becomes a plain saw and so needs no wavetable, but it leaves a note of its
    // own. That is why tests with this helper look for single notes instead of comparing the whole
    // text.
    s.put ("Oscillator" + juce::String (i), { { "kParamEnable", 1.0 }, { "kParamVolume", volume }, { "kParamType", "kOsc_Sample" } });
    return s.put ("RoutingSlot" + juce::String (i), { { "kParamRoutingDest", dest } });
}

Sound filtered (const char* type, double reso, double freq = 0.5)
{
    // The one oscillator is routed to the filter, so the bypass rule can't step in and the
    // filter's own values are what the test sees.
    Sound s;
    oscillator (s, 0, 0.5623, "kRoutingDestFilter");
    s.put ("VoiceFilter0", { { "kParamEnable", 1.0 }, { "kParamType", type }, { "kParamReso", reso }, { "kParamFreq", freq } });
    return s;
}
} // namespace

TEST (SerumSections, WhichFilterCounts)
{
    Sound s;
    oscillator (s, 0, 0.5623, "kRoutingDestFilter");
    s.put ("VoiceFilter1", { { "kParamEnable", 1.0 }, { "kParamType", "H24" }, { "kParamReso", 0.0 } });
    // This replaces the routing that the helper has just written, adding a balance of 0.
    // VoiceFilter0 is absent, so the enabled second filter is the one that counts.
    s.put ("RoutingSlot0", { { "kParamRoutingDest", "kRoutingDestFilter" }, { "kParamFilterBalance", 0.0 } });
    auto p = translate (s);
    EXPECT_EQ (param (p, "filter_mode"), 2);
    EXPECT_EQ (param (p, "filter_res"), 0.7071f);
    // The frequency is not given and counts as 0.5, half of 11.4 octaves above 8.18 Hz: about 425
    // Hz, times 1.71 for this high pass gives about 727 Hz.
    EXPECT_NEAR (param (p, "filter_cutoff"), 8.18f * std::exp2 (5.7f) * 1.71f, 0.1);

    // At balance -0.5 the second filter no longer counts, although it is still enabled, and the
    // absent first one leaves the cutoff fully open in mode 0.
    s.put ("RoutingSlot0", { { "kParamRoutingDest", "kRoutingDestFilter" }, { "kParamFilterBalance", -0.5 } });
    p = translate (s);
    EXPECT_EQ (param (p, "filter_mode"), 0);
    EXPECT_EQ (param (p, "filter_cutoff"), 20000);
}

TEST (SerumSections, FilterBypassedWhenMostSourcesGoAroundIt)
{
    // The filter section on its own, after oscillators that left these rows and this noise.
    struct Row
    {
        float level;
        bool routed;
    };
    // Rows, noise level and routing are what the oscillator step would leave behind; setting them
    // by hand gives exact shares without building oscillators for them. The result is the patch
    // together with the flag that later sections read to learn whether the filter is in use.
    auto filter = [] (const Sound& s, std::vector<Row> rows, float noise, bool noiseRouted)
    {
        Patch patch;
        Builder builder (patch);
        serum::Translation t (s.root, builder);
        t.list = srParseModulation (s.root);
        for (const auto& r : rows)
        {
            serum::SrRow row;
            row.level = r.level;
            row.routed = r.routed;
            t.rows.push_back (row);
        }
        t.noiseLevel = noise;
        t.noiseRouted = noiseRouted;
        serum::translateFilter (t);
        for (const auto& n : t.notes.texts)
            addImportNote (patch, n);
        return std::make_pair (patch, t.filterInUse);
    };

    Sound s;
    s.put ("VoiceFilter0", { { "kParamEnable", 1.0 }, { "kParamType", "L24" }, { "kParamFreq", 0.3 } });
    // Just the noise at 0.25 passes the filter, against 0.8 and 0.7 around it. That is far below
    // half, so the filter is opened even though its module is enabled with a low cutoff.
    auto [p, inUse] = filter (s, { { 0.8f, false }, { 0.7f, false } }, 0.25f, true);
    EXPECT_FALSE (inUse);
    EXPECT_EQ (p.note, "filter bypassed: most sources not routed to the filter");
    EXPECT_EQ (param (p, "filter_cutoff"), 20000);
    EXPECT_EQ (param (p, "filter_mode"), 0);
    EXPECT_EQ (param (p, "filter_type"), 0);

    // The loudest source routed and an envelope on the cutoff: kept.
    s.put ("Env1", { { "kParamDecay", 0.3 } }).route (2, "VoiceFilter", 0, "kParamFreq", 30);
    // 0.9 routed against 1.4 around the filter is less than half, so the share alone would bypass
    // it. The routed row is the loudest and an envelope moves the cutoff, which keeps the filter
    // and explains the note.
    std::tie (p, inUse) = filter (s, { { 0.9f, true }, { 0.7f, false }, { 0.7f, false } }, 0, false);
    EXPECT_TRUE (inUse);
    EXPECT_EQ (p.note, "filter kept although part of the sources bypasses it");
    EXPECT_LT (param (p, "filter_cutoff"), 20000);

    // Half of the level routed is enough.
    std::tie (p, inUse) = filter (s, { { 0.5f, true }, { 0.5f, false } }, 0, false);
    EXPECT_TRUE (inUse);
    EXPECT_EQ (p.note, "");
}

TEST (SerumSections, LowPassWorkedExamples)
{
    const auto p = translate (filtered ("L12", 10));
    // Frequency 0.5 gives about 425 Hz before correction. For this type and resonance it is
    // multiplied by 0.65 and divided by 1.1787, which ends near 234.5 Hz.
    const float c0 = 8.18f * std::exp2 (5.7f);
    EXPECT_NEAR (param (p, "filter_res"), 0.8833f, 1e-4);
    EXPECT_NEAR (param (p, "filter_cutoff"), c0 * 0.65f / 1.1787f, 0.1);
    EXPECT_EQ (param (p, "filter_type"), 0);
    // Resonance also selects the filter type: 10 stays with type 0, while 60 on the same low pass
    // switches to type 1.
    EXPECT_EQ (param (translate (filtered ("L12", 60)), "filter_type"), 1);

    const auto comb = translate (filtered ("Comb", 10));
    EXPECT_TRUE (hasNote (comb, "filter type Comb not mapped (filter open)")) << comb.note;
    EXPECT_EQ (param (comb, "filter_cutoff"), 20000);
}

TEST (SerumSections, FilterEnvelopeFromTheStrongestEnvelopeSlot)
{
    auto withSlots = [] (double a, double b)
    {
        auto s = filtered ("L24", 0, 0.3);
        // Different attacks serve as a mark: fenv_attack tells which of the two envelopes was
        // chosen, 0.01 for Env1 and 0.2 for Env2.
        s.put ("Env1", { { "kParamAttack", 0.01 } }).put ("Env2", { { "kParamAttack", 0.2 } });
        s.route (2, "VoiceFilter", 0, "kParamFreq", a).route (3, "VoiceFilter", 0, "kParamFreq", b);
        return translate (s);
    };
    // Strength is compared without the sign. With 40 against -40 the earlier slot wins the tie and
    // gives 54.72 semitones; -50 beats 40 and gives -68.4. A full amount would be 136.8 and is
    // held at 96.
    auto p = withSlots (40, -40);
    EXPECT_NEAR (param (p, "filter_env_semis"), 0.4f * 136.8f, 1e-3);
    EXPECT_FLOAT_EQ (param (p, "fenv_attack"), 0.01f);
    p = withSlots (40, -50);
    EXPECT_NEAR (param (p, "filter_env_semis"), -68.4f, 1e-3);
    EXPECT_FLOAT_EQ (param (p, "fenv_attack"), 0.2f);
    EXPECT_FLOAT_EQ (param (withSlots (100, 0), "filter_env_semis"), 96);

    // A filter that is switched off ignores the slot.
    Sound off;
    // There is no filter module at all here, just the slot. The depth stays 0 and the four
    // envelope times keep their defaults instead of being taken from the routed envelope.
    off.route (2, "VoiceFilter", 0, "kParamFreq", 50);
    p = translate (off);
    EXPECT_EQ (param (p, "filter_env_semis"), 0);
    EXPECT_FLOAT_EQ (param (p, "fenv_attack"), 0.001f);
    EXPECT_FLOAT_EQ (param (p, "fenv_decay"), 1);
    EXPECT_FLOAT_EQ (param (p, "fenv_sustain"), 0);
    EXPECT_FLOAT_EQ (param (p, "fenv_release"), 0.015f);
}

TEST (SerumSections, AmpEnvelope)
{
    // Without an Env0 the defaults pass through the same conversions as stored values; the
    // release, for example, is 0.015 * 0.63 = 0.00945.
    auto p = translate ({});
    EXPECT_FLOAT_EQ (param (p, "amp_attack"), 0.001f);
    EXPECT_FLOAT_EQ (param (p, "amp_decay"), 0.61f);
    EXPECT_FLOAT_EQ (param (p, "amp_sustain"), 1);
    EXPECT_FLOAT_EQ (param (p, "amp_release"), 0.00945f);

    // A macro resting at 0.1 on the attack moves its knob from 0.5 to 0.6.
    Sound s;
    // Decay and hold share one time: 2.0 * 0.61 + 0.3 = 1.52. The sustain is raised to the power
    // 1.9, so 0.5 becomes 0.268, and the release is scaled by 0.63, so 10 becomes 6.3.
    s.put ("Env0", { { "kParamAttack", 1.0 }, { "kParamSustain", 0.5 }, { "kParamDecay", 2.0 }, { "kParamHold", 0.3 }, { "kParamRelease", 10.0 } });
    s.put ("Macro0", { { "kParamValue", 100.0 } });
    s.route (25, "Env", 0, "kParamAttack", 10);
    p = translate (s);
    // The attack knob follows a fifth power in which 0.5 stands for 1 s. Moved to 0.6 it gives
    // (0.6 / 0.5)^5 = 2.48832 s, so the macro has to be added to the knob and not to the time.
    EXPECT_NEAR (param (p, "amp_attack"), 2.48832f, 1e-4);
    EXPECT_NEAR (param (p, "amp_sustain"), 0.268f, 1e-3);
    EXPECT_NEAR (param (p, "amp_decay"), 1.52f, 1e-4);
    EXPECT_NEAR (param (p, "amp_release"), 6.3f, 1e-4);
}

TEST (SerumSections, RunningLfoOnTheCutoff)
{
    // Beat sync is on unless the module switches it off. Rate 8 is then one beat, 0.5 s, and the
    // dotted flag makes it 0.375 s. The free rate 3 times 10 is held at 20 Hz, and 0.0005 Hz
    // counts as standing still, so no depth is written.
    struct Case
    {
        const char* what;
        juce::var lfo;
        float rate, sync;
        bool written;
    } cases[] = {
        { "synced 1 beat", serumModule ({ { "kParamRate", 8.0 } }), 2, 4, true },
        { "synced dotted", serumModule ({ { "kParamRate", 8.0 }, { "kParamDotted", 1.0 } }), 1 / 0.375f, 11, true },
        { "free 30 Hz", serumModule ({ { "kParamBeatSync", 0.0 }, { "kParamRate", 3.0 }, { "kParamRate10x", 1.0 } }), 20, 0, true },
        { "stopped", serumModule ({ { "kParamBeatSync", 0.0 }, { "kParamRate", 0.0005 } }), 0, 0, false },
    };
    for (const auto& c : cases)
    {
        auto s = filtered ("L24", 0, 0.6);
        s.add ("LFO0", c.lfo).route (6, "VoiceFilter", 0, "kParamFreq", 50);
        const auto p = translate (s);
        EXPECT_EQ (param (p, "lfo_sync"), c.sync) << c.what;
        if (! c.written)
        {
            EXPECT_EQ (param (p, "lfo_depth"), 0) << c.what;
            continue;
        }
        EXPECT_NEAR (param (p, "lfo_rate"), c.rate, 1e-3) << c.what;
        EXPECT_GT (param (p, "lfo_depth"), 0) << c.what;
        EXPECT_EQ (param (p, "lfo_shape"), 1) << c.what;
    }
}

TEST (SerumSections, EnvelopeModeLfos)
{
    // Stored y 0 is the top: this curve falls from the top to the bottom.
    const auto falling = object ({ { "xVals", juce::Array<juce::var> { 0.0, 0.5, 1.0 } }, { "yVals", juce::Array<juce::var> { 0.0, 0.5, 1.0 } } });
    // A free rate of 2 Hz is a cycle of 0.5 s, and half of that is the fenv_decay of 0.25 expected
    // below.
    const auto envelopeLfo = serumModule ({ { "kParamMode", "Envelope" }, { "kParamBeatSync", 0.0 }, { "kParamRate", 2.0 } },
                                          { { "curveData", falling } });

    // On the master tuning with 24 semitones: the filter envelope to pitch, saturated at 12.
    Sound s;
    // The master tuning spans 128 semitones at 100 %, so 24 semitones need 18.75 %. The engine's
    // slot reaches 12, hence amount 1 and the note about the limit.
    s.add ("LFO1", envelopeLfo).route (7, "Global", 0, "kParamMasterTuning", 100.0 * 24 / 128);
    auto p = translate (s);
    EXPECT_EQ (param (p, "mod1_src"), 4);
    EXPECT_EQ (param (p, "mod1_dst"), 3);
    EXPECT_FLOAT_EQ (param (p, "mod1_amt"), 1);
    EXPECT_FLOAT_EQ (param (p, "fenv_decay"), 0.25f);
    EXPECT_TRUE (hasNote (p, "pitch envelope (LFO envelope mode) limited to 12 st")) << p.note;
    for (const char* id : { "mod2_src", "mod3_src", "mod4_src", "mod2_amt", "mod3_amt", "mod4_amt" })
        EXPECT_EQ (param (p, id), 0) << id;

    // On the cutoff of a filter in use it takes the filter envelope first; the pitch sweep is then noted.
    auto f = filtered ("L24", 0, 0.4);
    // One LFO drives both targets. The cutoff is served first with 0.25 * 136.8 = 34.2 semitones;
    // the pitch sweep of 12.8 semitones needs the same envelope, finds it in use and leaves mod1
    // empty.
    f.add ("LFO1", envelopeLfo).route (7, "VoiceFilter", 0, "kParamFreq", 25).route (7, "Global", 0, "kParamMasterTuning", 10);
    p = translate (f);
    EXPECT_NEAR (param (p, "filter_env_semis"), 0.25f * 136.8f, 1e-3);
    EXPECT_TRUE (hasNote (p, "LFO envelope mode -> filter envelope")) << p.note;
    EXPECT_TRUE (hasNote (p, "pitch envelope not mapped (filter envelope in use)")) << p.note;
    EXPECT_EQ (param (p, "mod1_src"), 0);
}

TEST (SerumSections, VelocityVoiceMacrosAndArpeggiator)
{
    Sound s;
    // The -30 % slot on Global 0 settles the velocity amount as 0.3, with its sign dropped.
    // Neither the 20 % slot on Global 3 nor the much stronger one on an oscillator's volume adds
    // to it.
    s.route (16, "Global", 0, "kParamVoiceAmp", -30).route (16, "Global", 3, "kParamVoiceAmp", 20).route (16, "Oscillator", 0, "kParamVolume", 90);
    // Mono together with legato gives voice mode 2, and the portamento of 7 is held at 5. Below, a
    // macro of 150 % is likewise held at 1, and a macro missing from the tree reads as 0.
    s.put ("Global0", { { "kParamMonoToggle", 1.0 }, { "kParamLegato", 1.0 }, { "kParamPortamentoTime", 7.0 } });
    s.put ("Macro0", { { "kParamValue", 150.0 } }).put ("Macro2", { { "kParamValue", 40.0 } });
    // The switch may be stored as text, and its spelling matters: "On" counts as switched on, the
    // lower-case "on" does not. The second sound uses a boolean true, which counts as well.
    s.put ("Arp0", { { "kParamEnabled", "On" } }).put ("ClipPlayer0", { { "kParamEnabled", "on" } });
    auto p = translate (s);
    EXPECT_FLOAT_EQ (param (p, "amp_velocity"), 0.3f);
    EXPECT_EQ (param (p, "voice_mode"), 2);
    EXPECT_EQ (param (p, "glide_time"), 5);
    EXPECT_EQ (param (p, "macro1"), 1);
    EXPECT_EQ (param (p, "macro2"), 0);
    EXPECT_FLOAT_EQ (param (p, "macro3"), 0.4f);
    EXPECT_TRUE (hasNote (p, "arpeggiator not mapped"));
    EXPECT_FALSE (hasNote (p, "clip player not mapped"));
    EXPECT_EQ (param (p, "arp_on"), 0);

    Sound poly;
    // Without mono the portamento time is left out, so glide_time is 0 despite the 2.0. Velocity
    // on an oscillator's volume alone does not reach amp_velocity either.
    poly.put ("Global0", { { "kParamPortamentoTime", 2.0 } }).route (16, "Oscillator", 0, "kParamVolume", 90);
    poly.put ("ClipPlayer0", { { "kParamEnabled", true } });
    p = translate (poly);
    EXPECT_EQ (param (p, "voice_mode"), 0);
    EXPECT_EQ (param (p, "glide_time"), 0);
    EXPECT_EQ (param (p, "amp_velocity"), 0);
    EXPECT_TRUE (hasNote (p, "clip player not mapped"));
}

TEST (SerumSections, SilentPresetBecomesASine)
{
    Sound s;
    // Oscillator 0 would play by default, so it has to be switched off explicitly to get a sound
    // without any source.
    s.put ("Oscillator0", { { "kParamEnable", 0.0 } });
    const auto p = translate (s);
    EXPECT_EQ (param (p, "osc1_wave"), 3);
    EXPECT_FLOAT_EQ (param (p, "osc1_level"), 0.8f);
    EXPECT_EQ (param (p, "osc1_tune"), 0);
    EXPECT_TRUE (hasNote (p, "no source in the original - sine")) << p.note;
}

TEST (SerumSections, EffectsRack)
{
    Sound s;
    // The second reverb is switched off and has the larger size, so its values would show at once
    // if it were counted. Modules without an enable count as on. The equaliser's 8000 Hz is held
    // at the high pass limit of 5000.
    s.rack ({ { "FXReverb", serumModule ({ { "kParamWet", 50.0 }, { "kParamSize", 10.0 } }) },
              { "FXReverb", serumModule ({ { "kParamWet", 50.0 }, { "kParamSize", 90.0 }, { "kParamEnable", 0.0 } }) },
              { "FXDelay", serumModule ({}) },
              { "FXPhaser", serumModule ({}) },
              { "FXPhaser", serumModule ({}) },
              { "FXEQ", serumModule ({ { "kParamType1", 2.0 }, { "kParamFreq1", 8000.0 } }) },
              { "FXHyperD", serumModule ({ { "kParamWet", 30.0 }, { "kParamDimEWet", 80.0 } }) },
              { "FXChorus", serumModule ({}) } });
    auto p = translate (s);
    EXPECT_NEAR (param (p, "fx_reverb"), 0.006f, 0.0005f);
    EXPECT_FLOAT_EQ (param (p, "fx_reverb_size"), 0.5f);
    EXPECT_FLOAT_EQ (param (p, "fx_reverb_damp"), 0.4f);
    EXPECT_NEAR (param (p, "fx_delay"), 0.233f, 0.0005f);
    EXPECT_NEAR (param (p, "fx_delay_time"), 0.31f, 0.001f);
    EXPECT_EQ (param (p, "fx_delay_sync"), 4);
    EXPECT_FLOAT_EQ (param (p, "fx_chorus"), 0.4f);
    EXPECT_EQ (param (p, "hpf_cutoff"), 5000);
    EXPECT_EQ (param (p, "fx_wet"), 1);
    EXPECT_EQ (param (p, "fx_clean"), 1);
    // Equal first and last positions mean that two phasers leave a single note. Both would also be
    // -1 if the note were missing, so the next check is needed to prove that it exists.
    EXPECT_EQ (p.note.indexOf ("phaser not mapped"), p.note.lastIndexOf ("phaser not mapped"));
    EXPECT_TRUE (hasNote (p, "phaser not mapped")) << p.note;
    EXPECT_FALSE (hasNote (p, "reverb decay longer than Tonewarden's")) << "the switched-off reverb is ignored";

    Sound big;
    // The same wet and size as the switched-off reverb above, this time switched on: size
    // saturates at 1 and the note about the decay appears.
    big.rack ({ { "FXReverb", serumModule ({ { "kParamWet", 50.0 }, { "kParamSize", 90.0 } }) } });
    p = translate (big);
    EXPECT_NEAR (param (p, "fx_reverb"), 0.58f, 0.005f);
    EXPECT_FLOAT_EQ (param (p, "fx_reverb_size"), 1);
    EXPECT_TRUE (hasNote (p, "reverb decay longer than Tonewarden's"));

    // A macro resting on the reverb's wet, addressed by the reverb's place in the rack.
    big.put ("Macro0", { { "kParamValue", 100.0 } }).route (25, "FXReverb", 1, "kParamWet", 50);
    EXPECT_NEAR (param (translate (big), "fx_reverb"), 0.58f, 0.005f) << "another element's index";
    // The macro rests at 100 %, so this slot lowers the wet from 50 to 0.1 %, which is small
    // enough to give no reverb at all.
    big.route (25, "FXReverb", 0, "kParamWet", -49.9);
    EXPECT_EQ (param (translate (big), "fx_reverb"), 0) << "wet 0.1 %";

    // A multiband compressor raises the sustain: 0.25 becomes 0.5.
    Sound comp;
    // The stored value undoes the sustain's power of 1.9, so the conversion arrives at 0.25.
    // Halving the envelope's range in decibels is a square root, which gives 0.5. The compressor
    // alone leaves fx_wet at 0.
    comp.put ("Env0", { { "kParamSustain", std::pow (0.25, 1 / 1.9) } });
    comp.rack ({ { "FXComp", serumModule ({ { "kParamMultiband", 1.0 } }) } });
    p = translate (comp);
    EXPECT_NEAR (param (p, "amp_sustain"), 0.5f, 1e-4);
    EXPECT_TRUE (hasNote (p, "multiband compressor approximated (envelope range halved)"));
    EXPECT_EQ (param (p, "fx_wet"), 0);

    p = translate ({});
    EXPECT_EQ (param (p, "fx_wet"), 0);
    EXPECT_EQ (param (p, "fx_clean"), 1);
}

TEST (SerumSections, UnusableValuesGiveFiniteInRangeParameters)
{
    CorvelleAudioProcessor processor;
    // The ranges come from the plugin's own parameters, so a changed range there is checked here
    // without editing this test.
    const auto context = ImportRunContext::from (processor, processor.apvts.state.getType().toString());

    const char* names[] = { "kParamEnable", "kParamType", "kParamFreq", "kParamReso", "kParamKeyTrack", "kParamDrive", "kParamWet",
                            "kParamFilterBalance", "kParamAttack", "kParamDecay", "kParamSustain", "kParamRelease", "kParamHold",
                            "kParamMode", "kParamBeatSync", "kParamRate", "kParamDotted", "kParamRate10x", "kParamValue",
                            "kParamMonoToggle", "kParamLegato", "kParamPortamentoTime", "kParamEnabled", "kParamSize", "kParamBW",
                            "kParamTimeL", "kParamTimeR", "kParamLink", "kParamOffsetL", "kParamOffsetR", "kParamFeedback",
                            "kParamDimEWet", "kParamMultiband", "kParamType1", "kParamFreq1", "kParamVolume" };
    // Beside the non-finite numbers there are finite ones that no parameter can hold: 1e300 lies
    // beyond a float and 2^62 beyond a 32-bit integer. Text, a boolean and an array stand where a
    // number is expected.
    const juce::var values[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), 1e300, -1e300, juce::int64 (1) << 62, -7.0, "On", true,
                                 juce::Array<juce::var> { 1.0 } };
    for (const auto& v : values)
    {
        // Builds a new module on each call. A juce::var refers to its object, so one module reused
        // under several names would be the same object everywhere in the tree.
        auto module = [&]
        {
            auto m = serumModule ({});
            for (auto* n : names)
                m["plainParams"].getDynamicObject()->setProperty (n, v);
            return m;
        };
        Sound s;
        for (auto* type : { "VoiceFilter0", "VoiceFilter1", "RoutingSlot0", "Env0", "Env1", "Global0", "Macro0", "Macro1", "Arp0", "ClipPlayer0" })
            s.add (type, module());
        for (int i = 0; i < 10; ++i)
            s.add ("LFO" + juce::String (i), module());
        juce::Array<juce::var> fx;
        for (auto* type : { "FXReverb", "FXDelay", "FXChorus", "FXHyperD", "FXDistortion", "FXComp", "FXEQ", "FXPhaser" })
            fx.add (object ({ { type, module() } }));
        s.add ("FXRack0", object ({ { "FX", fx } }));
        // The bad value is also used as a slot amount, with sources of several kinds against
        // destinations in the filter, envelopes, global section and effects. It thus arrives
        // through the modulation sums as well as from the modules themselves.
        const std::pair<const char*, const char*> destinations[] = { { "VoiceFilter", "kParamFreq" }, { "VoiceFilter", "kParamReso" },
                                                                    { "Env", "kParamAttack" },       { "Env", "kParamSustain" },
                                                                    { "Global", "kParamVoiceAmp" },  { "Global", "kParamMasterTuning" },
                                                                    { "FXReverb", "kParamWet" },     { "FXDelay", "kParamFeedback" } };
        for (int source : { 1, 2, 6, 7, 16, 25, 26 })
            for (auto [type, parameter] : destinations)
                s.add ("ModSlot" + juce::String (s.slots++),
                       serumModule ({ { "kParamAmount", v } }, { { "source", juce::Array<juce::var> { source, 26 } },
                                                                 { "destModuleTypeString", type },
                                                                 { "destModuleParamName", parameter },
                                                                 { "destModuleID", 0 } }));
        const auto p = translate (s);
        for (const auto& [id, x] : p.params)
        {
            // The asserts stop the test because the checks after them depend on their outcome: the
            // range is dereferenced, so an id unknown to the plugin must not get past this point.
            ASSERT_TRUE (std::isfinite (x)) << id << " from " << v.toString();
            const auto* range = context.find (id);
            ASSERT_NE (range, nullptr) << id;
            EXPECT_GE (x, range->start) << id << " from " << v.toString();
            EXPECT_LE (x, range->end) << id << " from " << v.toString();
        }
    }
}

TEST (SerumSections, PitchEnvelopeOnlyFromTheMainOscillator)
{
    // The envelope section on its own, after oscillators whose loudest row is `module` (or the sub).
    auto envelopes = [] (const Sound& s, int module, bool sub)
    {
        Patch patch;
        Builder builder (patch);
        initNeutral (builder);
        serum::Translation t (s.root, builder);
        t.list = srParseModulation (s.root);
        serum::SrRow row;
        row.module = module;
        row.isSub = sub;
        row.level = 0.5f;
        t.rows.push_back (row);
        serum::translateEnvelopes (t);
        return patch;
    };
    const auto falling = object ({ { "xVals", juce::Array<juce::var> { 0.0, 0.5, 1.0 } }, { "yVals", juce::Array<juce::var> { 0.0, 0.5, 1.0 } } });
    Sound s;
    s.add ("LFO0", serumModule ({ { "kParamMode", "Envelope" } }, { { "curveData", falling } }));
    // The amount stands for -6 semitones of 128 on oscillator 1, which is -0.5 of the 12 that the
    // engine's slot reaches.
    s.route (6, "Oscillator", 1, "kParamCoarsePit", -100.0 * 6 / 128);

    EXPECT_FLOAT_EQ (param (envelopes (s, 1, false), "mod1_amt"), -0.5f);
    // The sweep belongs to oscillator 1. With another oscillator or the sub as the loudest row it
    // is left out rather than applied, because the engine's pitch envelope would bend the main
    // sound too.
    EXPECT_EQ (param (envelopes (s, 0, false), "mod1_src"), 0) << "not the loudest oscillator";
    EXPECT_EQ (param (envelopes (s, 1, true), "mod1_src"), 0) << "the loudest row is the sub";
}

TEST (SerumSections, ANumberThatIsNotANumberReadAsTextIsNoFilterType)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ (plainString (serumModule ({ { "kParamType", notANumber } }), "kParamType"), "nan");
    EXPECT_EQ (plainString (serumModule ({ { "kParamType", 2.5 } }), "kParamType"), "2.5");
    // The second put replaces the whole filter module, so frequency and resonance are gone and the
    // NaN type remains. It is treated like a type name that is not known: a note, and the filter
    // open.
    const auto p = translate (filtered ("", 0).put ("VoiceFilter0", { { "kParamEnable", 1.0 }, { "kParamType", notANumber } }));
    EXPECT_TRUE (hasNote (p, "filter type nan not mapped (filter open)")) << p.note;
    EXPECT_EQ (param (p, "filter_cutoff"), 20000);
}

TEST (SerumSections, NotANumberAsAKeyOrADestinationIsText)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    tw::test::CborWriter w;
    // A map with one pair whose key is the number NaN. The reader has to turn it into the text
    // "nan" to use it as a member name, and the value 1 must be found under it.
    w.map (1).number (notANumber).uint (1);
    Cbor cbor;
    // The reader gets a bare pointer into the writer's buffer, so the writer has to outlive the
    // read and must not be appended to in between.
    cbor.data = w.out.data();
    cbor.size = w.out.size();
    const auto root = cbor.read (0);
    EXPECT_TRUE (cbor.ok);
    EXPECT_EQ (int (child (root, "nan")), 1);

    Sound s;
    // Source 16 is velocity at 50 %, which would set amp_velocity if the destination matched. The
    // slot stays in the list with "nan" as its destination type, matches no module and so has no
    // effect.
    s.add ("ModSlot0", serumModule ({ { "kParamAmount", 50.0 } }, { { "source", juce::Array<juce::var> { 16 } },
                                                                    { "destModuleTypeString", notANumber },
                                                                    { "destModuleParamName", notANumber } }));
    const auto list = srParseModulation (s.root);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].destModuleTypeString, "nan");
    EXPECT_EQ (param (translate (s), "amp_velocity"), 0);
}
