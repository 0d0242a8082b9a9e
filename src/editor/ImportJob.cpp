/*
 * Runs one preset import on a worker thread and brings its progress to the message thread through
 * a 50 ms timer. The worker writes the progress, the status under its lock and the summary; the
 * window and the completion belong to the timer's side. The finished flag hands the summary over
 * and lets the timer take the job apart.
 */
#include "editor/ImportJob.h"

#include "editor/WindowDialogs.h"

namespace
{
std::atomic<int> jobCount { 0 };
}

ImportJob* ImportJob::launch (CorvelleAudioProcessor& processor, const juce::Array<juce::File>& files, Completion completion)
{
    auto* job = new ImportJob (processor, files, std::move (completion));
    if (WindowDialogs::seams().showProgressWindows)
        job->showWindow();
    // The job deletes itself from this timer, so the returned pointer holds only until a tick
    // finds the run ended.
    job->startTimer (50);
    job->startThread();
    return job;
}

int ImportJob::liveJobs()
{
    return jobCount.load();
}

ImportJob::ImportJob (CorvelleAudioProcessor& p, const juce::Array<juce::File>& f, Completion c)
    : juce::Thread ("Preset import"), processor (p), guard (p.importShared), files (f), completion (std::move (c))
{
    jobCount.fetch_add (1);
}

ImportJob::~ImportJob()
{
    stopTimer();
    signalThreadShouldExit();
    // Only reached once the run has ended (or at the framework's shutdown): the wait is short.
    waitForThreadToExit (-1);
    jobCount.fetch_sub (1);
}

void ImportJob::showWindow()
{
    window = std::make_unique<juce::AlertWindow> ("Importing presets...", juce::String(), juce::MessageBoxIconType::NoIcon);
    window->addProgressBarComponent (shownProgress);
    // Cancel (or Escape) ends the window's modal state; the timer sees that and cancels the run.
    window->addButton ("Cancel", 1, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, nullptr, false);
}

void ImportJob::cancel()
{
    cancelled.store (true);
    signalThreadShouldExit();
    if (window != nullptr)
    {
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->setEnabled (false);
        window->setMessage ("Stopping...");
    }
}

void ImportJob::run()
{
    // Without an entry the processor is not touched, and the summary's flag makes finish() skip
    // the completion.
    if (! guard->tryEnter())
    {
        summary.abortedByShutdown = true;
        finished.store (true);
        return;
    }
    summary = processor.importPresets (
        files,
        [this] (float fraction, const juce::String& text) {
            progress.store (fraction);
            {
                const juce::ScopedLock lock (statusLock);
                status = text;
            }
            return ! threadShouldExit();
        },
        {});
    guard->leave();
    // Stored last: once the timer reads true, this thread writes the summary no more.
    finished.store (true);
}

void ImportJob::timerCallback()
{
    // finish() deletes the job, so no member may be used after it.
    if (finished.load())
        return finish();
    if (window == nullptr)
        return;
    if (! cancelled.load() && ! window->isCurrentlyModal (false))
        cancel();
    shownProgress = (double) progress.load();
    juce::String text;
    {
        const juce::ScopedLock lock (statusLock);
        text = status;
    }
    // After a cancel the window keeps "Stopping...", even if the worker still sets a status.
    if (! cancelled.load() && text != shownStatus)
    {
        shownStatus = text;
        window->setMessage (text);
    }
}

void ImportJob::finish()
{
    stopTimer();
    // The flag is set inside run(), so the thread may still be on its way out; its members must
    // outlive it.
    waitForThreadToExit (-1);
    if (window != nullptr)
        window->exitModalState (0);
    window.reset();
    if (completion && ! summary.abortedByShutdown)
        completion (summary, cancelled.load());
    delete this;
}
