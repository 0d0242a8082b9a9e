/*
 * Carries voice, glide and macro settings from a Serum 2 translation into the patch being built,
 * and notes what is left out. The translate functions fetch the raw values, and the sr helpers
 * gate and clamp them. translateMacros also guards against a silent patch by reading levels back
 * from the patch, so it must run after the oscillator and noise levels are set.
 */
#include "import/SerumSteps.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
void srVoiceMode (Builder& b, double mono, double legato, double portamento)
{
    // Serum 2's portamento only glides in its mono modes; in poly it is left out.
    if (! (mono > 0.5))
        return;
    b.set ("voice_mode", legato > 0.5 ? 2.0f : 1.0f);
    // Below 0.005 glide_time is not written at all, and larger values stop at 5, so 7.2 becomes 5.
    if (portamento >= 0.005)
        b.set ("glide_time", float (std::min (portamento, 5.0)));
}

void srMacroKnobs (Builder& b, const float (&macros)[4])
{
    for (int k = 0; k < 4; ++k)
        b.set ("macro" + juce::String (k + 1), clampValue (macros[k], 0.0f, 1.0f));
}

void srSilentSafeguard (Builder& b, NoteList& notes)
{
    float sum = srPatchValue (*b.patch, "noise_level", 0);
    for (int n = 1; n <= 4; ++n)
        sum += srPatchValue (*b.patch, "osc" + juce::String (n) + "_level", 0);
    // A sum that is not a number counts as silent too.
    if (sum >= 0.02f)
        return;
    b.osc (1, 3, 0.8f, 0, 0.0f, 0.5f);
    notes.add ("no source in the original - sine");
}
} // namespace PresetImport

namespace PresetImport::serum
{
void translateVoice (Translation& t)
{
    float velocity = 0;
    // Matching entries do not add up: the largest magnitude wins and its sign is dropped, so -0.4
    // and 0.3 give 0.4. With no match, 0 is still written.
    for (const auto& s : t.list)
        if (s.source == 16 && s.destModuleTypeString == "Global" && s.destModuleParamName == "kParamVoiceAmp")
            velocity = std::max (velocity, std::abs (s.amount));
    t.set ("amp_velocity", clampValue (velocity, 0, 1));

    const auto global = t.module ("Global0");
    srVoiceMode (t.builder, srNum (global, "kParamMonoToggle", 0.0), srNum (global, "kParamLegato", 0.0),
                 srNum (global, "kParamPortamentoTime", 0.0));
}

void translateMacros (Translation& t)
{
    const float macros[4] = { srMacro (t.tree, 25), srMacro (t.tree, 26), srMacro (t.tree, 27), srMacro (t.tree, 28) };
    srMacroKnobs (t.builder, macros);
    srSilentSafeguard (t.builder, t.notes);
    if (srNum (t.module ("Arp0"), "kParamEnabled", 0.0) > 0.5)
        t.notes.add ("arpeggiator not mapped");
    if (srNum (t.module ("ClipPlayer0"), "kParamEnabled", 0.0) > 0.5)
        t.notes.add ("clip player not mapped");
}
} // namespace PresetImport::serum
