// The tempo-sync controls of the LFOs, the sequencer and the delay: the free-rate knob or the
// note-value knob, the SYNC toggles, the help texts that explain the sync state, and the marks
// on the delay controls whose hidden fine offsets or centre echo act.
#include "editor/PluginEditor.h"

#include "editor/SyncKnobAttachment.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
const juce::String middleDot = juce::String::fromUTF8 ("\xc2\xb7");

juce::String noteName (int choice)
{
    return NoteValueKnob::syncDisplayName (choice);
}

void setMarker (juce::Component& c, bool on)
{
    if ((bool) c.getProperties().getWithDefault ("marker", false) == on)
        return;
    c.getProperties().set ("marker", on);
    c.repaint();
}

juce::String fineOffsetText (bool active, const juce::String& label, double factor)
{
    if (! active)
        return {};
    const double p = std::round ((factor - 1.0) * 1000.0) / 10.0;
    return ", " + label + " " + (p > 0.0 ? "+" : "") + juce::String (p, 1) + " %";
}

// Which knob of a pair shows, and the toggle; true when the choice differs from the one shown.
bool showSync (int choice, int& shown, int& lastSynced, juce::Slider& noteKnob, juce::Slider& freeKnob, juce::Button& toggle)
{
    if (choice == shown)
        return false;
    shown = choice;
    const bool synced = choice >= 1;
    if (synced)
        lastSynced = choice;
    freeKnob.setVisible (! synced);
    noteKnob.setVisible (synced);
    toggle.setToggleState (synced, juce::dontSendNotification);
    return true;
}
} // namespace

int CorvelleAudioProcessorEditor::choiceOf (const char* parameterId) const
{
    return (int) plain (parameterId);
}

void CorvelleAudioProcessorEditor::toggleNoteSync (const char* parameterId, int& lastSynced)
{
    const int choice = choiceOf (parameterId);
    if (choice > 0)
    {
        lastSynced = choice;
        setParameterAsGesture (parameterId, 0.0f);
    }
    else
    {
        setParameterAsGesture (parameterId, (float) lastSynced);
    }
    updateLfoSyncUi();
}

void CorvelleAudioProcessorEditor::updateLfoSyncUi()
{
    const char* const ids[] = { "lfo_sync", "lfo2_sync" };
    bool swapped = false;
    for (size_t i = 0; i < 2; ++i)
    {
        const int c = choiceOf (ids[i]);
        if (! showSync (c, lfoSyncShown[i], lfoSyncMemory[i], lfoSyncKnobs[i], lfoRate[i], lfoSyncButtons[i]))
            continue;
        const auto n = juce::String (i + 1);
        lfoSyncButtons[i].setTooltip (c >= 1 ? "LFO " + n + " follows the host tempo (" + noteName (c)
                                                   + "). Click for a free rate in Hz."
                                             : "Sync LFO " + n + " to the host tempo (note values)");
        swapped = true;
    }
    // The knobs repaint themselves as they show or hide; the window draws the LFO graph's rate text
    // and the knobs' captions, which the live layer records again and repaints.
    if (swapped)
        repaintLiveChanges (! isBrowserShowing());
    updateTempoSyncUi();
}

void CorvelleAudioProcessorEditor::updateTempoSyncUi()
{
    const int seq = choiceOf ("seq_sync");
    if (showSync (seq, tempoSyncShown[1], tempoSyncMemory[1], seqSyncKnob, seqRate, seqSyncButton))
    {
        seqSyncButton.setTooltip (seq >= 1 ? "Sequencer follows the host tempo (" + noteName (seq)
                                                 + " per step, locked to the song position while the host plays). Click for a "
                                                   "free rate in Hz."
                                           : "Sync the sequencer to the host tempo (note values)");
        // The knobs repaint themselves as they show or hide; what the window draws for them is
        // their captions and the rate text beside them.
        repaintLiveChanges (! isBrowserShowing());
    }
    updateDelaySyncUi();
}

void CorvelleAudioProcessorEditor::updateDelaySyncUi()
{
    const int sync = choiceOf ("fx_delay_sync"), syncR = choiceOf ("fx_delay_sync_r"), rpt = choiceOf ("fx_delay_repeat");
    const bool pingPong = plain ("fx_delay_pingpong") > 0.5f;
    const double fL = delayHiddenSliders[0].getValue(), fR = delayHiddenSliders[1].getValue(),
                 fRpt = delayHiddenSliders[2].getValue(), cen = delayHiddenSliders[3].getValue();

    // Compared as numbers on every tick: formatting them into a text cost more than all the rest.
    std::vector<double> state { (double) sync, (double) syncR, (double) rpt, pingPong ? 1.0 : 0.0, fL, fR, fRpt, cen };
    if (state == delayStateShown && sync == tempoSyncShown[0])
        return;
    delayStateShown = std::move (state);
    tempoSyncShown[0] = sync;
    const bool synced = sync > 0;
    if (synced)
        tempoSyncMemory[0] = sync;
    const bool swapped = fxKnobs[4].isVisible() == synced;

    fxKnobs[4].setVisible (! synced);
    delaySyncKnob.setVisible (synced);
    delaySyncRight.setVisible (synced);
    delayRepeat.setVisible (synced);
    delayRepeat.setEnabled (! pingPong);
    delaySyncButton.setToggleState (synced, juce::dontSendNotification);

    delaySyncRight.changeItemText (1, pingPong ? "R = L" : "R AUTO");
    delaySyncRight.setText (delaySyncRight.getItemText (syncR), juce::dontSendNotification);

    const bool repeatActs = synced && ! pingPong && rpt > 0, rightNote = synced && syncR > 0;
    const bool dL = std::abs (fL - 1.0) >= 0.0005, dR = std::abs (fR - 1.0) >= 0.0005;
    const bool dRpt = repeatActs && std::abs (fRpt - 1.0) >= 0.0005, dCen = repeatActs && cen >= 0.0005;

    const juce::String right = pingPong ? (rightNote ? "right " + noteName (syncR) + " after the left (second jump)"
                                                    : juce::String ("right as long as the left, after it (second jump)"))
                                        : (rightNote ? "right " + noteName (syncR)
                                                     : juce::String (synced ? "right channel 2/3 of it" : "right channel x 0.66"));
    const juce::String repeat = pingPong     ? juce::String ("; ping-pong: both repeat every left + right")
                                : repeatActs ? "; both repeat every " + noteName (rpt)
                                             : juce::String();

    setMarker (fxKnobs[4], dL || dR);
    setMarker (delaySyncKnob, dL);
    setMarker (delaySyncRight, synced && dR);
    setMarker (delayRepeat, dRpt || dCen);

    fxKnobs[4].setTitle ("Delay Time" + fineOffsetText (dL, "fine left", fL) + fineOffsetText (dR, "fine right", fR));
    delaySyncKnob.setTitle ("Delay Note value" + fineOffsetText (dL, "fine left", fL));
    delaySyncRight.setTitle ("Delay right note value" + fineOffsetText (dR, "fine right", fR));
    delayRepeat.setTitle ("Delay repeat note value" + fineOffsetText (dRpt, "fine repeat", fRpt)
                          + (dCen ? ", centre echo " + juce::String (100.0 * cen, 1) + " %" : juce::String()));

    const auto fine = delayFineSuffix (true, true, repeatActs) + delayCentreSuffix();
    const auto hint = " " + middleDot + " Shift: fine " + middleDot + " Double-click: reset " + middleDot
                      + " Right-click: menu, fine offsets";
    delaySyncKnob.setTooltip ("Delay time as a note value at the host tempo (dotted ., triplet T); " + right + repeat + fine + hint);
    fxKnobs[4].setTooltip ("Delay time (free); " + right + repeat + fine + hint);
    delaySyncButton.setTooltip (synced ? "Delay follows the host tempo (" + noteName (sync) + "; " + right + "). Click for a free time."
                                       : juce::String ("Sync the delay to the host tempo (note values)"));
    delayPingPong.setTooltip (pingPong ? "Ping-pong: the echoes jump left - right - left (feedback = level per jump; no feedback, no "
                                         "right echo). Click for separate channels."
                                       : "Ping-pong: echoes of the mono sum jump between left and right");
    delaySyncRight.setTooltip ((pingPong ? juce::String ("Right channel note value (second jump). Same as left: as long as the left time.")
                                         : juce::String ("Right channel note value. Auto: two thirds of the left time."))
                               + delayFineSuffix (false, true, false));
    delayRepeat.setTooltip (pingPong ? juce::String ("Repeat time: no effect in ping-pong (it repeats every left + right).")
                                     : "Repeat time of both channels (feedback loop). Auto: each channel repeats its own time. "
                                       "Right-click TIME for the centre echo."
                                           + delayFineSuffix (false, false, repeatActs) + delayCentreSuffix());
    // Markers, texts and visibility repaint their own controls; the window draws only the time
    // knobs' captions, which change when the other knob of the pair shows.
    if (swapped)
        repaintLabelChanges();
}
