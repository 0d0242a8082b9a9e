// The status bar's texts: the control under the mouse with its value, a usage hint, the last
// command's message and a line of facts (voices, library, version, loudness when it fits).
#include "editor/PluginEditor.h"

#include "editor/Expiry.h"
#include "editor/StatusTexts.h"
#include "editor/UiTheme.h"
#include "processor/PluginProcessor.h"

namespace
{
// Reads a display text stored on the control. A property that was never set comes back as an empty
// string, so a control without a section or label still gives a valid, shorter text.
juce::String propertyText (const juce::Component& c, const char* name)
{
    return c.getProperties()[name].toString();
}

// Only the presence of the property counts; its value is not read.
bool isWheel (const juce::Component& c)
{
    return c.getProperties().contains ("wheel");
}

// An empty result means that no control is hovered, and updateStatusContext then shows the facts
// instead. Every real control gets a non-empty hint, because the last return catches the types not
// tested before it.
juce::String hintFor (const juce::Component* control)
{
    if (control == nullptr)
        return {};
    if (auto* slider = dynamic_cast<const juce::Slider*> (control))
    {
        if (slider->getSliderStyle() == juce::Slider::LinearBarVertical)
            return "Drag across the steps to draw a pattern";
        if (isWheel (*slider))
            return "Drag";
        return juce::String::fromUTF8 ("Drag \xc2\xb7 Shift: fine \xc2\xb7 Double-click: reset \xc2\xb7 Right-click: menu");
    }
    if (dynamic_cast<const juce::ComboBox*> (control) != nullptr)
        return "Click to choose";
    if (dynamic_cast<const juce::MidiKeyboardComponent*> (control) != nullptr)
        return "Click lower on a key to play louder";
    return "Click";
}
} // namespace

// Only stores the text and its end time. The bar changes at the next updateStatusContext, so a
// caller that wants the message at once calls that too, as stepPreset does. A newer message
// replaces the older one together with its remaining time.
void CorvelleAudioProcessorEditor::setStatusMessage (const juce::String& text, int durationMs)
{
    statusMessage = text;
    statusMessageExpiry = Expiry::after (juce::Time::getMillisecondCounter(), durationMs);
}

juce::String CorvelleAudioProcessorEditor::statusContextFor (juce::Component& control) const
{
    const auto base = propertyText (control, "section") + juce::String::fromUTF8 (" \xc2\xb7 ") + propertyText (control, "label");

    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
    {
        // The free-time knob and the note-value knob take turns in showing the same delay time, so
        // both carry the same fine-offset and centre-echo suffixes.
        if (slider == &fxKnobs[4] || slider == &delaySyncKnob)
            return base + " " + formatValue (*slider) + delayFineSuffix (true, true, delayRepeatActs()) + delayCentreSuffix();
        if (isWheel (*slider))
            return base;
        return base + " " + formatValue (*slider);
    }
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
    {
        if (box == &delaySyncRight)
            return base + ": " + box->getText() + delayFineSuffix (false, true, false);
        if (box == &delayRepeat)
        {
            // updateDelaySyncUi disables this box while ping-pong is on, so the disabled state is
            // read here as ping-pong.
            if (! box->isEnabled())
                return base + ": " + box->getText() + " (no effect in ping-pong)";
            return base + ": " + box->getText() + delayFineSuffix (false, false, delayRepeatActs()) + delayCentreSuffix();
        }
        return base + ": " + box->getText();
    }
    if (&control == qualityButton.get())
    {
        // Both levels are normalised before they are compared, so two raw values that stand for
        // the same level do not produce the "renders in" note.
        const int requested = StatusTexts::normalisedQuality ((int) processor.qualityLevel.load());
        const int effective = StatusTexts::normalisedQuality ((int) processor.qualityInEffect.load());
        auto text = base + ": " + StatusTexts::qualityName (requested);
        if (requested != effective)
            text += " (renders in " + StatusTexts::qualityName (effective) + " now)";
        return text;
    }
    if (&control == &meterButton)
        return base + ": " + loudnessCaption;
    // A state is added only where the button holds one: buttons that toggle on a click, and
    // "segment" buttons, which are accepted even if a click does not toggle them by itself.
    if (auto* button = dynamic_cast<juce::Button*> (&control))
        if (button->getClickingTogglesState() || button->getProperties().contains ("segment"))
            return base + (button->getToggleState() ? ": on" : ": off");
    return base;
}

juce::String CorvelleAudioProcessorEditor::statusInfo() const
{
    StatusTexts::LibraryState state;
    state.scanning = library.scanning;
    // The counters are read only if the shared scan object exists; without it the two numbers keep
    // the defaults of LibraryState.
    state.hasScanCounters = library.scanShared != nullptr;
    if (state.hasScanCounters)
    {
        // Relaxed loads are enough for a progress text, but the two numbers may come from slightly
        // different moments, so nothing should rely on them matching.
        state.parsed = library.scanShared->parsed.load (std::memory_order_relaxed);
        state.toParse = library.scanShared->toParse.load (std::memory_order_relaxed);
    }
    state.resultApplied = library.resultApplied;
    // The first initCount entries' worth is taken off the total: 120 entries with an initCount of
    // 1 are reported as 119 presets.
    state.presets = (int) library.entries.size() - library.initCount;
    return StatusTexts::info (processor.uiVoiceCount.load (std::memory_order_relaxed), state);
}

void CorvelleAudioProcessorEditor::updateStatusContext()
{
    if (statusBar == nullptr)
        return;

    auto* control = hoveredControl.getComponent();
    const auto hint = hintFor (control);

    // The end time is checked only while there is a message, so an old end time does no harm.
    // Clearing the text makes it differ from the bar's copy, which gets it past the comparison
    // below and off the screen.
    if (statusMessage.isNotEmpty() && Expiry::reached (juce::Time::getMillisecondCounter(), statusMessageExpiry))
        statusMessage.clear();

    auto info = statusInfo();
    if (loudnessCaption.isNotEmpty())
    {
        const auto candidate = loudnessCaption + StatusTexts::separator() + info;
        const float s = statusBar->scale, width = statusBar->columns()[2].getWidth();
        // The loudness goes in front of the facts only if the whole line fits the third column;
        // otherwise the facts stand alone.
        if (UiTheme::fitFont (candidate, width, 11.0f * s, "Medium", 0.01f, 0.8f).fits)
            info = candidate;
    }

    const auto context = control != nullptr ? statusContextFor (*control) : juce::String();
    // This runs as often as every timer tick, so it stops here when nothing differs. The message
    // is compared with the bar's own copy because setStatusMessage has already overwritten
    // statusMessage by now.
    if (context == statusContext && hint == statusHint && statusMessage == statusBar->message && info == statusInfoText)
        return;

    statusContext = context;
    statusHint = hint;
    statusInfoText = info;
    // The right-hand column holds the usage hint while a control is hovered, the facts otherwise.
    statusBar->show (context, {}, statusMessage, hint.isNotEmpty() ? hint : info);
    // The description always includes the facts, even while the hint takes their place in the
    // visible column.
    statusBar->setDescription (context + " | " + statusMessage + " | " + info);
}
