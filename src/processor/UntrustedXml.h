#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace Corvelle
{
// Documents from outside (host states, preset files, the instance defaults) are checked before
// JUCE's parser sees them: it recurses once per nesting level, reads past the end of invalid
// UTF-8 and expands a document type's entities. A state or preset is a few kilobytes, two levels
// deep and has no document type, so the limits below refuse only what no real file looks like.
struct XmlLimits
{
    static constexpr size_t maxBytes = 1u << 20;
    static constexpr int maxDepth = 32;
    static constexpr int maxElements = 8192;
};

// The same limits as values, for a document whose real size can be larger (a long favourites list).
struct XmlBounds
{
    size_t maxBytes = XmlLimits::maxBytes;
    int maxDepth = XmlLimits::maxDepth;
    int maxElements = XmlLimits::maxElements;
};

// JUCE's number reader gathers an exponent in an int without a bound ("1e99999999999" overflows).
// A text that reads as a number with an exponent of more than six significant digits comes back
// with 999999 in its place: the same infinity or zero, in a form the reader takes safely. Any
// other text comes back as it is.
juce::String withBoundedExponent (const juce::String& value);

// Length of the UTF-8 sequence at p (1..4, at most `left` bytes), or 0 when it is not a complete,
// shortest-form code point.
size_t utf8SequenceLength (const unsigned char* p, size_t left) noexcept;

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8 (const char* data, size_t size) noexcept;

// True when every character reference ("&#65;", "&#x41;") is complete and names a code point
// other than zero, a surrogate or one past U+10FFFF.
bool characterReferencesValid (const char* data, size_t size) noexcept;

// True when the markup nests at most maxDepth elements deep, holds at most maxElements elements,
// ends every comment, section and tag it opens, and declares no document type or entities.
bool xmlShapeWithinLimits (const char* data, size_t size, const XmlBounds& bounds = {}) noexcept;

// The document's root element, or null when the text is refused by the checks above or does not
// parse. The text ends at its first zero byte.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* data, size_t size, const XmlBounds& bounds = {});

// The same for a file: refused without reading it when it is larger than maxBytes.
std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file, const XmlBounds& bounds = {});
} // namespace Corvelle
