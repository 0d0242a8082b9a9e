#pragma once

// Where a halfband stage's allpass sections sit in SIMD lanes, for the kernels in HalfbandSimd.
//
// The sections of a path are strictly serial per sample, so they run software-pipelined: in one
// vector step every section advances once, section j of a path working on the time j steps behind
// the path's entry. Each lane does exactly the scalar section's arithmetic, so results match the
// scalar stage to the bit. The last sections of both paths finish the same time in the same step:
// a path with one section fewer takes its input one step later.
//
// Up to 8 sections: path A in lanes 0-3 and path B in lanes 4-7 of one vector; up to 16: a vector
// per path. A path enters in the lane where the step's loaded inputs already hold its sample, and
// its later sections follow in falling lane order (wrapping within the path's lanes).
#include <cstdint>

namespace Corvelle
{
struct HalfbandLanes
{
    static constexpr int width = 8;
    static constexpr int maxSections = 16;

    int vectors = 0;      // 0: no lane form (fewer than two sections or more than 16)
    int maxLag = 0;       // steps between an input entering and its output leaving
    int numCoefs = 0;
    bool lateB = false;   // path B has a section fewer and takes its input one step late
    int lastA = 0, lastB = 0;  // vector * width + lane of each path's last section

    alignas (32) float coefs[2][width] {};  // unused lanes 0: they hold zeros for good
    alignas (32) float lag[2][width] {};    // steps the lane's section runs behind the entry
    alignas (32) std::int32_t chain[2][width] {};  // the lane whose last output feeds this one
    alignas (32) std::int32_t entry[2][width] {};  // all bits set where the lane takes a new input
    int laneOf[maxSections] {};  // vector * width + lane of section i
    // One vector: the lane each of the first eight section slots goes to and back (the slots past
    // the sections paired with the unused lanes, which stay zero).
    alignas (32) std::int32_t toLanes[width] {};
    alignas (32) std::int32_t toSections[width] {};

    // Places n sections (path A: even i, path B: odd i).
    void build (const float* sectionCoefs, int n) noexcept;

private:
    void pairSlotsWithLanes() noexcept;
    int placePath (int first, int n, int vector, int base, int span, int entryLane, const float* sectionCoefs) noexcept;
};
} // namespace Corvelle
