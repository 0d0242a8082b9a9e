// The studio reverb network on its own: arrival times of the late network and the early
// reflections, the fixed reflection pattern, decay to idle and MOD.
#include "common/AudioMeasure.h"
#include "effects/StudioReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Corvelle::StudioReverb;

namespace
{
enum Room { STUDIO = 0, ROOM = 1, CLUB = 2, CONCERT = 3, ARENA = 4 };

struct Response
{
    std::vector<float> left, right;
};

void setUp (StudioReverb& r, int room, double rate, float size = 0.6f, float damp = 0.4f, bool mod = false)
{
    r.room = room;
    r.modTarget = mod ? 1.0 : 0.0;
    r.targetSize = r.size = size;
    r.targetDamp = r.damp = damp;
    r.prepare (rate);
}

// Feeds an impulse of `amp` into the chosen inputs at sample 0, then zeros, in blocks of 256.
Response impulseResponse (StudioReverb& r, int n, bool intoLeft, bool intoRight, float amp = 1.0f)
{
    std::vector<float> inL ((size_t) n, 0.0f), inR ((size_t) n, 0.0f);
    if (intoLeft)
        inL[0] = amp;
    if (intoRight)
        inR[0] = amp;
    Response out { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int done = 0; done < n; done += 256)
    {
        const int len = std::min (256, n - done);
        r.process (inL.data() + done, inR.data() + done, out.left.data() + done, out.right.data() + done, len);
    }
    return out;
}

int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}
} // namespace

TEST (StudioReverb, StudioLateOutputStartsAtShortestLine)
{
    // STUDIO has no pre-delay and no reflections: nothing leaves before the shortest line (17.31 ms).
    for (double rate : { 48000.0, 96000.0 })
    {
        StudioReverb r;
        setUp (r, STUDIO, rate);
        const auto out = impulseResponse (r, 4096, true, true);
        const int expected = (int) std::lround (17.31e-3 * rate);
        EXPECT_EQ (firstNonZero (out.left), expected) << rate;
        EXPECT_EQ (firstNonZero (out.right), expected) << rate;
    }
}

TEST (StudioReverb, ArenaFirstReflectionArrivesAfter40ms)
{
    // 38 ms pre-delay + 2 ms, left input to left output and right input to right output. ARENA's
    // late lines begin a little earlier (its shortest line is 39.8 ms), so the reflections are
    // heard as the difference to the same network with its reflections switched off.
    auto early = [] (bool intoLeft, bool intoRight)
    {
        StudioReverb full, late;
        setUp (full, ARENA, 48000.0);
        setUp (late, ARENA, 48000.0);
        late.reflectionsOn = false;
        auto a = impulseResponse (full, 4096, intoLeft, intoRight);
        auto b = impulseResponse (late, 4096, intoLeft, intoRight);
        EXPECT_EQ (firstNonZero (b.left), 1911);
        for (size_t i = 0; i < a.left.size(); ++i)
        {
            a.left[i] -= b.left[i];
            a.right[i] -= b.right[i];
        }
        return a;
    };
    auto fromLeft = early (true, false);
    EXPECT_EQ (firstNonZero (fromLeft.left), 1920);
    EXPECT_GT (firstNonZero (fromLeft.right), 1920);

    auto fromRight = early (false, true);
    EXPECT_EQ (firstNonZero (fromRight.right), 1920);
    EXPECT_GT (firstNonZero (fromRight.left), 1920);
}

TEST (StudioReverb, RoomReflectionPatternIsFixed)
{
    StudioReverb r;
    setUp (r, ROOM, 48000.0);

    struct Expected { int delay, side; double sign; };
    const Expected left[] = { { 120, 0, -1 }, { 220, 1, 1 }, { 255, 0, -1 }, { 349, 1, 1 }, { 437, 0, -1 } };
    const Expected right[] = { { 120, 1, -1 }, { 228, 0, 1 }, { 260, 1, -1 }, { 342, 0, 1 }, { 419, 1, -1 } };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (r.reflections[0][i].delay, left[i].delay) << i;
        EXPECT_EQ (r.reflections[0][i].side, left[i].side) << i;
        EXPECT_EQ (r.reflections[0][i].gain > 0 ? 1.0 : -1.0, left[i].sign) << i;
        EXPECT_EQ (r.reflections[1][i].delay, right[i].delay) << i;
        EXPECT_EQ (r.reflections[1][i].side, right[i].side) << i;
        EXPECT_EQ (r.reflections[1][i].gain > 0 ? 1.0 : -1.0, right[i].sign) << i;
    }
    // Reflections lie between 2.5 and 24 ms.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_GE (r.reflections[c][i].delay, 120);
            EXPECT_LE (r.reflections[c][i].delay, 1152);
        }

    // Heard: the first reflection of each side arrives where the pattern puts it.
    auto fromLeft = impulseResponse (r, 1024, true, false);
    EXPECT_EQ (firstNonZero (fromLeft.left), 120);
    EXPECT_EQ (firstNonZero (fromLeft.right), 228);
    r.reset();
    auto fromRight = impulseResponse (r, 1024, false, true);
    EXPECT_EQ (firstNonZero (fromRight.left), 220);
    EXPECT_EQ (firstNonZero (fromRight.right), 120);

    // The same pattern at every start, and ARENA's opens as it always does.
    StudioReverb again;
    setUp (again, ROOM, 48000.0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ (again.reflections[c][i].delay, r.reflections[c][i].delay);
            EXPECT_EQ (again.reflections[c][i].gain, r.reflections[c][i].gain);
        }
    StudioReverb arena;
    setUp (arena, ARENA, 48000.0);
    const int arenaLeft[] = { 1920, 2257, 2439, 2843, 3049 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (arena.reflections[0][i].delay, arenaLeft[i]) << i;
}

TEST (StudioReverb, TailDecaysToIdleAndRestartsIdentically)
{
    for (int room : { STUDIO, ROOM, CLUB, CONCERT, ARENA })
    {
        SCOPED_TRACE (StudioReverb::roomData (room).name);
        StudioReverb r;
        setUp (r, room, 48000.0, 0.0f, 0.4f);
        const int n = 48000 * 8;
        auto first = impulseResponse (r, n, true, true);

        int idleAt = -1;
        for (int i = n - 1; i >= 0; --i)
            if (first.left[(size_t) i] != 0.0f || first.right[(size_t) i] != 0.0f)
            {
                idleAt = i + 1;
                break;
            }
        ASSERT_TRUE (r.idle);
        ASSERT_LT (idleAt, n);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (std::isfinite (first.left[(size_t) i]) && std::isfinite (first.right[(size_t) i])) << i;

        // The tail decays: each 100 ms window after the first is quieter than the one before.
        const int w = 4800;
        double previous = 1.0e9;
        for (int start = 4800; start + w <= idleAt - w; start += w)
        {
            const double level = measure::rms (first.left.data() + start, w) + measure::rms (first.right.data() + start, w);
            EXPECT_LT (level, previous) << start;
            previous = level;
        }

        // Idle costs nothing and restarts from a clean state: the same response again.
        const std::uint64_t timeBefore = r.sampleTime;
        auto second = impulseResponse (r, 4 * 48000, true, true);
        EXPECT_GT (r.sampleTime, timeBefore);
        for (int i = 0; i < 4 * 48000; ++i)
            if (second.left[(size_t) i] != first.left[(size_t) i] || second.right[(size_t) i] != first.right[(size_t) i])
            {
                ADD_FAILURE() << "responses differ at sample " << i;
                break;
            }
    }
}

TEST (StudioReverb, ModulationMovesTheTailButKeepsItsLevel)
{
    for (int room : { STUDIO, CONCERT })
    {
        SCOPED_TRACE (StudioReverb::roomData (room).name);
        StudioReverb still, moving;
        setUp (still, room, 48000.0, 0.8f, 0.3f, false);
        setUp (moving, room, 48000.0, 0.8f, 0.3f, true);
        const int n = 48000 * 3;
        auto a = impulseResponse (still, n, true, true);
        auto b = impulseResponse (moving, n, true, true);

        // Identical until the rotation has turned noticeably, different afterwards.
        double diff = 0.0;
        for (int i = 48000; i < n; ++i)
            diff = std::max (diff, (double) std::abs (a.left[(size_t) i] - b.left[(size_t) i]));
        EXPECT_GT (diff, 1.0e-4);

        const double la = measure::toDb (measure::rms (a.left.data() + 4800, n - 4800));
        const double lb = measure::toDb (measure::rms (b.left.data() + 4800, n - 4800));
        EXPECT_NEAR (la, lb, 3.0);
        EXPECT_TRUE (std::isfinite (lb));
    }
}

TEST (StudioReverb, SizeChangeWhileRunningGlidesWithA30msTimeConstant)
{
    StudioReverb r;
    setUp (r, CONCERT, 48000.0, 0.2f, 0.4f);
    std::vector<float> in (48000), outL (48000), outR (48000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (float) std::sin ((double) i * 0.37) * 0.3f;

    auto run = [&] (int from, int n) { r.process (in.data() + from, in.data() + from, outL.data() + from, outR.data() + from, n); };
    run (0, 4800);
    ASSERT_FALSE (r.idle);
    r.targetSize = 0.9f;
    r.settled = false;  // what the reverb stage does when a target moves while the network runs
    run (4800, 1440);
    EXPECT_NEAR ((r.size - 0.2f) / 0.7f, 1.0 - std::exp (-1.0), 0.02);
    EXPECT_FALSE (r.settled);
    run (6240, 48000 - 6240);
    EXPECT_TRUE (r.settled);
    EXPECT_EQ (r.size, 0.9f);
    for (size_t i = 0; i < outL.size(); ++i)
        ASSERT_TRUE (std::isfinite (outL[i]) && std::isfinite (outR[i]));
}
