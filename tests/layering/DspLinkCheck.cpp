// Linked with every object of the sound library (whole archive) and JUCE's DSP modules alone: if
// an engine or effects file needed the window, the host or the processor, this would not link.
#include "engine/WaveNames.h"

int main()
{
    return Corvelle::waveNames().size() == 8 ? 0 : 1;
}
