#include "engine/Quality.h"

namespace Corvelle
{
namespace
{
bool equalsAsciiIgnoringCase (const char* text, const char* lowerCaseWord)
{
    for (; *text != 0 && *lowerCaseWord != 0; ++text, ++lowerCaseWord)
    {
        char c = *text;
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
        if (c != *lowerCaseWord)
            return false;
    }
    return *text == 0 && *lowerCaseWord == 0;
}
} // namespace

bool qualityFromName (const char* name, Quality& q)
{
    if (name == nullptr || *name == 0)
        return false;
    if (equalsAsciiIgnoringCase (name, "eco"))
        return (q = Quality::ECO), true;
    if (equalsAsciiIgnoringCase (name, "standard"))
        return (q = Quality::STANDARD), true;
    if (equalsAsciiIgnoringCase (name, "studio"))
        return (q = Quality::STUDIO), true;
    return false;
}

const char* qualityToName (Quality q)
{
    switch (q)
    {
        case Quality::STUDIO:   return "studio";
        case Quality::STANDARD: return "standard";
        case Quality::ECO:      break;
    }
    return "eco";
}
} // namespace Corvelle
