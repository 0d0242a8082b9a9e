#include "import/ImportFrontEnd.h"

#include "import/DivaImport.h"
#include "import/FileSelection.h"
#include "import/ImportFileReader.h"
#include "import/ImportStop.h"
#include "import/ImportText.h"
#include "import/SerumContainer.h"
#include "import/SerumImport.h"
#include "import/SpireImport.h"
#include "import/ZipArchive.h"

namespace PresetImport
{
namespace
{
constexpr int maxOpenArchives = 3;
constexpr int maxSupportedEntries = 100000;
constexpr juce::int64 maxBytesPerArchive = 1073741824; // handed on to the readers, per archive
constexpr juce::int64 maxInflatedPerFile = 1073741824; // inflated in all, per top-level file
// Every entry handed on counts at least this much against its archive's bytes, so one archive
// cannot hold a hundred thousand copies of a small file that costs far more to read than its size.
constexpr juce::int64 leastEntryCost = 16384;

// Archives open on this thread, and the inflation budget of the top-level file they belong to.
struct ArchiveWalk
{
    int open = 0;
    InflationBudget budget;
};
thread_local ArchiveWalk walk;

struct OpenArchive
{
    OpenArchive()
    {
        if (walk.open++ == 0)
            walk.budget = { maxInflatedPerFile, false };
    }
    ~OpenArchive() { --walk.open; }
};

juce::String leafName (const juce::String& entryName)
{
    return entryName.fromLastOccurrenceOf ("/", false, false);
}

// What reading an entry decompresses beyond its own bytes: a Serum 2 preset's declared payload.
// Charged to the top-level file's budget with the inflated bytes.
juce::int64 expansionOf (const juce::String& leaf, const juce::MemoryBlock& bytes)
{
    return lowerExtension (leaf) == ".serumpreset" ? serumDeclaredPayload (bytes.getData(), bytes.getSize()) : 0;
}

juce::String baseName (const juce::String& fileName)
{
    return fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
}

bool importArchive (const juce::MemoryBlock& data, const juce::String& bank, std::vector<Patch>& patches,
                    juce::String& error)
{
    if (walk.open >= maxOpenArchives)
    {
        error = "archive nested too deeply";
        return false;
    }
    const OpenArchive opened;

    const ZipArchive archive (data.getData(), data.getSize());
    int supported = 0, succeeded = 0;
    juce::int64 handedOn = 0;
    juce::MemoryBlock entryBytes;
    for (const auto& entry : archive.getEntries())
    {
        if (walk.budget.ended || importStopRequested())
            break;
        const auto leaf = leafName (entry.name);
        if (! isSupportedName (leaf))
            continue;
        if (supported == maxSupportedEntries)
        {
            error = "archive has too many presets";
            break;
        }
        ++supported;

        const auto limit = importSizeLimit (leaf);
        if (entry.declaredSize > limit || handedOn + entry.declaredSize > maxBytesPerArchive
            || entry.declaredSize > walk.budget.left)
            continue;
        if (archive.read (entry, limit, walk.budget, entryBytes) != ZipArchive::Read::ok)
            continue;
        const auto cost = juce::jmax ((juce::int64) entryBytes.getSize(), leastEntryCost);
        const auto expansion = expansionOf (leaf, entryBytes);
        if (handedOn + cost > maxBytesPerArchive || expansion > walk.budget.left)
            continue;
        walk.budget.left -= expansion;

        juce::String entryError;
        if (importData (leaf, entryBytes, bank, patches, entryError))
        {
            ++succeeded;
            if (const auto* taker = ScopedPatchTaker::current(); taker != nullptr && *taker)
                (*taker) (patches);
        }
        handedOn += cost;
    }
    entryBytes.reset();

    if (succeeded == 0 && error.isEmpty())
        error = "archive contains no readable presets";
    return succeeded > 0;
}
} // namespace

bool importData (const juce::String& fileName, const juce::MemoryBlock& data, const juce::String& bank,
                 std::vector<Patch>& patches, juce::String& error)
{
    const auto ext = lowerExtension (fileName);
    if (ext == ".zip" || ext == ".swzip")
        return importArchive (data, bank, patches, error);
    if (ext == ".serumpreset")
        return importSerum (data, baseName (fileName), bank, patches, error);
    if (ext == ".sbf" || ext == ".spf")
        return importSpire (data, baseName (fileName), bank, patches, error);

    if (ext == ".spf2" || ext == ".h2p")
    {
        const auto text = textFromBytes (data.getData(), data.getSize());
        if (ext == ".spf2")
            return importSpireJson (text, baseName (fileName), bank, patches, error);
        return importDiva (text, baseName (fileName), bank, patches, error);
    }
    error = "unsupported file type";
    return false;
}
} // namespace PresetImport
