// Mouse and keys. The window listens to every child's mouse events: it tracks the control under
// the pointer for the status bar, closes the master field on a click elsewhere, opens the slider
// menu on a right-click, and turns a drag across the sequencer's steps into one undo step. Keys:
// Escape closes the master field, Ctrl+Z / Shift+Ctrl+Z / Ctrl+Y undo and redo, and the arrow
// keys on a knob step its value, a held key making one undo step.
#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

namespace
{
bool isPopupClick (const juce::MouseEvent& e)
{
    return StudioSlider::isPopupClick (e.mods);
}

bool isWheel (const juce::Component& c)
{
    return c.getProperties().contains ("wheel");
}

bool arrowKeyDown()
{
    for (const int key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey })
        if (juce::KeyPress::isKeyCurrentlyDown (key))
            return true;
    return false;
}
} // namespace

bool CorvelleAudioProcessorEditor::isStepSlider (const juce::Component* c) const
{
    for (const auto& step : seqSteps)
        if (c == &step)
            return true;
    return false;
}

juce::Component* CorvelleAudioProcessorEditor::contextControlFor (juce::Component* c) const
{
    for (; c != nullptr && c != this; c = c->getParentComponent())
        if (c->getProperties().contains ("section"))
            return c;
    return nullptr;
}

void CorvelleAudioProcessorEditor::hoverRepaint (const juce::MouseEvent& e)
{
    // A slider under the pointer shows its value in place of its caption (the slider repaints
    // itself; the timer's tick catches what this misses).
    if (dynamic_cast<juce::Slider*> (e.eventComponent) != nullptr)
        repaintLabelChanges();
}

void CorvelleAudioProcessorEditor::hideMasterPanel()
{
    const bool hadFocus = masterPanel->hasKeyboardFocus (true);
    masterPanel->setVisible (false);
    if (hadFocus && meterButton.isShowing())
        meterButton.grabKeyboardFocus();
}

void CorvelleAudioProcessorEditor::mouseEnter (const juce::MouseEvent& e)
{
    hoverRepaint (e);
    if (auto* control = contextControlFor (e.eventComponent))
    {
        hoveredControl = control;
        updateStatusContext();
    }
}

void CorvelleAudioProcessorEditor::mouseExit (const juce::MouseEvent& e)
{
    hoverRepaint (e);
    auto* control = contextControlFor (e.eventComponent);
    if (control != nullptr && control == hoveredControl.getComponent() && ! control->isMouseButtonDown (true))
    {
        hoveredControl = nullptr;
        updateStatusContext();
    }
}

void CorvelleAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    auto* c = e.eventComponent;
    if (masterPanel != nullptr && masterPanel->isVisible() && c != masterPanel.get() && ! masterPanel->isParentOf (c)
        && c != &meterButton)
        hideMasterPanel();

    if (isStepSlider (c) && ! isPopupClick (e) && ! stepStrokeOpen)
    {
        stepStrokeOpen = true;
        processor.history.beginEdit ("Sequencer steps", {}, false);
    }

    if (auto* slider = dynamic_cast<juce::Slider*> (c))
        if (isPopupClick (e) && ! isStepSlider (slider) && ! isWheel (*slider))
            showSliderMenu (*slider);
}

void CorvelleAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    hoverRepaint (e);
    if (! isStepSlider (e.eventComponent))
        return;

    // Paints every bar the pointer crosses; the pressed bar follows the drag by itself.
    const auto pos = e.getEventRelativeTo (this).position;
    const auto area = stepRowArea.toFloat();
    if (area.getWidth() <= 0.0f || pos.x < area.getX() || pos.x >= area.getRight())
        return;
    const int index = juce::jlimit (0, 15, (int) ((pos.x - area.getX()) * 16.0f / area.getWidth()));
    auto& target = seqSteps[(size_t) index];
    if (&target == e.eventComponent)
        return;
    const double proportion = juce::jlimit (0.0, 1.0, 1.0 - (double) ((pos.y - area.getY()) / area.getHeight()));
    target.setValue (target.proportionOfLengthToValue (proportion), juce::sendNotificationSync);
}

void CorvelleAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    hoverRepaint (e);
    if (stepStrokeOpen)
    {
        stepStrokeOpen = false;
        processor.history.endEdit();
    }
    if (auto* hovered = hoveredControl.getComponent())
        if (! hovered->isMouseOver (true))
            hoveredControl = nullptr;
    updateStatusContext();
}

bool CorvelleAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown()
        && ! mods.isCommandDown() && masterPanel != nullptr && masterPanel->isVisible())
    {
        hideMasterPanel();
        return true;
    }
    if (! mods.isCommandDown())
        return false;
    const auto character = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    const int code = key.getKeyCode();
    const bool z = character == 'z' || code == 'Z' || code == 'z';
    const bool y = character == 'y' || code == 'Y' || code == 'y';
    if (z)
        return mods.isShiftDown() ? performRedo() : performUndo();
    if (y && ! mods.isShiftDown())
        return performRedo();
    return false;
}

//==============================================================================
bool CorvelleAudioProcessorEditor::KeySteps::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    auto* slider = dynamic_cast<juce::Slider*> (origin);
    if (slider == nullptr || isWheel (*slider) || key.getModifiers().isAnyModifierKeyDown())
        return false;
    const int code = key.getKeyCode();
    const int direction = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey     ? 1
                          : code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey ? -1
                                                                                               : 0;
    if (direction == 0)
        return false;

    // A run of steps on one control is one edit: one host gesture and one undo step.
    if (slider != stroke.getComponent())
    {
        end();
        stroke = slider;
        editor.processor.history.beginEdit ({}, {}, false);
        drag = std::make_unique<juce::Slider::ScopedDragNotification> (*slider);
    }
    const double interval = slider->getInterval() > 0.0 ? slider->getInterval() : 0.01 * (slider->getMaximum() - slider->getMinimum());
    slider->setValue (slider->getValue() + direction * interval, juce::sendNotificationSync);
    return true;
}

bool CorvelleAudioProcessorEditor::KeySteps::keyStateChanged (bool, juce::Component*)
{
    if (stroke != nullptr && ! arrowKeyDown())
        end();
    return false;
}

void CorvelleAudioProcessorEditor::KeySteps::end()
{
    if (drag == nullptr)
        return;
    drag.reset();
    stroke = nullptr;
    editor.processor.history.endEdit();
}

void CorvelleAudioProcessorEditor::KeySteps::endWhenReleased()
{
    if (stroke != nullptr && ! arrowKeyDown())
        end();
}

void CorvelleAudioProcessorEditor::KeySteps::watch (juce::Slider& slider)
{
    slider.addKeyListener (this);
}
