/*
 * Reads the import's response tables forwards, from x to y, and backwards, from y to x, at points
 * inside and beyond their ends. A second test guards the rising order that these readings depend
 * on.
 */
#include "import/ResponseTables.h"

#include <gtest/gtest.h>

#include <limits>

using namespace PresetImport;

TEST (ResponseTables, ForwardAndInverseReadings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An argument past an end gets the end's value: cwUnisonLevelDb gives -9.7 at 16 just as at 8.
    // NaN must still give a number.
    const struct
    {
        const ResponseTable* table;
        bool inverse;
        float arg, expected;
    } cases[] = {
        { &svtGain, true, 0.6f, 0.8833f },   // between (0.85, 0.4) and (0.9, 0.7)
        { &svtF3, false, 0.8833f, 1.1787f }, // between (0.85, 1.156) and (0.9, 1.19)
        { &svtGain, true, -1.0f, 0.7071f },  { &svtGain, true, 3.0f, 1.2f },
        { &moogGain, true, 0.0f, 0.1f },     { &moogGain, true, 30.0f, 1.0f },
        { &moogGain, true, 11.3f, 0.7f },    { &moogF3, false, 0.05f, 0.207f },
        { &moogF3, false, 1.5f, 0.43f },     { &moogPeak, false, 0.55f, 0.241f },
        { &cwUnisonLevelDb, false, 8.0f, -9.7f }, { &cwUnisonLevelDb, false, 16.0f, -9.7f },
        { &cwUnisonLevelDb, false, 2.5f, -5.15f }, { &svtF3, false, nan, 0.102f },
    };
    for (const auto& c : cases)
    {
        const float got = c.inverse ? lerpTableInverse (*c.table, c.arg) : lerpTable (*c.table, c.arg);
        EXPECT_NEAR (got, c.expected, 1e-4f) << c.arg;
    }
}

TEST (ResponseTables, PointsRiseStrictlyAndGainsRiseToo)
{
    // Counting starts at 1 because each point is compared with its predecessor.
    for (const auto* t : { &svtGain, &svtF3, &moogGain, &moogF3, &moogPeak, &cwUnisonLevelDb })
        for (size_t i = 1; i < t->size; ++i)
            EXPECT_GT (t->points[i].x, t->points[i - 1].x);
    // The inverse reading needs rising y.
    for (const auto* t : { &svtGain, &moogGain })
        for (size_t i = 1; i < t->size; ++i)
            EXPECT_GT (t->points[i].y, t->points[i - 1].y);
}
