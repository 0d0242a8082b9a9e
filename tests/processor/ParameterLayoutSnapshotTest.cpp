// The host-visible parameter layout, captured whole in tests/processor/data/parameter-layout.txt:
// every parameter's id, name (long and short), order, kind, range with its mapping at a few points,
// default, step count, label, category, flags, value texts and typed-text round trips, version hint
// and group. A host keys automation, saved projects and its generic editor on these, so any change
// shows up here as a diff. When a change to the layout is intended, rewrite the file with
//     TW_WRITE_PARAMETER_LAYOUT=1 build/tests/tw_processor_tests --gtest_filter='ParameterLayoutSnapshot*'
// and review the diff before committing it.
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
juce::String number (double v)
{
    char text[40];
    std::snprintf (text, sizeof (text), "%.9g", v);
    return text;
}

juce::String kindOf (const juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<const juce::AudioParameterChoice*> (p) != nullptr)
        return "choice";
    if (dynamic_cast<const juce::AudioParameterBool*> (p) != nullptr)
        return "bool";
    if (dynamic_cast<const juce::AudioParameterInt*> (p) != nullptr)
        return "int";
    if (dynamic_cast<const juce::AudioParameterFloat*> (p) != nullptr)
        return "float";
    return "other";
}

juce::String groupsOf (const juce::AudioProcessorParameterGroup& tree, juce::AudioProcessorParameter* p)
{
    juce::StringArray names;
    for (const auto* g : tree.getGroupsForParameter (p))
        names.add (g->getID() + ":" + g->getName());
    return names.isEmpty() ? juce::String ("-") : names.joinIntoString ("/");
}

// One parameter as a block of lines, each "key: value".
juce::StringArray describe (int index, juce::RangedAudioParameter& p, const juce::AudioProcessorParameterGroup& tree)
{
    juce::StringArray lines;
    const auto add = [&lines] (const juce::String& key, const juce::String& value) { lines.add (key + ": " + value); };

    add ("parameter " + juce::String (index), p.paramID);
    add ("  name", p.getName (1024));
    add ("  short name (8)", p.getName (8));
    add ("  kind", kindOf (&p));
    add ("  version hint", juce::String (p.getVersionHint()));
    add ("  group", groupsOf (tree, &p));
    add ("  label", p.getLabel());
    add ("  category", juce::String ((int) p.getCategory()));
    add ("  automatable, meta, orientation inverted, discrete, boolean",
         juce::String ((int) p.isAutomatable()) + " " + juce::String ((int) p.isMetaParameter()) + " "
             + juce::String ((int) p.isOrientationInverted()) + " " + juce::String ((int) p.isDiscrete()) + " "
             + juce::String ((int) p.isBoolean()));
    add ("  steps", juce::String (p.getNumSteps()));

    const auto& range = p.getNormalisableRange();
    add ("  range", number (range.start) + " .. " + number (range.end) + ", interval " + number (range.interval)
                        + ", skew " + number (range.skew) + (range.symmetricSkew ? ", symmetric" : ""));
    add ("  default", number (p.getDefaultValue()) + " = " + number (p.convertFrom0to1 (p.getDefaultValue()))
                          + " \"" + p.getText (p.getDefaultValue(), 1024) + "\"");

    if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (&p))
        add ("  choices", c->choices.joinIntoString ("|"));

    // The mapping and the texts at eleven points, and each text typed back in.
    for (int k = 0; k <= 10; ++k)
    {
        const float norm = (float) k / 10.0f;
        const float plain = p.convertFrom0to1 (norm);
        const auto text = p.getText (norm, 1024);
        add ("  at " + number (k / 10.0), number (plain) + " -> " + number (p.convertTo0to1 (plain)) + " \"" + text
                                          + "\" (4: \"" + p.getText (norm, 4) + "\") typed -> "
                                          + number (p.getValueForText (text)));
    }
    return lines;
}

juce::String currentLayout()
{
    CorvelleAudioProcessor proc;
    const auto& tree = proc.getParameterTree();
    juce::StringArray lines;
    lines.add ("parameters: " + juce::String (proc.getParameters().size()));
    int index = 0;
    for (auto* raw : proc.getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (raw);
        if (p == nullptr)
        {
            lines.add ("parameter " + juce::String (index++) + ": not a ranged parameter");
            continue;
        }
        lines.addArray (describe (index++, *p, tree));
    }
    return lines.joinIntoString ("\n") + "\n";
}

juce::File fixtureFile()
{
    return juce::File (TW_SOURCE_DIR).getChildFile ("tests/processor/data/parameter-layout.txt");
}
} // namespace

TEST (ParameterLayoutSnapshot, HostSeesExactlyTheRecordedLayout)
{
    const auto now = currentLayout();
    const auto file = fixtureFile();

    if (std::getenv ("TW_WRITE_PARAMETER_LAYOUT") != nullptr)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (now, false, false, "\n"));
        GTEST_SKIP() << "wrote " << file.getFullPathName();
    }

    ASSERT_TRUE (file.existsAsFile()) << "missing " << file.getFullPathName();
    const auto recorded = juce::StringArray::fromLines (file.loadFileAsString());
    const auto current = juce::StringArray::fromLines (now);

    // Report the first few differing lines with the parameter they belong to.
    int reported = 0;
    juce::String parameter;
    for (int i = 0; i < juce::jmax (recorded.size(), current.size()) && reported < 10; ++i)
    {
        if (current[i].startsWith ("parameter "))
            parameter = current[i];
        if (recorded[i] != current[i])
        {
            ADD_FAILURE() << "line " << (i + 1) << " (" << parameter << ")\n  recorded: " << recorded[i]
                          << "\n  now:      " << current[i];
            ++reported;
        }
    }
}
