#include "editor/ControlTitle.h"

juce::String controlTitle (const juce::String& section, const juce::String& label)
{
    juce::StringArray words;
    if (section.isNotEmpty())
        words.addTokens (section, " ", {});  // two blanks in a row keep an empty word between them

    for (auto& word : words)
    {
        if (word == "LFO" || word == "OSC" || word == "A/B" || word == "/" || word.containsOnly ("0123456789"))
            continue;
        word = juce::String::charToString (word[0]) + word.substring (1).toLowerCase();
    }
    return words.joinIntoString (" ") + " " + label;
}
