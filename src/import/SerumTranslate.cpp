/*
 * Runs the translation of one decoded sound from start to finish. The steps share one Translation
 * and run in a fixed order, because later ones read what earlier ones leave there. The closing
 * step cleans the patch and hands over the notes.
 */
#include "import/SerumTranslation.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
namespace serum
{
void translateGlobal (Translation& t)
{
    const auto global = t.module ("Global0");
    const double transpose = srNum (global, "kParamTranspose", 0.0);
    const float rest = t.resting ("Global", 0, "kParamMasterTuning");
    t.transpose = float (transpose) + rest * 128.0f;
    const double tuning = srNum (global, "kParamGlobalTuning", 440.0);
    t.tuningCents = float (1200.0 * std::log2 (std::max (tuning, 1.0) / 440.0));
}

namespace
{
    void finish (Translation& t, Patch& patch)
    {
        // Drops NaN and infinite values; erase returns the next iterator, so the loop must not
        // advance again.
        for (auto it = patch.params.begin(); it != patch.params.end();)
            it = std::isfinite (it->second) ? std::next (it) : patch.params.erase (it);
        for (const auto& text : t.notes.texts)
            addImportNote (patch, text);
    }
}
} // namespace serum

void serumTranslate (const juce::var& tree, Builder& builder, Patch& patch)
{
    using namespace serum;
    Translation t (tree, builder);
    initNeutral (builder);
    // Must precede the steps, whose resting offsets are summed from this list.
    t.list = srParseModulation (tree);
    translateGlobal (t);
    translateOscillators (t);
    translateFilter (t);
    translateEnvelopes (t);
    translateVoice (t);
    translateEffects (t);
    translateMacros (t);
    finish (t, patch);
}
} // namespace PresetImport
