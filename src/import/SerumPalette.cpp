#include "import/SerumWavetables.h"

#include "engine/WavetableOscillator.h"

#include <cmath>

namespace PresetImport
{
namespace
{
    constexpr int harmonics = 16;
    constexpr int shapesPerWave = 11;

    struct Basis
    {
        std::array<std::array<double, srFrameLength>, harmonics> cosine, sine;
        Basis()
        {
            for (int h = 0; h < harmonics; ++h)
                for (int k = 0; k < srFrameLength; ++k)
                {
                    const double angle = 2.0 * juce::MathConstants<double>::pi * (h + 1) * k / srFrameLength;
                    cosine[size_t (h)][size_t (k)] = std::cos (angle);
                    sine[size_t (h)][size_t (k)] = std::sin (angle);
                }
        }
    };

    const Basis& basis()
    {
        static const Basis b;
        return b;
    }

    // One cycle of an engine waveform as a voice sounds it with one oscillator at full level: the
    // oscillator's analytic wave (the triangle's integrator leaking as on a 220 Hz note at 48 kHz),
    // the single copy's mix gain, then the voice's saturation and the drive stage at drive 1.
    SrFrame engineCycle (int wave, float shape)
    {
        WavetableOscillator o;
        o.waveform = WavetableOscillator::Waveform (wave);
        o.shape = shape;
        o.increment = 1.0f / float (srFrameLength);
        const double leakPerCycle = std::log (0.995) * 48000.0 / 220.0;
        o.leakDouble = std::exp (leakPerCycle / srFrameLength);
        o.leak = float (o.leakDouble);
        o.integrator = o.triangleSteadyState();

        SrFrame frame {};
        for (int cycle = 0; cycle < 2; ++cycle) // the second cycle, once the integrator has settled
            for (int k = 0; k < srFrameLength; ++k)
            {
                o.phase = float (k) / float (srFrameLength);
                o.phase2 = float (std::fmod (double (WavetableOscillator::secondPhaseRatio) * k / srFrameLength, 1.0));
                const double mixed = double (o.renderSample()) * double (WavetableOscillator::singleCopyGain);
                frame[size_t (k)] = std::tanh (std::tanh (mixed));
            }
        return frame;
    }

    // The Supersaw's second saw runs 0.73 % faster, so on a sounding note the two drift through every
    // phase relation and one cycle does not show how it sounds; its profile at shape 0 is the one
    // measured on a sounding note.
    constexpr std::array<float, 16> supersawMeasured { 0,     -1.6f,  -5.3f,  -8.9f,  -10.9f, -12.3f, -13.7f, -14.8f,
                                                       -15.8f, -16.8f, -17.6f, -18.4f, -19.1f, -19.7f, -20.3f, -20.9f };
    constexpr int supersawRow = 44;

    std::array<SrPaletteRow, 88> computePalette()
    {
        std::array<SrPaletteRow, 88> rows {};
        for (int r = 0; r < 88; ++r)
        {
            auto& row = rows[size_t (r)];
            row.wave = r / shapesPerWave;
            row.shape = 0.05f * float (r % shapesPerWave);
            row.levels = r == supersawRow ? supersawMeasured : srHarmonicLevels (engineCycle (row.wave, row.shape));
            for (auto& level : row.levels)
                level = std::round (level * 10.0f) / 10.0f; // the profiles hold tenths of a dB
        }
        return rows;
    }

    double energy (const SrFrame& frame)
    {
        double sum = 0.0;
        for (const auto x : frame)
            sum += x * x;
        return sum;
    }
}

std::array<float, 16> srHarmonicLevels (const SrFrame& frame)
{
    const auto& b = basis();
    std::array<double, harmonics> magnitude {};
    for (size_t h = 0; h < harmonics; ++h)
    {
        double re = 0.0, im = 0.0;
        for (size_t k = 0; k < frame.size(); ++k)
        {
            re += frame[k] * b.cosine[h][k];
            im -= frame[k] * b.sine[h][k];
        }
        magnitude[h] = std::hypot (re, im);
    }
    double strongest = 1.0e-12;
    for (const auto m : magnitude)
        strongest = std::max (strongest, m);
    std::array<float, 16> levels {};
    for (size_t h = 0; h < harmonics; ++h)
    {
        const double level = 20.0 * std::log10 (std::max (magnitude[h] / strongest, 1.0e-12));
        levels[h] = level > -60.0 ? float (level) : -60.0f;
    }
    return levels;
}

const std::array<SrPaletteRow, 88>& srPalette()
{
    static const auto rows = computePalette();
    return rows;
}

std::optional<SrMatch> srMatchFrame (const SrFrame& frame)
{
    if (! (energy (frame) >= srFrameLength * 1.0e-9))
        return std::nullopt;
    const auto levels = srHarmonicLevels (frame);
    SrMatch best { 0, 0.0f, 1.0e9f };
    for (const auto& row : srPalette())
    {
        float distance = 0.0f;
        for (size_t h = 0; h < levels.size(); ++h)
            distance += std::abs (row.levels[h] - levels[h]);
        if (distance < best.distance)
            best = { row.wave, row.shape, distance };
    }
    return best;
}
} // namespace PresetImport
