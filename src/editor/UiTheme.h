#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The window's palette, its one typeface in four weights and the text-fitting helpers. Every
// painting routine of the window takes its colours and fonts from here.
namespace UiTheme
{
inline const juce::Colour bgTop { 0xff12161c };
inline const juce::Colour bgBottom { 0xff07090c };
inline const juce::Colour panelTop { 0xff181d25 };
inline const juce::Colour panelBottom { 0xff11151b };
inline const juce::Colour panelEdge { 0xff252c37 };
inline const juce::Colour wellFill { 0xff0c0f14 };
inline const juce::Colour wellEdge { 0xff1f252f };
inline const juce::Colour screenFill { 0xff06080b };
inline const juce::Colour screenGrid { 0xff131922 };
inline const juce::Colour textHi { 0xffeef2f7 };
inline const juce::Colour textMid { 0xffa3aebb };
inline const juce::Colour textLo { 0xff8b98a7 };
inline const juce::Colour cyan { 0xff3fd2ff };
inline const juce::Colour amber { 0xffffb347 };
inline const juce::Colour mint { 0xff4fe3a8 };
inline const juce::Colour magenta { 0xffff58be };
inline const juce::Colour violet { 0xffa08fff };
inline const juce::Colour gold { 0xffffd166 };

// The design's family, used where it is installed (macOS).
inline constexpr const char* designFamilyName = "Avenir Next";

// The family that ships inside the plug-in and stands in where the design's family is missing
// (JUCE on Linux draws a missing family as nothing); the design's style names ("Regular",
// "Medium", "Demi Bold", "Bold") map onto its weights.
inline constexpr const char* familyName = "Inter";

// The family the window's text is drawn in, chosen from the installed families: the design's
// family when it is among them, else the bundled one.
juce::String chooseFamily (const juce::StringArray& installedFamilies);
// chooseFamily of the families installed on this system, looked up once per process.
const juce::String& family();

struct FittedFont
{
    juce::Font font;
    float width = 0.0f;
    bool fits = true;
};

// Colour of a preset category (0 "Bass" … 10 "Other"); any other index gives the last one.
juce::Colour categoryColour (int category);

// The typeface of a design style name in family(); Regular for a name it does not know.
juce::Typeface::Ptr typeface (const juce::String& style);

// The bundled typeface for a font of the theme's family, or nullptr for any other family. A look
// and feel returns it from getTypefaceForFont, so fonts made by name find the bundled faces too.
juce::Typeface::Ptr typefaceForFont (const juce::Font& font);

// The smallest height font() makes: the smallest legible at any window size.
inline constexpr float minimumFontHeight = 9.0f;

// A font of the theme's family in a design style; heights below minimumFontHeight are raised to it.
juce::Font font (float height, const char* style = "Regular", float kerning = 0.0f);

// Fits text into maxWidth: first with the kerning, then without, then squeezed horizontally,
// never narrower than minHorizontalScale (fits is false when even that overflows).
FittedFont fitFont (const juce::String& text, float maxWidth, float height, const char* style = "Regular",
                    float kerning = 0.0f, float minHorizontalScale = 0.8f);

// The smallest height drawFitted shrinks a text to.
inline constexpr float minimumFittedHeight = 7.0f;

// One line of text laid out as drawFitted draws it: the font chosen, the glyphs placed and the
// area they were placed in.
struct FittedLine
{
    juce::Font font;
    juce::GlyphArrangement glyphs;
    juce::Rectangle<float> area;
};
FittedLine layoutFitted (const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
                         float height, const char* style = "Regular", float kerning = 0.0f);

// Set by tests: called with every line that layoutFitted lays out (message thread), so a test can
// measure the texts a paint places with the font they are drawn in.
std::function<void (const juce::String& text, const FittedLine& line)>& fittedLineObserver();

// Draws text on one line into area, squeezed to at most 0.8 of its width, then made smaller down
// to minimumFittedHeight; never an ellipsis.
void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                 juce::Justification justification, float height, const char* style = "Regular",
                 float kerning = 0.0f);

// 1234567 -> "1,234,567", -1000 -> "-1,000".
juce::String withThousands (int value);
} // namespace UiTheme
