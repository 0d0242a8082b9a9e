/*
 * Supplies the window's colours, fonts and fitted lines of text. A style name is reduced to a
 * weight index, which typeface() turns into an installed face or one loaded from embedded data,
 * and font() adds height and kerning. For a line of text, fitFont narrows step by step,
 * layoutFitted lowers the height if that was not enough and places the glyphs, and drawFitted
 * paints exactly that layout. The chosen family, the embedded faces and the observer are
 * function-local statics, shared by every caller for the life of the process.
 */
#include "editor/UiTheme.h"

#include "TonewardenFontData.h"

#include <array>
#include <cstdint>

namespace UiTheme
{
namespace
{
struct BundledFaces
{
    // Regular, Medium, SemiBold ("Demi Bold"), Bold.
    std::array<juce::Typeface::Ptr, 4> faces {
        juce::Typeface::createSystemTypefaceFor (TonewardenFonts::InterRegular_otf, TonewardenFonts::InterRegular_otfSize),
        juce::Typeface::createSystemTypefaceFor (TonewardenFonts::InterMedium_otf, TonewardenFonts::InterMedium_otfSize),
        juce::Typeface::createSystemTypefaceFor (TonewardenFonts::InterSemiBold_otf, TonewardenFonts::InterSemiBold_otfSize),
        juce::Typeface::createSystemTypefaceFor (TonewardenFonts::InterBold_otf, TonewardenFonts::InterBold_otfSize)
    };
};

const BundledFaces& bundledFaces()
{
    // Built on the first call, which typeface() makes only when the design's family is not in use,
    // so the embedded fonts are otherwise not loaded.
    static const BundledFaces faces;
    return faces;
}

size_t weightIndex (const juce::String& style)
{
    // "Demi Bold", "demi-bold" and "DemiBold" all become "demibold". A name matched by none of the
    // tests, such as "Bold Italic", ends as Regular.
    const auto s = style.removeCharacters (" -").toLowerCase();
    if (s == "medium")
        return 1;
    if (s == "demibold" || s == "semibold")
        return 2;
    if (s == "bold")
        return 3;
    return 0;
}

float measure (const juce::Font& f, const juce::String& text)
{
    return text.isEmpty() ? 0.0f : f.getStringWidthFloat (text);
}
} // namespace

juce::Colour categoryColour (int category)
{
    static constexpr std::array<std::uint32_t, 11> colours {
        0xffff6b5e, 0xffffa040, 0xffa08fff, 0xff3fd2ff, 0xffffd166, 0xffe3b38a,
        0xff4fe3a8, 0xffff58be, 0xff6c8cff, 0xffb5e06a, 0xff8995a4
    };
    // The unsigned cast turns a negative index into a very large one, so the single test below
    // catches both ends: -1 and 11 both give entry 10.
    const auto index = static_cast<unsigned> (category);
    return juce::Colour (colours[index <= 10u ? index : 10u]);
}

juce::String chooseFamily (const juce::StringArray& installedFamilies)
{
    return installedFamilies.contains (designFamilyName) ? designFamilyName : familyName;
}

const juce::String& family()
{
    static const juce::String chosen = chooseFamily (juce::Font::findAllTypefaceNames());
    return chosen;
}

juce::Typeface::Ptr typeface (const juce::String& style)
{
    // In the order of weightIndex and of BundledFaces::faces; all three must change together.
    static const std::array<const char*, 4> designStyles { "Regular", "Medium", "Demi Bold", "Bold" };
    const auto weight = weightIndex (style);
    if (family() == designFamilyName)
        return juce::Font (family(), designStyles[weight], 12.0f).getTypefacePtr();
    return bundledFaces().faces[weight];
}

juce::Typeface::Ptr typefaceForFont (const juce::Font& f)
{
    // The design's family has to give nullptr here: typeface() looks that family up by name, and a
    // look and feel that asks this function during the lookup would otherwise call typeface()
    // again without end.
    if (f.getTypefaceName() != familyName)
        return nullptr;
    return typeface (f.getTypefaceStyle());
}

juce::Font font (float height, const char* style, float kerning)
{
    juce::Font f (typeface (style));
    f.setHeight (juce::jmax (minimumFontHeight, height));
    f.setExtraKerningFactor (kerning);
    f.setHorizontalScale (1.0f);
    return f;
}

FittedFont fitFont (const juce::String& text, float maxWidth, float height, const char* style, float kerning,
                    float minHorizontalScale)
{
    auto f = font (height, style, kerning);
    auto width = measure (f, text);
    if (maxWidth >= width)
        return { f, width, true };

    f.setExtraKerningFactor (0.0f);
    width = measure (f, text);
    if (maxWidth >= width)
        return { f, width, true };

    const float scale = maxWidth / juce::jmax (width, 1.0f);
    // With a width of 125, a maxWidth of 110 gives a scale of 0.88 and fits; 90 gives 0.72, which
    // is held at 0.8, so the returned width is 100 and fits is false.
    const float used = juce::jmax (scale, minHorizontalScale);
    f.setHorizontalScale (used);
    return { f, used * width, scale >= minHorizontalScale };
}

FittedLine layoutFitted (const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
                         float height, const char* style, float kerning)
{
    auto fitted = fitFont (text, area.getWidth(), height, style, kerning, 0.8f);
    FittedLine line { fitted.font, {}, area };
    if (text.isEmpty())
        return line;
    if (! fitted.fits && fitted.width > 0.0f)
    {
        // Too long even squeezed (a small window scale meets the 9-unit floor): a smaller height,
        // never below a legible minimum, keeps the text inside its area and off its neighbours.
        const float shrunk = fitted.font.getHeight() * area.getWidth() / fitted.width * 0.98f;
        // Width follows height, so 12 high and 100 wide in an area of 80 becomes 12 * 0.8 * 0.98 =
        // 9.4; the 2 % is a margin. At the minimum height the text may still overflow.
        line.font.setHeight (juce::jmax (minimumFittedHeight, shrunk));
    }
    // Laid out whole (Graphics::drawText would cut the last glyphs off an overflowing text).
    line.glyphs.addLineOfText (line.font, text, 0.0f, 0.0f);
    line.glyphs.justifyGlyphs (0, line.glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                               justification);
    if (fittedLineObserver())
        fittedLineObserver() (text, line);
    return line;
}

std::function<void (const juce::String&, const FittedLine&)>& fittedLineObserver()
{
    static std::function<void (const juce::String&, const FittedLine&)> observer;
    return observer;
}

void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                 juce::Justification justification, float height, const char* style, float kerning)
{
    if (text.isEmpty())
        return;
    const auto line = layoutFitted (text, area, justification, height, style, kerning);
    g.setFont (line.font);
    line.glyphs.draw (g);
}

juce::String withThousands (int value)
{
    // Widened to 64 bits before the sign is turned, as the lowest int has no positive counterpart
    // in 32 bits.
    auto magnitude = static_cast<std::uint64_t> (value < 0 ? -static_cast<std::int64_t> (value) : value);
    juce::String digits (static_cast<juce::uint64> (magnitude));
    // Working from the right keeps the positions still to come valid: 1234567 becomes "1234,567"
    // at 4, then "1,234,567" at 1. Three digits start at 0 and get no comma.
    for (int pos = digits.length() - 3; pos > 0; pos -= 3)
        digits = digits.substring (0, pos) + "," + digits.substring (pos);
    return value < 0 ? "-" + digits : digits;
}
} // namespace UiTheme
