#include "common/AudioMeasure.h"
#include "engine/Lagrange.h"
#include "engine/Unison.h"
#include "engine/WavetableOscillator.h"
#include "processor/ParameterNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
using Osc = WavetableOscillator;
constexpr double kPi = 3.14159265358979323846;

enum class Mode
{
    eco,         // host rate
    oversampled  // F sub-samples per host sample, on the 48 kHz grid when the rate is not 48 kHz
};

struct Stepping
{
    Mode mode = Mode::eco;
    double rate = 44100.0;
    int factor = 1;

    double outputRate() const { return rate * factor; }
};

Osc makeOsc (Osc::Waveform w, float shape, const Stepping& s)
{
    Osc o;
    o.waveform = w;
    o.shape = shape;
    o.prepare (s.rate);
    o.configureForPath (s.mode == Mode::oversampled, s.rate * s.factor, s.rate);
    return o;
}

// Renders n host samples at a fixed frequency; oversampled set-ups return every sub-sample.
std::vector<float> render (Osc& o, const Stepping& s, float hz, int n)
{
    std::vector<float> out;
    out.reserve ((size_t) (n * s.factor));
    for (int i = 0; i < n; ++i)
    {
        o.setFrequency (hz);
        if (s.mode == Mode::eco)
        {
            out.push_back (o.renderHostSample());
            continue;
        }
        o.beginOversampledSample (s.factor);
        for (int j = 0; j < s.factor; ++j)
            out.push_back (o.renderSubSample (j));
        o.endOversampledSample();
    }
    return out;
}

std::vector<float> render (Osc::Waveform w, float shape, const Stepping& s, float hz, int n)
{
    auto o = makeOsc (w, shape, s);
    return render (o, s, hz, n);
}

// Fundamental frequency from the phase drift of the component at the nominal frequency between
// Hann-windowed stretches; also returns that component's amplitude.
struct Fundamental
{
    double frequency = 0.0;
    double amplitude = 0.0;
};

Fundamental measureFundamental (const std::vector<float>& x, double rate, double nominal, int window = 16384)
{
    auto component = [&] (int start)
    {
        std::complex<double> z;
        double wsum = 0.0;
        for (int i = 0; i < window; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * kPi * i / window);
            const double arg = -2.0 * kPi * nominal * (start + i) / rate;
            z += w * (double) x[(size_t) (start + i)] * std::complex<double> (std::cos (arg), std::sin (arg));
            wsum += w;
        }
        return z * (2.0 / wsum);
    };
    auto wrap = [] (double a)
    {
        while (a > kPi)
            a -= 2.0 * kPi;
        while (a < -kPi)
            a += 2.0 * kPi;
        return a;
    };

    const int total = (int) x.size();
    const int nearLag = window / 8;
    const int farLag = total - window;
    const auto z0 = component (0);
    const auto zNear = component (nearLag);
    const auto zFar = component (farLag);
    // The near pair resolves the whole turns of the far pair.
    const double coarse = wrap (std::arg (zNear) - std::arg (z0)) / (2.0 * kPi * nearLag / rate);
    const double expected = coarse * 2.0 * kPi * farLag / rate;
    const double measured = std::arg (zFar) - std::arg (z0);
    const double turns = std::round ((expected - measured) / (2.0 * kPi));
    const double delta = (measured + turns * 2.0 * kPi) / (2.0 * kPi * farLag / rate);
    return { nominal + delta, std::abs (z0) };
}

double cents (double f, double reference) { return 1200.0 * std::log2 (f / reference); }

double mean (const std::vector<float>& x)
{
    double s = 0.0;
    for (auto v : x)
        s += v;
    return s / (double) x.size();
}

juce::String waveName (Osc::Waveform w) { return ParameterNames::waveNames()[(int) w]; }

// The waves as drawn, without band-limiting: the reference for level and aliasing.
float naive (Osc::Waveform w, float t, float t2, float s)
{
    const double k = 0.64 * s + 0.18;
    const double u = t < k ? 0.5 * t / k : 0.5 + 0.5 * (t - k) / (1.0 - k);
    switch (w)
    {
        case Osc::Saw: return (float) (2.0 * u - 1.0);
        case Osc::Pulse: return t < 0.84 * s + 0.08 ? 1.0f : -1.0f;
        case Osc::Sine: return (float) std::sin (2.0 * kPi * u);
        case Osc::Supersaw: return (float) (((2.0 * t - 1.0) * 0.6 + (2.0 * t2 - 1.0) * (0.5 * s + 0.5)) * 0.85);
        case Osc::Fold: return (float) std::sin (std::sin (2.0 * kPi * t) * (6.5 * s + 1.0));
        case Osc::Glass:
            return (float) std::sin (2.0 * kPi * t + (2.6 * s + 0.4) * std::sin (2.0 * kPi * t * (4.0 * s + 2.0)));
        case Osc::Hollow:
        {
            const double q = t < 0.5 ? 1.0 : -1.0;
            return (float) std::clamp (0.7 * q + (0.45 * s + 0.1) * std::sin (10.0 * kPi * t), -1.0, 1.0);
        }
        default: return 0.0f;
    }
}

// Naive rendering with the same phase stepping as the oscillator's host-rate path.
std::vector<float> renderNaive (Osc::Waveform w, float shape, double rate, float hz, int n)
{
    std::vector<float> out ((size_t) n);
    const float inc = hz / (float) rate;
    float t = 0.0f, t2 = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        out[(size_t) i] = naive (w, t, t2, shape);
        t += inc;
        t2 += 1.0073f * inc;
        while (t >= 1.0f)
            t -= 1.0f;
        while (t2 >= 1.0f)
            t2 -= 1.0f;
    }
    return out;
}

// Energy of the spectrum away from the harmonics of f0 (aliases fold in between them).
double nonHarmonicEnergy (const std::vector<float>& x, double rate, double f0)
{
    const int order = 16;
    const auto spectrum = measure::magnitudeSpectrum (x.data() + 4096, (int) x.size() - 4096, order);
    const double binHz = rate / (double) (1 << order);
    const int guard = 24;
    double energy = 0.0;
    for (size_t b = 0; b < spectrum.size(); ++b)
    {
        const double f = (double) b * binHz;
        const double harmonic = std::round (f / f0) * f0;
        if (std::abs (f - harmonic) / binHz > guard)
            energy += spectrum[b] * spectrum[b];
    }
    return energy;
}
} // namespace

//==================================================================================================
// Pitch: every wave at several pitches in ECO, oversampled on the 48 kHz grid, and oversampled at 48 kHz.
TEST (Oscillator, FundamentalWithinATenthOfACent)
{
    const Stepping setups[] = { { Mode::eco, 44100.0, 1 }, { Mode::oversampled, 44100.0, 4 }, { Mode::oversampled, 48000.0, 4 },
                             { Mode::oversampled, 96000.0, 2 } };
    const float pitches[] = { 55.0f, 440.0f, 1760.0f, 4186.0f };
    for (const auto& s : setups)
        for (int w = 0; w < 8; ++w)
            for (float hz : pitches)
            {
                const auto wave = (Osc::Waveform) w;
                // Supersaw's second saw runs 12.6 cents above: the window must resolve the two.
                const double seconds = wave == Osc::Supersaw ? std::max (0.37, 4.0 / (0.0073 * hz)) : 0.37;
                const int window = (int) (seconds * s.outputRate());
                const int hostSamples = (int) ((seconds + std::max (seconds, 1.0)) * s.rate);
                const auto y = render (wave, 0.5f, s, hz, hostSamples);
                const auto f = measureFundamental (y, s.outputRate(), hz, window);
                SCOPED_TRACE (testing::Message() << waveName (wave) << " " << hz << " Hz, rate " << s.rate << " x" << s.factor);
                EXPECT_GT (f.amplitude, 0.05);
                EXPECT_NEAR (cents (f.frequency, hz), 0.0, 0.1);
            }
}

// The stored phase on the 48 kHz grid follows a 48 kHz render, tick for tick, also while the pitch moves.
TEST (Oscillator, GridPhaseFollowsA48kRender)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        const Stepping s { Mode::oversampled, rate, rate > 50000.0 ? 2 : 4 };
        auto o = makeOsc (Osc::Saw, 0.5f, s);
        ASSERT_NEAR (o.gridRatio, 48000.0 / rate, 1e-12);

        double refPhase = 0.0, prevInc = -1.0;
        long ticks = 0;
        double pos = 0.0;
        for (int i = 0; i < 20000; ++i)
        {
            const float hz = i < 10000 ? 1000.0f : 1000.0f + 0.1f * (float) (i - 10000);  // a glide in the second half
            o.setFrequency (hz);
            o.beginOversampledSample (s.factor);
            for (int j = 0; j < s.factor; ++j)
                o.renderSubSample (j);
            o.endOversampledSample();

            // Reference: ticks passed at 48 kHz, each advanced by the pitch interpolated to the tick.
            const double inc = hz / 48000.0;
            const double d0 = prevInc < 0.0 ? inc : prevInc;
            const double g = pos;
            pos += 48000.0 / rate;
            for (int m = 1; pos >= 1.0 - 1e-12; ++m, pos -= 1.0, ++ticks)
                refPhase += d0 + (inc - d0) * std::clamp ((m - g) / (48000.0 / rate), 0.0, 1.0);
            pos = std::max (pos, 0.0);
            prevInc = inc;
        }
        const double expected = refPhase - std::floor (refPhase);
        double diff = std::abs (o.phase - expected);
        diff = std::min (diff, 1.0 - diff);
        EXPECT_LT (diff, 2e-3) << rate;
        EXPECT_EQ (ticks, (long) std::floor (20000 * 48000.0 / rate + 1e-9)) << rate;
    }
}

// At 48 kHz (and within half a hertz of it) there is no grid: plain sub-stepping.
TEST (Oscillator, NoGridAtTheReferenceRate)
{
    for (double rate : { 48000.0, 48000.5, 47999.5 })
    {
        const Stepping s { Mode::oversampled, rate, 4 };
        auto o = makeOsc (Osc::Saw, 0.5f, s);
        EXPECT_EQ (o.gridRatio, 0.0) << rate;
        o.setFrequency (1000.0f);
        o.beginOversampledSample (4);
        float phases[4];
        for (int j = 0; j < 4; ++j)
        {
            o.renderSubSample (j);
            phases[j] = o.phase;
        }
        o.endOversampledSample();
        for (int j = 1; j < 4; ++j)
            EXPECT_NEAR (phases[j] - phases[j - 1], 1000.0 / rate / 4.0, 1e-7);
        EXPECT_NEAR (o.phase, 1000.0 / rate, 1e-7);
    }
    auto o = makeOsc (Osc::Saw, 0.5f, { Mode::oversampled, 48000.6, 4 });
    EXPECT_GT (o.gridRatio, 0.0);
}

//==================================================================================================
// DC and peak follow the drawn waves; band-limiting changes neither.
TEST (Oscillator, DcAndPeakFollowTheDrawnWave)
{
    const Stepping setups[] = { { Mode::eco, 44100.0, 1 }, { Mode::oversampled, 44100.0, 4 } };
    const Osc::Waveform waves[] = { Osc::Saw, Osc::Pulse, Osc::Sine, Osc::Supersaw, Osc::Fold, Osc::Glass, Osc::Hollow };
    for (const auto& s : setups)
        for (auto w : waves)
            for (float shape : { 0.0f, 0.3f, 0.5f, 1.0f })
            {
                // Reference from the drawn wave on a fine grid; Supersaw's two phases drift through every relation.
                double refMean = 0.0, refPeak = 0.0;
                const int grid = 4000;
                for (int i = 0; i < grid; ++i)
                    for (int j = 0; j < (w == Osc::Supersaw ? 200 : 1); ++j)
                    {
                        const float v = naive (w, (float) i / grid, (float) j / 200.0f, shape);
                        refMean += v;
                        refPeak = std::max (refPeak, (double) std::abs (v));
                    }
                refMean /= grid * (w == Osc::Supersaw ? 200 : 1);

                const float hz = 147.0f;
                const auto y = render (w, shape, s, hz, (int) s.rate * 2);
                // Whole cycles only, so that the mean is the wave's DC.
                const int perCycle = (int) std::lround (s.outputRate() / hz * 147.0);  // 147 cycles
                const std::vector<float> cycles (y.begin(), y.begin() + perCycle);
                SCOPED_TRACE (testing::Message() << waveName (w) << " shape " << shape << " x" << s.factor);
                EXPECT_NEAR (mean (cycles), refMean, 0.005);
                EXPECT_NEAR (measure::peak (y.data(), (int) y.size()), refPeak, 0.03 * refPeak + 0.01);
            }
}

// The Triangle: zero DC, and the peak of a leaky integral of a square; the balanced form keeps the
// symmetric form's peak at every width.
TEST (Oscillator, TriangleLevelAtEveryWidth)
{
    const Stepping setups[] = { { Mode::eco, 44100.0, 1 }, { Mode::oversampled, 44100.0, 4 }, { Mode::oversampled, 48000.0, 8 } };
    for (const auto& s : setups)
        for (float hz : { 110.0f, 440.0f, 1760.0f })
        {
            // Continuous-time peak of a leaky integrator fed by a symmetric +/-1 square: K tanh(lambda/4).
            auto o = makeOsc (Osc::Triangle, 0.5f, s);
            const double dt = hz / s.outputRate();
            const double lambda = -std::log (o.leakDouble) / dt;
            const double symmetricPeak = 1.8 * 2.0 * o.leakDouble / lambda * std::tanh (lambda / 4.0);

            for (float shape : s.mode == Mode::eco ? std::vector<float> { 0.5f } : std::vector<float> { 0.0f, 0.2f, 0.5f, 0.8f, 1.0f })
            {
                auto y = render (Osc::Triangle, shape, s, hz, (int) s.rate * 3);
                y.erase (y.begin(), y.begin() + (long) (y.size() / 3));  // settled
                const int cycles = (int) (y.size() / (s.outputRate() / hz));
                const std::vector<float> whole (y.begin(), y.begin() + (long) std::lround (cycles * s.outputRate() / hz));
                SCOPED_TRACE (testing::Message() << hz << " Hz shape " << shape << " x" << s.factor);
                EXPECT_NEAR (mean (whole), 0.0, 0.01);
                // High pitches sample the rounded peak more coarsely.
                EXPECT_NEAR (measure::peak (y.data(), (int) y.size()), symmetricPeak, (hz > 1000.0f ? 0.05 : 0.02) * symmetricPeak);
            }
        }
}

//==================================================================================================
// Saw and Pulse: aliases (energy between the harmonics) far below the naive wave's.
TEST (Oscillator, AliasingFarBelowTheNaiveWave)
{
    struct Case
    {
        Osc::Waveform wave;
        float shape;
        float hz;
        double minImprovementDb;
    };
    const Case cases[] = { { Osc::Saw, 0.5f, 2500.0f, 10.0 }, { Osc::Saw, 0.5f, 5000.0f, 10.0 },
                           { Osc::Pulse, 0.5f, 2500.0f, 10.0 }, { Osc::Pulse, 0.5f, 5000.0f, 10.0 },
                           { Osc::Pulse, 0.2f, 2500.0f, 10.0 }, { Osc::Pulse, 0.2f, 5000.0f, 10.0 } };
    const double rate = 44100.0;
    for (const auto& c : cases)
    {
        const int n = 70000;
        const auto bl = render (c.wave, c.shape, { Mode::eco, rate, 1 }, c.hz, n);
        const auto plain = renderNaive (c.wave, c.shape, rate, c.hz, n);
        const double improvement = 10.0 * std::log10 (nonHarmonicEnergy (plain, rate, c.hz) / nonHarmonicEnergy (bl, rate, c.hz));
        EXPECT_GT (improvement, c.minImprovementDb) << waveName (c.wave) << " shape " << c.shape << " at " << c.hz << " Hz";
    }
}

// The corner residuals of the bent Sine and the clipped Hollow reduce their aliases further. (The bent
// Saw's corner aliases are small beside those its step leaves, so they cannot be told apart this way.)
TEST (Oscillator, CornerCorrectionsReduceAliasing)
{
    struct Case
    {
        Osc::Waveform wave;
        float shape;
        float hz;
    };
    const Case cases[] = { { Osc::Sine, 0.1f, 3000.0f },
                           { Osc::Sine, 0.9f, 3000.0f }, { Osc::Hollow, 1.0f, 1500.0f } };
    const double rate = 44100.0;
    for (const auto& c : cases)
    {
        auto energy = [&] (bool corrected)
        {
            auto o = makeOsc (c.wave, c.shape, { Mode::eco, rate, 1 });
            o.kinkCorrection = corrected;
            return nonHarmonicEnergy (render (o, { Mode::eco, rate, 1 }, c.hz, 70000), rate, c.hz);
        };
        EXPECT_LT (energy (true), energy (false) * 0.7) << waveName (c.wave) << " shape " << c.shape;
    }
}

//==================================================================================================
// A copy started at a random phase starts on the Triangle's settled cycle, without a DC transient.
TEST (Oscillator, TriangleStartsOnItsSettledCycle)
{
    struct Case
    {
        Stepping setup;
        float shape;
        float hz;
    };
    const Case cases[] = { { { Mode::eco, 44100.0, 1 }, 0.5f, 220.0f },   { { Mode::eco, 44100.0, 1 }, 0.5f, 40.0f },
                           { { Mode::eco, 44100.0, 1 }, 0.9f, 220.0f },   // the clamp shapes this cycle
                           { { Mode::eco, 44100.0, 1 }, 0.1f, 1000.0f },
                           { { Mode::oversampled, 44100.0, 4 }, 0.2f, 220.0f }, { { Mode::oversampled, 48000.0, 8 }, 1.0f, 80.0f },
                           { { Mode::oversampled, 44100.0, 4 }, 0.5f, 500.0f } };
    for (const auto& c : cases)
        for (int extra : { 0, 37, 101, 173 })
        {
            // Settled reference: the same oscillator after ten seconds.
            auto settled = makeOsc (Osc::Triangle, c.shape, c.setup);
            render (settled, c.setup, c.hz, (int) (c.setup.rate * 10.0) + extra);

            // The same phases, started afresh: the integrator must be seeded onto the settled cycle.
            auto fresh = settled;
            fresh.integrator = 0.0f;
            fresh.freshStart = true;

            const auto ref = render (settled, c.setup, c.hz, 200);
            const auto y = render (fresh, c.setup, c.hz, 200);
            SCOPED_TRACE (testing::Message() << c.hz << " Hz shape " << c.shape << " x" << c.setup.factor << " +" << extra);
            double worst = 0.0;
            for (size_t i = 0; i < y.size(); ++i)
                worst = std::max (worst, (double) std::abs (y[i] - ref[i]));
            EXPECT_LT (worst, 0.02);
        }
}

// Started from phase 0 without a random start: ECO begins from an empty integrator, while an
// oversampled balanced Triangle is seeded on its settled cycle.
TEST (Oscillator, TriangleStartFromPhaseZero)
{
    {
        auto o = makeOsc (Osc::Triangle, 0.2f, { Mode::eco, 44100.0, 1 });
        o.integrator = 0.7f;
        o.startNote (0.0f, 0.0f, false);
        o.setFrequency (220.0f);
        for (int i = 0; i < 3; ++i)
            o.renderHostSample();
        EXPECT_LT (std::abs (o.integrator), 4.0f * o.increment);  // a few steps up from empty
    }
    {
        // A DC transient shows as an offset of the first cycle's mean.
        const Stepping s { Mode::oversampled, 44100.0, 4 };
        auto firstCycleMean = [&] (bool resync)
        {
            auto o = makeOsc (Osc::Triangle, 0.2f, s);
            o.startNote (0.0f, 0.0f, false);
            if (! resync)
                o.triangleResync = false;
            return mean (render (o, s, 220.0f, (int) std::lround (44100.0 / 220.0)));
        };
        EXPECT_NEAR (firstCycleMean (true), 0.0, 0.02);
        EXPECT_GT (std::abs (firstCycleMean (false)), 0.1);  // shows the measurement would catch it
    }
}

//==================================================================================================
TEST (Oscillator, UnisonGeometry)
{
    EXPECT_EQ (Unison::position (0, 1), 0.0f);
    for (int n = 2; n <= 8; ++n)
    {
        EXPECT_FLOAT_EQ (Unison::position (0, n), -1.0f);
        EXPECT_FLOAT_EQ (Unison::position (n - 1, n), 1.0f);
        for (int k = 0; k < n; ++k)
        {
            EXPECT_NEAR (Unison::position (k, n), -Unison::position (n - 1 - k, n), 1e-6f);
            float c, s;
            Unison::pan (k, n, 1.0f, c, s);
            EXPECT_NEAR (c * c + s * s, 1.0f, 1e-6f);  // constant power across the field
            float c0, s0;
            Unison::pan (k, n, 0.0f, c0, s0);
            EXPECT_NEAR (c0, s0, 1e-6f);  // no spread: every copy in the centre
        }
        float cl, sl, cr, sr;
        Unison::pan (0, n, 1.0f, cl, sl);
        Unison::pan (n - 1, n, 1.0f, cr, sr);
        EXPECT_NEAR (sl, 0.0f, 1e-6f);  // copy 0 hard left at full spread
        EXPECT_NEAR (cr, 0.0f, 1e-6f);
    }

    // Rendered copies: the outer copies sound at (1 -/+ detune) times the pitch.
    const Stepping s { Mode::eco, 44100.0, 1 };
    for (int n : { 2, 5, 8 })
        for (int k : { 0, n - 1 })
        {
            const float hz = Unison::frequency (Unison::position (k, n), 0.08f, 300.0f);
            const auto y = render (Osc::Sine, 0.5f, s, hz, 66150);
            const double expected = 300.0 * (1.0 + (k == 0 ? -0.08 : 0.08));
            EXPECT_NEAR (cents (measureFundamental (y, s.rate, expected).frequency, expected), 0.0, 0.1);
        }
    EXPECT_EQ (Unison::frequency (1.0f, 0.08f, 19000.0f), 20000.0f);
    EXPECT_EQ (Unison::frequency (-1.0f, 2.0f, 100.0f), 0.0f);
}

TEST (Oscillator, WaveChoices)
{
    const juce::StringArray expected { "Saw", "Pulse", "Triangle", "Sine", "Supersaw", "Fold", "Glass", "Hollow" };
    EXPECT_EQ (ParameterNames::waveNames(), expected);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ ((int) Osc::waveformForChoice (i), i);
    EXPECT_EQ (Osc::waveformForChoice (-1), Osc::Saw);
    EXPECT_EQ (Osc::waveformForChoice (8), Osc::Hollow);
    EXPECT_EQ (Osc::waveformForChoice (1000), Osc::Hollow);

    Osc o;
    o.waveform = (Osc::Waveform) 9;
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (o.renderHostSample(), 0.0f);
    }
}

// Shape 0.5 is the plain wave: no kink terms, a square pulse, a symmetric triangle in either form.
TEST (Oscillator, NeutralShapeIsThePlainWave)
{
    for (auto w : { Osc::Saw, Osc::Sine, Osc::Triangle, Osc::Pulse })
    {
        auto eco = makeOsc (w, 0.5f, { Mode::eco, 48000.0, 1 });
        auto os = makeOsc (w, 0.5f, { Mode::oversampled, 48000.0, 1 });
        os.triangleResync = false;
        const auto a = render (eco, { Mode::eco, 48000.0, 1 }, 700.0f, 4000);
        // Oversampled at factor 1 and 48 kHz steps exactly as ECO; only the triangle's leak differs.
        const auto b = render (os, { Mode::oversampled, 48000.0, 1 }, 700.0f, 4000);
        double worst = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max (worst, (double) std::abs (a[i] - b[i]));
        EXPECT_LT (worst, 1e-4) << waveName (w);
    }
    const auto square = render (Osc::Pulse, 0.5f, { Mode::eco, 44100.0, 1 }, 441.0f, 44100);
    EXPECT_NEAR (mean (square), 0.0, 1e-3);
}

//==================================================================================================
// Every wave, every path, shape and pitch extreme: finite, bounded, phases in range.
TEST (Oscillator, FiniteAtExtremes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Stepping setups[] = { { Mode::eco, 44100.0, 1 }, { Mode::oversampled, 44100.0, 8 }, { Mode::oversampled, 8000.0, 8 },
                             { Mode::oversampled, 384000.0, 1 }, { Mode::eco, 0.0, 1 } };
    for (const auto& s : setups)
        for (int w = -1; w <= 8; ++w)
            for (float shape : { 0.0f, 1.0f, 0.5f })
                for (float hz : { 0.0f, 1.0e-38f, 0.001f, 20000.0f, 1.0e9f, -50.0f, nan, inf })
                {
                    auto o = makeOsc ((Osc::Waveform) w, shape, s);
                    o.startNote (0.999f, 0.5f, true);
                    const auto y = render (o, s, hz, 500);
                    bool ok = true;
                    for (float v : y)
                        ok = ok && std::isfinite (v) && std::abs (v) <= 2.5f;
                    EXPECT_TRUE (ok) << w << " shape " << shape << " hz " << hz << " rate " << s.rate;
                    EXPECT_TRUE (o.phase >= 0.0f && o.phase < 1.0f && o.phase2 >= 0.0f && o.phase2 < 1.0f);
                    EXPECT_LE (std::abs (o.integrator), 1.2f);
                }
}

// A sub oscillator at level 0 keeps its phase running exactly as if it had rendered.
TEST (Oscillator, AdvanceWithoutRenderKeepsStep)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        const Stepping s { Mode::oversampled, rate, 4 };
        auto a = makeOsc (Osc::Sine, 0.5f, s);
        auto b = makeOsc (Osc::Sine, 0.5f, s);
        for (int i = 0; i < 5000; ++i)
        {
            const float hz = 50.0f + 0.01f * (float) i;
            render (a, s, hz, 1);
            b.setFrequency (hz);
            b.advanceOversampledWithoutRender();
        }
        EXPECT_NEAR (a.phase, b.phase, 1e-5f) << rate;
        EXPECT_NEAR (a.phase2, b.phase2, 1e-5f) << rate;
    }
}

TEST (Lagrange, ExactForCubics)
{
    auto cubic = [] (float x) { return 0.3f * x * x * x - 1.2f * x * x + 0.5f * x - 2.0f; };
    for (float f : { 0.0f, 0.25f, 0.5f, 0.9f })
        EXPECT_NEAR (Corvelle::lagrange4 (cubic (-1.0f), cubic (0.0f), cubic (1.0f), cubic (2.0f), f), cubic (f), 1e-5f);
    EXPECT_FLOAT_EQ (Corvelle::lagrange4 (5.0f, -3.0f, 7.0f, 1.0f, 0.0f), -3.0f);
}
