#pragma once

#include <juce_core/juce_core.h>

// Runs one of the built command-line tools as a user would, capturing stdout, stderr and the exit
// status separately.
struct ToolResult
{
    int exitCode = -1;
    juce::String out, err;
};

// tool: the executable's name in the build's bin folder; args: the rest of the command line, as a
// shell would read it.
ToolResult runTool (const juce::String& tool, const juce::String& args);
