#pragma once
// A fixture for the include check: the sound must not reach into the processor.
#include "processor/PluginProcessor.h"
#include "engine/Envelope.h"
