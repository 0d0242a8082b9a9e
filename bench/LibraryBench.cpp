// The preset library's background scan of 5,000 preset files, and the next start's index load.
#include "library/LibraryScan.h"
#include "library/PresetIndexFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// 5,000 presets in 50 folders, written once per process in a temporary folder.
struct PresetTree
{
    PresetTree()
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tw-bench-presets", "", false);
        data = root.getSiblingFile (root.getFileName() + "-data");
        juce::XmlElement preset ("PARAMETERS");
        for (int p = 0; p < 122; ++p)
        {
            auto* param = preset.createNewChildElement ("PARAM");
            param->setAttribute ("id", p % 2 == 0 ? "filter_cutoff" : "unknown_param_" + juce::String (p));
            param->setAttribute ("value", 0.25 + p);
        }
        for (int i = 0; i < 5000; ++i)
        {
            preset.setAttribute ("presetName", "Bench Preset " + juce::String (i));
            const auto file = root.getChildFile ("Bank " + juce::String (i % 50)).getChildFile ("Preset " + juce::String (i) + ".preset");
            file.getParentDirectory().createDirectory();
            file.replaceWithText (preset.toString());
        }
    }
    ~PresetTree()
    {
        root.deleteRecursively();
        data.deleteRecursively();
    }
    juce::File root, data;
};

PresetTree& tree()
{
    static PresetTree t;
    return t;
}

std::vector<PresetLibrary::Entry> runScan (bool readIndex)
{
    auto shared = std::make_shared<PresetLibrary::ScanShared>();  // no owner: results are computed, then dropped
    PresetLibrary::ScanJob job;
    job.shared = shared;
    job.root = tree().root;
    job.dataFolder = tree().data;
    job.factory = PresetLibrary::makeFactoryEntries();
    job.readIndex = readIndex;
    job.run();
    return job.cache;
}

// A first scan: walk, read and fingerprint all 5,000 files, sort, write the index.
void BM_ScanOf5000Files (benchmark::State& state)
{
    tree();
    for (auto _ : state)
    {
        tree().data.getChildFile (PresetIndexFile::fileName).deleteFile();
        runScan (false);
    }
    state.SetItemsProcessed (state.iterations() * 5000);
}
BENCHMARK (BM_ScanOf5000Files)->Unit (benchmark::kMillisecond)->Iterations (3);

// The next start: decode the index of 5,000 records and complete every entry.
void BM_IndexLoadOf5000Records (benchmark::State& state)
{
    tree();
    runScan (false);
    juce::MemoryBlock bytes;
    tree().data.getChildFile (PresetIndexFile::fileName).loadFileAsData (bytes);
    for (auto _ : state)
    {
        std::vector<PresetLibrary::Entry> entries;
        PresetIndexFile::decode (bytes.getData(), bytes.getSize(), tree().root.getFullPathName(), entries);
        for (auto& e : entries)
            PresetLibrary::finaliseEntry (e);
        benchmark::DoNotOptimize (entries.data());
    }
    state.SetItemsProcessed (state.iterations() * 5000);
}
BENCHMARK (BM_IndexLoadOf5000Records)->Unit (benchmark::kMillisecond);

// A start with a current index: early result, walk, every file reused, no parse, no write.
void BM_RescanWithCurrentIndex (benchmark::State& state)
{
    tree();
    runScan (false);
    for (auto _ : state)
        runScan (true);
    state.SetItemsProcessed (state.iterations() * 5000);
}
BENCHMARK (BM_RescanWithCurrentIndex)->Unit (benchmark::kMillisecond);
} // namespace
