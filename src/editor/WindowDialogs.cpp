/*
 * Puts each dialog behind a plain call that first looks in one shared Seams object for a function
 * to answer instead. A substituted file list or yes-or-no is fetched at once but handed over
 * through the message queue, so the caller's code continues before its callback runs, as with a
 * real dialog.
 */
#include "editor/WindowDialogs.h"

#include <memory>

namespace WindowDialogs
{
// Built on first use and returned by reference, so a function set here stays set for later calls.
Seams& seams()
{
    static Seams s;
    return s;
}

void chooseFiles (const FileRequest& request, std::function<void (const juce::Array<juce::File>&)> chosen)
{
    if (seams().files)
    {
        const auto files = seams().files (request);
        juce::MessageManager::callAsync ([chosen, files] { chosen (files); });
        return;
    }
    // Shared by the call and its callback: the chooser lives until it has answered.
    auto chooser = std::make_shared<juce::FileChooser> (request.title, request.initial, request.patterns, true);
    chooser->launchAsync (request.flags, [chooser, chosen] (const juce::FileChooser& c) { chosen (c.getResults()); });
}

void confirm (const juce::String& title, const juce::String& message, const juce::String& okText,
              std::function<void (bool)> answered)
{
    if (seams().confirm)
    {
        const bool ok = seams().confirm (message);
        juce::MessageManager::callAsync ([answered, ok] { answered (ok); });
        return;
    }
    // The box reports 0 for Cancel, so a nonzero result means OK.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, okText, "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create ([answered] (int result) { answered (result != 0); }));
}

void inform (const juce::String& title, const juce::String& message)
{
    if (seams().inform)
    {
        seams().inform (title, message);
        return;
    }
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message, {}, nullptr);
}
} // namespace WindowDialogs
