#include "engine/WavetableOscillator.h"

#include "processor/ParameterNames.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.14159265f;
constexpr float tenPi = 31.4159265f;
constexpr float integratorLimit = 1.2f;

// Residual of an upward step of height 2 at phase 0.
inline float polyBlep (float t, float dt) noexcept
{
    if (dt <= 0.0f)
        return 0.0f;
    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }
    return 0.0f;
}

// Signed distance on the cycle.
inline float wrapDistance (float d) noexcept
{
    if (d > 0.5f)
        return d - 1.0f;
    if (d < -0.5f)
        return d + 1.0f;
    return d;
}

inline float wrapUnit (float x) noexcept
{
    while (x >= 1.0f)
        x -= 1.0f;
    return x;
}

inline float clampIntegrator (float x) noexcept
{
    return std::clamp (x, -integratorLimit, integratorLimit);
}

// Phase warp of the bent Saw and Sine: the first half of the wave takes [0, k), the second [k, 1).
inline float bendPoint (float s) noexcept { return 0.64f * s + 0.18f; }

inline float bend (float t, float k) noexcept
{
    return t < k ? 0.5f * t / k : 0.5f + 0.5f * (t - k) / (1.0f - k);
}

inline float triangleWidth (float s) noexcept { return 0.6f * s + 0.2f; }

// Square of the given width at the Triangle's input, with its two residuals.
inline float plainTriangleSlope (float t, float dt, float w) noexcept
{
    float v = t < w ? 1.0f : -1.0f;
    if (dt > 0.0f)
    {
        float t2 = t - w;
        if (t2 < 0.0f)
            t2 += 1.0f;
        v += polyBlep (t, dt) - polyBlep (t2, dt);
    }
    return v;
}

// Steady-state cycle of a leaky integrator fed by a rectangle: +A over [0, w), -B over [w, 1).
struct LeakyCycle
{
    double lambda = 0.0, K = 0.0, E1 = 0.0, E2 = 0.0;

    LeakyCycle (double dt, double leakPerSample, double w) noexcept
    {
        const double D = std::max (dt, 1.0e-7);
        lambda = -std::log (leakPerSample) / D;  // decay per unit phase
        K = 2.0 * leakPerSample / lambda;
        E1 = std::exp (-lambda * w);
        E2 = std::exp (-lambda * (1.0 - w));
    }

    // Value at phase 0.
    double startValue (double A, double B) const noexcept
    {
        return (B * E2 + (1.0 - E1) * A * E2 - B) / (1.0 - E1 * E2);
    }
};
} // namespace

//==================================================================================================
float WavetableOscillator::blamp (float d) const noexcept
{
    const float dt = increment;
    if (dt <= 0.0f)
        return 0.0f;
    const float a = std::abs (wrapDistance (d)) / dt;
    if (a >= 1.0f)
        return 0.0f;
    const float r = 1.0f - a;
    return r * r * r * (1.0f / 6.0f);
}

float WavetableOscillator::sawKinkCorrection() const noexcept
{
    const float k = bendPoint (shape);
    const float dt = increment;
    const float change = 1.0f / (1.0f - k) - 1.0f / k;
    return change * dt * blamp (phase - k) - change * dt * blamp (phase);
}

float WavetableOscillator::sineKinkCorrection() const noexcept
{
    const float k = bendPoint (shape);
    const float dt = increment;
    return (pi / k - pi / (1.0f - k)) * dt * (blamp (phase - k) + blamp (phase));
}

float WavetableOscillator::hollowKinkSum (float amount, float& scale) const noexcept
{
    const float dt = increment;
    const float x = 0.3f / amount;
    const float c = std::asin (x);
    scale = std::sqrt (1.0f - x * x) * amount * tenPi * dt;
    if (dt <= 0.0f)
        return 0.0f;

    const float toPhase = 1.0f / tenPi;
    const float t = phase;
    float positive = 0.0f, negative = 0.0f;
    for (int hump = 0; hump < 3; ++hump)
    {
        const float base = 2.0f * pi * (float) hump;  // 0, 2pi, 4pi
        positive += blamp (t - (base + c) * toPhase);
        positive += blamp (t - (base + pi - c) * toPhase);
        negative += blamp (t - (base + 5.0f * pi + c) * toPhase);
        negative += blamp (t - (base + 6.0f * pi - c) * toPhase);
    }
    return negative - positive;
}

//==================================================================================================
void WavetableOscillator::updateTriangleGain (float width) noexcept
{
    const float dt = increment;
    if (width == gainWidth && dt == gainIncrement && leak == gainLeak)
        return;
    gainWidth = width;
    gainIncrement = dt;
    gainLeak = leak;

    const double w = width;
    const LeakyCycle cyc (dt, leakDouble, w);
    const double A = cyc.K * 0.5 / w;
    const double B = cyc.K * 0.5 / (1.0 - w);
    const double P = cyc.startValue (A, B);
    const double Q = (P - A) * cyc.E1 + A;
    const double m = std::max (std::abs (P), std::abs (Q));
    if (! (m > 1.0e-12))
    {
        triangleGain = 1.0f;
        return;
    }
    // The symmetric triangle's peak, which every width keeps.
    const double e = std::exp (-cyc.lambda * 0.5);
    const double K = cyc.K;
    const double Ps = (K * e + (1.0 - e) * K * e - K) / (1.0 - e * e);
    const double Qs = (Ps - K) * e + K;
    const double g = std::max (std::abs (Ps), std::abs (Qs)) / m;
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

    if (std::abs (P) <= 1.2 && std::abs (Q) <= 1.2)
        return (float) analytic (p);

    // The clamp shapes the cycle: run the integrator for about two cycles from an analytic start.
    const double n = std::ceil (2.0 / dt);  // kept in double: a vanishing increment must not overflow
    const int N = (int) std::min (n, 4096.0);
    float t0 = phase - (float) N * dtf;
    t0 -= std::floor (t0);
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
float WavetableOscillator::renderSample() noexcept
{
    const float t = phase;
    const float dt = increment;
    const float s = shape;

    switch (waveform)
    {
        case Saw:
        {
            const float u = bend (t, bendPoint (s));
            float y = 2.0f * u - 1.0f - polyBlep (t, dt);
            if (kinkCorrection && s != 0.5f)
                y += sawKinkCorrection();
            return y;
        }
        case Pulse:
        {
            const float w = 0.84f * s + 0.08f;
            float y = t < w ? 1.0f : -1.0f;
            if (dt > 0.0f)
            {
                float t2 = t - w;
                if (t2 < 0.0f)
                    t2 += 1.0f;
                y += polyBlep (t, dt) - polyBlep (t2, dt);
            }
            return y;
        }
        case Triangle:
        {
            const float w = triangleWidth (s);
            if (balancedTriangle && s != 0.5f)
            {
                const float a = 0.5f / w;
                const float b = 0.5f / (1.0f - w);
                float v = t < w ? a : -b;
                if (dt > 0.0f)
                {
                    const float c = (a + b) * 0.5f;
                    float t2 = t - w;
                    if (t2 < 0.0f)
                        t2 += 1.0f;
                    v += c * polyBlep (t, dt) - c * polyBlep (t2, dt);
                }
                integrator = clampIntegrator (integrator + 2.0f * dt * v) * leak;
                updateTriangleGain (w);
                return integrator * 1.8f * triangleGain;
            }
            integrator = clampIntegrator (integrator + 2.0f * dt * plainTriangleSlope (t, dt, w)) * leak;
            return integrator * 1.8f;
        }
        case Sine:
        {
            const float k = bendPoint (s);
            float y = std::sin (twoPi * bend (t, k));
            if (kinkCorrection && s != 0.5f)
                y += sineKinkCorrection();
            return y;
        }
        case Supersaw:
        {
            const float dt2 = detunedSecondBlep ? secondPhaseRatio * dt : dt;
            const float a = 2.0f * t - 1.0f - polyBlep (t, dt);
            const float b = 2.0f * phase2 - 1.0f - polyBlep (phase2, dt2);
            return (a * 0.6f + b * (0.5f * s + 0.5f)) * 0.85f;
        }
        case Fold:
            return std::sin (std::sin (twoPi * t) * (6.5f * s + 1.0f));
        case Glass:
            return std::sin (twoPi * t + (2.6f * s + 0.4f) * std::sin (twoPi * t * (4.0f * s + 2.0f)));
        case Hollow:
        {
            float q = t < 0.5f ? 1.0f : -1.0f;
            if (dt > 0.0f)
            {
                float t2 = t - 0.5f;
                if (t2 < 0.0f)
                    t2 += 1.0f;
                q += polyBlep (t, dt) - polyBlep (t2, dt);
            }
            const float m = 0.45f * s + 0.1f;
            float y = std::clamp (0.7f * q + m * std::sin (tenPi * t), -1.0f, 1.0f);
            if (kinkCorrection && m > 0.3f)
            {
                float scale = 0.0f;
                const float sum = hollowKinkSum (m, scale);
                y += sum * scale;
            }
            return y;
        }
        default:
            return 0.0f;
    }
}

//==================================================================================================
void WavetableOscillator::prepare (double hostRate) noexcept
{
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
        if (! balancedTriangle)
            triangleResync = true;
        balancedTriangle = true;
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

void WavetableOscillator::setFrequency (float hz) noexcept
{
    // Written so that a NaN reads as 0 Hz rather than poisoning the phase.
    frequency = hz > 0.0f ? std::min (hz, maxFrequency) : 0.0f;
    increment = std::clamp (frequency / (float) sampleRate, 0.0f, maxIncrement);
}

void WavetableOscillator::seedIntegratorIfTriangle() noexcept
{
    if (waveform == Triangle)
        integrator = triangleSteadyState();
}

//==================================================================================================
float WavetableOscillator::renderHostSample() noexcept
{
    if (freshStart)
    {
        freshStart = false;
        seedIntegratorIfTriangle();
    }
    const float y = renderSample();
    advanceHostRate();
    return y;
}

void WavetableOscillator::advanceHostRate() noexcept
{
    phase = wrapUnit (phase + increment);
    phase2 = wrapUnit (phase2 + secondPhaseRatio * increment);
}

void WavetableOscillator::beginOversampledSample (int subSamples) noexcept
{
    increment = std::clamp (frequency / (float) sampleRate, 0.0f, maxIncrement);
    float start = phase, start2 = phase2;
    if (gridRatio > 0.0)
    {
        gridIncrement = std::clamp (frequency / 48000.0f, 0.0f, maxIncrement);
        hostStep = (float) (gridRatio * gridIncrement);
        tickPhase = phase;
        tickPhase2 = phase2;
        // Interpolate between grid ticks: the host sample lies gridPos ticks past the last one.
        auto fractional = [] (double x)
        {
            x -= std::floor (x);
            const auto f = (float) x;
            return (f >= 1.0f || f < 0.0f) ? 0.0f : f;
        };
        start = fractional ((double) phase + gridPos * gridIncrement);
        start2 = fractional ((double) phase2 + (double) secondPhaseRatio * gridPos * gridIncrement);
    }
    else
    {
        hostStep = increment;
    }
    stepPhase = start;
    stepPhase2 = start2;
    subIncrement = hostStep * (1.0f / (float) std::max (subSamples, 1));
    subIndex = 0.0f;
}

float WavetableOscillator::renderSubSample (int j) noexcept
{
    const float offset = (float) j * subIncrement;
    phase = wrapUnit (stepPhase + offset);
    phase2 = wrapUnit (stepPhase2 + secondPhaseRatio * offset);
    subIndex = (float) (j + 1);
    increment = subIncrement;  // the residuals span one oversampled sample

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
    return renderSample();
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
        const double f = std::clamp (((double) m - g) / gridRatio, 0.0, 1.0);
        const auto inc = (float) (f * ((double) gridIncrement - d0) + d0);
        phase = wrapUnit (phase + inc);
        phase2 = wrapUnit (phase2 + secondPhaseRatio * inc);
        gridPos -= 1.0;
    }
    if (gridPos < 0.0)
        gridPos = 0.0;
    prevGridIncrement = gridIncrement;
    hasPrevGridIncrement = true;
}

void WavetableOscillator::endOversampledSample() noexcept
{
    if (gridRatio > 0.0)
    {
        phase = tickPhase;
        phase2 = tickPhase2;
        advanceGridTicks();
    }
    else
    {
        increment = hostStep;
        phase = wrapUnit (stepPhase + hostStep);
        phase2 = wrapUnit (stepPhase2 + secondPhaseRatio * hostStep);
    }
}

void WavetableOscillator::advanceOversampledWithoutRender() noexcept
{
    increment = std::clamp (frequency / (float) sampleRate, 0.0f, maxIncrement);
    if (gridRatio > 0.0)
    {
        gridIncrement = std::clamp (frequency / 48000.0f, 0.0f, maxIncrement);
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
        for (const auto& name : ParameterNames::waveNames())
        {
            const auto n = name.toLowerCase();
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
    const int index = choice < 0 ? 0 : std::min (choice, size - 1);
    return index < (int) waveforms.size() ? waveforms[(size_t) index] : Saw;
}

float WavetableOscillator::unisonPosition (int k, int n) noexcept
{
    return n <= 1 ? 0.0f : 2.0f * (float) k / (float) (n - 1) - 1.0f;
}

void WavetableOscillator::unisonPan (int k, int n, float spread, float& cosTheta, float& sinTheta) noexcept
{
    const float theta = (unisonPosition (k, n) * spread + 1.0f) * (pi * 0.25f);
    cosTheta = std::cos (theta);
    sinTheta = std::sin (theta);
}

float WavetableOscillator::unisonFrequency (float position, float detune, float hz) noexcept
{
    return std::clamp ((position * detune + 1.0f) * hz, 0.0f, maxFrequency);
}
