#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace PresetImport
{
// One Spire preset as name -> stored value. Values are kept exactly as the file holds them
// (not clamped, possibly not finite); the translator decides what is usable.
using SpireValues = std::map<std::string, float>;

namespace SpireFormat
{
    constexpr std::size_t recordSize = 3165;
    constexpr std::size_t nameSize = 24;
    constexpr std::size_t valuesOffset = 277;
    constexpr std::size_t valueCount = 722;

    // The 722 parameter names in the order in which a binary record stores their values.
    const std::vector<std::string>& parameterOrder();
}
}
