#include "import/PrivateEngines.h"

#include "import/ImportGraveyard.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace PresetImport
{
namespace
{
struct Request
{
    std::unique_ptr<CorvelleAudioProcessor> engine; // set by the message thread
    bool built = false;
    bool abandoned = false; // the asker stopped waiting: what is built now ends at once
};

struct Requests
{
    std::mutex lock;
    std::deque<std::shared_ptr<Request>> waiting;
};

// Never destroyed, as the graveyard: a worker may still ask while the process shuts down.
Requests& requests()
{
    static auto* r = new Requests();
    return *r;
}

bool buildsHere()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

// Builds the oldest waiting request; false when none waits.
bool serveOne()
{
    auto& r = requests();
    std::shared_ptr<Request> request;
    {
        const std::lock_guard<std::mutex> guard (r.lock);
        if (r.waiting.empty())
            return false;
        request = r.waiting.front();
        r.waiting.pop_front();
    }
    auto engine = std::make_unique<CorvelleAudioProcessor>();
    {
        const std::lock_guard<std::mutex> guard (r.lock);
        if (! request->abandoned)
        {
            request->engine = std::move (engine);
            request->built = true;
        }
    }
    return true; // an abandoned processor ends here, on the message thread
}

void postServe()
{
    // One message per request: each builds one processor, so the loop stays responsive between.
    juce::MessageManager::callAsync ([] { serveOne(); });
}

// Takes the request back unless the message thread has begun building it; call under the lock.
bool withdraw (Requests& r, const std::shared_ptr<Request>& request)
{
    for (auto it = r.waiting.begin(); it != r.waiting.end(); ++it)
        if (*it == request)
        {
            r.waiting.erase (it);
            request->abandoned = true;
            return true;
        }
    return false;
}

std::unique_ptr<CorvelleAudioProcessor> waitFor (const std::shared_ptr<Request>& request, const StopCheck& stopped)
{
    auto& r = requests();
    const auto unserved = std::chrono::steady_clock::now() + std::chrono::milliseconds (unservedBuildMs);
    for (;;)
    {
        const bool stopping = stopped && stopped();
        {
            const std::lock_guard<std::mutex> guard (r.lock);
            if (request->built)
                return std::move (request->engine);
            if (stopping)
            {
                request->abandoned = true;
                withdraw (r, request);
                return nullptr;
            }
            // So long untaken that no loop turns the message thread: none meets the processor half built here.
            if (! stopped && std::chrono::steady_clock::now() > unserved && withdraw (r, request))
                break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return std::make_unique<CorvelleAudioProcessor>();
}
} // namespace

std::unique_ptr<CorvelleAudioProcessor> acquirePrivateEngine (const StopCheck& stopped)
{
    if (buildsHere())
        return std::make_unique<CorvelleAudioProcessor>();

    auto request = std::make_shared<Request>();
    {
        auto& r = requests();
        const std::lock_guard<std::mutex> guard (r.lock);
        r.waiting.push_back (request);
    }
    // A blocking import run serves the request on its next turn, or as it ends.
    if (! blockingImportRuns())
        postServe();
    return waitFor (request, stopped);
}

// Only the requests waiting when it starts: workers whose renders are shorter than a build ask
// again faster than it builds, so serving until none waits would never end, and every processor
// they finished meanwhile would stay parked. Each build is followed by a drain for the same reason.
void servePrivateEngines()
{
    for (int n = waitingEngineRequests(); n > 0 && serveOne(); --n)
        drainGraveyard();
}

void tendMessageThread (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    do
    {
        servePrivateEngines();
        drainGraveyard();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    } while (std::chrono::steady_clock::now() < end);
}

BlockingImport::BlockingImport() { beginBlockingImport(); }

// Once the count is down every new build or disposal posts its own message; what came before
// (from this run's workers or any other's) is served here.
BlockingImport::~BlockingImport()
{
    endBlockingImport();
    drainGraveyard();
    servePrivateEngines();
}

int waitingEngineRequests()
{
    auto& r = requests();
    const std::lock_guard<std::mutex> guard (r.lock);
    return (int) r.waiting.size();
}
} // namespace PresetImport
