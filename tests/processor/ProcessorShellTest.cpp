#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, AnswersTheHostAsAnInstrument)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    EXPECT_EQ (p->getName(), "Tonewarden Pro");
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_EQ (p->getTotalNumInputChannels(), 0);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    EXPECT_DOUBLE_EQ (p->getTailLengthSeconds(), 2.0);
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_TRUE (p->hasEditor());
}
