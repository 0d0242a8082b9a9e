#pragma once
// How the Serum 2 sections pick routings out of the modulation list.
#include "import/SerumTranslation.h"

#include <cmath>

namespace PresetImport::serum
{
inline bool isEnvelopeSource (int source) { return source >= 1 && source <= 4; }
inline bool isLfoSource (int source) { return source >= 6 && source <= 15; }

// A routing to the cutoff of Serum 2 voice filter `filter`.
inline bool onCutoff (const SrSlot& s, int filter)
{
    return s.destModuleTypeString == "VoiceFilter" && s.destModuleParamName == "kParamFreq" && s.destModuleID == filter;
}

// The index of the slot with the largest amount among those passing `test`, the earlier one on
// equal amounts; -1 for none.
template <typename Test>
int strongestSlot (const SrModList& list, Test test)
{
    int best = -1;
    for (int i = 0; i < int (list.size()); ++i)
        if (test (list[size_t (i)]) && (best < 0 || std::abs (list[size_t (i)].amount) > std::abs (list[size_t (best)].amount)))
            best = i;
    return best;
}

// The LFO module that source number `source` (6..15) stands for.
inline juce::var lfoModule (const Translation& t, int source) { return t.module ("LFO" + juce::String (source - 6)); }
inline bool envelopeMode (const juce::var& lfo) { return plainString (lfo, "kParamMode") == "Envelope"; }
inline bool beatSynced (const juce::var& lfo) { return srNum (lfo, "kParamBeatSync", 1.0) > 0.5; }
} // namespace PresetImport::serum
