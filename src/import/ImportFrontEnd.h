#pragma once

#include "import/ImportPatch.h"
#include "import/ScopedThreadValue.h"

#include <functional>
#include <vector>

namespace PresetImport
{
// The one entry through which a file's bytes reach the importer: picks the reader by the name's
// extension, opens zip archives (also nested, within budgets) and appends every translated sound
// to `patches`. True when at least one sound was appended; otherwise `error` says why, in a few
// words for the user. Never throws.
bool importData (const juce::String& fileName, const juce::MemoryBlock& data, const juce::String& bank,
                 std::vector<Patch>& patches, juce::String& error);

// What an archive has read is kept whatever its later entries do. While a taker lives, the archive
// walk on this thread hands it the list of sounds after each entry that was read, so that a run
// completes them as they come rather than holding thousands of translated sounds until the end.
using PatchTaker = std::function<void (std::vector<Patch>&)>;

using ScopedPatchTaker = ScopedThreadValue<PatchTaker, struct PatchTakerSlot>;

// An archive entry that was not imported: its path from the top-level file ("Pack.zip/Bank/Pad.h2p")
// and why, in a few words for the user (a limit, a budget, a damaged entry, its reader's refusal).
struct LeftOut
{
    juce::String path;
    juce::String reason;
    int presets = 1; // what the line stands for: a bank read in part counts the presets it left out
};

// While a taker lives, the archive walk on this thread hands it every entry it leaves out; the
// archive's own result and error text stay as they are.
using LeftOutTaker = std::function<void (const LeftOut&)>;
using ScopedLeftOutTaker = ScopedThreadValue<LeftOutTaker, struct LeftOutTakerSlot>;
} // namespace PresetImport
