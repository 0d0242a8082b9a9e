#include "import/SerumTranslation.h"

// Sections of the Serum 2 translation whose reading from the module tree is still to come: until
// then the filter stays open, the envelopes keep the engine's defaults, the LFOs stay at depth 0 and
// the voice, effects and macros stay neutral. Each section's function moves to its own file when
// it is built.
namespace PresetImport::serum
{
void translateFilter (Translation&) {}
void translateEnvelopes (Translation&) {}
void translateVoice (Translation&) {}
void translateEffects (Translation&) {}
void translateMacros (Translation&) {}
} // namespace PresetImport::serum
