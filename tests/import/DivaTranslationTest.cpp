/*
 * Checks the import of Diva presets from text to finished patch: small preset bodies go in, and
 * the parameters and notes that come out are compared with expected values. Most tests hand a
 * table of rows to check, which imports each body through translate and splits the notes with
 * notesOf; tests that compare two patches call those helpers directly. A row lists just what it is
 * about, so whatever else the importer sets passes unseen there. The final test takes whole
 * fixture presets instead, spoils one number at a time and holds the results against the ranges of
 * a live processor.
 */
#include "import/DivaTranslation.h"
#include "import/ImportFixtures.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace PresetImport;

namespace
{
// Wraps the body with the fixture's divaText and imports it under a fixed name and bank. A failed
// import is recorded but does not stop the caller, who gets whatever patch was produced, or a
// default Patch if there was none. Callers therefore have to cope with missing parameters, as
// check does with find.
Patch translate (const juce::String& body)
{
    std::vector<Patch> out;
    juce::String error;
    // EXPECT, not ASSERT: the ASSERT macros return without a value and so compile only in
    // functions returning void.
    EXPECT_TRUE (importDiva (importfixture::divaText (body), "Test", "Bank", out, error));
    return out.empty() ? Patch() : out.front();
}

// The patch carries its notes as one string separated by semicolons, so "a; b" becomes the two
// entries "a" and "b". A note whose own text held a semicolon would be split and never match.
juce::StringArray notesOf (const Patch& p)
{
    juce::StringArray notes;
    notes.addTokens (p.note, ";", "");
    // Callers compare whole entries, so the blank after a separator has to go first: " b" would
    // not equal "b".
    notes.trim();
    // A trailing separator leaves a blank entry, which would upset the test that compares list
    // sizes.
    notes.removeEmptyStrings();
    return notes;
}

// One table row, filled by position, so the order of these members is part of every table below.
// An empty brace list means that nothing of that kind is checked, not that nothing may be there.
struct Case
{
    const char* what;
    // Borrowed, not copied: a row built from a juce::String or std::string needs that string to
    // live until check returns.
    const char* body;
    std::vector<std::pair<const char*, double>> values;
    std::vector<const char*> notes;   // must be present
    // Extra notes do not fail a row by themselves; a note that must stay away has to be named
    // here.
    std::vector<const char*> without; // must be absent
};

// Runs the rows in order, each on a fresh import. A wrong value or note is recorded and the row
// goes on, but a missing parameter ends the whole function, so the later rows of that table are
// not run either.
void check (const std::vector<Case>& cases)
{
    for (const auto& c : cases)
    {
        // All rows share the same check lines, so without this label a failure, including one
        // inside translate, would not tell which row caused it.
        SCOPED_TRACE (c.what);
        const auto p = translate (c.body);
        for (const auto& [id, expected] : c.values)
        {
            // Looked up with find so that an absent parameter is reported as absent and not taken
            // for a value of zero.
            const auto it = p.params.find (id);
            ASSERT_NE (it, p.params.end()) << id;
            // The tolerance is absolute up to a magnitude of 1 and relative above it: 0.225 may be
            // off by 0.0001, a cutoff of 20000 by 2. A purely absolute bound would be too strict
            // for frequencies held as float.
            EXPECT_NEAR (it->second, expected, 1e-4 * std::max (1.0, std::abs (expected))) << id;
        }
        const auto notes = notesOf (p);
        for (const char* note : c.notes)
            EXPECT_TRUE (notes.contains (note)) << "missing note: " << note << " in: " << p.note;
        for (const char* note : c.without)
            EXPECT_FALSE (notes.contains (note)) << "unexpected note: " << note;
    }
}

// About 0.2024, the osc shape expected for PWShp=2 on model 2 and for Wave1=3 on model 3. The same
// selector on Wave2 expects 0.02 / 0.84, about 0.0238, so the two model 3 oscillators must not
// share one table of shapes.
const double quarterPulse = 0.17 / 0.84;
} // namespace

// Covers how waves, voice stacks and pitches are fitted into four oscillators. Tune1 rounds to the
// nearest octave with halves going up: 5 gives 0 and 6 gives 12, but -6 gives 0 and only -7 gives
// -12. Tune2 is kept as whole semitones plus cents, so 3.3 becomes 3 and 30.
TEST (DivaOscillators, WorkedExamples)
{
    // Half the distance between the lowest and highest offset, as a frequency ratio less one:
    // offsets 0, 0.1, -0.1 and 0.05 span 0.2, so 0.1 semitone, about 0.0058. Their mean, 0.0125
    // semitone, appears in the same row as 1.25 cents of osc1_fine. The pair 0 and 0.5 follows the
    // same rule with 0.25 for both.
    const double unisonDetune = std::exp2 (0.1 / 12.0) - 1.0;
    // Copies of a voice stack have to fit four slots. Two rows at 0 12 24 need six, so one copy
    // goes in, at 12 and 7 + 12 = 19, and the rest is noted. Three rows leave one slot, too few
    // for a copy. Seven equal waves keep the first four, 0 1 2 0; OscMix=75 keeps the four of the
    // second oscillator, 0 1 2 3. Pitch folds by octaves: 30 - 12 = 18, and -36.6 + 24 = -12.6,
    // stored as -13 and 40 cents, while 24.5 still fits as 24 and 50 cents.
    check ({
        { "no OSC or VCC: one saw at full level, no unison", "",
          { { "osc1_wave", 0 }, { "osc1_level", 1 }, { "osc1_tune", 0 }, { "osc1_fine", 0 }, { "osc2_level", 0 },
            { "noise_level", 0 }, { "unison_voices", 1 }, { "unison_spread", 0 }, { "unison_free", 0 }, { "chord_on", 0 } },
          {}, { "voice stack partly mapped" } },
        { "Tune1 5 stays in the octave", "#cm=OSC\nTune1=5\n", { { "osc1_tune", 0 } }, {}, {} },
        { "Tune1 6 goes up an octave", "#cm=OSC\nTune1=6\n", { { "osc1_tune", 12 } }, {}, {} },
        { "Tune1 -6 stays", "#cm=OSC\nTune1=-6\n", { { "osc1_tune", 0 } }, {}, {} },
        { "Tune1 -7 goes down", "#cm=OSC\nTune1=-7\n", { { "osc1_tune", -12 } }, {}, {} },
        { "Tune2 unrounded", "#cm=OSC\nVol2=100\nTune2=3.3\n", { { "osc2_tune", 3 }, { "osc2_fine", 30 } }, {}, {} },
        { "model 2 is 7 cents sharp", "#cm=OSC\nModel=2\nSawShp=1\n", { { "osc1_wave", 0 }, { "osc1_tune", 0 }, { "osc1_fine", 7 } }, {}, {} },
        { "model 2 saw variant, pulse and sub", "#cm=OSC\nModel=2\nSawShp=2\nPWShp=2\nVol3=100\nSubShp=4\n",
          { { "osc2_wave", 1 }, { "osc2_shape", quarterPulse }, { "osc3_wave", 1 }, { "osc3_tune", -24 }, { "osc3_level", 1 } },
          { "DCO saw variant approximated" }, { "DCO sub pattern approximated" } },
        { "model 2 sub pattern", "#cm=OSC\nModel=2\nVol3=50\nSubShp=2\n",
          { { "osc1_tune", -12 }, { "osc1_level", std::pow (0.5, 1.33) } }, { "DCO sub pattern approximated" }, {} },
        { "small offsets are a unison", "#cm=VCC\nVoicing=4\nVc1=0\nVc2=0.1\nVc3=-0.1\nVc4=0.05\n",
          { { "osc1_fine", 1.25 }, { "unison_voices", 4 }, { "unison_detune", unisonDetune }, { "unison_spread", 0.6 },
            { "unison_free", 1 } }, {}, {} },
        { "0 4 7 is the major chord", "#cm=VCC\nVoicing=3\nVc1=0\nVc2=4\nVc3=7\n",
          { { "chord_on", 1 }, { "chord_type", 0 }, { "unison_voices", 1 } }, {}, { "voice stack chord approximated" } },
        { "0 7 12 with two rows approximates the major chord", "#cm=OSC\nVol2=100\n#cm=VCC\nVoicing=3\nVc1=0\nVc2=7\nVc3=12\n",
          { { "chord_on", 1 }, { "chord_type", 0 }, { "osc3_level", 0 } }, { "voice stack chord approximated" }, {} },
        { "0 12 24 with one row copies it twice", "#cm=VCC\nVoicing=3\nVc1=0\nVc2=12\nVc3=24\n",
          { { "osc1_tune", 0 }, { "osc2_tune", 12 }, { "osc3_tune", 24 }, { "osc2_level", 1 }, { "chord_on", 0 } },
          {}, { "voice stack partly mapped" } },
        { "0 12 24 with two rows copies once", "#cm=OSC\nVol2=100\nTune2=7\n#cm=VCC\nVoicing=3\nVc1=0\nVc2=12\nVc3=24\n",
          { { "osc3_tune", 12 }, { "osc4_tune", 19 }, { "osc4_level", 1 } }, { "voice stack partly mapped" }, {} },
        { "0 and 0.5 is a unison", "#cm=VCC\nVoicing=2\nVc1=0\nVc2=0.5\n",
          { { "unison_voices", 2 }, { "unison_detune", std::exp2 (0.25 / 12.0) - 1.0 }, { "osc1_fine", 25 } }, {}, {} },
        { "0 and 1 with one row: a copy a semitone up", "#cm=VCC\nVoicing=2\nVc1=0\nVc2=1\n",
          { { "osc2_tune", 1 }, { "osc2_level", 1 }, { "unison_voices", 1 } }, {}, { "voice stack partly mapped" } },
        { "0 and 1 with three rows: nothing fits", "#cm=OSC\nVol2=100\nVol3=100\n#cm=VCC\nVoicing=2\nVc1=0\nVc2=1\n",
          { { "osc4_level", 0 } }, { "voice stack partly mapped" }, {} },
        { "seven equal rows keep the first four", "#cm=OSC\nModel=1\nSaw1=1\nPWM1=1\nTri1=1\nSaw2=1\nPW2=1\nTri2=1\nSin2=1\n",
          { { "osc1_wave", 0 }, { "osc2_wave", 1 }, { "osc3_wave", 2 }, { "osc4_wave", 0 }, { "osc1_level", 0.785 } },
          { "more than four waves: quietest dropped" }, {} },
        { "the loudest four stay", "#cm=OSC\nModel=1\nOscMix=75\nSaw1=1\nPWM1=1\nTri1=1\nSaw2=1\nPW2=1\nTri2=1\nSin2=1\n",
          { { "osc1_wave", 0 }, { "osc2_wave", 1 }, { "osc3_wave", 2 }, { "osc4_wave", 3 }, { "osc4_level", 0.944 } },
          { "more than four waves: quietest dropped" }, {} },
        { "pitch 30 folds to 18", "#cm=VCC\nTrsp=30\n", { { "osc1_tune", 18 }, { "osc1_fine", 0 } },
          { "pitch beyond +-24 semitones folded by octaves" }, {} },
        { "pitch -36.6 folds to -12.6", "#cm=VCC\nTrsp=-36.6\n", { { "osc1_tune", -13 }, { "osc1_fine", 40 } },
          { "pitch beyond +-24 semitones folded by octaves" }, {} },
        { "pitch 24.5 stays", "#cm=VCC\nTrsp=24.5\n", { { "osc1_tune", 24 }, { "osc1_fine", 50 } }, {},
          { "pitch beyond +-24 semitones folded by octaves" } },
        { "digital types", "#cm=OSC\nModel=4\nDgtlTp1=0\nDgtlTp2=9\nDgtlSp3=70\n",
          { { "osc1_wave", 4 }, { "osc2_wave", 0 } }, { "digital cross-modulation not mapped" }, {} },
        { "negative digital type plays a saw", "#cm=OSC\nModel=4\nDgtlTp1=-3\nDgtlTp2=1\nDgtlSp4=50\n",
          { { "osc1_wave", 0 }, { "osc2_wave", 5 }, { "osc2_shape", 0.75 } }, {}, { "digital cross-modulation not mapped" } },
        { "model 1 noise follows oscillator 1's share", "#cm=OSC\nModel=1\nNoise1=1\nOscMix=100\nSaw2=1\n",
          { { "noise_level", 0 }, { "osc1_level", 1 } }, {}, {} },
        { "noise is corrected for unison", "#cm=OSC\nModel=3\nWave1=4\n#cm=VCC\nVoicing=4\nVc2=0.1\nVc3=0.2\nVc4=0.3\n",
          { { "noise_level", 0.225 }, { "unison_voices", 4 } }, {}, {} },
        { "model 3 selectors", "#cm=OSC\nModel=3\nWave1=3\nWave2=3\nVol2=100\n",
          { { "osc1_wave", 1 }, { "osc1_shape", quarterPulse }, { "osc2_wave", 1 }, { "osc2_shape", 0.02 / 0.84 } }, {}, {} },
    });
}

// Covers the choice of filter, its cutoff and resonance, both envelopes and the high-pass. The
// high-pass rows set OSC Model=1 because with model 0 the section is ignored and hpf_cutoff stays
// at 20, which a row of its own pins down.
TEST (DivaFilterAndEnvelopes, WorkedExamples)
{
    // 8.176 Hz is the pitch of MIDI note 0, so the exponent counts semitones above it: 144.7
    // semitones is about 34.9 kHz. The first row then scales it by 0.43 / 1.11 and expects about
    // 13.5 kHz. The SVF high-pass row uses the same base but leaves the brightness term out,
    // giving about 1195 Hz.
    const double hz150 = 8.176 * std::exp2 ((150.0 + 5.0 - 12.0 + 1.7) / 12.0); // saw brightness 5, trim at 0
    // Times between two table points are interpolated in the logarithm: halfway from 0.73 to 1.93
    // is 1.187, not 1.33, and dividing by 0.9 gives 1.319. Amp sustain at 5 is half the level at
    // 10, 0.1035 * 0.5 = 0.0518. When two envelopes have equal depth, envelope 2 wins, hence -30
    // and not 30. The rebuilt sine gets its sweep of 30 semitones from two routes of 12 each, so
    // 24 is the most it can reach and the limit is noted.
    check ({
        { "no VCF1: the default filter as a state-variable low-pass", "",
          { { "filter_mode", 0 }, { "filter_type", 0 }, { "filter_res", 0.8 }, { "filter_cutoff", hz150 * 0.43 / 1.11 },
            { "filter_keytrack", 0 }, { "filter_env_semis", 0 } }, {}, {} },
        { "velocity-only filter modulation", "#cm=VCF1\nFMSrc=6\nFMDpt=50\n",
          { { "fenv_attack", 0.001 }, { "fenv_decay", 0.001 }, { "fenv_sustain", 1 }, { "fenv_release", 8 },
            { "fenv_velocity", 1 }, { "filter_env_semis", 50 } }, {}, {} },
        { "equal envelope depths choose envelope 2", "#cm=VCF1\nFMSrc=14\nFMDpt=30\nFM2Src=15\nFM2Dpt=-30\n",
          { { "filter_env_semis", -30 } }, { "second filter envelope not mapped" }, {} },
        { "velocity beside an envelope is fixed at velocity 100", "#cm=VCF1\nFMSrc=22\nFMDpt=10\n#cm=MOD\nA1Src=14\nA2Src=6\n",
          { { "filter_env_semis", 10 } }, { "velocity part of the filter modulation fixed at velocity 100" }, {} },
        { "VCA off: gate envelope", "#cm=VCA1\nVCA=0\n#cm=ENV1\nAtk=80\nDec=80\nSus=10\nRel=80\n",
          { { "amp_attack", 0.001 }, { "amp_decay", 0.001 }, { "amp_sustain", 1 }, { "amp_release", 0.005 } }, {}, {} },
        { "model 0 without release switch", "#cm=ENV1\nModel=0\nDec=30\nRelOn=0\n", { { "amp_release", 0.01 } }, {}, {} },
        { "model 0 releases in its decay", "#cm=ENV1\nModel=0\nDec=30\nRelOn=1\n",
          { { "amp_decay", 0.46 * 10.0 / 9.0 }, { "amp_release", 0.46 * 10.0 / 9.0 } }, {}, {} },
        { "log-lerped times and the attack scale", "#cm=ENV1\nModel=1\nAtk=45\nRel=35\nVel=50\n",
          { { "amp_attack", std::exp (std::log (0.73) + (std::log (1.93) - std::log (0.73)) * 0.5) / 0.9 },
            { "amp_release", 10.0 / 9.0 * std::exp (std::log (0.12) + (std::log (0.45) - std::log (0.12)) * 0.5) },
            { "amp_velocity", 0.5 } }, {}, {} },
        { "amp sustain below 10 is a line to the level at 10", "#cm=ENV1\nModel=1\nSus=5\n",
          { { "amp_sustain", std::pow (10.0, -19.7 / 20.0) * 0.5 } }, {}, {} },
        { "amp sustain 100", "#cm=ENV1\nModel=1\nSus=100\n", { { "amp_sustain", 1 } }, {}, {} },
        { "filter envelope model 2 sustain curve", "#cm=ENV2\nModel=2\nSus=50\n", { { "fenv_sustain", 0.469 } }, {}, {} },
        { "resonance 95 extrapolates the peak: ladder at 0.98", "#cm=VCF1\nRes=95\n",
          { { "filter_type", 1 }, { "filter_res", 0.98 } }, {}, {} },
        { "resonance 96 self-oscillates the ladder", "#cm=VCF1\nRes=96\n", { { "filter_type", 1 }, { "filter_res", 1 } }, {}, {} },
        { "but not on filter model 1", "#cm=VCF1\nModel=1\nRes=96\n", { { "filter_type", 1 }, { "filter_res", 0.98 } }, {}, {} },
        { "SVF high-pass: no brightness, no trim", "#cm=VCF1\nModel=2\nSvfMode=2\nRes=50\nFreq=100\n",
          { { "filter_mode", 2 }, { "filter_type", 0 }, { "filter_res", 1.2 },
            { "filter_cutoff", 8.176 * std::exp2 ((100.0 - 13.7) / 12.0) } }, {}, {} },
        { "SVF band-pass", "#cm=VCF1\nModel=2\nSvfMode=3\n", { { "filter_mode", 1 } }, {}, {} },
        { "shape mix", "#cm=VCF1\nModel=4\nShpMix=70\n", { { "filter_mode", 2 } }, { "Uhbie shape mix approximated" }, {} },
        { "key tracking", "#cm=VCF1\nKeyScl=150\n", { { "filter_keytrack", 1 } }, {}, {} },
        { "self-oscillating filter rebuilt as a sine", "#cm=OSC\nVol1=0\n#cm=VCF1\nFMSrc=15\nFMDpt=30\n",
          { { "osc1_wave", 3 }, { "osc1_level", 0.8 }, { "osc1_tune", 18 }, { "filter_cutoff", 20000 }, { "filter_res", 0.7071 },
            { "filter_env_semis", 0 }, { "mod1_src", 4 }, { "mod1_dst", 3 }, { "mod1_amt", 1 }, { "mod2_amt", 1 } },
          { "no oscillator in the original (self-oscillating filter) - rebuilt with a sine",
            "self-oscillation pitch follows the keyboard", "pitch sweep limited to 24 semitones" }, {} },
        { "OSC model 0 ignores the high-pass", "#cm=HPF\nModel=1\nPFreq=2\n", { { "hpf_cutoff", 20 } }, {}, {} },
        { "high-pass position 2", "#cm=OSC\nModel=1\nSaw1=1\n#cm=HPF\nModel=1\nPFreq=2\n", { { "hpf_cutoff", 200 } }, {},
          { "high-pass lowered below the low-pass" } },
        { "high-pass above 5 kHz", "#cm=OSC\nModel=1\nSaw1=1\n#cm=HPF\nModel=2\nFreq=160\nFMDpt=5\n", {},
          { "high-pass above 5 kHz limited", "high-pass modulation not mapped" }, {} },
        { "reversed high-pass shifts its knob", "#cm=OSC\nModel=1\nSaw1=1\n#cm=HPF\nModel=3\nRev=2\nFreq=100\n",
          { { "hpf_cutoff", 0.12 * 640 } }, {}, {} },
        { "high-pass model 3 forward", "#cm=OSC\nModel=1\nSaw1=1\n#cm=HPF\nModel=3\nRev=1\nFreq=100\n",
          { { "hpf_cutoff", 0.12 * 1810 } }, {}, {} },
        { "high-pass lowered under a dark low-pass", "#cm=OSC\nModel=1\nSaw1=1\n#cm=VCF1\nFreq=40\n#cm=HPF\nModel=1\nPFreq=3\n",
          {}, { "high-pass lowered below the low-pass" }, {} },
        { "not lowered in high-pass mode", "#cm=OSC\nModel=1\nSaw1=1\n#cm=VCF1\nModel=2\nSvfMode=2\nFreq=40\n#cm=HPF\nModel=1\nPFreq=3\n",
          { { "hpf_cutoff", 360 } }, {}, { "high-pass lowered below the low-pass" } },
    });
}

// An LFO on the cutoff changes two things together: the depth, and the cutoff itself, which is
// raised. Both have to be left alone when the LFO is silent at rest.
TEST (DivaModulation, LfoOnTheCutoff)
{
    // Same Freq in both patches, so the LFO alone accounts for the difference. Freq=80 is low
    // enough to stay under the depth limit; a table row below shows the same depth being limited
    // at the default Freq.
    const auto plain = translate ("#cm=VCF1\nFreq=80\n");
    const auto swept = translate ("#cm=VCF1\nFreq=80\nFMSrc=16\nFMDpt=20\n");
    // A depth of 20 raises the cutoff by a third of an octave, a factor of about 1.26.
    const double cutoff = plain.params.at ("filter_cutoff") * std::exp2 (8.0 / 24.0);
    EXPECT_NEAR (swept.params.at ("filter_cutoff"), cutoff, cutoff * 1e-5);
    // Full depth stands for 1500 Hz. Falling 20 semitones removes about 0.685 of the cutoff, so a
    // raised cutoff of 1000 Hz would need 685 / 1500 = 0.457. Above roughly 2190 Hz the result
    // would pass 1 and be limited.
    const double depth = (1.0 - std::exp2 (-20.0 / 12.0)) * cutoff / 1500.0;
    // Guards the comparison that follows: at 1 or more the importer limits the depth and the
    // formula would no longer be what is tested.
    ASSERT_LT (depth, 1.0);
    EXPECT_NEAR (swept.params.at ("lfo_depth"), depth, 1e-5);
    EXPECT_EQ (swept.params.at ("lfo_rate"), 1.0f); // Diva's default: free at 1 Hz
    EXPECT_FALSE (notesOf (swept).contains ("LFO cutoff depth limited"));

    // Here the wheel controls the LFO's depth, so at rest nothing sweeps.
    const auto wheel = translate ("#cm=VCF1\nFreq=80\nFMSrc=16\nFMDpt=20\n#cm=LFO1\nDMS1=1\nDMD1=50\n");
    EXPECT_EQ (wheel.params.at ("lfo_depth"), 0.0f);
    // The raise belongs to the sweep; keeping it without the sweep would leave the patch too
    // bright.
    EXPECT_EQ (wheel.params.at ("filter_cutoff"), plain.params.at ("filter_cutoff"));
    EXPECT_TRUE (notesOf (wheel).contains ("LFO depth on the mod wheel (silent at rest)"));

    // LFO1 wins a tie between equal depths. A synced quarter is 2 Hz at 120 BPM and keeps its
    // division; half a Rate step away lies between divisions, so sync is turned off and the rate
    // becomes 2 * sqrt (2), about 2.83 Hz, with a note.
    check ({
        { "a deep sweep is limited", "#cm=VCF1\nFMSrc=16\nFMDpt=20\n", { { "lfo_depth", 1 } }, { "LFO cutoff depth limited" }, {} },
        { "equal LFOs choose LFO1", "#cm=VCF1\nFMSrc=16\nFMDpt=20\nFM2Src=17\nFM2Dpt=20\n#cm=LFO1\nSync=-1\nRate=3\n",
          { { "lfo_rate", 0.8 }, { "lfo_sync", 0 } }, { "second LFO on the cutoff not mapped" }, {} },
        { "synced quarter", "#cm=VCF1\nFMSrc=16\nFMDpt=20\n#cm=LFO1\nSync=4\nRate=0\n", { { "lfo_rate", 2 }, { "lfo_sync", 4 } }, {},
          { "LFO note value not available - rate fixed at 120 BPM" } },
        { "a sync between divisions runs free", "#cm=VCF1\nFMSrc=16\nFMDpt=20\n#cm=LFO1\nSync=4\nRate=0.5\n",
          { { "lfo_rate", 2.0 * std::sqrt (2.0) }, { "lfo_sync", 0 } }, { "LFO note value not available - rate fixed at 120 BPM" }, {} },
        { "delayed unipolar LFO", "#cm=VCF1\nFMSrc=16\nFMDpt=20\n#cm=LFO1\nDly=20\nPolar=1\nWave=6\n", { { "lfo_shape", 4 } },
          { "LFO delay not mapped", "unipolar LFO approximated" }, {} },
    });
}

// Pitch, tremolo and pulse width compete for four modulation slots, and an envelope can be routed
// only if the translated patch still has it.
TEST (DivaModulation, RoutesOnTheSecondLfoAndTheEnvelopes)
{
    // Pitch amounts are fractions of 12 semitones: 2 gives 0.167, 6 gives 0.5, halved to 0.25 by a
    // unipolar LFO and negated by a falling saw. A pitch envelope of 30 takes two slots of 12, and
    // the remaining 6 are noted as lost. With five routes, pitch and tremolo go first and the
    // third pulse, destination 12, is dropped. Envelope 2 is reachable just while it drives the
    // filter; FMSrc=14 hands the filter envelope to envelope 1, so the route becomes a note.
    check ({
        { "18 semitones of LFO pitch are limited", "#cm=OSC\nTM1Src=16\nTM1Dpt=18\n",
          { { "mod1_src", 2 }, { "mod1_dst", 3 }, { "mod1_amt", 1 }, { "lfo2_depth", 1 } },
          { "LFO pitch depth limited to 12 semitones" }, {} },
        { "vibrato on the other LFO", "#cm=OSC\nTM1Src=16\nTM1Dpt=2\nVtoD=50\n", { { "mod1_amt", 2.0 / 12.0 }, { "mod2_src", 0 } },
          { "second LFO (vibrato) not mapped" }, {} },
        { "vibrato alone", "#cm=OSC\nVtoD=50\n#cm=LFO2\nSync=-1\nRate=3\n",
          { { "mod1_src", 2 }, { "mod1_amt", 0.5 / 12.0 }, { "lfo2_rate", 0.8 } }, {}, {} },
        { "unipolar halves", "#cm=OSC\nTM1Src=16\nTM1Dpt=6\n#cm=LFO1\nPolar=1\n", { { "mod1_amt", 0.25 } }, {}, {} },
        { "saw down flips the sign", "#cm=OSC\nTM1Src=16\nTM1Dpt=6\n#cm=LFO1\nWave=2\n", { { "mod1_amt", -0.5 }, { "lfo2_shape", 2 } }, {}, {} },
        { "tremolo", "#cm=VCA1\nModSrc=17\nModDpt=40\n", { { "mod1_src", 2 }, { "mod1_dst", 5 }, { "mod1_amt", 0.4 } }, {}, {} },
        { "PWM on three pulses",
          "#cm=OSC\nShape1=7\nShape2=7\nShape3=7\nVol2=100\nVol3=100\nPWMSrc=16\nPWMDpt=50\n",
          { { "mod1_dst", 6 }, { "mod2_dst", 7 }, { "mod3_dst", 12 }, { "mod3_amt", 0.25 }, { "mod4_src", 0 } }, {}, {} },
        { "five routes for four slots",
          "#cm=OSC\nShape1=7\nShape2=7\nShape3=7\nVol2=100\nVol3=100\nPWMSrc=16\nPWMDpt=50\nTM1Src=16\nTM1Dpt=2\n"
          "#cm=VCA1\nModSrc=16\nModDpt=50\n",
          { { "mod1_dst", 3 }, { "mod2_dst", 5 }, { "mod3_dst", 6 }, { "mod4_dst", 7 } }, { "modulation slots full (PWM)" }, {} },
        { "pitch envelope in two routes", "#cm=OSC\nTM1Src=14\nTM1Dpt=30\n",
          { { "mod1_src", 3 }, { "mod1_amt", 1 }, { "mod2_src", 3 }, { "mod2_amt", 1 } }, { "pitch envelope not (fully) mapped" }, {} },
        { "envelope 2 to pitch while the filter envelope is envelope 2", "#cm=OSC\nTM1Src=15\nTM1Dpt=6\n",
          { { "mod1_src", 4 }, { "mod1_amt", 0.5 } }, {}, { "pitch envelope not (fully) mapped" } },
        { "envelope 2 to pitch while the filter envelope is envelope 1",
          "#cm=OSC\nTM1Src=15\nTM1Dpt=5\n#cm=VCF1\nFMSrc=14\nFMDpt=30\n", { { "mod1_src", 0 } },
          { "pitch envelope not (fully) mapped" }, {} },
        { "static pitch", "#cm=OSC\nTM1Src=5\nTM1Dpt=3\n", {}, { "static pitch modulation not mapped" }, {} },
        { "pulse width from envelope 1", "#cm=OSC\nShape1=7\nPWMSrc=14\nPWMDpt=100\n",
          { { "mod1_src", 3 }, { "mod1_dst", 6 }, { "mod1_amt", 0.5 } }, {}, {} },
        { "pulse width from envelope 2 when it is not the filter envelope",
          "#cm=OSC\nShape1=7\nPWMSrc=15\nPWMDpt=100\n#cm=VCF1\nFMSrc=14\nFMDpt=30\n", {}, { "PWM envelope not mapped" }, {} },
        { "modulation source approximated", "#cm=OSC\nTM1Src=9\nTM1Dpt=5\n", {}, { "pitch modulation source approximated" }, {} },
    });
}

// Covers voice mode, glide, arpeggiator and effect slots. A module takes its settings from the
// section numbered like its slot: Plate in FX2 reads Plate2, Rotary in FX1 reads Rtary1. A module
// in a slot that is switched off must leave the effect defaults untouched.
TEST (DivaVoiceArpeggiatorEffects, WorkedExamples)
{
    const char* slot1 = "#FX1=1\n#cm=FX1\n";
    // One operand has to be a juce::String, since two char pointers cannot be added.
    const auto with = [] (const char* a, const char* b) { return juce::String (a) + b; };
    // Kept in a named variable because the table row holds only a pointer into it.
    const auto delay1 = with (slot1, "Module=Delay\n");
    // Glide is zero at Porta=10, and the rate mode is noted just when there is a glide to
    // approximate, so Porta=5 with PortaM=1 stays silent. Of chorus and phaser the first slot sets
    // the chorus values and the phaser only adds its note. The default delay expects feedback 0.3
    // * 0.98 / 0.92, about 0.32, and time 0.2 / 1.45, about 0.138.
    check ({
        { "mode 3 is mono", "#cm=VCC\nMode=3\n", { { "voice_mode", 1 } }, {}, {} },
        { "mode 2 is legato", "#cm=VCC\nMode=2\n", { { "voice_mode", 2 } }, {}, {} },
        { "mode 5 is poly", "#cm=VCC\nMode=5\n", { { "voice_mode", 0 } }, {}, {} },
        { "porta 10 is no glide", "#cm=VCC\nPorta=10\n", { { "glide_time", 0 } }, {}, {} },
        { "porta 45", "#cm=VCC\nPorta=45\nPortaM=1\n", { { "glide_time", 0.365 } }, { "glide rate mode approximated as time" }, {} },
        { "porta 150", "#cm=VCC\nPorta=150\n", { { "glide_time", 2.1 } }, {}, {} },
        { "porta 5 in rate mode", "#cm=VCC\nPorta=5\nPortaM=1\n", {}, {}, { "glide rate mode approximated as time" } },
        { "arp as played", "#cm=ARP\nOnOff=1\nDir=0\nOct=0\n",
          { { "arp_on", 1 }, { "arp_sync", 1 }, { "arp_mode", 4 }, { "arp_octaves", 1 }, { "arp_rate", 2 } }, {}, { "arp clock approximated" } },
        { "arp up-down", "#cm=ARP\nOnOff=1\nDir=4\nOct=7\n", { { "arp_mode", 2 }, { "arp_octaves", 4 } }, {}, {} },
        { "arp random", "#cm=ARP\nOnOff=1\nDir=9\n", { { "arp_mode", 3 } }, {}, {} },
        { "arp clock x1.5", "#cm=ARP\nOnOff=1\n#cm=CLK\nBase=1\nMult=150\n", { { "arp_rate", 3 } }, { "arp clock approximated" }, {} },
        { "arp off", "#cm=ARP\nOnOff=0\nDir=4\n", { { "arp_on", 0 } }, {}, {} },
        { "no active slot", "#FX1=0\n#cm=FX1\nModule=Chorus\n",
          { { "fx_chorus", 0 }, { "fx_delay", 0 }, { "fx_delay_feedback", 0.4 }, { "fx_delay_time", 0.3 }, { "fx_reverb", 0 },
            { "fx_reverb_size", 0.65 }, { "fx_reverb_damp", 0.4 }, { "fx_wet", 0 }, { "fx_clean", 1 } }, {}, {} },
        { "rotary", "#FX1=1\n#cm=FX1\nModule=Rotary\n#cm=Rtary1\nMix=50\n",
          { { "fx_chorus", 0.15 }, { "fx_chorus_rate", 0.8 }, { "fx_chorus_depth", 0.35 }, { "fx_wet", 1 } },
          { "rotary approximated with chorus" }, {} },
        { "chorus then phaser", "#FX1=1\n#FX2=1\n#cm=FX1\nModule=Chorus2\n#cm=FX2\nModule=Phaser\n",
          { { "fx_chorus", 0.5 }, { "fx_chorus_rate", 0.3 }, { "fx_chorus_depth", 0.35 } }, { "phaser approximated with chorus" }, {} },
        { "plate", "#FX2=1\n#cm=FX2\nModule=Plate\n#cm=Plate2\nWet=50\nDecay=95\nDamp=20\n",
          { { "fx_reverb", 0.15 }, { "fx_reverb_size", 1 }, { "fx_reverb_damp", 0.2 }, { "fx_wet", 1 } }, {}, {} },
        { "a delay with its defaults", delay1.toRawUTF8(),
          { { "fx_delay", 0.408 }, { "fx_delay_sync", 5 }, { "fx_delay_sync_r", 4 }, { "fx_delay_repeat", 4 },
            { "fx_delay_fine_l", 1 }, { "fx_delay_fine_r", 1 }, { "fx_delay_fine_rpt", 1 }, { "fx_delay_centre", 0 },
            { "fx_delay_feedback", 0.3 * 0.98 / 0.92 }, { "fx_delay_time", (0.5 * 0.5 - 0.05) / 1.45 } },
          {}, { "two delays merged into one", "delay time outside Tonewarden's range (fine 0.5..2) - clipped" } },
    });
}

// Covers delays pushed to their limits or merged, then features that leave nothing but a note.
// Several of those share one body to show that their notes add up and do not replace each other.
TEST (DivaVoiceArpeggiatorEffects, DelayAndUnmappedFeatures)
{
    // Builds a preset with one or two active delays. Each argument must end in a newline, as the
    // second slot is appended directly after the first.
    const auto delay = [] (const char* slot1, const char* slot2 = nullptr) {
        auto text = juce::String ("#FX1=1\n#cm=FX1\nModule=Delay\n#cm=Delay1\n") + slot1;
        if (slot2 != nullptr)
            text += juce::String ("#FX2=1\n#cm=FX2\nModule=Delay\n#cm=Delay2\n") + slot2;
        // Returned as std::string so that the variables below own the text behind the c_str
        // pointers in the table.
        return text.toStdString();
    };
    const auto centreOnly = delay ("SVol=0\nCVol=50\n"), loud = delay ("SVol=100\n"), feedback = delay ("FeedB=100\n"),
               two = delay ("SVol=30\n", "SVol=50\nLDel=6\n"), tie = delay ("SVol=30\nLDel=6\n", "SVol=30\n"),
               dotted = delay ("LDel=6\n"), tooShort = delay ("LDel=0.1\n");
    // LDel=6 marks one of the two delays, so fx_delay_sync 10 tells which survived: the second at
    // 50 against 30, the first when both are 30. Full feedback by the factor 0.98 / 0.92 would be
    // 1.065, so it is held at 1 and noted. LDel=0.1 is shorter than the nearest division allows
    // and stops at the lowest fine value, 0.5.
    check ({
        { "the centre tap alone", centreOnly.c_str(),
          { { "fx_delay", 0.485 }, { "fx_delay_centre", 0 }, { "fx_delay_repeat", 0 }, { "fx_delay_sync", 4 }, { "fx_delay_sync_r", 4 } }, {}, {} },
        { "a loud side tap", loud.c_str(), { { "fx_delay", 1 } }, { "delay level above Tonewarden's maximum - clipped" }, {} },
        { "full feedback", feedback.c_str(), { { "fx_delay_feedback", 1 } }, { "delay feedback above Tonewarden's maximum - clipped" }, {} },
        { "two delays: the louder stays", two.c_str(), { { "fx_delay", 0.68 }, { "fx_delay_sync", 10 } }, { "two delays merged into one" }, {} },
        { "two delays: a tie keeps the first", tie.c_str(), { { "fx_delay_sync", 10 } }, { "two delays merged into one" }, {} },
        { "a dotted quarter", dotted.c_str(), { { "fx_delay_sync", 10 }, { "fx_delay_fine_l", 1 } }, {},
          { "delay time outside Tonewarden's range (fine 0.5..2) - clipped" } },
        { "too short for any division", tooShort.c_str(), { { "fx_delay_sync", 8 }, { "fx_delay_fine_l", 0.5 } },
          { "delay time outside Tonewarden's range (fine 0.5..2) - clipped" }, {} },
        { "model 2 has no sync note", "#cm=OSC\nModel=2\nSync2=1\n", {}, {}, { "oscillator sync not mapped" } },
        { "model 1 FM and sync", "#cm=OSC\nModel=1\nSaw1=1\nFM=5\nSync3=1\nRMPwm=1\n", {},
          { "oscillator FM not mapped", "oscillator sync not mapped", "ring modulation not mapped" }, {} },
        { "filter FM, feedback, pan", "#cm=VCF1\nModel=1\nFFM=5\nFback=10\n#cm=VCA1\nPanDpt=-20\n", {},
          { "filter FM not mapped", "filter feedback not mapped", "pan modulation not mapped" }, {} },
        { "MOD processors with inputs", "#cm=MOD\nQSrc=3\n", {}, { "modulation processors not mapped" }, {} },
    });
}

// Pins two properties of the note list, no repeats and stable order, with a body that provokes the
// same note twice before a different one.
TEST (DivaTranslation, NotesAppearOnceInTheOrderFirstAdded)
{
    // Both pitch envelope components miss their routes: the same note twice, kept once.
    const auto p = translate ("#cm=OSC\nTM1Src=22\nTM1Dpt=40\nFM=5\n#cm=MOD\nA1Src=14\nA2Src=15\n#cm=VCF1\nFMSrc=14\nFMDpt=30\n");
    const auto notes = notesOf (p);
    auto distinct = notes;
    // The false makes the comparison case-sensitive, so only exact repeats are removed.
    distinct.removeDuplicates (false);
    EXPECT_EQ (notes.size(), distinct.size()) << p.note;
    // Equal sizes alone would also hold if the note were missing altogether; the count requires it
    // exactly once.
    int count = 0;
    for (const auto& n : notes)
        count += n == "pitch envelope not (fully) mapped" ? 1 : 0;
    EXPECT_EQ (count, 1) << p.note;
    // indexOf gives -1 for an absent entry, so a missing FM note fails here too; the count above
    // already rules out that the first one is absent.
    EXPECT_LT (notes.indexOf ("pitch envelope not (fully) mapped"), notes.indexOf ("oscillator FM not mapped"));
}

// Whatever number a field holds, the import has to succeed and each parameter has to land inside
// the range the processor declares for it.
TEST (DivaTranslation, EveryFieldSurvivesNumbersThatAreNotUsable)
{
    // The engine's ranges, from the processor itself.
    std::map<juce::String, juce::NormalisableRange<float>> ranges;
    {
        // The processor is needed just to read its ranges. They are copied by value, so the map
        // stays valid after this block destroys it.
        CorvelleAudioProcessor processor;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                ranges[ranged->paramID] = ranged->getNormalisableRange();
    }
    // Counts the fields tried, so that a fixture or filter that yields next to nothing cannot let
    // the test pass.
    int fieldsWalked = 0;
    for (int model = 0; model < 5; ++model)
    {
        const auto lines = juce::StringArray::fromLines (importfixture::divaPreset (model, model, model));
        for (int i = 0; i < lines.size(); ++i)
        {
            // Leaves out lines that carry no number to spoil: section headers, #AM lines and
            // module names such as Delay. Lines without an equals sign have no value to replace.
            if (! lines[i].containsChar ('=') || lines[i].startsWith ("#cm=") || lines[i].startsWith ("#AM")
                || lines[i].startsWith ("Module"))
                continue;
            ++fieldsWalked;
            // 1e30 still fits a float, while 1e39 is finite as a double but overflows a float, so
            // it catches a check made before the narrowing.
            for (const char* bad : { "nan", "inf", "-inf", "1e30", "-1e30", "1e39" })
            {
                // Starts again from the intact lines, so just one field is bad at a time and the
                // failure message can name it.
                auto changed = lines;
                // The first true keeps the equals sign: "Tune1=5" becomes "Tune1=nan".
                changed.set (i, lines[i].upToFirstOccurrenceOf ("=", true, false) + bad);
                std::vector<Patch> out;
                juce::String error;
                ASSERT_TRUE (importDiva (changed.joinIntoString ("\n"), "X", "B", out, error));
                for (const auto& [id, value] : out[0].params)
                {
                    // A parameter id the processor does not know is a failure as well, since it
                    // would have no range to be held against.
                    const auto range = ranges.find (id);
                    ASSERT_NE (range, ranges.end()) << id;
                    // Both ends of the range are allowed. A NaN or an infinity is refused by
                    // isfinite before the bounds are compared.
                    ASSERT_TRUE (std::isfinite (value) && value >= range->second.start && value <= range->second.end)
                        << id << " = " << value << " with " << changed[i];
                }
            }
        }
    }
    // More than 500 fields over five presets, each tried with six values, means at least 3006
    // imports.
    EXPECT_GT (fieldsWalked, 5 * 100);
}
