// The import run: file selection, parsing into jobs, loudness matching on worker threads, and one
// preset file per sound. It copies what it needs of the processor at its start, so that it can end
// safely while the processor is being destroyed.
#include "import/FileSelection.h"
#include "import/ImportFileReader.h"
#include "import/ImportFrontEnd.h"
#include "import/ImportLines.h"
#include "import/ImportLoudness.h"
#include "import/ImportMatching.h"
#include "import/ImportNames.h"
#include "import/ImportPresetFile.h"
#include "import/ImportRunContext.h"
#include "import/ImportedSources.h"
#include "import/KnownPresetFiles.h"
#include "import/LeftOutCount.h"
#include "import/SoundRepeats.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace PresetImport
{
namespace
{
constexpr int maxListedLines = 12;

// The window lists the first lines of each kind; a taker on this thread (the command line) gets all.
void addLine (ImportLine kind, juce::StringArray& lines, const juce::String& line)
{
    if (lines.size() < maxListedLines)
        lines.add (line);
    if (const auto* taker = ScopedImportLineTaker::current(); taker != nullptr && *taker)
        (*taker) (kind, line);
}

class ImportRun
{
public:
    using Summary = CorvelleAudioProcessor::ImportSummary;

    ImportRun (Summary& s, const ImportRunContext& c, const CorvelleAudioProcessor::ImportShared& sh,
               const CorvelleAudioProcessor::ImportProgress& p, CorvelleAudioProcessor::ImportMarks m)
        : summary (s), context (c), shared (sh), progress (p), marks (m), repeats (c)
    {
    }

    void run (const juce::Array<juce::File>& files)
    {
        {
            const StopCheck stop = [this] { return halting(); };
            const ScopedImportStop reading (stop);
            lastText = files.isEmpty() ? juce::String() : files.getFirst().getFileName();
            const auto list = collectFiles (files);
            summary.filesFound = list.size();
            parse (list);
        }
        measure();
        write();
    }

private:
    Summary& summary;
    const ImportRunContext& context;
    const CorvelleAudioProcessor::ImportShared& shared;
    const CorvelleAudioProcessor::ImportProgress& progress;
    const CorvelleAudioProcessor::ImportMarks marks;
    // Each sound between its phases, with its complete values packed: a map per sound would hold
    // megabytes per thousand sounds for the whole run. While the files are read, the values are in
    // the sound's repeat key (one copy of them per sound).
    struct StoredJob
    {
        Job job; // values empty except while a phase works on it
        std::vector<float> values;
        size_t key = 0; // in repeats
    };
    std::vector<StoredJob> jobs;
    SoundRepeats repeats;
    bool stopped = false;
    // The marks of the presets already in the output folder, collected when a sound first asks.
    ImportedSources imported;
    bool importedCollected = false;
    // What the writing phase learns of the names in the bank folders, so that each file is read once.
    KnownPresetFiles known;

    // The last progress report, repeated while a long step runs: a Cancel arrives as its answer.
    static constexpr juce::uint32 pollMs = 50;
    float lastFraction = 0.0f;
    juce::String lastText;
    juce::uint32 lastReport = juce::Time::getMillisecondCounter();

    bool report (float fraction, const juce::String& text)
    {
        lastFraction = fraction;
        lastText = text;
        lastReport = juce::Time::getMillisecondCounter();
        return ! progress || progress (fraction, text);
    }
    bool closing() const { return shared.shuttingDown.load(); }

    // Asked often by the long steps of the run's own thread (a folder walk, a large read, an
    // archive's entries, the factory target's renders), so that Cancel or a closing instance ends
    // each of them within a fraction of a second.
    bool halting()
    {
        if (! stopped && closing())
            stopped = true;
        if (! stopped && progress && juce::Time::getMillisecondCounter() - lastReport >= pollMs)
            stopped = ! report (lastFraction, lastText);
        return stopped;
    }

    void fail (const juce::File& file, const juce::String& reason)
    {
        ++summary.filesFailed;
        addLine (ImportLine::failed, summary.failures, file.getFileName() + ": " + reason);
    }

    void parse (const juce::Array<juce::File>& list)
    {
        const int n = list.size();
        for (int i = 0; i < n && ! stopped; ++i)
        {
            if (closing() || ! report ((float) i * 0.3f / (float) n, list[i].getFileName()))
            {
                stopped = true;
                break;
            }
            parseFile (list[i]);
        }
    }

    void parseFile (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        juce::String error;
        const bool loaded = readImportFile (file, bytes, error);
        if (halting())
            return; // a file cut short by a stop is neither failed nor imported
        if (! loaded)
            return fail (file, error);

        std::vector<Patch> patches;
        bool read = false;
        const int leftOutBefore = summary.leftOutNamed;
        int presetsLeftOut = 0;
        {
            const PatchTaker take = [this] (std::vector<Patch>& sounds) { keep (sounds); };
            const ScopedPatchTaker taking (take);
            const LeftOutTaker note = [this] (const LeftOut& entry) { leaveOut (entry.path + ": " + entry.reason, entry.presets); };
            const ScopedLeftOutTaker noting (note);
            int* const counting = &presetsLeftOut;
            const ScopedLeftOutCount counted (counting);
            read = importData (file.getFileName(), bytes, bankFor (file), patches, error);
        }
        bytes.reset();
        if (halting())
            return;
        if (! read)
            return fail (file, error);
        // A file read only in part (a bank past its limit) says what was left out; an archive's
        // entries have said it themselves.
        if (error.isNotEmpty() && summary.leftOutNamed == leftOutBefore)
            leaveOut (file.getFileName() + ": " + error, juce::jmax (1, presetsLeftOut));
        keep (patches);
    }

    void leaveOut (const juce::String& line, int presets)
    {
        summary.leftOutCount += presets;
        ++summary.leftOutNamed;
        addLine (ImportLine::leftOut, summary.leftOut, line);
    }

    // Cleans, filters and completes the sounds of a file that was read, in order, and empties the list.
    void keep (std::vector<Patch>& patches)
    {
        for (auto& patch : patches)
        {
            patch.name = cleanImportName (patch.name);
            if (isPlaceholderName (patch.name))
            {
                ++summary.placeholders;
                continue;
            }
            // A repeat of a sound already imported still counts as a repeat, as the whole import
            // counts it; the sound already imported is not rendered, so only its key's digest is kept.
            const bool imported = alreadyImported (patch.sourceMark);
            size_t key = 0;
            if (imported ? repeats.repeatsKeepingDigest (patch) : repeats.repeats (patch, key))
            {
                ++summary.duplicates;
                continue;
            }
            if (imported)
            {
                ++summary.alreadyImported;
                continue;
            }
            StoredJob stored;
            stored.job.sourceMark = patch.sourceMark;
            stored.key = key;
            stored.job.patch = std::move (patch);
            // The translator's own values live on in the repeat key until the loudness phase.
            stored.job.patch.params.clear();
            jobs.push_back (std::move (stored));
        }
        patches.clear();
    }

    bool alreadyImported (const juce::String& mark)
    {
        if (marks == CorvelleAudioProcessor::ImportMarks::renderAll)
            return false;
        if (! importedCollected)
        {
            importedCollected = true;
            imported.collect (summary.outputFolder, [this] { return halting(); });
        }
        return imported.contains (mark);
    }

    void measure()
    {
        if (stopped || jobs.empty())
            return;
        for (auto& stored : jobs)
            stored.values = repeats.takeCompleted (stored.key);
        float target = -18.0f;
        lastFraction = 0.3f;
        lastText = "loudness";
        if (! importLoudnessTarget ([this] { return halting(); }, target))
        {
            stopped = true;
            return;
        }
        summary.loudnessTarget = target;
        const auto measureOne = [this, target] (size_t i, const StopCheck& halted)
        {
            auto& stored = jobs[i];
            stored.job.values = context.unpack (stored.values);
            const bool measured = measureJob (stored.job, target, halted);
            stored.values = context.pack (stored.job.values);
            stored.job.values.clear();
            return measured;
        };
        if (runLoudnessPhase (jobs.size(), measureOne, progress, shared))
            stopped = true;
    }

    void tallyNotes (const Patch& patch)
    {
        juce::StringArray pieces;
        pieces.addTokens (patch.note, ";", {});
        for (auto piece : pieces)
        {
            piece = piece.trim();
            if (piece.isEmpty())
                continue;
            ++summary.noteCounts[piece];
            if (piece.startsWith ("file is damaged"))
            {
                ++summary.damagedCount;
                addLine (ImportLine::damaged, summary.damagedPresets, patch.name + ": " + piece);
            }
        }
    }

    void write()
    {
        const auto total = jobs.size();
        for (size_t i = 0; i < total && ! stopped && ! closing(); ++i)
        {
            auto& job = jobs[i].job;
            job.values = context.unpack (jobs[i].values);
            matchJobGain (job, summary.loudnessTarget);
            tallyNotes (job.patch);

            juce::File file;
            juce::String reason;
            switch (writeImportedPreset (job, summary.outputFolder, context, known, file, reason))
            {
                case PresetWrite::written: ++summary.presetsImported; break;
                case PresetWrite::identical: ++summary.alreadyImported; break;
                case PresetWrite::failed:
                    ++summary.presetsFailed;
                    addLine (ImportLine::notWritten, summary.notWritten, job.patch.name + ": " + reason);
                    break;
            }

            const auto name = job.patch.name;
            jobs[i] = {}; // written: nothing of it is needed any more
            if (closing() || ! report (0.95f + (float) i * 0.05f / (float) total, name))
                stopped = true;
        }
    }
};

// The library lists the new presets: its rescan runs on the message thread.
void rescanLibrary()
{
    auto rescan = [library = juce::SharedResourcePointer<SharedPresetLibrary>()] { library->library.rescan(); };
    if (juce::MessageManager::existsAndIsCurrentThread())
        rescan();
    else
        juce::MessageManager::callAsync (rescan);
}
} // namespace
} // namespace PresetImport

CorvelleAudioProcessor::ImportSummary CorvelleAudioProcessor::importPresets (const juce::Array<juce::File>& files,
                                                                              ImportProgress progress,
                                                                              const juce::File& destination,
                                                                              ImportMarks marks)
{
    ImportSummary summary;
    const auto shared = importShared;
    if (! shared->tryEnter())
    {
        summary.abortedByShutdown = true;
        return summary;
    }
    const auto root = destination.getFullPathName().isNotEmpty() ? destination : presetLibrary->library.getPresetsRoot();
    if (root.getFullPathName().isEmpty())
    {
        // An empty or relative CW_PRESET_DIR leaves no presets folder: nothing may land at "/Imported".
        summary.refusal = "no presets folder: CW_PRESET_DIR must be an absolute path";
        shared->leave();
        return summary;
    }
    summary.outputFolder = root.getChildFile ("Imported");
    {
        juce::String treeType;
        {
            // A preset or state load replaces the tree on another thread.
            const std::lock_guard<std::mutex> lock (stateMutex);
            treeType = apvts.state.getType().toString();
        }
        const auto context = PresetImport::ImportRunContext::from (*this, treeType);
        PresetImport::ImportRun (summary, context, *shared, progress, marks).run (files);
    }
    summary.abortedByShutdown = shared->shuttingDown.load();
    const bool rescan = summary.presetsImported > 0 && ! summary.abortedByShutdown;
    shared->leave();

    if (rescan)
        PresetImport::rescanLibrary();
    return summary;
}
