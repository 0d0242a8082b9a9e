#include "import/ImportFrontEnd.h"

#include "import/DecodeMeter.h"
#include "import/DivaImport.h"
#include "import/FileSelection.h"
#include "import/ImportFileReader.h"
#include "import/ImportStop.h"
#include "import/ImportText.h"
#include "import/ImportedSources.h"
#include "import/LeftOutCount.h"
#include "import/SerumImport.h"
#include "import/SpireImport.h"
#include "import/ZipArchive.h"

namespace PresetImport
{
namespace
{
constexpr int maxOpenArchives = 3;
constexpr int maxSupportedEntries = 100000;
constexpr juce::int64 gibibyte = 1073741824;
// Entry bytes handed on to the readers, per archive: what the entries actually hold, so that a
// hundred thousand small presets fit as well as a few large banks.
constexpr juce::int64 maxBytesPerArchive = gibibyte;
// What one top-level file may unpack, nested archives included: every inflated byte, and the
// payload bytes of Serum 2 presets that their reader decompresses and passes over unread. Filler
// is what a bomb is made of; a real preset's payload is the sound, which the translation reads.
constexpr juce::int64 maxUnpackedPerFile = gibibyte;
// What the Serum 2 presets of one top-level file may decompress in all: room for a few thousand
// presets with three full embedded wavetables each (about 8 MB of payload per preset), while a
// file of small presets that each declare the largest payload is still bounded.
constexpr juce::int64 maxDecodedPerFile = 16 * gibibyte;

// Archives open on this thread, the budgets of the top-level file they belong to, and what the
// walk has left out so far.
struct ArchiveWalk
{
    int open = 0;
    InflationBudget budget;
    juce::int64 decodedLeft = 0;
    juce::String path;      // of the archive being walked, from the top-level file
    juce::String entryPath; // of the entry being handed on
    int leftOut = 0;
};
thread_local ArchiveWalk walk;

struct OpenArchive
{
    explicit OpenArchive (const juce::String& fileName) : outerPath (walk.path)
    {
        if (walk.open++ == 0)
        {
            walk.budget = { maxUnpackedPerFile, false };
            walk.decodedLeft = maxDecodedPerFile;
            walk.path = fileName;
        }
        else
        {
            walk.path = walk.entryPath;
        }
    }
    ~OpenArchive()
    {
        --walk.open;
        walk.path = outerPath;
    }
    const juce::String outerPath;
};

juce::String leafName (const juce::String& entryName)
{
    return entryName.fromLastOccurrenceOf ("/", false, false);
}

juce::String baseName (const juce::String& fileName)
{
    return fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
}

void leaveOutPath (const juce::String& path, const juce::String& reason, int presets = 1)
{
    ++walk.leftOut;
    if (const auto* taker = ScopedLeftOutTaker::current(); taker != nullptr && *taker)
        (*taker) ({ path, reason, presets });
}

void leaveOut (const juce::String& entryName, const juce::String& reason, int presets = 1)
{
    leaveOutPath (walk.path + "/" + entryName, reason, presets);
}

const char* const unpackedTooMuch = "archive unpacks to more than 1 GB";

// Why an entry is not handed on before it is unpacked, or an empty text.
juce::String refusedBeforeReading (const ZipArchive::Entry& entry, const juce::String& leaf, juce::int64 handedOn)
{
    const auto limit = importSizeLimit (leaf);
    if (walk.budget.ended || entry.declaredSize > walk.budget.left)
        return unpackedTooMuch;
    if (lowerExtension (leaf) == ".serumpreset" && walk.decodedLeft <= 0)
        return "archive's Serum 2 presets decode to more than 16 GB";
    if (entry.declaredSize > limit)
        return tooLargeReason (entry.declaredSize);
    if (handedOn + entry.declaredSize > maxBytesPerArchive)
        return "archive holds more than 1 GB of presets";
    return {};
}

// Unpacks an entry into `bytes`; false with the reason when it cannot be handed on.
bool unpack (const ZipArchive& archive, const ZipArchive::Entry& entry, const juce::String& leaf, juce::int64 handedOn,
             juce::MemoryBlock& bytes, juce::String& reason)
{
    const auto limit = importSizeLimit (leaf);
    switch (archive.read (entry, limit, walk.budget, bytes))
    {
        case ZipArchive::Read::ok: break;
        case ZipArchive::Read::tooLarge: reason = "file too large (more than " + juce::String (limit / 1048576) + " MB)"; return false;
        case ZipArchive::Read::ratioExceeded:
            reason = "unpacks to more than " + juce::String (ZipArchive::maxRatio) + " times its packed size";
            return false;
        case ZipArchive::Read::budgetEnded: reason = unpackedTooMuch; return false;
        case ZipArchive::Read::unreadable: reason = "cannot unpack (damaged, or packed in an unsupported way)"; return false;
        case ZipArchive::Read::stopped: return false;
    }
    if (handedOn + (juce::int64) bytes.getSize() > maxBytesPerArchive)
    {
        reason = "archive holds more than 1 GB of presets";
        return false;
    }
    return true;
}

// Hands one unpacked entry to its reader and charges what the reader decoded. True when it
// gave sounds; otherwise the entry is left out with its reader's reason, unless it is an archive
// whose own entries already said why.
bool handOn (const ZipArchive::Entry& entry, const juce::String& leaf, const juce::MemoryBlock& bytes,
             const juce::String& bank, std::vector<Patch>& patches)
{
    DecodeMeter meter;
    juce::String entryError;
    const int leftBefore = walk.leftOut;
    int presetsLeftOut = 0;
    bool read = false;
    {
        DecodeMeter* const measuring = &meter;
        const ScopedDecodeMeter metered (measuring);
        int* const counting = &presetsLeftOut;
        const ScopedLeftOutCount counted (counting);
        walk.entryPath = walk.path + "/" + entry.name;
        read = importData (leaf, bytes, bank, patches, entryError);
    }
    walk.budget.left -= meter.passedOver;
    walk.budget.ended = walk.budget.ended || walk.budget.left < 0;
    walk.decodedLeft -= meter.decoded;

    if (read)
    {
        if (const auto* taker = ScopedPatchTaker::current(); taker != nullptr && *taker)
            (*taker) (patches);
    }
    // A failed entry, or one read only in part (a bank past its limit), says why, unless it is an
    // archive whose own entries have said it.
    if ((! read || entryError.isNotEmpty()) && walk.leftOut == leftBefore && ! importStopRequested())
        leaveOut (entry.name, entryError, read ? juce::jmax (1, presetsLeftOut) : 1);
    return read;
}

bool importArchive (const juce::String& fileName, const juce::MemoryBlock& data, const juce::String& bank,
                    std::vector<Patch>& patches, juce::String& error)
{
    if (walk.open >= maxOpenArchives)
    {
        error = "archive nested too deeply";
        return false;
    }
    const OpenArchive opened (fileName);

    const ZipArchive archive (data.getData(), data.getSize());
    int supported = 0, succeeded = 0;
    juce::int64 handedOn = 0;
    juce::MemoryBlock entryBytes;
    for (const auto& entry : archive.getEntries())
    {
        if (importStopRequested())
            break;
        const auto leaf = leafName (entry.name);
        if (! isSupportedName (leaf))
            continue;
        // Past the limit the rest is only counted and named, never read.
        if (supported == maxSupportedEntries)
        {
            error = "archive has too many presets";
            leaveOut (entry.name, "archive has more than 100,000 presets");
            continue;
        }
        ++supported;

        auto reason = refusedBeforeReading (entry, leaf, handedOn);
        if (reason.isEmpty() && ! unpack (archive, entry, leaf, handedOn, entryBytes, reason) && reason.isEmpty())
            break; // stopped
        if (reason.isNotEmpty())
        {
            leaveOut (entry.name, reason);
            continue;
        }
        if (handOn (entry, leaf, entryBytes, bank, patches))
            ++succeeded;
        handedOn += (juce::int64) entryBytes.getSize();
    }
    entryBytes.reset();
    if (archive.isListCutShort() && ! importStopRequested())
        leaveOutPath (walk.path, "list of entries damaged: the entries after the first "
                                     + juce::String ((int) archive.getEntries().size()) + " cannot be found");

    if (succeeded == 0 && error.isEmpty())
        error = "archive contains no readable presets";
    return succeeded > 0;
}

// One preset file or bank (not an archive) through its reader.
bool importSource (const juce::String& ext, const juce::String& fileName, const juce::MemoryBlock& data,
                   const juce::String& bank, std::vector<Patch>& patches, juce::String& error)
{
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
} // namespace

bool importData (const juce::String& fileName, const juce::MemoryBlock& data, const juce::String& bank,
                 std::vector<Patch>& patches, juce::String& error)
{
    const auto ext = lowerExtension (fileName);
    if (ext == ".zip" || ext == ".swzip")
        return importArchive (fileName, data, bank, patches, error);

    // Each sound's mark covers this file or entry alone, and what its translation reads from the disk.
    auto key = sourceFileKey (fileName, bank, data);
    const InputTaker fold = [&key] (const juce::String& what, std::uint64_t identity) { key = withSourceInput (key, what, identity); };
    const ScopedInputTaker folding (fold);
    const auto first = patches.size();
    const bool read = importSource (ext, fileName, data, bank, patches, error);
    for (auto i = first; i < patches.size(); ++i)
        patches[i].sourceMark = sourceMark (key, (int) (i - first));
    return read;
}
} // namespace PresetImport
