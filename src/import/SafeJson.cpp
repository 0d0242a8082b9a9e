#include "import/SafeJson.h"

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
                    if (in[i] == '\\')
                        ++i;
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
