#include "import/ImportGraveyard.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace PresetImport
{
namespace
{
class ShutdownDrain;

struct Graveyard
{
    std::mutex lock;
    std::vector<std::unique_ptr<juce::AudioProcessor>> parked;
    std::atomic<bool> drainPosted { false };
    std::atomic<int> blockingImports { 0 };
    std::atomic<int> drainPosts { 0 };
    ShutdownDrain* shutdownDrain = nullptr; // guarded by lock
};

// Never destroyed: a processor must not outlive the framework it was built with, and at static
// destruction the framework is long gone. The framework's own shutdown drains it instead (below);
// whatever a process parks after that stays reachable here until the process ends.
Graveyard& graveyard()
{
    static auto* g = new Graveyard();
    return *g;
}

// Deleted by the framework as it shuts down, while the message manager still exists: drains the
// graveyard then, and forgets a drain message that the closing queue will never deliver.
class ShutdownDrain : public juce::DeletedAtShutdown
{
public:
    ~ShutdownDrain() override
    {
        auto& g = graveyard();
        {
            const std::lock_guard<std::mutex> guard (g.lock);
            if (g.shutdownDrain == this)
                g.shutdownDrain = nullptr;
        }
        drainGraveyard();
        g.drainPosted.store (false);
    }
};

void postDrain (Graveyard& g)
{
    if (g.drainPosted.exchange (true))
        return; // a queued drain will take this processor too

    const bool posted = juce::MessageManager::callAsync ([]
    {
        graveyard().drainPosted.store (false);
        drainGraveyard();
    });
    if (posted)
        g.drainPosts.fetch_add (1);
    else
        g.drainPosted.store (false); // the loop is closing: the next disposal may try again
}
} // namespace

void disposePrivateEngine (std::unique_ptr<juce::AudioProcessor>& engine)
{
    if (engine == nullptr || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    if (juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread())
        return;

    auto& g = graveyard();
    {
        const std::lock_guard<std::mutex> guard (g.lock);
        g.parked.push_back (std::move (engine));
        if (g.shutdownDrain == nullptr)
            g.shutdownDrain = new ShutdownDrain();
    }
    if (! blockingImportRuns())
        postDrain (g);
}

void drainGraveyard()
{
    std::vector<std::unique_ptr<juce::AudioProcessor>> taken;
    {
        auto& g = graveyard();
        const std::lock_guard<std::mutex> guard (g.lock);
        taken.swap (g.parked);
    }
    while (! taken.empty())
        taken.pop_back();
}

void beginBlockingImport() { graveyard().blockingImports.fetch_add (1); }
void endBlockingImport() { graveyard().blockingImports.fetch_sub (1); }
bool blockingImportRuns() { return graveyard().blockingImports.load() != 0; }

int parkedEngineCount()
{
    auto& g = graveyard();
    const std::lock_guard<std::mutex> guard (g.lock);
    return (int) g.parked.size();
}

int graveyardDrainPosts() { return graveyard().drainPosts.load(); }
} // namespace PresetImport
