#pragma once
#include <juce_core/juce_core.h>

namespace PresetImport
{
// JUCE's JSON parser recurses once per nesting level, reads integer and exponent digits into
// fixed-width integers without an overflow check, and finds each object member by a linear search
// (a document of a million members takes minutes). So untrusted text is checked and prepared
// first: nesting deeper than `maxDepth` fails with "nested too deeply", more than `maxMembers`
// object members with "too many members"; a number literal with more digits than those integers
// hold is handed to the parser as its nearest double in exponent form; a minus sign that no digit
// follows (the parser would take any character after it for a digit) fails as a syntax error; a
// surrogate pair written as two "\u" escapes is handed over as its character, and an escaped
// surrogate without its partner as U+FFFD, so the strings read are always valid UTF-8.
inline constexpr const char* jsonTooDeep = "nested too deeply";
inline constexpr const char* jsonTooManyMembers = "too many members";
juce::Result parseUntrustedJson (const juce::String& text, juce::var& result, int maxDepth = 256, int maxMembers = 100000);

// The number that a text begins with (after white space and an optional sign; "inf" and "nan" as
// such), read in the C locale, or 0 when it begins with none.
double leadingNumber (const juce::String& text);

// A value of a parsed document as a number: numbers as they are, true and false as 1 and 0, text
// as the number it begins with, anything else 0.
double jsonNumber (const juce::var& value);
}
