#include "import/SafeJson.h"

#include "library/Utf8Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace PresetImport
{
namespace
{
    constexpr std::size_t longestIntegerRun = 18; // 10^18 - 1 still fits a signed 64-bit value
    constexpr std::size_t longestExponentRun = 6; // far below what a 32-bit exponent holds

    bool isDigit (char c) { return c >= '0' && c <= '9'; }
    bool isNumberChar (char c) { return isDigit (c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }

    std::size_t digitRun (const std::string& s, std::size_t from)
    {
        auto end = from;
        while (end < s.size() && isDigit (s[end]))
            ++end;
        return end - from;
    }

    double parseNumberText (const char* first, const char* last)
    {
        double v = 0.0;
        const auto r = std::from_chars (first, last, v);
        if (r.ec == std::errc::result_out_of_range)
            return (first < last && *first == '-') ? -HUGE_VAL : HUGE_VAL;
        return r.ec == std::errc() ? v : 0.0;
    }

    bool needsRewrite (const std::string& literal)
    {
        if (digitRun (literal, 0) > longestIntegerRun)
            return true;
        const auto e = literal.find_first_of ("eE");
        if (e == std::string::npos)
            return false;
        auto digits = e + 1;
        if (digits < literal.size() && (literal[digits] == '+' || literal[digits] == '-'))
            ++digits;
        return digitRun (literal, digits) > longestExponentRun;
    }

    // Whether white space and then a digit follow a sign at `from`, as in a number.
    bool minusStartsNumber (const std::string& s, std::size_t from)
    {
        while (from < s.size() && (s[from] == ' ' || s[from] == '\t' || s[from] == '\n' || s[from] == '\r'))
            ++from;
        return from < s.size() && isDigit (s[from]);
    }

    std::string exponentForm (const std::string& literal)
    {
        const double v = parseNumberText (literal.data(), literal.data() + literal.size());
        if (! std::isfinite (v))
            return "1e999"; // the parser reads this as infinity
        char buffer[40];
        std::snprintf (buffer, sizeof buffer, "%.17e", v);
        return buffer;
    }

    // The code unit of a "\uXXXX" escape at `at`, or -1 when there is none.
    long escapedUnit (const std::string& s, std::size_t at)
    {
        if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u')
            return -1;
        long unit = 0;
        for (std::size_t k = at + 2; k < at + 6; ++k)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue ((unsigned char) s[k]);
            if (digit < 0)
                return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    }

    // The parser writes each "\u" escape as a character of its own, so an escaped surrogate pair
    // (an emoji as "\ud83c\udf0a") would become two surrogates, which no UTF-8 text may hold. A pair
    // at `at` is put in as its character, a half without its partner as U+FFFD. Returns how many
    // bytes of the text the replacement stands for; 0 when no surrogate is escaped there.
    std::size_t surrogateEscape (const std::string& s, std::size_t at, std::string& replacement)
    {
        const long first = escapedUnit (s, at);
        if (first < 0xd800 || first > 0xdfff)
            return 0;
        replacement.clear();
        if (const long second = first < 0xdc00 ? escapedUnit (s, at + 6) : -1; second >= 0xdc00 && second <= 0xdfff)
        {
            Utf8Text::append (replacement, (std::uint32_t) (0x10000 + ((first - 0xd800) << 10) + (second - 0xdc00)));
            return 12;
        }
        Utf8Text::append (replacement, 0xfffd);
        return 6;
    }

    // One pass over the UTF-8 text, skipping quoted strings as the parser reads them. Fails when the
    // nesting goes deeper or the members are more than allowed; otherwise `out` is the text to parse.
    juce::Result prepare (const std::string& in, int maxDepth, int maxMembers, std::string& out)
    {
        int depth = 0, members = 0;
        std::size_t copiedUpTo = 0;
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            const char c = in[i];
            if (c == '"' || c == '\'')
            {
                for (++i; i < in.size() && in[i] != c; ++i)
                {
                    if (in[i] != '\\')
                        continue;
                    std::string character;
                    if (const auto length = surrogateEscape (in, i, character); length > 0)
                    {
                        out.append (in, copiedUpTo, i - copiedUpTo);
                        out.append (character);
                        copiedUpTo = i + length;
                        i += length - 1;
                    }
                    else
                        ++i;
                }
            }
            else if (c == '{' || c == '[')
            {
                if (++depth > maxDepth)
                    return juce::Result::fail (jsonTooDeep);
            }
            else if (c == ':')
            {
                if (++members > maxMembers)
                    return juce::Result::fail (jsonTooManyMembers);
            }
            else if (c == '}' || c == ']')
            {
                --depth;
            }
            else if (c == '-' && ! minusStartsNumber (in, i + 1))
            {
                // The parser would read the next character as a digit whatever it is (its value
                // runs on into the integer read), so a sign must lead to one.
                return juce::Result::fail ("Syntax error in number");
            }
            else if (isDigit (c))
            {
                auto end = i;
                while (end < in.size() && isNumberChar (in[end]))
                    ++end;
                const auto literal = in.substr (i, end - i);
                if (needsRewrite (literal))
                {
                    out.append (in, copiedUpTo, i - copiedUpTo);
                    out.append (exponentForm (literal));
                    copiedUpTo = end;
                }
                i = end - 1;
            }
        }
        out.append (in, copiedUpTo, std::string::npos);
        return juce::Result::ok();
    }
}

juce::Result parseUntrustedJson (const juce::String& text, juce::var& result, int maxDepth, int maxMembers)
{
    result = juce::var();
    std::string prepared;
    if (const auto checked = prepare (text.toStdString(), maxDepth, maxMembers, prepared); checked.failed())
        return checked;
    return juce::JSON::parse (juce::String::fromUTF8 (prepared.data(), int (prepared.size())), result);
}

double leadingNumber (const juce::String& text)
{
    const auto s = text.trimStart().toStdString();
    std::size_t start = 0;
    bool negative = false;
    if (start < s.size() && (s[start] == '+' || s[start] == '-'))
        negative = s[start++] == '-';
    if (start < s.size() && (s[start] == '+' || s[start] == '-'))
        return 0.0;
    const auto v = parseNumberText (s.data() + start, s.data() + s.size());
    return negative ? -v : v;
}

double jsonNumber (const juce::var& value)
{
    if (value.isString())
        return leadingNumber (value.toString());
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return static_cast<double> (value);
    return 0.0;
}
}
