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

// The text as a name or note that any file name and any XML 1.0 document can carry: each malformed
// UTF-8 byte (a string built from bytes that were not checked) and the non-characters U+FFFE and
// U+FFFF become U+FFFD, and every control character (tab and line breaks too: a name is one line)
// becomes a space. Text that needs none of this comes back as it is.
juce::String printable (const juce::String& text);
}
