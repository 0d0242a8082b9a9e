/*
 * Turns the bytes of a preset file into a display name, a twelve-byte fingerprint and flag bits
 * without building an XML tree. PresetLibrary::parsePresetText drives it: it finds the root tag,
 * takes the name from it, lays the values of the parameter tags over the defaults and hands the
 * result to computeFeatures. The functions that need a tag's attributes or its end go through
 * TagReader, so they agree on where a tag closes. Names and values travel as views into the
 * caller's text, which must stay alive and unchanged while they are used; text is copied where it
 * is decoded or converted to a number.
 */
#include "library/PresetTextScan.h"

#include "library/PresetLibrary.h"
#include "library/Utf8Text.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <unordered_map>

namespace PresetTextScan
{
ParamValues::ParamValues()
{
#define TW_PARAM_DEFAULT(name, def) def,
    // The defaults stand in the order of the parameter list and are read by Id, so the enum has to
    // follow the same order. A preset that leaves a parameter out is therefore rated with its
    // default.
    static const std::array<float, numIds> defaults { TW_FINGERPRINT_PARAMS (TW_PARAM_DEFAULT) };
#undef TW_PARAM_DEFAULT
    values = defaults;
}

int ParamValues::lookup (std::string_view id)
{
    // The keys are views of string literals made by the macro, which live as long as the program,
    // so the map can hold them without copies.
    static const std::unordered_map<std::string_view, int> ids = []
    {
        std::unordered_map<std::string_view, int> m;
#define TW_PARAM_NAME(name, def) m.emplace (#name, (int) name);
        TW_FINGERPRINT_PARAMS (TW_PARAM_NAME)
#undef TW_PARAM_NAME
        return m;
    }();
    const auto it = ids.find (id);
    return it == ids.end() ? -1 : it->second;
}

namespace
{
bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isQuote (char c) noexcept { return c == '"' || c == '\''; }

// A name (of the element or an attribute), or an unquoted value: up to a blank, '=', a quote, '/'
// or '>'.
size_t wordEnd (std::string_view text, size_t from) noexcept
{
    static constexpr auto ends = []
    {
        std::array<bool, 256> table {};
        for (const unsigned char c : std::string_view (" \t\n\r\"'=/>"))
            table[c] = true;
        return table;
    }();
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from becoming negative indexes.
    while (from < text.size() && ! ends[(unsigned char) text[from]])
        ++from;
    return from;
}
} // namespace

TagReader::TagReader (std::string_view tagText) : text (tagText)
{
    // Steps over the element name, so that "<PARAM id=" is not read as an attribute called PARAM;
    // text without a leading "<" is read as attributes from its first byte.
    if (! text.empty() && text[0] == '<')
        pos = wordEnd (text, 1);
}

// Hands out the next attribute that has a quoted value, or false once the tag is closed or the
// text runs out. Each pass moves pos forward or sets done, so the loop ends on malformed text too.
// The closing position is known only after this has returned false, so callers run it to the end
// before they ask for end().
bool TagReader::next (Attribute& out)
{
    const char* const data = text.data();
    const size_t size = text.size();
    const auto skipBlanks = [data, size] (size_t at)
    {
        while (at < size && isBlank (data[at]))
            ++at;
        return at;
    };
    while (! done)
    {
        while (pos < size && (isBlank (data[pos]) || data[pos] == '/'))
            ++pos;
        if (pos >= size || data[pos] == '>')
        {
            closedAt = pos < size ? pos : std::string_view::npos;
            done = true;
            break;
        }
        // A name (possibly none, before a stray '=' or quote), then '=' and its value when they follow.
        const size_t nameStart = pos;
        pos = wordEnd (text, pos);
        const std::string_view name (data + nameStart, pos - nameStart);
        size_t at = skipBlanks (pos);
        const bool hasEquals = at < size && data[at] == '=';
        if (hasEquals)
            at = skipBlanks (at + 1);
        // A quote opens a value after "=", or a stray quoted run where no name stands before it.
        // In 'a "x>y"' the name is passed first and the next pass skips the run whole, so the ">"
        // in it does not close the tag.
        const bool quoted = at < size && isQuote (data[at]) && (hasEquals || name.empty());
        if (! quoted)
        {
            if (hasEquals)
                pos = wordEnd (text, at);  // an unquoted value: no attribute, stepped over
            if (name.empty() && ! hasEquals)
                ++pos;  // nothing this reader knows: never stand still
            continue;
        }
        // Looks for the same kind of quote that opened the value, so an apostrophe inside double
        // quotes is plain text.
        const auto* close = static_cast<const char*> (std::memchr (data + at + 1, data[at], size - at - 1));
        if (close == nullptr)
        {
            done = true;  // the rest of the text is an open value: the tag has no end here
            break;
        }
        const size_t valueEnd = (size_t) (close - data);
        pos = valueEnd + 1;
        if (name.empty())
            continue;  // a quoted run that belongs to no name
        // True when no blank surrounds the "=": in '<PARAM id="x"' the name starts at 7 with
        // length 2 and the quote is at 10 = 7 + 2 + 1. With 'id = "x"' the quote is at 12, and the
        // lookups below pass over such an attribute.
        const bool tight = hasEquals && at == nameStart + name.size() + 1;
        out = { name, std::string_view (data + at + 1, valueEnd - at - 1), tight };
        return true;
    }
    return false;
}

// Gives the position of the closing ">" within the whole text, not within the tag, or npos when
// the tag stays open. For '<A b=">">' that is 8, since the ">" at 6 belongs to a value.
size_t startTagEnd (std::string_view text, size_t open)
{
    TagReader reader (text.substr (open));
    for (Attribute a; reader.next (a);)
    {
    }
    return reader.end() == std::string_view::npos ? std::string_view::npos : open + reader.end();
}

// The first match wins and the name is compared with its case. An absent attribute and an empty
// value both give an empty view, so callers cannot tell them apart.
std::string_view attributeValue (std::string_view tag, std::string_view attribute)
{
    TagReader reader (tag);
    for (Attribute a; reader.next (a);)
        if (a.tight && a.name == attribute)
            return a.value;
    return {};
}

juce::String attributeText (std::string_view tag, std::string_view attribute)
{
    const auto decoded = decodeName (attributeValue (tag, attribute));
    return Utf8Text::toString (decoded.data(), decoded.size());
}

bool readValue (std::string_view text, float& out)
{
    // The host may have set a locale with a decimal comma; preset files always use '.'.
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", (locale_t) 0);
    // strtod needs a terminating zero, which a view into the file does not have.
    const std::string s (text);
    const double d = cLocale != (locale_t) 0 ? strtod_l (s.c_str(), nullptr, cLocale) : std::strtod (s.c_str(), nullptr);
    const auto f = (float) d;
    // A number too large for float, such as 1e39, fails here and leaves out as it was, so no
    // infinity or NaN reaches the feature formulas.
    if (! std::isfinite (f))
        return false;
    out = f;
    return true;
}

namespace
{
// Takes the text between "&" and ";" and appends the character it stands for. On false nothing has
// been appended, which lets decodeName keep the text as written.
bool decodeReference (std::string_view ref, std::string& out)
{
    if (ref == "lt") { out += '<'; return true; }
    if (ref == "gt") { out += '>'; return true; }
    if (ref == "amp") { out += '&'; return true; }
    if (ref == "quot") { out += '"'; return true; }
    if (ref == "apos") { out += '\''; return true; }
    if (ref.empty() || ref[0] != '#')
        return false;

    int64_t cp = 0;
    if (ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X'))
    {
        // The framework's hex reading: every hex digit counts, anything else is skipped, 32 bits kept.
        uint32_t v = 0;
        for (size_t i = 2; i < ref.size(); ++i)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) ref[i]);
            if (digit >= 0)
                v = (v << 4) | (uint32_t) digit;
        }
        // For "#x41" the digits give 4, then 4 * 16 + 1 = 65, the letter A. The wider type keeps
        // values with the top bit set positive.
        cp = (int64_t) v;
    }
    else
    {
        // atoi's reading, without its overflow: leading blanks, a sign, then digits.
        size_t i = 1;
        // strchr also finds the terminating zero of its list, so a zero byte in the text has to be
        // excluded separately.
        while (i < ref.size() && std::strchr (" \t\n\v\f\r", ref[i]) != nullptr && ref[i] != 0)
            ++i;
        bool negative = false;
        if (i < ref.size() && (ref[i] == '+' || ref[i] == '-'))
            negative = ref[i++] == '-';
        // Stops as soon as cp has passed the last Unicode number; it is refused below anyway, and
        // further digits could overflow.
        for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && cp <= 0x10ffff; ++i)
            cp = cp * 10 + (ref[i] - '0');
        if (negative)
            cp = -cp;
    }
    // Zero, a surrogate or a number beyond Unicode has no UTF-8 form: the reference stays as written.
    if (! Utf8Text::isEncodable (cp))
        return false;
    Utf8Text::append (out, (uint32_t) cp);
    return true;
}
}

// Decodes in a single pass, so "&amp;lt;" becomes "&lt;" and is not decoded again. When a
// reference fails, just its "&" is copied and reading goes on right behind it: in "& &lt;" the
// first "&" stays and the second still becomes "<".
std::string decodeName (std::string_view raw)
{
    std::string out;
    out.reserve (raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] != '&')
        {
            out += raw[i];
            continue;
        }
        const size_t semi = raw.find (';', i + 1);
        if (semi != std::string_view::npos && decodeReference (raw.substr (i + 1, semi - i - 1), out))
            i = semi;
        else
            out += '&';
    }
    return out;
}

namespace
{
float clamp01 (float x) noexcept { return x < 0.0f ? 0.0f : std::min (x, 1.0f); }

uint8_t byteOf (float x) noexcept { return (uint8_t) juce::roundToInt (255.0f * clamp01 (x)); }

// Places a time on a logarithmic scale from 0 at tmin to 1 at tmax: with 0.001 and 5, a time of
// 0.0707 gives about 0.5. Shorter times return early, which also keeps zero and negative values
// away from the logarithm.
float timeScale (float t, float tmin, float tmax) noexcept
{
    if (t < tmin)
        return 0.0f;
    return std::log (std::min (t, tmax) / tmin) / std::log (tmax / tmin);
}

int roundValue (float v) noexcept { return juce::roundToInt (v); }

using P = ParamValues;

float filterBrightness (const P& p)
{
    // Full key tracking halves the cutoff. The limits keep the scaled value within 0 (20) and 1
    // (20000); 632 lies at about 0.5.
    const float c = juce::jlimit (20.0f, 20000.0f, p[P::filter_cutoff] * std::exp2 (-clamp01 (p[P::filter_keytrack])));
    const float cutoffNorm = std::log (c / 20.0f) / std::log (1000.0f);

    float peak = p.hasEnvSemis ? p[P::filter_cutoff] * std::exp2 (p[P::filter_env_semis] / 12.0f) : p[P::filter_cutoff];
    peak += 8000.0f * clamp01 (p[P::filter_env_amount]);
    const float fs = clamp01 (p[P::fenv_sustain]);
    // The envelope's reach in semitones, weighted by how long it holds: full at sustain 1, at most
    // half at sustain 0, depending on the decay. Cutoff 1000 with amount 0.125 and no semitone
    // offset peaks at 2000, which is 12 semitones. The two lower limits keep the logarithm's
    // argument positive and the divisor above zero.
    const float sweep = 12.0f * std::log2 (std::max (peak, 0.001f) / std::max (p[P::filter_cutoff], 20.0f))
                        * (fs + (1.0f - fs) * 0.5f * timeScale (p[P::fenv_decay], 0.005f, 5.0f));

    // An upward sweep covers up to 30 percent of the way to 1, a downward one up to 30 percent of
    // the way to 0, both full at 48 semitones. A sweep of 12 thus adds 0.075 of the remaining
    // distance, and the result stays within 0 and 1.
    float fb = sweep > 0.0f ? cutoffNorm + (1.0f - cutoffNorm) * 0.3f * std::min (sweep / 48.0f, 1.0f)
                            : cutoffNorm * (1.0f - 0.3f * std::min (-sweep / 48.0f, 1.0f));
    const int mode = roundValue (p[P::filter_mode]);
    if (mode == 2)
        fb = std::max (0.8f, fb);
    else if (mode == 1)
        fb = fb * 0.85f + 0.1f;
    return fb;
}

struct OscillatorMix
{
    float waveBrightness = 0.15f;
    float pitch = 0.5f;  // before the sub's lowering
};

// Averages brightness and tuning over the four oscillators, weighted by level; one oscillator
// tuned to 12 gives a pitch of 12 / 48 + 0.5 = 0.75. The index arithmetic requires the wave, level
// and tune Ids of the four oscillators to be consecutive.
OscillatorMix oscillatorMix (const P& p)
{
    static constexpr float waveBright[8] = { 0.90f, 0.75f, 0.35f, 0.08f, 1.0f, 0.70f, 0.62f, 0.50f };
    float total = 0.0f, bright = 0.0f, tuned = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        const int wave = juce::jlimit (0, 7, roundValue (p[(P::Id) (P::osc1_wave + k)]));
        const float level = std::max (p[(P::Id) (P::osc1_level + k)], 0.0f);
        total += level;
        bright += waveBright[wave] * level;
        tuned += level * p[(P::Id) (P::osc1_tune + k)];
    }
    OscillatorMix mix;
    // With practically no level there is nothing to average and the division could be by zero, so
    // the defaults of the struct stand.
    if (total > 0.01f)
    {
        mix.waveBrightness = 0.3f * bright / total;
        mix.pitch = tuned / total / 48.0f + 0.5f;
    }
    return mix;
}

// An LFO counts as tempo-synced movement when it is synced and audible, directly or through a slot.
bool syncedLfoAudible (const P& p, P::Id sync, P::Id depth, int source)
{
    if (roundValue (p[sync]) <= 0)
        return false;
    if (p[depth] > 0.01f)
        return true;
    // A slot counts by the size of its amount, whatever the sign. The source numbers are 1 and 2,
    // as computeFeatures passes them, and the slot Ids must be consecutive.
    for (int k = 0; k < 4; ++k)
        if (roundValue (p[(P::Id) (P::mod1_src + k)]) == source && std::abs (p[(P::Id) (P::mod1_amt + k)]) > 0.01f)
            return true;
    return false;
}
} // namespace

void computeFeatures (const P& p, std::array<uint8_t, 12>& fp, uint8_t& flags)
{
    const float wet = clamp01 (p[P::fx_wet]);
    const float chorus = clamp01 (p[P::fx_chorus]);
    const float fb = filterBrightness (p);
    const auto mix = oscillatorMix (p);
    const float hpf = p[P::hpf_cutoff];
    const float hpNorm = hpf > 20.5f ? std::log (std::min (hpf, 5000.0f) / 20.0f) / std::log (250.0f) : 0.0f;
    // The high-pass takes the sub away over one decade: full weight up to 20, about half at 63,
    // none from 200.
    const float sub = clamp01 (p[P::sub_level]) * (1.0f - clamp01 (std::log10 (std::max (hpf, 20.0f) / 20.0f)));
    const float voices = p[P::unison_voices];
    // One voice gives 0 and eight give 1. Fewer than one also gives 0, which keeps the square root
    // below from a negative argument.
    const float u = voices < 1.0f ? 0.0f : (std::min (voices, 8.0f) - 1.0f) / 7.0f;
    const float resNorm = clamp01 ((p[P::filter_res] - 0.1f) / 1.1f);
    const float sus = clamp01 (p[P::amp_sustain]);
    const float glide = p[P::glide_time];

    // These sums can leave the range 0 to 1; byteOf clamps them before it scales to 0 to 255.
    fp[0] = byteOf (fb * 0.62f + mix.waveBrightness + 0.12f * clamp01 (p[P::noise_level])
                    + 0.2f * wet * (p[P::fx_tone] - 0.5f) - 0.06f + 0.12f * hpNorm);
    fp[1] = byteOf (timeScale (p[P::amp_attack], 0.001f, 5.0f));
    const float R = timeScale (p[P::amp_release], 0.005f, 8.0f);
    const float D = timeScale (p[P::amp_decay], 0.005f, 5.0f);
    // Sustain decides which stage matters: at 1 the release alone moves the value between 0.45 and
    // 1, at 0 the decay counts three quarters and the release one quarter.
    fp[2] = byteOf (sus * (0.45f + 0.55f * R) + (1.0f - sus) * (0.75f * D + 0.25f * R));
    fp[3] = byteOf (sus);
    fp[4] = byteOf (resNorm);
    fp[5] = byteOf (std::min (p[P::unison_detune] / 0.02f + 0.3f, 1.0f) * clamp01 (p[P::unison_spread]) * 0.45f * std::sqrt (u)
                    + 0.35f * wet * chorus * 1.6f + 0.3f * wet * clamp01 (p[P::fx_width]));
    // Absolute amounts, so that slots of opposite sign add up instead of cancelling.
    const float mods = std::abs (p[P::mod1_amt]) + std::abs (p[P::mod2_amt]) + std::abs (p[P::mod3_amt]) + std::abs (p[P::mod4_amt]);
    fp[6] = byteOf ((p[P::arp_on] > 0.5f ? 0.35f : 0.0f)
                    + 0.45f * std::max (clamp01 (p[P::lfo_depth]), clamp01 (p[P::lfo2_depth]))
                    + 0.35f * std::min (mods, 1.0f) + (p[P::seq_on] > 0.5f ? 0.3f : 0.0f)
                    + (glide > 0.005f ? 0.1f : 0.0f) + 0.15f * wet * chorus);
    fp[7] = byteOf (wet * ((0.5f + 0.5f * clamp01 (p[P::fx_reverb_size])) * 1.1f * clamp01 (p[P::fx_reverb])
                           + (0.4f + 0.6f * clamp01 (p[P::fx_delay_feedback])) * 0.8f * clamp01 (p[P::fx_delay])));
    fp[8] = byteOf (0.55f * clamp01 ((p[P::filter_drive] - 1.0f) / 5.0f) + 0.55f * wet * clamp01 (p[P::fx_drive])
                    + 0.55f * wet * clamp01 (p[P::fx_fold]) + 0.15f * std::max (resNorm - 0.6f, 0.0f));
    fp[9] = byteOf (mix.pitch - 0.18f * sub);
    fp[10] = byteOf (clamp01 (p[P::noise_level]));
    fp[11] = byteOf (sub);

    const int mode = roundValue (p[P::voice_mode]);
    // Plain assignment clears what the caller passed in, so it has to come before the bits that
    // are added below.
    flags = (uint8_t) (mode == 1 ? 1 : mode == 2 ? 2 : 0);
    if (glide > 0.005f)
        flags |= 4;
    if (syncedLfoAudible (p, P::lfo_sync, P::lfo_depth, 1) || syncedLfoAudible (p, P::lfo2_sync, P::lfo2_depth, 2))
        flags |= 8;
    if (p[P::amp_velocity] >= 0.5f)
        flags |= 16;
}
// Gives the first element's start tag without its closing ">", or an empty view when there is none
// or something before it stays open.
std::string_view rootStartTag (std::string_view text)
{
    size_t p = 0;
    while ((p = text.find ('<', p)) != std::string_view::npos)
    {
        // Tested before the general "<!" case, because a comment may contain ">" and ends at
        // "-->".
        if (text.compare (p, 4, "<!--") == 0)
        {
            const auto end = text.find ("-->", p + 4);
            if (end == std::string_view::npos)
                return {};
            p = end + 3;
            continue;
        }
        if (p + 1 < text.size() && (text[p + 1] == '?' || text[p + 1] == '!'))
        {
            const auto end = text.find ('>', p);
            if (end == std::string_view::npos)
                return {};
            p = end + 1;
            continue;
        }
        const size_t end = startTagEnd (text, p);
        return end == std::string_view::npos ? std::string_view() : text.substr (p, end - p);
    }
    return {};
}
} // namespace PresetTextScan

namespace
{
// Start of the next "<" + word at or after from, or npos.
size_t findTag (std::string_view text, size_t from, std::string_view word)
{
    while (from < text.size())
    {
        const void* hit = std::memchr (text.data() + from, '<', text.size() - from);
        if (hit == nullptr)
            return std::string_view::npos;
        const size_t at = (size_t) (static_cast<const char*> (hit) - text.data());
        // Compares a prefix, so a caller that needs the whole name must include the character
        // after it. A "<" as the last byte is no problem: compare accepts a start at the end of
        // the text and finds no match.
        if (text.compare (at + 1, word.size(), word) == 0)
            return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

// A parameter tag's "id" and "value" (as attributeValue reads them), in one walk of the tag: the
// position of its closing '>', or npos when the text ends first.
size_t readParamTag (std::string_view text, size_t start, std::string_view& id, std::string_view& value)
{
    // The first tight "id" and the first tight "value" win. What the tag lacks is left untouched,
    // so the caller passes in empty views.
    PresetTextScan::TagReader reader (text.substr (start));
    bool haveId = false, haveValue = false;
    for (PresetTextScan::Attribute a; reader.next (a);)
    {
        if (! a.tight)
            continue;
        if (! haveId && a.name == "id")
        {
            id = a.value;
            haveId = true;
        }
        else if (! haveValue && a.name == "value")
        {
            value = a.value;
            haveValue = true;
        }
    }
    return reader.end() == std::string_view::npos ? std::string_view::npos : start + reader.end();
}
} // namespace

bool PresetLibrary::parsePresetText (const char* data, size_t size, juce::String& name,
                                     std::array<uint8_t, 12>& fingerprint, uint8_t& flags)
{
    using namespace PresetTextScan;
    // Eleven bytes are the length of "<PARAMETERS"; shorter data cannot hold the root tag.
    if (data == nullptr || size < 11)
        return false;
    const std::string_view text (data, size);
    const size_t rootStart = findTag (text, 0, "PARAMETERS");
    if (rootStart == std::string_view::npos)
        return false;
    // The tags end where the reader of their attributes ends them: a ">" inside a value does not.
    const size_t rootEnd = startTagEnd (text, rootStart);
    if (rootEnd == std::string_view::npos)
        return false;

    name = attributeText (text.substr (rootStart, rootEnd - rootStart), "presetName").trim();

    ParamValues values;
    // Seven is the length of "<PARAM ". The position is always that of a ">" inside the text, so
    // the subtraction cannot wrap.
    for (size_t pos = rootEnd; size - pos >= 7;)
    {
        // The trailing blank keeps a "<PARAMETERS" tag from matching.
        const size_t start = findTag (text, pos, "PARAM ");
        if (start == std::string_view::npos)
            break;
        std::string_view idText, value;
        const size_t end = readParamTag (text, start, idText, value);
        // A tag cut off by the end of the text ends the loop; the values read before it still
        // count and the preset is accepted.
        if (end == std::string_view::npos)
            break;
        const int id = ParamValues::lookup (idText);
        float v = 0.0f;
        // An unknown id, an empty value or one that is not finite changes nothing. The empty case
        // needs its own test, as strtod would read it as 0 and replace the default. When an id
        // occurs twice, the later value wins.
        if (id >= 0 && ! value.empty() && readValue (value, v))
        {
            values.set ((ParamValues::Id) id, v);
            // Records that the preset names this parameter, whatever its value; without it
            // filterBrightness leaves the semitone offset out of the peak.
            if (id == ParamValues::filter_env_semis)
                values.hasEnvSemis = true;
        }
        pos = end;
    }
    computeFeatures (values, fingerprint, flags);
    return true;
}
