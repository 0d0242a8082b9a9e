#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Small UTF-8 helpers for text read from files: the framework asserts on malformed UTF-8, so
// bytes from outside are checked before they become a juce::String.
namespace Utf8Text
{
// True for a code point that UTF-8 can carry: 1..U+10FFFF without the surrogates.
bool isEncodable (int64_t codePoint) noexcept;

// Appends the UTF-8 form of an encodable code point (1 to 4 bytes).
void append (std::string& out, uint32_t codePoint);

// The text of bytes that should be UTF-8; each malformed byte becomes U+FFFD.
juce::String toString (const char* data, size_t size);
}
