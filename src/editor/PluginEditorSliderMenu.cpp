// The slider menu (value, typed entry, reset, range ends, the delay's hidden fine offsets and
// centre echo) and typed value entry. Every change made here is one undo step and one host
// gesture.
#include "editor/PluginEditor.h"

#include "editor/WindowMenus.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// The ids start at 1 because a popup menu returns 0 when it is closed without a choice. The delay
// items start at 10, which leaves room for more general ones.
enum MenuItem
{
    enterValue = 1,
    resetToDefault,
    setToMinimum,
    setToMaximum,
    fineLeft = 10,
    fineRight,
    fineRepeat,
    resetFineOffsets,
    centreEcho
};

juce::String nameOrValue (const juce::Slider& slider)
{
    return slider.getName().isNotEmpty() ? slider.getName() : juce::String ("Value");
}

// A factor of 1.0 means no offset. The tolerance keeps a tiny difference, such as 1.0002, from
// enabling the reset item.
bool differsFromOne (const juce::Slider& fine)
{
    return std::abs (fine.getValue() - 1.0) >= 0.0005;
}
} // namespace

void CorvelleAudioProcessorEditor::showSliderMenu (juce::Slider& slider)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (nameOrValue (slider) + "  " + formatValue (slider));
    menu.addItem (enterValue, "Enter Value...");
    menu.addItem (resetToDefault, "Reset to Default");
    menu.addSeparator();
    menu.addItem (setToMinimum, "Set to Minimum");
    menu.addItem (setToMaximum, "Set to Maximum");

    // The controls are compared by address, so only the delay's TIME knob and its note value knob
    // get the extra items. Index 4 depends on the order of the effect tables.
    if (&slider == &fxKnobs[4] || &slider == &delaySyncKnob)
    {
        const auto& [fineL, fineR, fineRpt, centre] = delayHiddenSliders;
        const bool repeatActs = delayRepeatActs();
        menu.addSeparator();
        menu.addSectionHeader ("FINE OFFSET");
        menu.addItem (fineLeft, "Left time " + formatValue (fineL) + "...");
        menu.addItem (fineRight, "Right time " + formatValue (fineR) + "...");
        if (repeatActs)
            menu.addItem (fineRepeat, "Repeat time " + formatValue (fineRpt) + "...");
        menu.addItem (resetFineOffsets, "Reset fine offsets", differsFromOne (fineL) || differsFromOne (fineR) || differsFromOne (fineRpt));
        menu.addSeparator();
        // Three cases: the current value when the repeat acts, else a reason, which is ping-pong
        // if that is on and otherwise the lack of SYNC or a repeat time. The item can be chosen
        // only in the first case.
        const auto centreText = repeatActs                             ? "Centre echo " + formatValue (centre) + "..."
                                : plain ("fx_delay_pingpong") > 0.5f ? juce::String ("Centre echo (no effect in ping-pong)")
                                                                     : juce::String ("Centre echo (needs SYNC and a repeat time)");
        menu.addItem (centreEcho, centreText, repeatActs);
    }

    // The choice arrives after this method has returned, so both the editor and the slider are
    // checked before use.
    juce::Component::SafePointer<CorvelleAudioProcessorEditor> editor (this);
    juce::Component::SafePointer<juce::Slider> target (&slider);
    WindowMenus::show (menu, *this, juce::PopupMenu::Options().withTargetComponent (&slider), [editor, target] (int id) {
        if (editor != nullptr && target != nullptr)
            editor->handleSliderMenuResult (*target, id);
    });
}

void CorvelleAudioProcessorEditor::handleSliderMenuResult (juce::Slider& slider, int id)
{
    auto& [fineL, fineR, fineRpt, centre] = delayHiddenSliders;
    switch (id)
    {
        case enterValue: promptForValue (slider); break;
        // The return value was put there by attachSlider, or by hand for the note value knobs.
        case resetToDefault: setSliderAsEdit (slider, slider.getDoubleClickReturnValue()); break;
        case setToMinimum: setSliderAsEdit (slider, slider.getMinimum()); break;
        case setToMaximum: setSliderAsEdit (slider, slider.getMaximum()); break;
        case fineLeft: promptForValue (fineL); break;
        case fineRight: promptForValue (fineR); break;
        case fineRepeat: promptForValue (fineRpt); break;
        case centreEcho: promptForValue (centre); break;
        case resetFineOffsets:
        {
            // The outer edit encloses those opened by setSliderAsEdit, so resetting up to three
            // factors is undone in one step. Factors already at 1.0 are skipped and send no
            // gesture.
            const EditHistory::ScopedEdit edit (processor.history, "Reset fine offsets", {}, false);
            for (auto* fine : { &fineL, &fineR, &fineRpt })
                if (fine->getValue() != 1.0)
                    setSliderAsEdit (*fine, 1.0);
            break;
        }
        default: break;
    }
}

// The notification is synchronous so that the change falls inside both scopes. They close in
// reverse order: the drag ends first, which ends the host gesture, and then the edit.
void CorvelleAudioProcessorEditor::setSliderAsEdit (juce::Slider& slider, double value)
{
    const EditHistory::ScopedEdit edit (processor.history, {}, {}, false);
    const juce::Slider::ScopedDragNotification gesture (slider);
    slider.setValue (value, juce::sendNotificationSync);
}

void CorvelleAudioProcessorEditor::promptForValue (juce::Slider& slider)
{
    auto initial = formatValue (slider);
    if (initial == "OFF")
        initial = "off";

    auto* window = new juce::AlertWindow (nameOrValue (slider), "Enter a value (e.g. 2.5k, 120 ms, 40 %, -7 st, 1/8, 1/4 T, off)",
                                          juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("value", initial);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<CorvelleAudioProcessorEditor> editor (this);
    juce::Component::SafePointer<juce::Slider> target (&slider);
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    // The last argument makes the window delete itself when it is dismissed, so it is not freed
    // here. Only OK gives 1; after Cancel, or if the editor or slider is gone, nothing changes.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([editor, target, safeWindow] (int result) {
                                 if (result != 1 || editor == nullptr || target == nullptr)
                                     return;
                                 const auto text = safeWindow != nullptr ? safeWindow->getTextEditorContents ("value") : juce::String();
                                 editor->applyTypedValue (*target, text);
                             }),
                             true);
}

void CorvelleAudioProcessorEditor::applyTypedValue (juce::Slider& slider, const juce::String& text)
{
    const auto unit = ValueText::unitFromProperty (slider.getProperties().getWithDefault ("unit", 0));
    const auto parsed = ValueText::parse (text, unit);
    // Text that cannot be parsed leaves the slider untouched and opens no undo step.
    if (! parsed)
    {
        setStatusMessage ("Not a value: " + text.trim());
        updateStatusContext();
        return;
    }
    const double limited = juce::jlimit (slider.getMinimum(), slider.getMaximum(), *parsed);
    setSliderAsEdit (slider, limited);
    // Tells a real limit from rounding noise: the tolerance is 1e-9 up to a size of 1 and grows
    // with the value above that. On a slider that ends at 100, a parsed 150 sets 100 and shows the
    // message, which reads the value after the change.
    if (std::abs (limited - *parsed) > 1.0e-9 * juce::jmax (1.0, std::abs (*parsed)))
    {
        setStatusMessage ("Limited to " + formatValue (slider));
        updateStatusContext();
    }
}
