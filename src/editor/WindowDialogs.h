#pragma once

// The window's dialogs: a file chooser, a yes-or-no question and a message, all asynchronous
// (no modal loop; the answer arrives in a callback on the message thread). Tests answer them
// through seams() instead of a person.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace WindowDialogs
{
struct FileRequest
{
    juce::String title;
    juce::File initial;
    juce::String patterns;
    int flags = 0;  // juce::FileBrowserComponent flags
};

// Chosen files and folders, empty when the dialog was cancelled.
void chooseFiles (const FileRequest& request, std::function<void (const juce::Array<juce::File>&)> chosen);
// A question with OK and Cancel; the answer is true for OK.
void confirm (const juce::String& title, const juce::String& message, const juce::String& okText,
              std::function<void (bool)> answered);
// A message window with the information icon and an OK button, tied to no component.
void inform (const juce::String& title, const juce::String& message);

struct Seams
{
    std::function<juce::Array<juce::File> (const FileRequest&)> files;
    std::function<bool (const juce::String& message)> confirm;
    std::function<void (const juce::String& title, const juce::String& message)> inform;
    bool showProgressWindows = true;
};

// Set by tests: each function that is set answers its dialog in place of the real one.
Seams& seams();
} // namespace WindowDialogs
