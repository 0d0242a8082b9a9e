#include "common/RunTool.h"

ToolResult runTool (const juce::String& tool, const juce::String& args)
{
    // Through the shell, so stderr can go to a file of its own.
    const auto errFile = juce::File::createTempFile ("stderr");
    const juce::String path = juce::String (TW_BINARY_DIR) + "/bin/" + tool;
    juce::ChildProcess child;
    ToolResult r;
    if (! child.start (juce::StringArray { "/bin/sh", "-c", path.quoted() + " " + args + " 2>" + errFile.getFullPathName().quoted() }))
        return r;
    r.out = child.readAllProcessOutput();
    child.waitForProcessToFinish (120000);
    r.exitCode = (int) child.getExitCode();
    r.err = errFile.loadFileAsString();
    errFile.deleteFile();
    return r;
}
