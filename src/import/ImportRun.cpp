// The import run: file selection, parsing into jobs, loudness matching on worker threads, and one
// preset file per sound. It copies what it needs of the processor at its start, so that it can end
// safely while the processor is being destroyed.
#include "import/FileSelection.h"
#include "import/ImportFileReader.h"
#include "import/ImportFrontEnd.h"
#include "import/ImportMatching.h"
#include "import/ImportNames.h"
#include "import/ImportPresetFile.h"
#include "import/ImportRunContext.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <unordered_set>

namespace PresetImport
{
namespace
{
constexpr int maxListedLines = 12;

void addLine (juce::StringArray& lines, const juce::String& line)
{
    if (lines.size() < maxListedLines)
        lines.add (line);
}

// A bank file or an archive names its own bank; a single preset takes its folder's name.
juce::String bankFor (const juce::File& file)
{
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext == ".sbf" || ext == ".zip" || ext == ".swzip")
        return file.getFileNameWithoutExtension();
    return file.getParentDirectory().getFileName();
}

class ImportRun
{
public:
    using Summary = CorvelleAudioProcessor::ImportSummary;

    ImportRun (Summary& s, const ImportRunContext& c, const CorvelleAudioProcessor::ImportShared& sh,
               const CorvelleAudioProcessor::ImportProgress& p)
        : summary (s), context (c), shared (sh), progress (p)
    {
    }

    void run (const juce::Array<juce::File>& files)
    {
        const auto list = collectFiles (files);
        summary.filesFound = list.size();
        parse (list);
        measure();
        write();
    }

private:
    Summary& summary;
    const ImportRunContext& context;
    const CorvelleAudioProcessor::ImportShared& shared;
    const CorvelleAudioProcessor::ImportProgress& progress;
    std::vector<Job> jobs;
    std::unordered_set<std::uint64_t> hashes;
    bool stopped = false;

    bool report (float fraction, const juce::String& text) const { return ! progress || progress (fraction, text); }
    bool closing() const { return shared.shuttingDown.load(); }

    void fail (const juce::File& file, const juce::String& reason)
    {
        ++summary.filesFailed;
        addLine (summary.failures, file.getFileName() + ": " + reason);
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
        if (! readImportFile (file, bytes, error))
            return fail (file, error);

        std::vector<Patch> patches;
        const bool read = importData (file.getFileName(), bytes, bankFor (file), patches, error);
        for (auto& patch : patches)
            patch.name = cleanImportName (patch.name);
        if (! read)
            return fail (file, error);
        // A file read only in part (an archive or bank past its limits) says what was left out.
        if (error.isNotEmpty())
            addLine (summary.failures, file.getFileName() + ": " + error);

        for (auto& patch : patches)
        {
            if (isPlaceholderName (patch.name))
            {
                ++summary.placeholders;
                continue;
            }
            if (! hashes.insert (soundHash (patch)).second)
            {
                ++summary.duplicates;
                continue;
            }
            Job job;
            job.values = context.completeValues (patch.params);
            job.patch = std::move (patch);
            jobs.push_back (std::move (job));
        }
    }

    void measure()
    {
        if (stopped || jobs.empty())
            return;
        float target = -18.0f;
        if (! CorvelleAudioProcessor::getImportLoudnessTarget (shared.shuttingDown, target))
        {
            stopped = true;
            return;
        }
        summary.loudnessTarget = target;
        if (runLoudnessPhase (jobs, progress, shared, target))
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
                addLine (summary.damagedPresets, patch.name + ": " + piece);
            }
        }
    }

    void write()
    {
        const auto total = jobs.size();
        for (size_t i = 0; i < total && ! stopped && ! closing(); ++i)
        {
            auto& job = jobs[i];
            matchJobGain (job, summary.loudnessTarget);
            tallyNotes (job.patch);

            juce::File file;
            juce::String reason;
            switch (writeImportedPreset (job, summary.outputFolder, context, file, reason))
            {
                case PresetWrite::written: ++summary.presetsImported; break;
                case PresetWrite::identical: ++summary.duplicates; break;
                case PresetWrite::failed:
                    ++summary.presetsFailed;
                    addLine (summary.failures, job.patch.name + ": " + reason);
                    break;
            }

            if (closing() || ! report (0.95f + (float) i * 0.05f / (float) total, job.patch.name))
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
                                                                              const juce::File& destination)
{
    ImportSummary summary;
    const auto shared = importShared;
    if (! shared->tryEnter())
    {
        summary.abortedByShutdown = true;
        return summary;
    }
    const auto root = destination.getFullPathName().isNotEmpty() ? destination : presetLibrary->library.getPresetsRoot();
    summary.outputFolder = root.getChildFile ("Imported");
    {
        const auto context = PresetImport::ImportRunContext::from (*this, apvts.state.getType().toString());
        PresetImport::ImportRun (summary, context, *shared, progress).run (files);
    }
    summary.abortedByShutdown = shared->shuttingDown.load();
    const bool rescan = summary.presetsImported > 0 && ! summary.abortedByShutdown;
    shared->leave();

    if (rescan)
        PresetImport::rescanLibrary();
    return summary;
}
