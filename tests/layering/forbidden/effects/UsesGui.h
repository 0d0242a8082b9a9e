#pragma once
// A fixture for the include check: the sound must not reach into JUCE's window modules.
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_dsp/juce_dsp.h>
