#pragma once

// One preset import in the background, started from the window: the processor's import runs on
// the job's own thread behind a progress window with a Cancel button. The job owns itself: it is
// deleted on the message thread once the run has ended and its completion has run.
//
// Lifetimes: the job calls into the processor only while it holds an entry of the processor's
// import guard, which the processor's destructor waits for; the window is reached only through
// the completion, which the editor gives a weak reference. Cancel only asks the run to stop at
// its next progress call and returns at once; the progress window stays up until the run has
// stopped.
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class ImportJob : private juce::Thread,
                  private juce::Timer
{
public:
    using Summary = CorvelleAudioProcessor::ImportSummary;
    // Runs on the message thread when the run has ended, unless the processor was closing.
    using Completion = std::function<void (const Summary&, bool cancelled)>;

    // Starts the run at once; the progress window shows unless the dialog seams turn it off.
    static ImportJob* launch (CorvelleAudioProcessor& processor, const juce::Array<juce::File>& files, Completion completion);

    // What the Cancel button does.
    void cancel();
    float getProgress() const { return progress.load(); }

    // Jobs that have not yet been deleted, in this process.
    static int liveJobs();

private:
    ImportJob (CorvelleAudioProcessor& processor, const juce::Array<juce::File>& files, Completion completion);
    ~ImportJob() override;

    void run() override;
    void timerCallback() override;
    void showWindow();
    void finish();

    CorvelleAudioProcessor& processor;
    std::shared_ptr<CorvelleAudioProcessor::ImportShared> guard;
    juce::Array<juce::File> files;
    Completion completion;
    Summary summary;

    std::atomic<float> progress { 0.0f };
    std::atomic<bool> finished { false }, cancelled { false };
    juce::CriticalSection statusLock;
    juce::String status;

    std::unique_ptr<juce::AlertWindow> window;
    double shownProgress = 0.0;  // read by the window's bar on the message thread
    juce::String shownStatus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportJob)
};
