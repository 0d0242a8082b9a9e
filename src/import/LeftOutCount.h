#pragma once

// How many presets a reader left out of a file that it read only in part (a bank past its limit),
// for whoever names that file as left out: the loss is counted in presets, not as one file.
#include "import/ScopedThreadValue.h"

namespace PresetImport
{
// While it lives, readers on this thread add the presets they leave out to the count it was given.
using ScopedLeftOutCount = ScopedThreadValue<int*, struct LeftOutCountSlot>;

inline void countLeftOut (int presets)
{
    if (const auto* count = ScopedLeftOutCount::current(); count != nullptr && *count != nullptr)
        **count += presets;
}
} // namespace PresetImport
