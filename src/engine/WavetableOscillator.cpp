/*
 * Carries one oscillator's state between samples: two phases, the triangle's integrator and the
 * phase increments. configureForPath chooses host-rate or oversampled behaviour, and startNote
 * sets the phases and marks whether the triangle needs a starting value.
 * seedTriangleOnFirstSubSample then uses up that mark and takes the value from the closed-form
 * cycle, so the integrator need not settle from zero. When an oversampled host rate is not 48 kHz,
 * the phases move in 48 kHz ticks instead of host samples.
 */
#include "engine/WavetableOscillator.h"

#include "engine/WaveNames.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Steady-state cycle of a leaky integrator fed by a rectangle: +A over [0, w), -B over [w, 1).
struct LeakyCycle
{
    // K is the level the integrator would settle at under a constant +1; E1 and E2 are the decay
    // over the high and the low part. For dt = 0.01 and a leak of 0.995, lambda is about 0.501 and
    // K about 3.97.
    double lambda = 0.0, K = 0.0, E1 = 0.0, E2 = 0.0;

    LeakyCycle (double dt, double leakPerSample, double w) noexcept
        : LeakyCycle (dt, leakPerSample, -std::log (leakPerSample), w)
    {
    }

    // With -ln (leakPerSample) already at hand.
    LeakyCycle (double dt, double leakPerSample, double negLogLeak, double w) noexcept
    {
        // The floor keeps lambda finite when the increment is zero.
        const double D = std::max (dt, 1.0e-7);
        lambda = negLogLeak / D;  // decay per unit phase
        K = 2.0 * leakPerSample / lambda;
        E1 = std::exp (-lambda * w);
        E2 = std::exp (-lambda * (1.0 - w));
    }

    // Value at phase 0.
    double startValue (double A, double B) const noexcept
    {
        // Follows the cycle once round, decaying towards A and then towards -B, and solves for the
        // value that returns to itself.
        return (B * E2 + (1.0 - E1) * A * E2 - B) / (1.0 - E1 * E2);
    }
};
} // namespace

//==================================================================================================
float WavetableOscillator::hollowKinkSum (float amount, float& scale) const noexcept
{
    // The amount must be at least 0.3, or the root and the arcsine have no real value. An amount
    // of 0.6 gives x = 0.5 and a corner at asin (0.5). The scale is written even when the sum
    // returned is 0.
    const float dt = increment;
    const float x = 0.3f / amount;
    scale = std::sqrt (1.0f - x * x) * amount * tenPi * dt;
    if (dt <= 0.0f)
        return 0.0f;
    return hollowCornersAt (std::asin (x));
}

//==================================================================================================
void WavetableOscillator::computeTriangleGain (float width) noexcept
{
    // Runs whenever the pitch moves (every host sample under vibrato), so the closed form is reduced
    // to what depends on the increment: the peak scale K cancels in the ratio, and the symmetric
    // triangle's peak over K is tanh (lambda / 4) = (1 - e) / (1 + e).
    const float dt = increment;
    // Notes the inputs this gain belongs to before any early return, so they match the gain on
    // every way out.
    gainWidth = width;
    gainIncrement = dt;
    gainLeak = leak;

    // The leak changes only with the path; its logarithm is kept until it does.
    if (leakDouble != logLeakKey)
    {
        logLeakKey = leakDouble;
        negLogLeak = -std::log (leakDouble);
    }

    const double w = width;
    const double lambda = negLogLeak / std::max ((double) dt, 1.0e-7);  // decay per unit phase
    // The two levels enclose equal areas, so the wave has no offset: w = 0.2 gives 2.5 * 0.2 = 0.5
    // and 0.625 * 0.8 = 0.5. The width must lie strictly between 0 and 1.
    const double a = 0.5 / w;            // rectangle levels per unit K
    const double b = 0.5 / (1.0 - w);
    const double E1 = std::exp (-lambda * w);
    const double E2 = std::exp (-lambda * (1.0 - w));
    const double P = (b * E2 + (1.0 - E1) * a * E2 - b) / (1.0 - E1 * E2);  // value at phase 0
    const double Q = (P - a) * E1 + a;                                    // value at phase w
    const double m = std::max (std::abs (P), std::abs (Q));
    const double K = 2.0 * leakDouble / lambda;
    // Written as a negated comparison so that NaN also ends in a gain of 1.
    if (! (m * K > 1.0e-12))
    {
        triangleGain = 1.0f;
        return;
    }
    // The symmetric triangle's peak, which every width keeps.
    const double e = std::exp (-lambda * 0.5);
    const double g = ((1.0 - e) / (1.0 + e)) / m;
    triangleGain = std::isfinite (g) ? (float) g : 1.0f;
}

float WavetableOscillator::triangleSteadyState() const noexcept
{
    const float dtf = increment;
    if (! (dtf > 0.0f))
        return 0.0f;

    const float s = shape;
    const double w = triangleWidth (s);
    const double dt = dtf;
    const LeakyCycle cyc (dt, leakDouble, w);
    const double lambda = cyc.lambda;

    // Subtracting half an increment can go below zero, so the floor wraps it: phase 0.005 with dt
    // = 0.02 becomes 0.995.
    double p = (double) phase - dt * 0.5;  // the sample's mid-point
    p -= std::floor (p);

    if (balancedTriangle && s != 0.5f)
    {
        const double A = cyc.K * 0.5 / w;
        const double B = cyc.K * 0.5 / (1.0 - w);
        const double P = cyc.startValue (A, B);
        const double v = p < w ? A + (P - A) * std::exp (-lambda * p)
                               : -B + ((P - A) * cyc.E1 + A + B) * std::exp (-lambda * (p - w));
        return (float) std::clamp (v, -1.2, 1.2);
    }

    const double K = cyc.K;
    const double P = cyc.startValue (K, K);
    const double Q = cyc.E1 * (P - K) + K;
    auto analytic = [&] (double at)
    {
        const double v = at < w ? K + (P - K) * std::exp (-lambda * at)
                                : -K + (Q + K) * std::exp (-lambda * (at - w));
        return std::clamp (v, -1.2, 1.2);
    };

    // P and Q are the cycle's extremes, since the curve moves one way between the corners. If both
    // are within the limit, the clamp never acts and the closed form holds.
    if (std::abs (P) <= 1.2 && std::abs (Q) <= 1.2)
        return (float) analytic (p);

    // The clamp shapes the cycle: run the integrator for about two cycles from an analytic start.
    const double n = std::ceil (2.0 / dt);  // kept in double: a vanishing increment must not overflow
    // An increment of 0.01 gives 200 steps; the cap takes over below about 0.0005.
    const int N = (int) std::min (n, 4096.0);
    float t0 = phase - (float) N * dtf;
    t0 -= std::floor (t0);
    // A tiny negative phase can round up to exactly 1 after the floor, and this brings it back
    // into range.
    if (! (t0 >= 0.0f && t0 < 1.0f))
        t0 = 0.0f;
    float I = (float) analytic (t0);
    if (n < 1.0)
        return I;
    const float wf = (float) w;
    for (int i = 0; i < N; ++i)
    {
        I = clampIntegrator (I + 2.0f * dtf * plainTriangleSlope (t0, dtf, wf)) * leak;
        t0 = wrapUnit (t0 + dtf);
    }
    return I;
}

//==================================================================================================
void WavetableOscillator::prepare (double hostRate) noexcept
{
    // The frequency survives a change of rate; only the increment is worked out again, while
    // phases, integrator and grid position restart.
    sampleRate = std::max (hostRate, 1.0);
    phase = phase2 = 0.0f;
    integrator = 0.0f;
    freshStart = false;
    triangleResync = balancedTriangle;
    gridPos = 0.0;
    hasPrevGridIncrement = false;
    increment = std::clamp (frequency / (float) sampleRate, 0.0f, maxIncrement);
}

void WavetableOscillator::configureForPath (bool oversampled, double oversampledRate, double hostRate) noexcept
{
    double g = 0.0;
    if (oversampled)
    {
        // The triangle forgets at the same rate per 48 kHz sample whatever the oversampled rate.
        leakDouble = oversampledRate > 0.0 ? std::pow (0.995, 48000.0 / oversampledRate) : 0.995;
        leak = (float) leakDouble;
        detunedSecondBlep = true;
        kinkCorrection = true;
        // Only the change into the balanced triangle asks for a new integrator value; repeated
        // calls on the same path leave a sounding note alone.
        if (! balancedTriangle)
            triangleResync = true;
        balancedTriangle = true;
        // A ratio of 0 means no grid. At 44.1 kHz it is about 1.088 ticks per host sample.
        if (std::abs (hostRate - 48000.0) > 0.5)
            g = 48000.0 / hostRate;
    }
    else
    {
        leakDouble = 0.995;
        leak = 0.995f;
        detunedSecondBlep = false;
        kinkCorrection = false;
        balancedTriangle = false;
    }
    // The fraction of a tick is meaningful only for the ratio it was gathered with, so it is
    // dropped when the ratio changes.
    if (std::abs (g - gridRatio) > 1.0e-12)
        gridPos = 0.0;
    gridRatio = g;
    gridIncrement = std::clamp (frequency / 48000.0f, 0.0f, maxIncrement);
}

void WavetableOscillator::startNote (float startPhase, float startPhase2, bool randomStart) noexcept
{
    phase = startPhase;
    phase2 = startPhase2;
    freshStart = randomStart;
    if (! randomStart)
        triangleResync = balancedTriangle;
    integrator = 0.0f;
    gridPos = 0.0;
    hasPrevGridIncrement = false;
}

void WavetableOscillator::seedIntegratorIfTriangle() noexcept
{
    if (waveform == Triangle)
        integrator = triangleSteadyState();
}

void WavetableOscillator::seedTriangleOnFirstSubSample() noexcept
{
    // Both marks are cleared whatever the wave, so a later switch to Triangle does not reseed. A
    // random start seeds any triangle; a resync only a balanced one away from shape 0.5.
    if (freshStart)
    {
        freshStart = false;
        triangleResync = false;
        seedIntegratorIfTriangle();
    }
    else if (triangleResync)
    {
        triangleResync = false;
        if (waveform == Triangle && balancedTriangle && shape != 0.5f)
            integrator = triangleSteadyState();
    }
}

void WavetableOscillator::updateHollowCorner (float amount) noexcept
{
    // The slope leaves out the increment, unlike the scale in hollowKinkSum, so these values
    // depend on the amount alone.
    const float x = 0.3f / amount;
    hollowAmountKey = amount;
    hollowCorner = std::asin (x);
    hollowSlope = std::sqrt (1.0f - x * x) * amount * tenPi;
}

void WavetableOscillator::advanceGridTicks() noexcept
{
    const float d0 = hasPrevGridIncrement ? prevGridIncrement : gridIncrement;
    const double g = gridPos;
    gridPos = g + gridRatio;
    // Each tick passed advances by the frequency interpolated to the tick's position, exactly as a
    // 48 kHz render would.
    for (int m = 1; gridPos >= 0.999999999999; ++m)
    {
        // At 44.1 kHz from position 0, the tick falls at 1 / 1.088, about 0.92 of the way from the
        // previous increment to the current one.
        const double f = std::clamp (((double) m - g) / gridRatio, 0.0, 1.0);
        const auto inc = (float) (f * ((double) gridIncrement - d0) + d0);
        phase = wrapUnit (phase + inc);
        phase2 = wrapUnit (phase2 + secondPhaseRatio * inc);
        gridPos -= 1.0;
    }
    // The loop accepts a tick that rounding left just short of 1, which can leave a tiny negative
    // remainder.
    if (gridPos < 0.0)
        gridPos = 0.0;
    prevGridIncrement = gridIncrement;
    hasPrevGridIncrement = true;
}

void WavetableOscillator::advanceOversampledWithoutRender() noexcept
{
    // Keeps the phases running while nothing is rendered. The caches must be refreshed before they
    // are copied, and the increments copied before the phases advance.
    updateIncrements();
    increment = hostIncrementCache;
    if (gridRatio > 0.0)
    {
        gridIncrement = gridIncrementCache;
        advanceGridTicks();
    }
    else
    {
        advanceHostRate();
    }
}

//==================================================================================================
WavetableOscillator::Waveform WavetableOscillator::waveformForChoice (int choice)
{
    static const std::vector<Waveform> waveforms = []
    {
        std::vector<Waveform> v;
        for (const auto& name : Corvelle::waveNames())
        {
            const auto n = name.toLowerCase();
            // Saw matches none of the tests below and keeps this default, as would an unknown
            // name.
            Waveform w = Saw;
            if (n.contains ("supersaw"))
                w = Supersaw;
            else if (n.contains ("fold"))
                w = Fold;
            else if (n.contains ("glass"))
                w = Glass;
            else if (n.contains ("hollow"))
                w = Hollow;
            else if (n.contains ("pulse"))
                w = Pulse;
            else if (n.contains ("triangle"))
                w = Triangle;
            else if (n.contains ("sine"))
                w = Sine;
            v.push_back (w);
        }
        return v;
    }();
    const int size = std::max ((int) waveforms.size(), 1);
    // Out-of-range choices go to the nearest end: -1 gives the first wave and 12 the last.
    const int index = choice < 0 ? 0 : std::min (choice, size - 1);
    return index < (int) waveforms.size() ? waveforms[(size_t) index] : Saw;
}
