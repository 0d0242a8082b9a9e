/*
 * Runs the steps on one shared Translation in a fixed order, because later ones read what earlier
 * ones leave: translateModulation needs the final oscillator rows, cutoff and envelope choice.
 */
#include "import/DivaTranslation.h"

#include "import/ImportMath.h"

namespace PresetImport::diva
{
int Translation::rounded (const char* section, const char* key, float defaultValue) const
{
    return roundHalfEven (v (section, key, defaultValue));
}

void translate (Translation& t)
{
    translateOscillators (t);
    translateFilterSources (t);
    translateEnvelopes (t);
    translateFilter (t);
    translateHighPass (t);
    translateModulation (t);
    translateVoice (t);
    translateArpeggiator (t);
    translateEffects (t);
    noteUnmappedFeatures (t);
}
} // namespace PresetImport::diva
