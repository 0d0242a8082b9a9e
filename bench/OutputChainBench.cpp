// Cost of the output stage: the output chain with DC blocker and true-peak limiter on (at 48 and
// 384 kHz, where the limiter's look-ahead is longest), and the loudness meter at 48 kHz. Reports the real-time factor: seconds of audio per second of CPU.
#include "effects/LoudnessMeter.h"
#include "effects/OutputChain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// One second of a hot chord of naive sawtooths (peaks near +6 dBFS): the limiter works all the time.
void makeSignal (std::vector<float>& l, std::vector<float>& r, double sampleRate = rate)
{
    const int n = (int) sampleRate;
    l.assign ((size_t) n, 0.0f);
    r.assign ((size_t) n, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        double a = 0.0, b = 0.0;
        for (double f : { 110.0, 138.59, 164.81, 220.0 })
        {
            a += 2.0 * std::fmod (f * i / sampleRate, 1.0) - 1.0;
            b += 2.0 * std::fmod (1.01 * f * i / sampleRate + 0.3, 1.0) - 1.0;
        }
        l[(size_t) i] = (float) (0.5 * a);
        r[(size_t) i] = (float) (0.5 * b);
    }
}

void outputChainWithLimiter (benchmark::State& state)
{
    const double chainRate = (double) state.range (0);
    std::vector<float> srcL, srcR;
    makeSignal (srcL, srcR, chainRate);
    std::vector<float> l (blockSize), r (blockSize);

    Corvelle::OutputChain chain;
    chain.prepare (chainRate);
    chain.setDcBlocker (true, 0);
    chain.setLimiter (true, 0);
    chain.setCeiling (-1.0f);

    const int n = (int) srcL.size();
    int pos = 0;
    long long samples = 0;
    for (auto _ : state)
    {
        std::copy (srcL.begin() + pos, srcL.begin() + pos + blockSize, l.begin());
        std::copy (srcR.begin() + pos, srcR.begin() + pos + blockSize, r.begin());
        float* ch[2] = { l.data(), r.data() };
        benchmark::DoNotOptimize (chain.processBlock (ch, 2, blockSize, false));
        pos = pos + 2 * blockSize <= n ? pos + blockSize : 0;
        samples += blockSize;
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) samples / chainRate, benchmark::Counter::kIsRate);
}

void loudnessMeter (benchmark::State& state)
{
    std::vector<float> srcL, srcR;
    makeSignal (srcL, srcR);

    Corvelle::LoudnessMeter meter;
    meter.prepare (rate);
    Corvelle::LoudnessMeter::Readings readings;

    const int n = (int) srcL.size();
    int pos = 0;
    long long samples = 0;
    for (auto _ : state)
    {
        meter.process (srcL.data() + pos, srcR.data() + pos, blockSize);
        meter.publish (readings);
        pos = pos + 2 * blockSize <= n ? pos + blockSize : 0;
        samples += blockSize;
    }
    benchmark::DoNotOptimize (readings.get (Corvelle::LoudnessMeter::truePeak));
    state.counters["realtime_x"] = benchmark::Counter ((double) samples / rate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (outputChainWithLimiter)->Name ("OutputChain/limiter_on")->Arg (48000)->Arg (384000);
BENCHMARK (loudnessMeter)->Name ("LoudnessMeter/48k");
