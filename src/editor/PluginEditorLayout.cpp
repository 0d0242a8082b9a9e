// Placement of every control in design units (1400 wide; 766 high, 928 with the keyboard),
// scaled by s = width / 1400. r(v) is s·v rounded to the nearest integer, halves to even.
#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns the fixed design coordinates into pixel bounds for the window's controls. resized()
// derives the scale from the width and hands it to the layout methods; layoutTopBar() fills
// sectionAreas, from which the upper, lower and effects layouts then work, so it has to run first.
// Offsets and sizes are rounded one by one and added as integers to a section's corner. With the
// keyboard hidden, its strip gets empty areas and resized() hides its controls. The pass ends by
// settling the sync knobs, recording the live layer and repainting.
struct Scaler
{
    float s;

    int operator() (float v) const { return juce::roundToInt (s * v); }
    // Position and size are rounded separately, so a right edge can differ from the rounded sum:
    // at scale 0.5, x = 1 and w = 1 both give 0, while r(2) gives 1.
    juce::Rectangle<int> operator() (float x, float y, float w, float h) const
    {
        return { (*this) (x), (*this) (y), (*this) (w), (*this) (h) };
    }
};

// A square knob of the given rounded size centred on cx.
juce::Rectangle<int> centredKnob (int cx, int y, int size)
{
    // Integer halving puts the odd pixel on the right: a size of 43 reaches 21 pixels left of cx
    // and 22 right.
    return { cx - size / 2, y, size, size };
}
} // namespace

void CorvelleAudioProcessorEditor::resized()
{
    // The width alone sets the scale, so 700 pixels give 0.5; the height is not consulted.
    scaleFactor = (float) getWidth() / (float) designWidth;
    chromeImage = {};
    const Scaler r { scaleFactor };

    layoutTopBar (r.s);
    layoutUpperSections (r.s);
    layoutLowerSections (r.s);
    layoutEffects (r.s);
    layoutKeyboardStrip (r.s);

    statusBar->scale = r.s;
    // The two positions differ by 162 units, the same as the two window heights (928 - 766), so
    // the bar keeps its distance from the bottom edge.
    statusBar->setBounds (keyboardVisible ? r (14, 899, 1352, 22) : r (14, 737, 1352, 22));

    processor.setWindowState ((double) scaleFactor, keyboardVisible);
    layoutBrowser();

    // layoutKeyboardStrip() leaves these controls at their previous bounds when the strip is
    // hidden, so they must be made invisible here. The casts give the braced list a single element
    // type, which the loop needs.
    for (auto* c : { static_cast<juce::Component*> (keyboard.get()), static_cast<juce::Component*> (&pitchWheel),
                     static_cast<juce::Component*> (&modWheel), static_cast<juce::Component*> (&octaveUpButton),
                     static_cast<juce::Component*> (&octaveDownButton) })
        c->setVisible (keyboardVisible);
    for (auto& knob : macroKnobs)
        knob.setVisible (keyboardVisible);
    for (auto* c : { static_cast<juce::Component*> (&arpOn), static_cast<juce::Component*> (&holdOn),
                     static_cast<juce::Component*> (&arpSync), static_cast<juce::Component*> (&arpSwing),
                     static_cast<juce::Component*> (&arpRate), static_cast<juce::Component*> (&arpMode),
                     static_cast<juce::Component*> (&arpOctaves), static_cast<juce::Component*> (&chordOn),
                     static_cast<juce::Component*> (&chordType) })
        c->setVisible (keyboardVisible);

    // The freshly placed pairs of rate and note-value knobs: show the right one of each.
    lfoSyncShown = { -1, -1 };
    // Reset before updateLfoSyncUi() and after placement: the two knobs of a pair have identical
    // bounds, so one would cover the other if both were visible.
    tempoSyncShown = { -1, -1 };
    updateLfoSyncUi();
    // A new layout moves everything: the live layer is recorded for it before the whole window
    // repaints, the panels' elements too while the browser covers them: drawn for the old size,
    // they would stand outside its new bounds.
    refreshLiveLayer (chromeScale, true);
    repaint();
}

void CorvelleAudioProcessorEditor::placeKeyboardRange()
{
    // Octave 0 starts at note 12 and octave 4 at note 60; the limits keep the start between 0 and
    // 120.
    const int lowest = juce::jlimit (0, 120, 12 * keyboardOctave + 12);
    // The range spans 60 semitones above the start but stops at MIDI note 127: a start of 60 ends
    // at 120, a start of 72 at 127. It is set before the lowest visible key, which the keyboard
    // confines to its available range.
    keyboard->setAvailableRange (lowest, juce::jmin (lowest, 67) + 60);
    keyboard->setLowestVisibleKey (lowest);
}

void CorvelleAudioProcessorEditor::layoutTopBar (float s)
{
    const Scaler r { s };
    topBarArea = r (14, 10, 1372, 46);
    logoArea = r (28, 10, 420, 46);
    bpmArea = r (1188, 18, 92, 30);
    qualityButton->scale = s;
    qualityButton->setBounds (r (400, 18, 104, 30));
    prevButton.setBounds (r (516, 18, 30, 30));
    presetButton.setBounds (r (552, 18, 296, 30));
    presetButton.getProperties().set ("reserveRight", r (30));
    // These coordinates are relative to the preset button's corner, so presetButton must already
    // have its bounds. At scale 1 the result is x = 264, y = 2 inside a button 296 wide.
    favouriteButton.setBounds (r (816) - presetButton.getX(), r (20) - presetButton.getY(), r (28), r (26));
    nextButton.setBounds (r (854, 18, 30, 30));
    slotAButton.setBounds (r (900, 18, 30, 30));
    slotBButton.setBounds (r (932, 18, 30, 30));
    copyButton.setBounds (r (968, 18, 48, 30));
    undoButton.setBounds (r (1032, 18, 34, 30));
    redoButton.setBounds (r (1070, 18, 34, 30));
    menuButton.setBounds (r (1290, 18, 86, 30));

    // The row order is a contract: the other layout methods pick their section by fixed index,
    // from 0 for the oscillators to 9 for the effects. Neighbours are 10 units apart, for example
    // 14 + 560 + 10 = 584.
    const float sections[10][4] = { { 14, 66, 560, 250 },  { 584, 66, 432, 250 },  { 1026, 66, 360, 250 },
                                    { 14, 326, 264, 214 }, { 288, 326, 278, 214 }, { 576, 326, 278, 214 },
                                    { 864, 326, 300, 214 }, { 1174, 326, 212, 214 }, { 14, 550, 470, 176 },
                                    { 494, 550, 892, 176 } };
    // The loop runs over sectionAreas, so that array must not have more entries than the table has
    // rows.
    for (size_t i = 0; i < sectionAreas.size(); ++i)
        sectionAreas[i] = r (sections[i][0], sections[i][1], sections[i][2], sections[i][3]);
}

void CorvelleAudioProcessorEditor::layoutUpperSections (float s)
{
    const Scaler r { s };

    const auto o = sectionAreas[0];
    subWave.setBounds (o.getX() + o.getWidth() - r (118), o.getY() + r (6), r (106), r (20));
    for (size_t i = 0; i < 4; ++i)
    {
        // Four wells in a two by two grid: odd indices go to the right column, 2 and 3 to the
        // lower row. The steps of 273 and 105 are the well size plus gaps of 10 and 8.
        const juce::Rectangle<int> c (o.getX() + r (12) + (i % 2 == 1 ? r (273) : 0), o.getY() + r (36) + (i >= 2 ? r (105) : 0),
                                      r (263), r (97));
        oscWellAreas[i] = c;
        oscUnison[i].setBounds (c.getX() + r (42), c.getY() + r (9), r (44), r (18));
        oscWave[i].setBounds (c.getX() + r (142), c.getY() + r (7), r (111), r (22));
        oscScreenAreas[i] = { c.getX() + r (90), c.getY() + r (7), r (48), r (22) };
        juce::Slider* knobs[] = { &oscTune[i], &oscFine[i], &oscShape[i] };
        const float f[] = { 0.2f, 0.5f, 0.8f };
        for (size_t k = 0; k < 3; ++k)
            knobs[k]->setBounds (centredKnob (c.getX() + juce::roundToInt ((float) c.getWidth() * f[k]), c.getY() + r (37), r (42)));
    }

    const auto q = sectionAreas[1];
    scopeScreenArea = { q.getX() + r (12), q.getY() + r (36), r (408), r (104) };
    seqOn.setBounds (q.getX() + r (12), q.getY() + r (150), r (62), r (20));
    seqRate.setBounds (q.getX() + r (196), q.getY() + r (146), r (28), r (28));
    // The note-value knob takes the rate knob's place exactly; the same is done for the LFO and
    // delay pairs.
    seqSyncKnob.setBounds (seqRate.getBounds());
    seqMode.setBounds (q.getX() + r (330), q.getY() + r (150), r (90), r (20));
    seqSyncButton.setBounds (q.getX() + q.getWidth() - r (70), q.getY() + r (7), r (58), r (18));
    stepRowArea = { q.getX() + r (12), q.getY() + r (180), r (408), r (58) };
    const float wf = (float) stepRowArea.getWidth() * 0.0625f;
    for (size_t i = 0; i < seqSteps.size(); ++i)
    {
        const int x0 = juce::roundToInt ((float) i * wf), x1 = juce::roundToInt ((float) (i + 1) * wf);
        // Both edges are rounded from the exact position and the width is their difference, so
        // neighbouring steps meet without gaps or overlaps. At scale 1 a step is 25.5 wide: the
        // first covers 0 to 26, the second 26 to 51.
        seqSteps[i].setBounds (stepRowArea.getX() + x0, stepRowArea.getY(), x1 - x0, stepRowArea.getHeight());
    }

    const auto f = sectionAreas[2];
    filterType.setBounds (f.getX() + f.getWidth() - r (202), f.getY() + r (6), r (100), r (20));
    filterMode.setBounds (f.getX() + f.getWidth() - r (96), f.getY() + r (6), r (84), r (20));
    filterScreenArea = { f.getX() + r (12), f.getY() + r (36), r (336), r (104) };
    for (size_t k = 0; k < filterKnobs.size(); ++k)
    {
        // Centres of six equal columns, at 1/12, 3/12 and so on. At scale 1 the inner width is
        // 336, which puts them 28, 84 and 140 pixels from the margin.
        const float fraction = (float) (2 * k + 1) / 12.0f;
        const int cx = f.getX() + r (12) + juce::roundToInt ((float) (f.getWidth() - r (24)) * fraction);
        filterKnobs[k].setBounds (centredKnob (cx, f.getY() + r (150), r (46)));
    }
    // The badge hangs centred below the fourth filter knob, so this has to follow the loop that
    // places the knobs.
    const auto env = filterKnobs[3].getBounds();
    legacyBadge.setBounds (env.getX() + env.getWidth() / 2 - r (17), env.getBottom() + r (17), r (34), r (15));
}

void CorvelleAudioProcessorEditor::layoutLowerSections (float s)
{
    const Scaler r { s };

    const auto m = sectionAreas[3];
    for (size_t i = 0; i < mixerFaders.size(); ++i)
    {
        // Six equal columns between the side margins, each fader in the middle of its own: at
        // scale 1 the columns are 40 wide and the first centre is at 20.
        const int cx = m.getX() + r (12) + juce::roundToInt ((float) (m.getWidth() - r (24)) / 6.0f * ((float) i + 0.5f));
        mixerFaders[i].setBounds (cx - r (15), m.getY() + r (38), r (30), r (152));
    }

    for (size_t e = 0; e < 2; ++e)
    {
        // One pass serves both envelopes: section 4 with the amp controls, then section 5 with the
        // filter controls.
        const auto a = sectionAreas[4 + e];
        (e == 0 ? ampEnvScreenArea : filterEnvScreenArea) = { a.getX() + r (12), a.getY() + r (36), r (254), r (84) };
        auto& knobs = e == 0 ? ampEnvKnobs : filterEnvKnobs;
        for (size_t i = 0; i < knobs.size(); ++i)
        {
            const int cx = a.getX() + r (12) + juce::roundToInt ((float) (a.getWidth() - r (24)) * (0.1f + 0.2f * (float) i));
            knobs[i].setBounds (centredKnob (cx, a.getY() + r (132), r (42)));
        }
    }

    const auto l = sectionAreas[6];
    for (size_t j = 0; j < 2; ++j)
    {
        const juce::Rectangle<int> c (l.getX() + (j == 0 ? r (12) : r (155)), l.getY() + r (36), r (133), r (166));
        lfoColumnAreas[j] = c;
        lfoShape[j].setBounds (c.getX() + r (48), c.getY(), r (85), r (20));
        lfoScreenAreas[j] = { c.getX(), c.getY() + r (26), c.getWidth(), r (52) };
        // The rate sits at 0.27 of the column and the depth at 0.73, mirrored about its middle.
        // The sync button shares the rate's centre, hence half of 58 is subtracted for it and half
        // of 42 for the knob.
        const int cx = c.getX() + juce::roundToInt ((float) c.getWidth() * 0.27f);
        lfoRate[j].setBounds (cx - r (21), c.getY() + r (86), r (42), r (42));
        lfoSyncKnobs[j].setBounds (lfoRate[j].getBounds());
        lfoSyncButtons[j].setBounds (cx - r (29), c.getY() + r (148), r (58), r (18));
        lfoDepth[j].setBounds (c.getX() + juce::roundToInt ((float) c.getWidth() * 0.73f) - r (21), c.getY() + r (86), r (42), r (42));
    }

    const auto v = sectionAreas[7];
    juce::Slider* unison[] = { &unisonVoices, &unisonDetune, &unisonSpread };
    const float unisonFractions[] = { 1.0f / 6.0f, 0.5f, 5.0f / 6.0f };
    for (size_t i = 0; i < 3; ++i)
    {
        const int cx = v.getX() + r (12) + juce::roundToInt ((float) (v.getWidth() - r (24)) * unisonFractions[i]);
        unison[i]->setBounds (centredKnob (cx, v.getY() + r (38), r (38)));
    }
    unisonFree.setBounds (v.getX() + v.getWidth() - r (64), v.getY() + r (7), r (52), r (18));
    // Segments are 61 wide with a gap of 2, hence steps of 63. There are three offsets, so
    // voiceModeButtons must not hold more than three.
    const int segmentOffsets[] = { 0, r (63), r (126) };
    for (size_t i = 0; i < voiceModeButtons.size(); ++i)
        voiceModeButtons[i].setBounds (v.getX() + r (12) + segmentOffsets[i], v.getY() + r (102), r (61), r (20));
    glideTime.setBounds (v.getX() + r (22), v.getY() + r (138), r (40), r (40));
    masterGain.setBounds (v.getX() + r (86), v.getY() + r (132), r (54), r (54));
    meterArea = { v.getX() + v.getWidth() - r (34), v.getY() + r (132), r (8), r (58) };
    // The clickable area is larger than the meter: 11 units wider on either side, 6 above and 20
    // below, since the added 26 also covers the upward shift.
    meterButton.setBounds (meterArea.getX() - r (11), meterArea.getY() - r (6), meterArea.getWidth() + r (22),
                           meterArea.getHeight() + r (26));
    masterPanel->scale = s;
    masterPanel->setBounds (r (1092, 330, 246, 206));

    const auto mm = sectionAreas[8];
    for (size_t j = 0; j < 4; ++j)
    {
        // The row step is rounded once and multiplied, which keeps the rows evenly spaced: at
        // scale 0.9 the last row is 3 * 25 = 75 down, where r(84) would give 76.
        const int y = mm.getY() + r (56) + (int) j * r (28);
        modSource[j].setBounds (mm.getX() + r (14), y, r (172), r (22));
        modDestination[j].setBounds (mm.getX() + r (212), y, r (180), r (22));
        // The knob is 6 units taller than the boxes, so it starts 3 higher to share their centre
        // line.
        modAmount[j].setBounds (mm.getX() + r (400), y - r (3), r (28), r (28));
    }
}

void CorvelleAudioProcessorEditor::layoutEffects (float s)
{
    const Scaler r { s };
    const auto e = sectionAreas[9];
    fxClean.setBounds (e.getX() + e.getWidth() - r (74), e.getY() + r (7), r (62), r (18));

    // Groups CHORUS, DELAY, REVERB, COLOUR, OUTPUT and their knobs (indices into fxKnobs).
    const std::vector<std::vector<size_t>> groups { { 0, 1, 2 }, { 3, 4, 5 }, { 7, 8, 9 }, { 6, 10, 12 }, { 11, 13 } };
    // Width per knob: the section less four gaps of 8 and two margins of 12, shared by the 14
    // knobs listed above. At scale 1 that is 836 / 14, about 59.7. Adding a knob or group means
    // changing the 14 or the 4.
    const float d = (float) (e.getWidth() - 4 * r (8) - r (24)) / 14.0f;
    // Kept as a float across the groups, so that rounding one group's position does not shift
    // those after it.
    float x = (float) (e.getX() + r (12));
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const float count = (float) groups[g].size();
        fxGroupAreas[g] = { juce::roundToInt (x), e.getY() + r (36), juce::roundToInt (count * d), r (128) };
        for (size_t k = 0; k < groups[g].size(); ++k)
            fxKnobs[groups[g][k]].setBounds (juce::roundToInt (x + ((float) k + 0.5f) * d) - r (24), e.getY() + r (36) + r (34),
                                             r (48), r (48));
        x += count * d + (float) r (8);
    }
    delaySyncKnob.setBounds (fxKnobs[4].getBounds());

    const auto delay = fxGroupAreas[1];
    delaySyncButton.setBounds (delay.getX() + delay.getWidth() - r (64), delay.getY() + r (5), r (56), r (18));
    delayPingPong.setBounds (delaySyncButton.getX() - r (54), delay.getY() + r (5), r (50), r (18));
    // Two equal boxes after the 4 unit gap and both 8 unit margins. The right box is placed from
    // the right edge, so an odd pixel widens the gap: a group 179 wide gives 79 each and a gap of
    // 5.
    const int half = (delay.getWidth() - r (4) - r (16)) / 2;
    delaySyncRight.setBounds (delay.getX() + r (8), delay.getY() + r (102), half, r (18));
    delayRepeat.setBounds (delay.getX() + delay.getWidth() - half - r (8), delay.getY() + r (102), half, r (18));

    const auto reverb = fxGroupAreas[2];
    // The type box takes what the MOD button, the gap and the margins leave: 179 - 4 - 16 - 48 =
    // 111 at scale 1.
    reverbType.setBounds (reverb.getX() + r (8), reverb.getY() + r (102), reverb.getWidth() - r (4) - r (16) - r (48), r (18));
    reverbMod.setBounds (reverb.getX() + reverb.getWidth() - r (48) - r (8), reverb.getY() + r (102), r (48), r (18));
}

void CorvelleAudioProcessorEditor::layoutKeyboardStrip (float s)
{
    const Scaler r { s };
    if (! keyboardVisible)
    {
        // Emptying the areas keeps the strip's former rectangles from outliving a switch to the
        // hidden state.
        keyboardStripArea = {};
        keyboardWellAreas = {};
        return;
    }
    keyboardStripArea = r (14, 736, 1372, 152);
    keyboardWellAreas = { r (24, 746, 118, 132), r (150, 746, 746, 132), r (906, 746, 226, 132), r (1142, 746, 234, 132) };

    const auto k0 = keyboardWellAreas[0];
    pitchWheel.setBounds (k0.getX() + r (8), k0.getY() + r (8), r (24), r (100));
    modWheel.setBounds (k0.getX() + r (40), k0.getY() + r (8), r (24), r (100));
    octaveUpButton.setBounds (k0.getX() + r (78), k0.getY() + r (8), r (32), r (26));
    octaveDownButton.setBounds (k0.getX() + r (78), k0.getY() + r (82), r (32), r (26));
    // Stored unscaled, unlike reserveRight on the preset button.
    pitchWheel.getProperties().set ("labelW", 32);
    modWheel.getProperties().set ("labelW", 32);

    keyboard->setBounds (keyboardWellAreas[1].reduced (r (4)));
    // The key width is that of a white key; 29 of them make four octaves and the C above, so the
    // available range can extend past what is visible.
    const float keyWidth = (float) keyboard->getWidth() / 29.0f;
    if (std::abs (keyboard->getKeyWidth() - keyWidth) > 1.0e-4f)
        keyboard->setKeyWidth (keyWidth);
    // Comes after the bounds and key width, so the lowest visible key is set for the final
    // geometry.
    placeKeyboardRange();

    const auto k2 = keyboardWellAreas[2];
    const float macroFractions[] = { 0.125f, 0.375f, 0.625f, 0.875f };
    for (size_t i = 0; i < macroKnobs.size(); ++i)
    {
        const int cx = k2.getX() + r (12) + juce::roundToInt ((float) (k2.getWidth() - r (24)) * macroFractions[i]);
        macroKnobs[i].setBounds (centredKnob (cx, k2.getY() + r (40), r (44)));
        macroKnobs[i].getProperties().set ("labelW", 50);
    }

    const int a = keyboardWellAreas[3].getX() + r (11), b = keyboardWellAreas[3].getY();
    arpOn.setBounds (a, b + r (30), r (50), r (22));
    holdOn.setBounds (a + r (54), b + r (30), r (50), r (22));
    arpSync.setBounds (a + r (108), b + r (30), r (50), r (22));
    arpSwing.setBounds (a + r (162), b + r (30), r (50), r (22));
    arpRate.setBounds (a, b + r (60), r (62), r (22));
    arpMode.setBounds (a + r (66), b + r (60), r (92), r (22));
    // At 28 units the knob is taller than its 22 unit row, so it starts at 57 instead of 60 to
    // stay centred on it.
    arpOctaves.setBounds (a + r (164), b + r (57), r (28), r (28));
    chordOn.setBounds (a, b + r (92), r (62), r (22));
    chordType.setBounds (a + r (66), b + r (92), r (146), r (22));
}
