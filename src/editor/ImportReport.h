#pragma once

// The texts that close a preset import: the report in the message window and the status line.
#include "processor/PluginProcessor.h"

juce::String importReportText (const CorvelleAudioProcessor::ImportSummary& summary, bool cancelled);
juce::String importStatusText (const CorvelleAudioProcessor::ImportSummary& summary);
