#include "processor/ParameterLayout.h"

juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::create()
{
    return {};
}

const std::array<const char*, (size_t) ParameterLayout::numParams>& ParameterLayout::names()
{
    static const std::array<const char*, (size_t) numParams> table {};
    return table;
}
