#include "common/RunTool.h"

#include <atomic>
#include <unistd.h>

ToolResult runTool (const juce::String& tool, const juce::String& args)
{
    // Named by a counter, not the framework's shared random generator: tools may be run from
    // several threads at once.
    static std::atomic<int> runs { 0 };
    const auto errFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("stderr-" + juce::String (getpid()) + "-" + juce::String (++runs));
    const juce::String path = juce::String (TW_BINARY_DIR) + "/bin/" + tool;
    juce::ChildProcess child;
    ToolResult r;
    // Through the shell, so stderr can go to a file of its own.
    if (! child.start (juce::StringArray { "/bin/sh", "-c", path.quoted() + " " + args + " 2>" + errFile.getFullPathName().quoted() }))
        return r;
    r.out = child.readAllProcessOutput();
    child.waitForProcessToFinish (120000);
    r.exitCode = (int) child.getExitCode();
    r.err = errFile.loadFileAsString();
    errFile.deleteFile();
    return r;
}
