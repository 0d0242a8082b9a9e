#include "import/DivaTranslation.h"

namespace PresetImport::diva
{
void translate (Translation&)
{
    // The translation steps (oscillators, filter, envelopes, modulation, voice, arpeggiator,
    // effects) come next; until then a Diva preset arrives as the neutral patch.
}
} // namespace PresetImport::diva
