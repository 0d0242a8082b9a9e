/*
 * Reduces a Diva modulation source number to weights on the sources the engine has.
 * resolveDivaSource answers plain sources directly and, for the MOD processors, calls itself
 * through input() on the processor's own inputs, then combines the results by scaling, sum or
 * product. The approximated flag travels through every combination, even when the weights cancel
 * out.
 */
#include "import/DivaImport.h"

#include "import/ImportMath.h"

namespace PresetImport
{
// Ignores approximated, so a source with no equivalent also counts as zero.
bool DivaSource::isZero() const noexcept
{
    return env1 == 0 && env2 == 0 && lfo1 == 0 && lfo2 == 0 && velocity == 0 && constant == 0;
}

bool DivaSource::hasMotion() const noexcept
{
    return env1 != 0 || env2 != 0 || lfo1 != 0 || lfo2 != 0;
}

DivaSource DivaSource::scaled (float k) const noexcept
{
    return { env1 * k, env2 * k, lfo1 * k, lfo2 * k, velocity * k, constant * k, approximated };
}

DivaSource operator+ (const DivaSource& a, const DivaSource& b) noexcept
{
    return { a.env1 + b.env1,         a.env2 + b.env2,
             a.lfo1 + b.lfo1,         a.lfo2 + b.lfo2,
             a.velocity + b.velocity, a.constant + b.constant,
             a.approximated || b.approximated };
}

namespace
{
DivaSource input (const DivaSections& s, const char* key, int depth)
{
    return resolveDivaSource (s, roundHalfEven (dv (s, "MOD", key, 0.0f)), depth + 1);
}

// A product can only be kept when one factor is steady: then it scales the other by its value at
// velocity 100.
DivaSource product (const DivaSource& a, const DivaSource& b)
{
    // A zero factor silences the product, but the flag of either input is kept.
    if (a.isZero() || b.isZero())
    {
        DivaSource none;
        none.approximated = a.approximated || b.approximated;
        return none;
    }
    // An envelope times plain velocity becomes 0.787 of the envelope.
    if (! a.hasMotion())
        return b.scaled (0.787f * a.velocity + a.constant);
    if (! b.hasMotion())
        return a.scaled (0.787f * b.velocity + b.constant);
    // With two moving factors the first is kept at full strength and the second is dropped.
    auto kept = a;
    kept.approximated = true;
    return kept;
}
} // namespace

DivaSource resolveDivaSource (const DivaSections& s, int code, int depth)
{
    DivaSource r;
    // Processors can feed each other in a circle; the depth limit ends the recursion.
    if (depth >= 5)
    {
        r.approximated = true;
        return r;
    }
    switch (code)
    {
        case 5: r.constant = 1; break;
        case 6: r.velocity = 1; break;
        case 8: case 9: case 10: case 11: case 12: case 13: r.approximated = true; break;
        case 14: r.env1 = 1; break;
        case 15: r.env2 = 1; break;
        case 16: r.lfo1 = 1; break;
        case 17: r.lfo2 = 1; break;
        case 18: r = input (s, "RSrc", depth); r.approximated = true; break;
        // The input is passed on unchanged, hence the flag.
        case 19: r = input (s, "ISrc", depth).scaled (-1.0f); break;
        // With LFO 1 as input this gives an lfo1 weight of -1.
        case 20: r = input (s, "QSrc", depth); break;
        case 21: r = input (s, "LSrc", depth); break;
        case 22: r = input (s, "A1Src", depth) + input (s, "A2Src", depth); break;
        case 23: r = product (input (s, "M1Src", depth), input (s, "M2Src", depth)); break;
        default: break; // below 5, 7 and above 23: nothing
    }
    return r;
}
} // namespace PresetImport
