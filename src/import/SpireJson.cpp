/*
 * Turns the "parameters" object of a JSON preset text into a name-to-float map, with a message for
 * the user when a limit or a missing object stops it. The output map stays untouched until parsing
 * and lookup have both succeeded.
 */
#include "import/SpireJson.h"

#include "import/SafeJson.h"

#include <cmath>
#include <limits>

namespace PresetImport
{
namespace
{
    // Out-of-range doubles become infinities instead of undefined conversions.
    float toFloat (double v)
    {
        constexpr double most = std::numeric_limits<float>::max();
        if (v > most)
            return std::numeric_limits<float>::infinity();
        if (v < -most)
            return -std::numeric_limits<float>::infinity();
        // NaN fails both comparisons and passes through here; spV later replaces it, like the
        // infinities, with a default.
        return static_cast<float> (v);
    }
}

bool readSpireJson (const juce::String& text, SpireValues& values, juce::String& error)
{
    // A preset has 722 values; far more members can only be damage or an attack.
    constexpr int mostMembers = 20000;
    juce::var root;
    const auto parsed = parseUntrustedJson (text, root, 256, mostMembers);
    // The two limit failures are told apart by message before the general test, which would
    // otherwise report them as missing parameters.
    if (parsed.failed() && parsed.getErrorMessage() == jsonTooDeep)
    {
        error = "Spire JSON nested too deeply";
        return false;
    }
    if (parsed.failed() && parsed.getErrorMessage() == jsonTooManyMembers)
    {
        error = "Spire JSON with too many values";
        return false;
    }
    auto* object = root.getDynamicObject();
    auto* parameters = object != nullptr ? object->getProperty ("parameters").getDynamicObject() : nullptr;
    if (parsed.failed() || parameters == nullptr)
    {
        error = "Spire JSON without parameters";
        return false;
    }
    values.clear();
    for (const auto& member : parameters->getProperties())
        values[member.name.toString().toStdString()] = toFloat (jsonNumber (member.value));
    return true;
}
}
